// The fixture of the window and retrieval tests: a work folder and a real main window per test.
#include "viewer_test_support.h"

#include "viewer/retrieval.h"
#include "viewer/window.h"

#include <commctrl.h>

namespace viewer_test {

// A text line followed by 3000 generated bytes, so the copy is compared on values across 0 to 255;
// for example, i = 40 gives (280 + 3) & 0xFF = 27.
const std::string FIRST_CONTENT = [] {
    std::string bytes = "Smlouva o d\xEDlo\r\n";
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>((i * 7 + i / 13) & 0xFF);
    return bytes;
}();
const std::string SECOND_CONTENT = "Faktura \xE8. 2\nPolo\x9Eky: 1, 2, 3\n";

std::string SampleIndex() {
    return "Smlouva o d\xEDlo \xE8. 12\tPDF\t0000012AB34567\tsmlouva.lumtest\r\n"
           "Faktura za \xFA"
           "dr\x9E"
           "bu\tXLS\t0000034CD\tfaktura.lumtest\r\n"
           "Bez souboru\tTXT\tx\tnic.lumtest\r\n";
}

// The stored names match the third field of the first two index lines. The third line's name "x"
// has no document, so no file is written for it.
std::vector<Document> SampleDocuments() {
    return {{"0000012AB34567", FIRST_CONTENT}, {"0000034CD", SECOND_CONTENT}};
}

void ViewerTest::SetUpTestSuite() {
    RegisterTestFileType();
}

void ViewerTest::SetUp() {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    m_home = cwd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized test names contain '/', which would split the folder name, so it becomes '_'.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_work = m_home + "\\gui-work\\" + name;
    RecreateFolder(m_work);
    m_export = m_work + "\\export";
    m_records = m_work + "\\records";
    // The trailing backslash lets FetchFolder append its name directly. TMP and TEMP are changed
    // for the whole process, so temporary files land inside this test's folder.
    m_temp = m_work + "\\temp\\";
    CreateFolders(m_records);
    CreateFolders(m_temp);
    SetEnvironmentVariableA("TMP", m_temp.c_str());
    SetEnvironmentVariableA("TEMP", m_temp.c_str());
    // The recorder started through the shell inherits this variable; without it, the recorder
    // exits with 3 and records nothing.
    SetEnvironmentVariableA("LUMERA_RECORD_DIR", m_records.c_str());
    // Resets the hook to the real call, so a replacement set by an earlier test does not carry
    // over.
    g_pfnShellExecute = ShellExecuteExA;
}

void ViewerTest::TearDown() {
    CloseViewer();
    g_pfnShellExecute = ShellExecuteExA;
    SetCurrentDirectoryA(m_home.c_str());
}

void ViewerTest::OpenViewer(const std::string& folder) {
    // The viewer is created while `folder` is the current directory. The directory is switched
    // back right after, so the test's own relative paths still resolve against m_home.
    SetCurrentDirectoryA(folder.c_str());
    char commandLine[] = "";
    m_window = StartViewer(GetModuleHandleA(nullptr), commandLine);
    SetCurrentDirectoryA(m_home.c_str());
    // The list is the child with id 1, the same id that NotifyFromList puts in idFrom.
    m_list = GetDlgItem(m_window, 1);
    PumpMessages(300);
}

void ViewerTest::CloseViewer() {
    if (m_window == nullptr)
        return;
    SendMessageA(m_window, WM_CLOSE, 0, 0);
    // Take the quit message that the destruction posts, so the next test starts clean.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_QUIT)
            DispatchMessageA(&message);
    m_window = m_list = nullptr;
}

// Sends the main window a notification from the list, as the list itself would.
void ViewerTest::NotifyFromList(UINT code) {
    NMITEMACTIVATE notification = {};
    notification.hdr.hwndFrom = m_list;
    notification.hdr.idFrom = 1;
    notification.hdr.code = code;
    // With iItem at -1 the notification names no row, so the test sets the selection or the cursor
    // beforehand.
    notification.iItem = -1;
    SendMessageA(m_window, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notification));
}

void ViewerTest::NotifyActivate() { NotifyFromList(LVN_ITEMACTIVATE); }

void ViewerTest::NotifyRightClick(POINT screenPoint) {
    // The real cursor is moved, and messages are pumped, before the notification, so a handler
    // that reads the cursor position gets this point.
    SetCursorPos(screenPoint.x, screenPoint.y);
    PumpMessages(100);
    NotifyFromList(NM_RCLICK);
}

POINT ViewerTest::RowCenter(int row) {
    RECT rect = {};
    // LVM_GETITEMRECT reads the kind of rectangle from rect.left, and LVIR_LABEL asks for the
    // label's bounds. A label spanning 0 to 600 gives x = 300, which is clamped to 200.
    rect.left = LVIR_LABEL;
    SendMessageA(m_list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (point.x > 200)
        point.x = 200; // inside the title column, whatever the window's width
    ClientToScreen(m_list, &point);
    return point;
}

bool ViewerTest::WaitForRecord(const std::string& verb, DWORD milliseconds) {
    std::string path = m_records + "\\" + verb + ".bin";
    // The recorder renames .bin before .path, so once .path exists, .bin is already complete. On
    // timeout the result depends only on whether .bin exists.
    PumpMessages(milliseconds, [&] { return FileExists(m_records + "\\" + verb + ".path"); });
    return FileExists(path);
}

} // namespace viewer_test
