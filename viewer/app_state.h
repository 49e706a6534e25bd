// Lumera's process-wide state, in static storage for the whole run.
#pragma once

#include "viewer/index.h"

#include <windows.h>

constexpr int BASE_DIRECTORY_SIZE = 260;
constexpr int MESSAGE_BUFFER_SIZE = 1024;

extern HINSTANCE g_hInstance;                       // the program's instance: menu, save dialog
extern char g_szBaseDirectory[BASE_DIRECTORY_SIZE]; // current directory at start-up

// The document table: record i is line i of the index and stands for list item i. About
// 0.9 GB of zeroed address space; only the pages of filled records are ever touched.
extern ExportRecord g_documents[DOCUMENT_TABLE_SIZE];
extern int g_nDocuments;

// Shared by the packer's command line and every message text.
extern char g_szMessage[MESSAGE_BUFFER_SIZE];

// Formats a message into g_szMessage (cut to fit) and shows it in a message box owned by
// `owner` with `caption` and `style`. Returns what MessageBoxA returns.
int ShowMessage(HWND owner, const char* caption, UINT style, const char* format, ...);

// Writes the system's message text for `code` into `out` (empty when there is none).
void GetSystemErrorText(DWORD code, char* out, int size);
