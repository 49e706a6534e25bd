// Resource, command and control ids of Lumera, shared by the resource script and the code.
#pragma once

#define IDI_LUMERA 101 // the window class's icon

#define CMD_OPEN_IN_PROGRAM 10 // context menu: open with a program the user picks
#define CMD_SAVE_AS 11         // context menu: save a copy under a chosen name

#define CTL_DOCUMENT_LIST 1 // the report list filling the main window
