// Helpers for the window and retrieval tests: files, the packer, the test file type, dialogs.
#include "viewer_test_support.h"

#include "win_files.h"

#include <commctrl.h>
#include <dlgs.h>

#include <chrono>
#include <cstdio>

namespace viewer_test {

// Only paths that start with '/' are converted, and an empty path is returned as is;
// "/build/tests" becomes "Z:\build\tests".
std::string WindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Binary mode writes "\r\n" unchanged. If the file cannot be opened, nothing is written and no
    // error is reported.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A missing file and an empty file both return ""; only `exists` tells them apart.
std::string ReadBytes(const std::string& path, bool* exists) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (exists != nullptr)
        *exists = file != nullptr;
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

bool FileExists(const std::string& path) {
    // Any attributes count, so a folder also makes this true.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CreateFolders(const std::string& path) {
    // Starts at index 3 to skip a drive root such as "C:\". "C:\a\b" creates "C:\a" and then
    // "C:\a\b", and failures for folders that already exist are ignored.
    for (std::size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

void RecreateFolder(const std::string& path) {
    RemoveTree(path);
    CreateFolders(path);
}

std::string SystemText(DWORD code) {
    char text[1024] = "";
    // If the code has no text, the buffer stays empty, so "" is returned.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    return text;
}

int RunHidden(const std::string& commandLine) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into the command line, so it gets a modifiable copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return -1;
    // After 60 seconds it stops waiting. If the process is still running, GetExitCodeProcess
    // reports STILL_ACTIVE (259), and that is what gets returned.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(code);
}

std::string PackerPath() {
    return WindowsPath(LUMERA_TEST_PACKER);
}
std::string RecorderPath() {
    return WindowsPath(LUMERA_TEST_RECORDER);
}

static void SetDefaultValue(const std::string& key, const std::string& value) {
    HKEY handle;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return;
    // The size includes the terminating null, as REG_SZ expects. A key that cannot be created is
    // skipped silently.
    RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
}

void RegisterTestFileType() {
    // The recorder path and "%1" are quoted so paths with spaces stay one argument each. The verb
    // word becomes the recorder's argv[1], which names its open.bin or openas.bin.
    const std::string recorder = "\"" + RecorderPath() + "\"";
    SetDefaultValue(TEST_EXTENSION, "LumeraTest.Document");
    SetDefaultValue("LumeraTest.Document\\shell\\open\\command", recorder + " open \"%1\"");
    // Stands in for the system's program chooser in the test prefix.
    SetDefaultValue("LumeraTest.Document\\shell\\openas\\command", recorder + " openas \"%1\"");
}

void WriteExport(const std::string& folder, const std::string& index,
                 const std::vector<Document>& documents, bool pack, bool withPacker) {
    RecreateFolder(folder);
    WriteBytes(folder + "\\export.dat", index);
    CreateFolders(folder + "\\Export");
    for (const Document& document : documents) {
        // The subfolder is the 7th and 8th characters of the name; "0000012AB34567" goes to
        // Export\2A and "0000034CD" to Export\4C. Names of six characters or fewer go directly
        // into Export.
        std::string sub = document.storedName.size() > 6 ? document.storedName.substr(6, 2) : "";
        std::string dir = folder + "\\Export" + (sub.empty() ? "" : "\\" + sub);
        CreateFolders(dir);
        WriteBytes(dir + "\\" + document.storedName, document.content);
    }
    if (pack)
        RunHidden("\"" + PackerPath() + "\" -c \"" + folder + "\\Export\"");
    if (withPacker) {
        CreateFolders(folder + "\\Utils");
        CopyFileA(PackerPath().c_str(), (folder + "\\Utils\\Obpack.exe").c_str(), FALSE);
    }
}

// ---- dialogs -------------------------------------------------------------------------------

static std::string WindowText(HWND window) {
    char text[2048] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

static std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The name field of a file dialog: an edit box, or a combo box that passes its text on.
static HWND FileNameField(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, edt1))
        return edit;
    return GetDlgItem(dialog, cmb13);
}

// Menus (class "#32768") are read through MN_GETHMENU, item by item by position. Other windows are
// described from their child statics.
static SeenDialog Describe(HWND window) {
    SeenDialog seen;
    seen.windowClass = ClassOf(window);
    seen.caption = WindowText(window);
    seen.owner = GetWindow(window, GW_OWNER);
    if (seen.windowClass == "#32768") {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(window, MN_GETHMENU, 0, 0));
        for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
            char text[256] = "";
            GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
            seen.menuItems.emplace_back(GetMenuItemID(menu, i), text);
        }
        return seen;
    }
    // A message box keeps its text in a static with id 0xFFFF and its icon in an icon static.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) != "Static")
            continue;
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
            // hasIcon needs both an icon handle and a visible static.
            seen.hasIcon = seen.icon != nullptr && IsWindowVisible(child);
        } else if (GetDlgCtrlID(child) == 0xFFFF) {
            seen.text = WindowText(child);
        }
    }
    // A file dialog: the suggested name in its name field.
    if (HWND nameField = FileNameField(window))
        seen.text = WindowText(nameField);
    return seen;
}

static BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Keeps only visible top-level windows of this process whose class is a dialog or a menu, and
    // returns TRUE so enumeration continues.
    if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
        std::string name = ClassOf(window);
        if (name == "#32770" || name == "#32768")
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    }
    return TRUE;
}

DialogWatcher::DialogWatcher(Answer answer)
    : m_answer(std::move(answer)), m_thread([this] { Run(); }) {}

DialogWatcher::~DialogWatcher() {
    Stop();
}

// A second call, such as the destructor after an explicit Stop, finds the thread not joinable and
// returns the same list again.
std::vector<SeenDialog> DialogWatcher::Stop() {
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

void DialogWatcher::Run() {
    while (!m_bStop) {
        std::vector<HWND> windows;
        EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows) {
            bool known = false;
            // m_handled is used only on this thread and needs no lock. Each window is described
            // and answered once.
            for (HWND handled : m_handled)
                known = known || handled == window;
            if (known)
                continue;
            Sleep(300); // let the dialog finish its initialisation
            SeenDialog seen = Describe(window);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(seen);
            }
            m_handled.push_back(window);
            // Answers run on the watcher thread while the dialog runs on the test thread. The
            // default sends Escape to a menu and OK to everything else.
            if (m_answer)
                m_answer(window, seen);
            else if (seen.windowClass == "#32768")
                PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
            else
                PressButton(window, IDOK);
        }
        Sleep(50);
    }
}

void PressButton(HWND dialog, int id) {
    // Posting keeps the watcher from blocking on the dialog's thread. lParam carries the button's
    // handle, as a real click does.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void EnterFileName(HWND dialog, const std::string& fileName) {
    // The text is sent, not posted, so it is set before the posted OK arrives.
    SendMessageA(FileNameField(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
    PressButton(dialog, IDOK);
}

void ChooseMenuItem(HWND menuWindow, int position) {
    // Sends position + 1 Down keys, since the first one highlights item 0; position 2 sends three.
    for (int i = 0; i <= position; ++i)
        PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
}

void PumpMessages(DWORD milliseconds, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // With 0 milliseconds nothing is pumped. Otherwise, all pending messages are handled before
    // each check of `done`, and the loop sleeps 20 ms between checks.
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done && done())
            return;
        Sleep(20);
    }
}

std::string ListCellText(HWND list, int item, int subItem) {
    // Longer cell text is cut to fit the buffer.
    char text[TITLE_SIZE + 1] = "";
    LVITEMA cell = {};
    cell.iSubItem = subItem;
    cell.pszText = text;
    cell.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&cell));
    return text;
}

void SelectRows(HWND list, const std::vector<int>& rows) {
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = 0;
    // Item index -1 applies the change to every row, clearing selection and focus. The rows are
    // then selected and left unfocused, because LVIS_FOCUSED stays in the mask but not in the
    // state.
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    for (int row : rows) {
        state.state = LVIS_SELECTED;
        SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
}

} // namespace viewer_test
