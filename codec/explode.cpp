// placeholder
extern "C" unsigned int explode(){return 0;}
