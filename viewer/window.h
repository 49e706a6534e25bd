// Lumera's main window: the document list, its context menu and the dispatch of the user's
// requests to the fetch.
#pragma once

#include <windows.h>

// The window class name, which is also the window's title.
extern const char* const MAIN_WINDOW_CLASS;

// Registers the window class, initialises the list control classes, zeroes the process-wide
// records, captures the current directory as the base directory and creates the main window
// with `commandLine` as its creation parameter. Returns the window (null when it could not be
// created; the caller need not check).
HWND StartViewer(HINSTANCE instance, char* commandLine);

// Runs the message loop of the thread until the quit message; returns its exit code.
int RunMessageLoop();

// Shows the context menu of a document row at `screenPoint`; the chosen command reaches `owner`
// as WM_COMMAND.
void ShowDocumentMenu(HWND owner, POINT screenPoint);
