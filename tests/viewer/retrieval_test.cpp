// Fetching under Wine with the real packer: activation and the two menu commands reach the
// associated program, the chooser and the save dialog with the unpacked bytes; every failure
// message; the safe forms for names and for a base directory with blanks.
#include "viewer_test_support.h"

#include "viewer/retrieval.h"

using namespace viewer_test;

namespace {

const char* const SAVE_TITLE = "Ulo\x9E"
                               "it soubor jako:";

using RetrievalTest = ViewerTest;

// Opens the sample export, selects `row`, right-clicks it and picks menu item `position`;
// `answer` answers the dialogs that follow. Returns what was seen after the menu.
std::vector<SeenDialog> ChooseFromMenu(ViewerTest& test, POINT point, int position,
                                       DialogWatcher::Answer answer = nullptr) {
    // "#32768" is the system class of a popup menu, which is answered by choosing the item at
    // `position`. Every later window goes to `answer`, or else gets OK.
    DialogWatcher watcher([&](HWND window, const SeenDialog& seen) {
        if (seen.windowClass == "#32768")
            ChooseMenuItem(window, position);
        else if (answer)
            answer(window, seen);
        else
            PressButton(window, IDOK);
    });
    test.NotifyRightClick(point);
    // The chosen command arrives as a posted WM_COMMAND.
    PumpMessages(3000);
    // The menu, when seen, comes first and is dropped, so callers get only the windows that
    // followed it.
    auto seen = watcher.Stop();
    if (!seen.empty() && seen[0].windowClass == "#32768")
        seen.erase(seen.begin());
    return seen;
}

TEST_F(RetrievalTest, ActivationOpensTheUnpackedDocumentWithItsProgram) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    // A fetch folder from before: its files go, its subfolders and dot-files stay.
    CreateFolders(FetchFolder() + "\\sub");
    // The fetch folder is filled before the viewer runs, to check which earlier contents the fetch
    // removes.
    WriteBytes(FetchFolder() + "\\old.doc", "old");
    WriteBytes(FetchFolder() + "\\.keep", "keep");
    WriteBytes(FetchFolder() + "\\sub\\inner.doc", "inner");
    OpenViewer(m_export);
    SelectRows(m_list, {0});

    DialogWatcher watcher;
    NotifyActivate();
    ASSERT_TRUE(WaitForRecord("open"));
    EXPECT_TRUE(watcher.Stop().empty());
    // open.bin and open.path hold what the program that opened the file received: the unpacked
    // bytes and the fetched path.
    EXPECT_TRUE(ReadBytes(m_records + "\\open.bin") == FIRST_CONTENT);
    EXPECT_EQ(ReadBytes(m_records + "\\open.path"), FetchFolder() + "\\smlouva.lumtest");
    // The earlier plain file was removed; the dot-file and the subfolder with its file were left.
    EXPECT_FALSE(FileExists(FetchFolder() + "\\old.doc"));
    EXPECT_TRUE(FileExists(FetchFolder() + "\\.keep"));
    EXPECT_TRUE(FileExists(FetchFolder() + "\\sub\\inner.doc"));
    // With no openas record, the activation did not go through the chooser.
    EXPECT_FALSE(FileExists(m_records + "\\openas.bin"));
}

TEST_F(RetrievalTest, ADoubleClickOnARowOpensTheLowestSelectedRow) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    // Row 1 is selected with row 0; the double click lands on row 1, row 0 is opened.
    SelectRows(m_list, {0, 1});
    POINT point = RowCenter(1);
    // Mouse input without a move flag acts at the cursor, so the cursor is put on row 1 and the
    // move is pumped first.
    SetCursorPos(point.x, point.y);
    PumpMessages(200);
    INPUT clicks[4] = {};
    DWORD flags[4] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                      MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 4; ++i) {
        clicks[i].type = INPUT_MOUSE;
        clicks[i].mi.dwFlags = flags[i];
    }
    // Ctrl held, so that the click keeps the selection of both rows.
    INPUT control[2] = {};
    control[0].type = control[1].type = INPUT_KEYBOARD;
    control[0].ki.wVk = control[1].ki.wVk = VK_CONTROL;
    control[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Ctrl goes down before the four clicks and up after them, so both clicks keep rows 0 and 1
    // selected.
    SendInput(1, &control[0], sizeof(INPUT));
    SendInput(4, clicks, sizeof(INPUT));
    SendInput(1, &control[1], sizeof(INPUT));
    ASSERT_TRUE(WaitForRecord("open"));
    // The open record holds the first document, although the clicks landed on row 1.
    EXPECT_TRUE(ReadBytes(m_records + "\\open.bin") == FIRST_CONTENT);
}

TEST_F(RetrievalTest, RowsThatCannotBeOpenedAreIgnored) {
    // The appended line feed adds one more record to the index.
    WriteExport(m_export, SampleIndex() + "\n", SampleDocuments());
    OpenViewer(m_export);
    // No selection, row 2 and row 3 each give no message. Afterwards there is still no fetch
    // folder and nothing has been opened.
    for (std::vector<int> selection : {std::vector<int>{}, {2}, {3}}) {
        SelectRows(m_list, selection);
        DialogWatcher watcher;
        NotifyActivate();
        PumpMessages(300);
        EXPECT_TRUE(watcher.Stop().empty());
    }
    EXPECT_FALSE(FileExists(FetchFolder()));
    EXPECT_FALSE(FileExists(m_records + "\\open.path"));
}

TEST_F(RetrievalTest, OpenInProgramBringsUpTheChooserForTheRightClickedRow) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    SelectRows(m_list, {1});
    // Menu position 0 on row 1 goes to the chooser with the second document, recorded under
    // openas.
    auto seen = ChooseFromMenu(*this, RowCenter(1), 0);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(WaitForRecord("openas"));
    EXPECT_TRUE(ReadBytes(m_records + "\\openas.bin") == SECOND_CONTENT);
    EXPECT_EQ(ReadBytes(m_records + "\\openas.path"), FetchFolder() + "\\faktura.lumtest");
    EXPECT_FALSE(FileExists(m_records + "\\open.path"));
}

TEST_F(RetrievalTest, SaveAsCopiesTheUnpackedDocumentOfTheRightClickedRow) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    // A name typed without an extension gets the document's extension.
    struct {
        // The typed literals are split so that the hex escape ends before the next "e", which
        // would otherwise be read as part of it.
        std::string typed, saved;
    } cases[] = {{m_work + "\\ulo\x9E"
                           "eno.bin",
                  m_work + "\\ulo\x9E"
                           "eno.bin"},
                 {m_work + "\\bez pripony", m_work + "\\bez pripony.lumtest"}};
    // The first name already has an extension and is kept as typed; the second has none and gets
    // the document's ".lumtest".
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SelectRows(m_list, {0});
        auto seen =
            ChooseFromMenu(*this, RowCenter(0), 1, [&](HWND window, const SeenDialog& d) {
                if (d.caption == SAVE_TITLE)
                    EnterFileName(window, c.typed);
                else
                    PressButton(window, IDOK);
            });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, SAVE_TITLE);
        // The dialog starts with the document's own file name.
        EXPECT_EQ(seen[0].text, "smlouva.lumtest");
        EXPECT_TRUE(ReadBytes(c.saved) == FIRST_CONTENT);
    }
}

TEST_F(RetrievalTest, MenuCommandsActOnTheRowThatWasRightClicked) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    SelectRows(m_list, {0});
    {
        DialogWatcher closesTheMenu;
        // Row 0 is right-clicked, and the watcher runs only for this block, so no command is
        // chosen from the menu.
        NotifyRightClick(RowCenter(0));
    }
    SelectRows(m_list, {1});
    DialogWatcher watcher([](HWND window, const SeenDialog&) { PressButton(window, IDCANCEL); });
    // Command 11 is sent straight to the window after the selection moved to row 1. The save
    // dialog still offers row 0's file, so the command acts on the row that was right-clicked.
    SendMessageA(m_window, WM_COMMAND, 11, 0);
    auto seen = watcher.Stop();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, SAVE_TITLE);
    EXPECT_EQ(seen[0].text, "smlouva.lumtest");
}

TEST_F(RetrievalTest, CancellingTheSaveDialogSavesAndShowsNothing) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    SelectRows(m_list, {1});
    auto seen = ChooseFromMenu(*this, RowCenter(1), 1, [&](HWND window, const SeenDialog&) {
        PressButton(window, IDCANCEL);
    });
    // Only the save dialog appears.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, SAVE_TITLE);
    // The document was fetched and unpacked before the dialog opened, and cancelling leaves it in
    // the fetch folder.
    EXPECT_TRUE(ReadBytes(FetchFolder() + "\\faktura.lumtest") == SECOND_CONTENT);
}

TEST_F(RetrievalTest, AFailedSaveCopyIsReported) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    SelectRows(m_list, {1});
    // The target exists and is held open without sharing: the dialog asks to replace it (yes),
    // then the copy fails.
    std::string target = m_work + "\\held.bin";
    WriteBytes(target, "held");
    // Opened with share mode 0, the target refuses any other access, so the copy fails with
    // ERROR_SHARING_VIOLATION.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto seen =
        ChooseFromMenu(*this, RowCenter(1), 1, [&](HWND window, const SeenDialog& d) {
            // The save dialog gets the held path, the question about replacing it (the window with
            // a Yes button) gets Yes, and anything else gets OK.
            if (d.caption == SAVE_TITLE)
                EnterFileName(window, target);
            else if (GetDlgItem(window, IDYES))
                PressButton(window, IDYES);
            else
                PressButton(window, IDOK);
        });
    CloseHandle(held);
    ASSERT_GE(seen.size(), 2u);
    // The warning comes last and names the fetched file, the target and the system's text for the
    // error.
    const SeenDialog& message = seen.back();
    EXPECT_EQ(message.text, "Soubor \"" + FetchFolder() +
                                "\\faktura.lumtest\" se nepoda\xF8ilo ulo\x9E"
                                "it do \"" +
                                target + "\"!\n" + SystemText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(message.caption, "Kelvana");
    EXPECT_EQ(message.icon, LoadIconA(nullptr, IDI_WARNING));
    // The held target keeps its earlier content.
    EXPECT_EQ(ReadBytes(target), "held");
}

TEST_F(RetrievalTest, OpenFallsBackToTheChooserOnlyWhenTheTypeHasNoAssociation) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    struct Request {
        std::string verb, file;
        ULONG mask;
        HWND owner;
        int show;
        DWORD size;
    };
    // The hook must be a lambda without captures so it converts to a function pointer, so its
    // state lives in static locals.
    static std::vector<Request> requests;
    static DWORD openError;
    g_pfnShellExecute = [](SHELLEXECUTEINFOA* info) -> BOOL {
        requests.push_back(
            {info->lpVerb, info->lpFile, info->fMask, info->hwnd, info->nShow, info->cbSize});
        // Every request fails with openError, except OpenAs, which succeeds.
        SetLastError(openError);
        return std::string(info->lpVerb) == "OpenAs";
    };
    // Wine reports a type without an association as 193 rather than 1155, so the shell is
    // replaced here to give the system's answer.
    for (DWORD error :
         {DWORD(ERROR_NO_ASSOCIATION), DWORD(ERROR_BAD_EXE_FORMAT), DWORD(ERROR_FILE_NOT_FOUND)}) {
        SCOPED_TRACE(error);
        requests.clear();
        openError = error;
        SelectRows(m_list, {0});
        DialogWatcher watcher;
        NotifyActivate();
        EXPECT_TRUE(watcher.Stop().empty());
        // Only ERROR_NO_ASSOCIATION brings the second call to OpenAs. The other errors end after
        // Open and show no message.
        ASSERT_EQ(requests.size(), error == ERROR_NO_ASSOCIATION ? 2u : 1u);
        EXPECT_EQ(requests[0].verb, "Open");
        // Open is asked with SEE_MASK_FLAG_NO_UI, so the shell shows no error box of its own. The
        // OpenAs retry has no flags and names the same file.
        EXPECT_EQ(requests[0].mask, ULONG(SEE_MASK_FLAG_NO_UI));
        EXPECT_EQ(requests[0].file, FetchFolder() + "\\smlouva.lumtest");
        EXPECT_EQ(requests[0].owner, m_window);
        EXPECT_EQ(requests[0].show, SW_SHOWNORMAL);
        EXPECT_EQ(requests[0].size, sizeof(SHELLEXECUTEINFOA));
        if (requests.size() == 2) {
            EXPECT_EQ(requests[1].verb, "OpenAs");
            EXPECT_EQ(requests[1].mask, 0u);
            EXPECT_EQ(requests[1].file, requests[0].file);
        }
    }
}

TEST_F(RetrievalTest, AnOpenFailureOfTheRealShellShowsNothing) {
    std::string index = "Nezn\xE1m\xFD typ\tXYZ\t0000012AB34567\tdata.neznamy-typ\n";
    WriteExport(m_export, index, {{"0000012AB34567", "data"}});
    OpenViewer(m_export);
    SelectRows(m_list, {0});
    DialogWatcher watcher;
    NotifyActivate();
    // With the real shell and a type that nothing opens, no message appears, and the fetched file
    // keeps its unpacked bytes.
    PumpMessages(1500);
    EXPECT_TRUE(watcher.Stop().empty());
    EXPECT_EQ(ReadBytes(FetchFolder() + "\\data.neznamy-typ"), "data");
}

// Runs one activation that must fail with a single message box, and returns it.
SeenDialog ActivateExpectingOneMessage(ViewerTest& test, HWND list, int row) {
    SelectRows(list, {row});
    DialogWatcher watcher;
    test.NotifyActivate();
    auto seen = watcher.Stop();
    EXPECT_EQ(seen.size(), 1u);
    // With no window seen, an empty SeenDialog comes back, so the caller's checks fail on its
    // fields instead of indexing an empty vector.
    return seen.empty() ? SeenDialog{} : seen[0];
}

TEST_F(RetrievalTest, AMissingPackerIsReportedAfterTheCopy) {
    WriteExport(m_export, SampleIndex(), SampleDocuments(), true, false);
    OpenViewer(m_export);
    SeenDialog seen = ActivateExpectingOneMessage(*this, m_list, 0);
    EXPECT_EQ(seen.text, "Nelze spustit Obpack.exe");
    EXPECT_EQ(seen.caption, "Kelvana");
    // The missing packer's message has no icon and belongs to the main window.
    EXPECT_FALSE(seen.hasIcon);
    EXPECT_EQ(seen.owner, m_window);
    // The packed file was copied as it is.
    std::string copied = ReadBytes(FetchFolder() + "\\smlouva.lumtest");
    EXPECT_FALSE(copied.empty());
    // The copy happens before the packer is started, so the fetched file still holds the packed
    // bytes, which differ from FIRST_CONTENT.
    EXPECT_TRUE(copied != FIRST_CONTENT);
    EXPECT_FALSE(FileExists(m_records + "\\open.path"));
}

TEST_F(RetrievalTest, ACopyFailureIsReportedWithBothPathsAndTheSystemText) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    std::string source = m_export + "\\Export\\2A\\0000012AB34567";
    std::string fetched = FetchFolder() + "\\smlouva.lumtest";
    struct {
        const char* name;
        std::function<HANDLE()> prepare;
        DWORD error;
    } cases[] = {
        {"packed file missing",
         [&] {
             // With the source moved away, the copy finds no file.
             MoveFileA(source.c_str(), (source + ".away").c_str());
             return INVALID_HANDLE_VALUE;
         },
         ERROR_FILE_NOT_FOUND},
        {"previous fetch held open",
         [&] {
             // Moving the source back undoes the first case, so the cases must run in this order.
             // The fetched file is then held without sharing, so the copy cannot replace it.
             MoveFileA((source + ".away").c_str(), source.c_str());
             CreateFolders(FetchFolder());
             WriteBytes(fetched, "held");
             return CreateFileA(fetched.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
         },
         ERROR_SHARING_VIOLATION},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE held = c.prepare();
        SeenDialog seen = ActivateExpectingOneMessage(*this, m_list, 0);
        // The handle is released only after the message, before the next case.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(seen.text, "Soubor \"" + source + "\" nelze zkop\xEDrovat do \"" + fetched +
                                 "\"!\n" + SystemText(c.error));
        EXPECT_EQ(seen.caption, "Kelvana");
        EXPECT_EQ(seen.icon, LoadIconA(nullptr, IDI_WARNING));
        EXPECT_FALSE(FileExists(m_records + "\\open.path"));
    }
}

TEST_F(RetrievalTest, AFetchFolderThatCannotBeCreatedIsReported) {
    WriteExport(m_export, SampleIndex(), SampleDocuments());
    OpenViewer(m_export);
    std::string temp = m_work + "\\missing\\deeper\\";
    // The fetch folder's parents do not exist, so creating it fails. The message text is the
    // folder path, and the caption states the error.
    SetEnvironmentVariableA("TMP", temp.c_str());
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SeenDialog seen = ActivateExpectingOneMessage(*this, m_list, 0);
    EXPECT_EQ(seen.text, temp + "VOZadu");
    EXPECT_EQ(seen.caption, "Adres\xE1\xF8 nelze vytvo\xF8it");
    EXPECT_EQ(seen.icon, LoadIconA(nullptr, IDI_WARNING));
}

TEST_F(RetrievalTest, NamesThatLeaveTheirFolderAreRefused) {
    std::string index = "Mimo export\tTXT\t000001..\tvenku.lumtest\n"
                        "Mimo slo\x9E"
                        "ku\tTXT\t0000012AB34567\t..\\..\\venku.lumtest\n"
                        "Jin\xFD disk\tTXT\t0000012AB34567\tC:venku.lumtest\n";
    // The rows are a stored name whose characters 7 and 8 make the subfolder "..", a file name
    // that climbs two folders, and a file name relative to a drive.
    WriteExport(m_export, index, SampleDocuments());
    // The decoy sits exactly where the first row's source path would lead: Export\..\000001.. is
    // the file 000001.. in the export folder itself.
    WriteBytes(m_export + "\\000001..", "outside the Export tree");
    OpenViewer(m_export);
    const char* names[] = {"000001..", "..\\..\\venku.lumtest", "C:venku.lumtest"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        SeenDialog seen = ActivateExpectingOneMessage(*this, m_list, row);
        EXPECT_EQ(seen.text, std::string("Neplatn\xFD n\xE1zev souboru \"") + names[row] + "\"!");
        EXPECT_EQ(seen.caption, "Kelvana");
        EXPECT_EQ(seen.icon, LoadIconA(nullptr, IDI_WARNING));
    }
    // Each name is refused before anything is fetched: there is no fetch folder, nothing is
    // written beside m_work and nothing is opened.
    EXPECT_FALSE(FileExists(FetchFolder()));
    EXPECT_FALSE(FileExists(m_work + "\\venku.lumtest"));
    EXPECT_FALSE(FileExists(m_records + "\\open.path"));
}

TEST_F(RetrievalTest, ABaseDirectoryWithBlanksStartsThePackerItself) {
    // Unquoted, "...\my export\Utils\Obpack.exe" would start "...\my.exe" first.
    std::string base = m_work + "\\my export";
    WriteExport(base, SampleIndex(), SampleDocuments());
    // The recorder, copied as my.exe, is the program an unquoted command line would start instead.
    CopyFileA(RecorderPath().c_str(), (m_work + "\\my.exe").c_str(), FALSE);
    // The fetch folder has blanks too: the packer must get it as one argument.
    m_temp = m_work + "\\temp with blanks\\";
    // The fetch folder has blanks as well, so it must reach the packer as one quoted argument.
    CreateFolders(m_temp);
    SetEnvironmentVariableA("TMP", m_temp.c_str());
    SetEnvironmentVariableA("TEMP", m_temp.c_str());
    OpenViewer(base);
    SelectRows(m_list, {1});
    NotifyActivate();
    ASSERT_TRUE(WaitForRecord("open"));
    // Unpacked bytes in the open record show that the real packer ran.
    EXPECT_TRUE(ReadBytes(m_records + "\\open.bin") == SECOND_CONTENT);
    EXPECT_EQ(ReadBytes(m_records + "\\open.path"), FetchFolder() + "\\faktura.lumtest");
}

} // namespace
