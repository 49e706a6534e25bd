// The real main window under Wine: class, styles, list columns and rows, margins, the context
// menu and the missing index.
#include "viewer_test_support.h"

#include "viewer/app_state.h"
#include "viewer/window.h"

#include <commctrl.h>

using namespace viewer_test;

namespace {

// Two literals, since a hex escape takes every hex digit after it and \x9E followed by e would
// become a single escape.
const char* const WINDOW_TITLE = "Prohl\xED\x9E"
                                 "en\xED exportu Kelvana";

using WindowTest = ViewerTest;

TEST_F(WindowTest, CreatesTheMainWindowAndTheListAsDescribed) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    ASSERT_NE(m_window, nullptr);
    // The title is looked up as both the class name and the window text, so the class must be
    // registered under the same string as the caption.
    EXPECT_EQ(FindWindowA(WINDOW_TITLE, WINDOW_TITLE), m_window);

    // The class: its icon comes from the resources, the arrow cursor, the button-face background.
    EXPECT_NE(GetClassLongPtrA(m_window, GCLP_HICON), 0);
    // A background given as a system colour index plus one is the Win32 way of naming a system
    // colour instead of passing a brush handle.
    EXPECT_EQ(GetClassLongPtrA(m_window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_EQ(GetClassLongPtrA(m_window, GCL_STYLE), 0);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(m_window, GCLP_HCURSOR)),
              LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    LONG style = GetWindowLongA(m_window, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(IsZoomed(m_window));
    EXPECT_EQ(GetMenu(m_window), nullptr);

    // The list: a report list with id 1, several rows selectable, full-row select only.
    ASSERT_NE(m_list, nullptr);
    char listClass[32];
    GetClassNameA(m_list, listClass, sizeof listClass);
    EXPECT_STREQ(listClass, "SysListView32");
    // Only the top 16 style bits and the lowest 4 are compared, so the list-view style bits
    // between them may take any value.
    EXPECT_EQ(GetWindowLongA(m_list, GWL_STYLE) & 0xFFFF000F, 0x50000009);
    EXPECT_TRUE(GetWindowLongA(m_list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // Equality, not a bit test: any extended style besides full-row select, such as gridlines or
    // checkboxes, makes this fail.
    EXPECT_EQ(SendMessageA(m_list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);

    struct {
        const char* heading;
        int width;
    } columns[] = {{"", 0}, {"", 0}, {"N\xE1zev", 600}, {"Typ", 70}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The heading is preset to "?" so that a column whose text is never written cannot pass as
        // the expected empty heading.
        char heading[32] = "?";
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = heading;
        column.cchTextMax = sizeof heading;
        ASSERT_TRUE(SendMessageA(m_list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(heading, columns[i].heading);
        EXPECT_EQ(column.cx, columns[i].width);
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
        EXPECT_EQ(column.iSubItem, i);
    }
    LVCOLUMNA fifth = {};
    fifth.mask = LVCF_WIDTH;
    EXPECT_FALSE(SendMessageA(m_list, LVM_GETCOLUMNA, 4, reinterpret_cast<LPARAM>(&fifth)));
}

TEST_F(WindowTest, ShowsTitleAndTypeOfEveryRecord) {
    // Each line tests a parsing rule: CR LF becomes LF, the one-character type X is dropped, a
    // bare line feed becomes the title, a doubled tab still makes DOC the type, and tabs alone
    // give all-empty fields.
    std::string index = "Smlouva o d\xEDlo\tPDF\t0000012AB34567\tsmlouva.pdf\r\n"
                        "Jednop\xEDsmenn\xFD typ\tX\t0000034CD\tx.doc\n"
                        "\n"
                        "Pr\xE1zdn\xE9 pole\t\tDOC\t0000056EF\n"
                        "\t\t\t";
    WriteExport(m_export, index, {}, false);
    OpenViewer(m_export);
    // Five rows, because only a read of zero characters ends the index; the empty line and the
    // tab-only line each return a nonzero length.
    ASSERT_EQ(SendMessageA(m_list, LVM_GETITEMCOUNT, 0, 0), 5);
    struct {
        const char* title;
        const char* type;
    } rows[] = {{"Smlouva o d\xEDlo", "PDF"},
                {"Jednop\xEDsmenn\xFD typ", ""},
                {"\n", ""},
                {"Pr\xE1zdn\xE9 pole", "DOC"},
                {"", ""}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ListCellText(m_list, i, 2), rows[i].title);
        EXPECT_EQ(ListCellText(m_list, i, 3), rows[i].type);
        EXPECT_EQ(ListCellText(m_list, i, 0), "");
        EXPECT_EQ(ListCellText(m_list, i, 1), "");
    }
}

TEST_F(WindowTest, AFullTableTakesTheFirst500000LinesAndStops) {
    std::string index;
    // Each line is at most 42 bytes, so 500001 lines need about 21 MB, inside the 30 MB reserved
    // up front.
    index.reserve(30u << 20);
    for (int i = 0; i <= 500000; ++i)
        index +=
            "Dokument " + std::to_string(i) + "\tPDF\tVO2019A7" + std::to_string(i) + "\td.pdf\r\n";
    WriteExport(m_export, index, {}, false);
    OpenViewer(m_export);
    // The loop wrote 500001 lines, but ReadExportIndex stops when the 500000-record table is full,
    // so "Dokument 500000" is never read and row 499999 is the last.
    ASSERT_EQ(SendMessageA(m_list, LVM_GETITEMCOUNT, 0, 0), 500000);
    EXPECT_EQ(ListCellText(m_list, 0, 2), "Dokument 0");
    EXPECT_EQ(ListCellText(m_list, 499999, 2), "Dokument 499999");
    EXPECT_EQ(ListCellText(m_list, 499999, 3), "PDF");
}

TEST_F(WindowTest, KeepsTheListThreePixelsInsideTheClientArea) {
    WriteExport(m_export, SampleIndex(), {}, false);
    OpenViewer(m_export);
    ShowWindow(m_window, SW_RESTORE);
    for (SIZE size : {SIZE{800, 550}, SIZE{300, 200}, SIZE{1000, 700}}) {
        SCOPED_TRACE(size.cx);
        SetWindowPos(m_window, nullptr, 50, 50, size.cx, size.cy, SWP_NOZORDER);
        PumpMessages(100);
        RECT client, list;
        GetClientRect(m_window, &client);
        GetWindowRect(m_list, &list);
        // Both corners of the list's screen rectangle are converted into the main window's client
        // coordinates, where GetClientRect's rectangle starts at 0, 0, so the two compare
        // directly.
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&list), 2);
        EXPECT_EQ(list.left, 3);
        EXPECT_EQ(list.top, 3);
        EXPECT_EQ(list.right, client.right - 3);
        EXPECT_EQ(list.bottom, client.bottom - 3);
    }
}

TEST_F(WindowTest, AMissingIndexIsReportedAndTheWindowStillComesUpEmpty) {
    RecreateFolder(m_export);
    DialogWatcher watcher;
    OpenViewer(m_export);
    auto seen = watcher.Stop();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Nelze otev\xF8\xEDt soubor \"Export.dat\"!");
    EXPECT_EQ(seen[0].caption, "Kelvana");
    EXPECT_FALSE(seen[0].hasIcon);
    EXPECT_EQ(seen[0].owner, nullptr);
    ASSERT_NE(m_window, nullptr);
    EXPECT_TRUE(IsWindowVisible(m_window));
    EXPECT_EQ(SendMessageA(m_list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(WindowTest, AnEmptyIndexGivesAnEmptyListAndNoMessage) {
    WriteExport(m_export, "", {}, false);
    DialogWatcher watcher;
    OpenViewer(m_export);
    // An empty file makes the first line read return 0, so there are no records, and unlike a
    // missing file no message appears.
    EXPECT_TRUE(watcher.Stop().empty());
    EXPECT_EQ(SendMessageA(m_list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(WindowTest, TheContextMenuOffersItsTwoCommandsOnAFetchableRow) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    SelectRows(m_list, {1});
    DialogWatcher watcher;
    NotifyRightClick(RowCenter(1));
    auto seen = watcher.Stop();
    ASSERT_EQ(seen.size(), 1u);
    // "#32768" is the system class of popup menus, so the one window seen is the context menu
    // itself.
    EXPECT_EQ(seen[0].windowClass, "#32768");
    std::vector<std::pair<UINT, std::string>> items = {{10, "Otev\xF8\xEDt v programu"},
                                                       {11, "Ulo\x9E"
                                                            "it jako"}};
    EXPECT_EQ(seen[0].menuItems, items);
}

TEST_F(WindowTest, NoMenuWithoutASelectionForAShortStoredNameOrOutsideTheWindow) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    ShowWindow(m_window, SW_RESTORE);
    SetWindowPos(m_window, nullptr, 200, 200, 600, 400, SWP_NOZORDER);
    PumpMessages(100);
    struct {
        const char* name;
        std::vector<int> selection;
        bool outside;
    } cases[] = {{"no selection", {}, false},
                 {"stored name of one character", {2}, false},
                 {"cursor outside the client area", {0}, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectRows(m_list, c.selection);
        DialogWatcher watcher;
        NotifyRightClick(c.outside ? POINT{20, 20} : RowCenter(0));
        PumpMessages(500);
        EXPECT_TRUE(watcher.Stop().empty());
    }
}

TEST_F(WindowTest, AMenuThatCannotBeLoadedIsReported) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    SelectRows(m_list, {0});
    // The program's instance is put back before any assertion, since a failed ASSERT returns from
    // the test and would leave it pointing at user32.dll.
    HINSTANCE program = g_hInstance;
    g_hInstance = GetModuleHandleA("user32.dll"); // menus, but not this one
    DialogWatcher watcher;
    NotifyRightClick(RowCenter(0));
    auto seen = watcher.Stop();
    g_hInstance = program;
    ASSERT_EQ(seen.size(), 1u);
    // The instance holds no menu under this program's name, so loading it fails with
    // ERROR_RESOURCE_NAME_NOT_FOUND and that error's system text is quoted in the message.
    EXPECT_EQ(seen[0].text, "chyba \"" + SystemText(ERROR_RESOURCE_NAME_NOT_FOUND) + "\"");
    EXPECT_EQ(seen[0].caption, "Kelvana");
    // Unlike the missing-index message, this one has the warning icon and is owned by the main
    // window.
    EXPECT_EQ(seen[0].icon, LoadIconA(nullptr, IDI_WARNING));
    EXPECT_EQ(seen[0].owner, m_window);
}

} // namespace
