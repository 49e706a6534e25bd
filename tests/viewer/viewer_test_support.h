// Helpers for driving Lumera's real main window in the test process under Wine: export folders,
// the packer, a registered test file type, and a watcher that reads and answers dialogs.
#pragma once

#include "viewer/index.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace viewer_test {

// A Windows path for a path that the build gave in Linux form ("/x/y" becomes "Z:\x\y").
std::string WindowsPath(const std::string& path);

void WriteBytes(const std::string& path, const std::string& bytes);
// The file's bytes; `exists` tells whether it could be read.
std::string ReadBytes(const std::string& path, bool* exists = nullptr);
bool FileExists(const std::string& path);
// Deletes a folder tree (ignores what cannot be deleted) and creates the folder anew.
void RecreateFolder(const std::string& path);
void CreateFolders(const std::string& path);

// The system's message text for an error code.
std::string SystemText(DWORD code);

// Runs a command line hidden and waits for it; returns its exit code, or -1 if it cannot start.
int RunHidden(const std::string& commandLine);

// Path of the packer built beside the tests, and of the recording program.
std::string PackerPath();
std::string RecorderPath();

// The test file type: ".lumtest", opened ("open") and chosen for ("openas") by the recorder.
constexpr const char* TEST_EXTENSION = ".lumtest";
void RegisterTestFileType();

struct Document {
    std::string storedName; // its packed file is Export\<7th,8th>\<storedName>
    std::string content;
};

// Writes an export folder: "export.dat" with `index` as its bytes, each document under Export
// packed by the packer (or left plain when `pack` is false), and Utils\Obpack.exe when
// `withPacker` is set.
void WriteExport(const std::string& folder, const std::string& index,
                 const std::vector<Document>& documents, bool pack = true, bool withPacker = true);

// A dialog box or popup menu seen while an operation ran.
struct SeenDialog {
    std::string windowClass; // "#32770" for dialog and message boxes, "#32768" for menus
    std::string caption;
    std::string text; // message text; for the save dialog, the suggested file name
    bool hasIcon = false;
    HICON icon = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, std::string>> menuItems; // id and text of each menu item
};

// Watches for dialog boxes and popup menus of this process on a thread of its own, records each
// one and answers it with `answer` (default: the OK button; menus are closed).
class DialogWatcher {
  public:
    using Answer = std::function<void(HWND window, const SeenDialog& seen)>;
    explicit DialogWatcher(Answer answer = nullptr);
    ~DialogWatcher();
    // Stops watching and returns what was seen, in order.
    std::vector<SeenDialog> Stop();

  private:
    void Run();
    Answer m_answer;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    std::vector<SeenDialog> m_seen;
    std::vector<HWND> m_handled;
    std::thread m_thread;
};

// Answers for DialogWatcher.
void PressButton(HWND dialog, int id);
// Types `fileName` into a file dialog's name field and presses its OK button.
void EnterFileName(HWND dialog, const std::string& fileName);
// Chooses the menu item at `position` (0-based) of an open popup menu with the keyboard.
void ChooseMenuItem(HWND menuWindow, int position);

// Processes the thread's messages for `milliseconds`, or until `done` gives true.
void PumpMessages(DWORD milliseconds, const std::function<bool()>& done = nullptr);

// Texts of the lists cells.
std::string ListCellText(HWND list, int item, int subItem);
void SelectRows(HWND list, const std::vector<int>& rows);

} // namespace viewer_test

#include <gtest/gtest.h>

namespace viewer_test {

// Each test gets its own work folder (export, temporary path with the fetch folder, records of
// the test program) and a main window created in this process over its export.
class ViewerTest : public ::testing::Test {
  public:
    // Sends the list's notifications as the list itself does.
    void NotifyActivate();
    void NotifyRightClick(POINT screenPoint);

  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the main window over `folder` (the base directory) and waits until it is shown.
    void OpenViewer(const std::string& folder);
    void CloseViewer();

    // A point in the middle of a row, in screen coordinates.
    POINT RowCenter(int row);

    // Waits (processing messages) until the recorder has recorded `verb`.
    bool WaitForRecord(const std::string& verb, DWORD milliseconds = 30000);

    std::string FetchFolder() const { return m_temp + "VOZadu"; }

    std::string m_home, m_work, m_export, m_records, m_temp;
    HWND m_window = nullptr;
    HWND m_list = nullptr;

  private:
    void NotifyFromList(UINT code);
};

// Two ordinary documents of the test type plus a line that cannot be opened.
std::string SampleIndex();
extern const std::string FIRST_CONTENT;
extern const std::string SECOND_CONTENT;
std::vector<Document> SampleDocuments();

} // namespace viewer_test
