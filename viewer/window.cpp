// The main window: a report list of the documents, a context menu on its rows, and the fetch of
// a document on activation or on a menu command.
#include "viewer/window.h"

#include "viewer/app_state.h"
#include "viewer/document_list.h"
#include "viewer/resources/resource_ids.h"
#include "viewer/retrieval.h"

#include <commctrl.h>

#include <cstring>

// The same string serves as the class name registered in StartViewer and as the window title
// passed to CreateWindowExA.
const char* const MAIN_WINDOW_CLASS = "Prohl\xED\x9E"
                                      "en\xED exportu Kelvana";

namespace {

constexpr const char* CAPTION = "Kelvana";
// WS_MAXIMIZE makes the window open maximised, so the 800 by 550 size given at creation only
// applies once it is restored.
constexpr DWORD MAIN_WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE;
constexpr DWORD LIST_STYLE = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS;
// The list is inset this many pixels on every side of the client area.
constexpr int LIST_MARGIN = 3;
// Names longer than 1023 characters are cut short by the snprintf copies in OnRightClick, leaving
// room for the terminator.
constexpr int MENU_TARGET_SIZE = 1024;
constexpr int COLUMN_HEADING_SIZE = 12;

// These asserts stop the build if the SDK headers give these constants values other than the ones
// stated here.
static_assert(MAIN_WINDOW_STYLE == 0x11CF0000 && LIST_STYLE == 0x50000009);
static_assert(LVS_EX_FULLROWSELECT == 0x20 && LVM_SETEXTENDEDLISTVIEWSTYLE == 0x1036);
static_assert(LVM_INSERTCOLUMNA == 0x101B && ICC_LISTVIEW_CLASSES == 1);
static_assert(int(LVN_GETDISPINFOA) == -150 && int(LVN_ITEMACTIVATE) == -114 &&
              int(NM_RCLICK) == -5);
static_assert(COLOR_BTNFACE + 1 == 16 && TPM_RIGHTBUTTON == 2);
#if !defined(_WIN64)
// Checked only in 32-bit builds, where the structure holds just its size and class flags.
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);
#endif

// The heading is a writable array because LVCOLUMNA::pszText is a non-const char pointer.
struct Column {
    char heading[COLUMN_HEADING_SIZE];
    int width;
};

// Columns 0 and 1 are kept at zero width and get no text.
Column g_columns[] = {{"", 0}, {"", 0}, {"N\xE1zev", 600}, {"Typ", 70}};

// Set in OnCreate; OnNotify compares each notification's sender against it and ignores
// notifications from any other window.
HWND g_hDocumentList;

// The record for which the context menu was shown last; the menu commands act on it.
char g_szMenuFileName[MENU_TARGET_SIZE];
// Both names stay unchanged until the next right-click, so a menu command still fetches this
// record if the selection moves in between.
char g_szMenuStoredName[MENU_TARGET_SIZE];

// Each column's index in g_columns is used both as its insert position and as its subitem number.
void InsertColumns(HWND list) {
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = g_columns[i].width;
        column.pszText = g_columns[i].heading;
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Creates the list, reads the index and fills the list. Returns false when the index could not
// be opened (after its message).
bool OnCreate(HWND window, const CREATESTRUCTA* create) {
    // The list starts with zero size; the WM_SIZE that follows creation stretches it to the client
    // area.
    g_hDocumentList =
        CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", LIST_STYLE, 0, 0, 0, 0, window,
                        reinterpret_cast<HMENU>(CTL_DOCUMENT_LIST), create->hInstance, nullptr);
    SendMessageA(g_hDocumentList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    InsertColumns(g_hDocumentList);
    // A negative count means the index could not be opened; otherwise it is the number of records
    // read into g_documents.
    int count = LoadExportIndex(g_szBaseDirectory, g_documents, DOCUMENT_TABLE_SIZE);
    if (count < 0) {
        g_nDocuments = 0;
        MessageBoxA(nullptr, "Nelze otev\xF8\xEDt soubor \"Export.dat\"!", CAPTION, MB_OK);
        // Returning 0 from WM_CREATE lets creation go on, so the window still appears, with an
        // empty list.
        return false;
    }
    g_nDocuments = count;
    FillDocumentList(g_hDocumentList, count);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    return true;
}

void OnSize(int width, int height) {
    // With a client area of 800 by 550, the list is placed at (3, 3) and sized 794 by 544.
    MoveWindow(g_hDocumentList, LIST_MARGIN, LIST_MARGIN, width - 2 * LIST_MARGIN,
               height - 2 * LIST_MARGIN, TRUE);
}

// The lowest-numbered selected row's record, when it names a document that can be fetched.
const ExportRecord* SelectedFetchableDocument() {
    const ExportRecord* record = FirstSelectedDocument(g_hDocumentList);
    // A stored name of fewer than two characters, empty included, marks a row that cannot be
    // fetched.
    if (record == nullptr || std::strlen(record->storedName) < 2)
        return nullptr;
    return record;
}

void OnItemActivate(HWND window) {
    const ExportRecord* record = SelectedFetchableDocument();
    if (record == nullptr)
        return;
    // The fetch's message boxes are owned by the list; the file opens only after the packer has
    // ended.
    if (FetchDocument(g_hDocumentList, record->fileName, record->storedName))
        OpenFetchedDocument(window);
}

// Acts on the selected row, not on the row under the cursor, and only when the cursor is inside
// the main window's client area.
void OnRightClick(HWND window) {
    const ExportRecord* record = SelectedFetchableDocument();
    if (record == nullptr)
        return;
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    RECT client;
    GetClientRect(window, &client);
    if (!PtInRect(&client, point))
        return;
    std::snprintf(g_szMenuFileName, sizeof g_szMenuFileName, "%s", record->fileName);
    std::snprintf(g_szMenuStoredName, sizeof g_szMenuStoredName, "%s", record->storedName);
    // TrackPopupMenu takes screen coordinates, so the point is converted back after the
    // client-area test.
    ClientToScreen(window, &point);
    ShowDocumentMenu(window, point);
}

void OnNotify(HWND window, const NMHDR* header, LPARAM lParam) {
    if (header->hwndFrom != g_hDocumentList)
        return;
    switch (header->code) {
    // The list asks for each cell's text here instead of storing it.
    case LVN_GETDISPINFOA: SupplyDocumentText(lParam); break;
    case LVN_ITEMACTIVATE: OnItemActivate(window); break;
    case NM_RCLICK: OnRightClick(window); break;
    }
}

// Returns false only when a save copy failed.
bool OnCommand(HWND window, int command) {
    if (command != CMD_OPEN_IN_PROGRAM && command != CMD_SAVE_AS)
        return true;
    // A failed fetch has already shown its message, so the command counts as handled.
    if (!FetchDocument(window, g_szMenuFileName, g_szMenuStoredName))
        return true;
    if (command == CMD_OPEN_IN_PROGRAM) {
        OpenFetchedDocumentWith(window);
        return true;
    }
    return SaveFetchedDocumentAs(window, g_szMenuFileName);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Returning 0 here skips DefWindowProcA for this message.
        if (!OnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lParam)))
            return 0;
        break;
    case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam)); break;
    case WM_CLOSE: DestroyWindow(window); break;
    // The quit message ends RunMessageLoop, which returns its exit code of 0.
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_NOTIFY: OnNotify(window, reinterpret_cast<NMHDR*>(lParam), lParam); break;
    case WM_COMMAND:
        if (!OnCommand(window, LOWORD(wParam)))
            return 0;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The menu resource is loaded on every call and destroyed once TrackPopupMenu returns; without
// TPM_RETURNCMD, the chosen item reaches `owner` as WM_COMMAND.
void ShowDocumentMenu(HWND owner, POINT screenPoint) {
    HMENU menu = LoadMenuA(g_hInstance, "PopupMenu");
    if (menu == nullptr) {
        char errorText[MESSAGE_BUFFER_SIZE];
        GetSystemErrorText(GetLastError(), errorText, sizeof errorText);
        ShowMessage(owner, CAPTION, MB_OK | MB_ICONWARNING, "chyba \"%s\"", errorText);
        return;
    }
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, owner,
                   nullptr);
    DestroyMenu(menu);
}

HWND StartViewer(HINSTANCE instance, char* commandLine) {
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_LUMERA));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    // A system colour index plus one is the form WNDCLASS accepts as a background brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = MAIN_WINDOW_CLASS;
    RegisterClassA(&windowClass);

    // Both globals must be set before CreateWindowExA, because OnCreate runs inside that call and
    // reads the index from the base directory.
    g_hInstance = instance;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    ResetRetrievalRecords();
    // A directory longer than the buffer leaves the base directory empty; the index is then not
    // found and the window comes up empty.
    DWORD length = GetCurrentDirectoryA(sizeof g_szBaseDirectory, g_szBaseDirectory);
    // When the buffer is too small, GetCurrentDirectoryA returns the size it needs, terminator
    // included, so any length of at least the buffer size means the path did not fit.
    if (length == 0 || length >= sizeof g_szBaseDirectory)
        g_szBaseDirectory[0] = '\0';

    return CreateWindowExA(0, MAIN_WINDOW_CLASS, MAIN_WINDOW_CLASS, MAIN_WINDOW_STYLE, 100, 100,
                           800, 550, nullptr, nullptr, instance, commandLine);
}

int RunMessageLoop() {
    MSG message;
    // The loop stops on WM_QUIT, when GetMessageA returns 0, and also on the -1 it returns on
    // error.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
