// Lumera's entry point: the main window over the export in the current directory.
#include "viewer/window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    StartViewer(instance, commandLine);
    return RunMessageLoop();
}
