// placeholder
extern "C" unsigned int implode(){return 0;}
