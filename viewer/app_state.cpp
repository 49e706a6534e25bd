// Lumera's process-wide state and its message-box helper.
#include "viewer/app_state.h"

#include <cstdarg>
#include <cstdio>

HINSTANCE g_hInstance;
char g_szBaseDirectory[BASE_DIRECTORY_SIZE];
ExportRecord g_documents[DOCUMENT_TABLE_SIZE];
int g_nDocuments;
char g_szMessage[MESSAGE_BUFFER_SIZE];

// Every message is formatted into the one shared buffer, cut at 1023 characters, replacing
// whatever it held before.
int ShowMessage(HWND owner, const char* caption, UINT style, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_szMessage, sizeof g_szMessage, format, args);
    va_end(args);
    return MessageBoxA(owner, g_szMessage, caption, style);
}

void GetSystemErrorText(DWORD code, char* out, int size) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, out, static_cast<DWORD>(size), nullptr);
    // FormatMessageA returns 0 when the code has no text, and the buffer is then emptied so
    // callers print an empty text instead of whatever it held.
    if (length == 0 && size > 0)
        out[0] = '\0';
}
