// Fetching, opening and saving a document through the hidden packer child process.
#include "viewer/retrieval.h"

#include "viewer/app_state.h"
#include "viewer/fetch_paths.h"

#include <commdlg.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr int TEMP_PATH_SIZE = 512;    // temporary path and the fetch folder
constexpr int PATH_SIZE = 512;         // source and destination of a copy
constexpr int SEARCH_PATH_SIZE = 1024; // search pattern, path of each file to delete
constexpr int FETCHED_PATH_SIZE = 1024;
constexpr int SAVE_FILE_SIZE = 1024;
constexpr int SAVE_TITLE_SIZE = 260;
constexpr DWORD PACKER_POLL_MS = 500;

// The save dialog record in its older, shorter form (without the fields added in Windows 2000).
constexpr DWORD SAVE_DIALOG_RECORD_SIZE = offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);

constexpr const char* CAPTION = "Kelvana";
constexpr const char* COPY_FAILED = "Soubor \"%s\" nelze zkop\xEDrovat do \"%s\"!\n%s";
constexpr const char* SAVE_FAILED = "Soubor \"%s\" se nepoda\xF8ilo ulo\x9E"
                                    "it do \"%s\"!\n%s";
constexpr const char* UNSAFE_NAME = "Neplatn\xFD n\xE1zev souboru \"%s\"!";

// Process-wide platform records, zeroed at start-up.
STARTUPINFOA g_startupInfo;
PROCESS_INFORMATION g_processInfo;
WIN32_FIND_DATAA g_findData;
OPENFILENAMEA g_saveDialog;

char g_szFetchedPath[FETCHED_PATH_SIZE];

#if !defined(_WIN64)
static_assert(sizeof(STARTUPINFOA) == 68);
static_assert(sizeof(SHELLEXECUTEINFOA) == 60);
static_assert(SAVE_DIALOG_RECORD_SIZE == 76);
#endif
static_assert(CREATE_DEFAULT_ERROR_MODE == 0x04000000 && STILL_ACTIVE == 259);
static_assert(SEE_MASK_FLAG_NO_UI == 0x400 && ERROR_NO_ASSOCIATION == 1155);
static_assert(OFN_OVERWRITEPROMPT == 2 && MB_ICONWARNING == 0x30);

// Shows the copy failure message with the system's text for `error`.
void ShowCopyFailure(HWND owner, const char* format, const char* from, const char* to,
                     DWORD error) {
    char errorText[MESSAGE_BUFFER_SIZE];
    GetSystemErrorText(error, errorText, sizeof errorText);
    ShowMessage(owner, CAPTION, MB_OK | MB_ICONWARNING, format, from, to, errorText);
}

// Deletes every file directly in `folder` whose name does not begin with a dot; subfolders
// stay. A file that cannot be deleted stays too.
void EmptyFetchFolder(const char* folder) {
    char pattern[SEARCH_PATH_SIZE];
    std::snprintf(pattern, sizeof pattern, "%s\\*", folder);
    HANDLE search = FindFirstFileA(pattern, &g_findData);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((g_findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            g_findData.cFileName[0] == '.')
            continue;
        char path[SEARCH_PATH_SIZE];
        int written = std::snprintf(path, sizeof path, "%s\\%s", folder, g_findData.cFileName);
        if (written > 0 && written < static_cast<int>(sizeof path))
            DeleteFileA(path);
    } while (FindNextFileA(search, &g_findData));
    FindClose(search);
}

// Starts the packer on the fetch folder with its console hidden and waits until it has ended.
bool RunPacker(HWND owner, const char* fetchFolder) {
    if (!BuildPackerCommandLine(g_szBaseDirectory, fetchFolder, g_szMessage, sizeof g_szMessage)) {
        MessageBoxA(owner, "Nelze spustit Obpack.exe", CAPTION, MB_OK);
        return false;
    }
    g_startupInfo.cb = sizeof g_startupInfo;
    g_startupInfo.dwFlags = STARTF_USESHOWWINDOW;
    g_startupInfo.wShowWindow = SW_HIDE;
    if (!CreateProcessA(nullptr, g_szMessage, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                        nullptr, nullptr, &g_startupInfo, &g_processInfo)) {
        MessageBoxA(owner, "Nelze spustit Obpack.exe", CAPTION, MB_OK);
        return false;
    }
    DWORD status = 0;
    while (GetExitCodeProcess(g_processInfo.hProcess, &status) && status == STILL_ACTIVE)
        Sleep(PACKER_POLL_MS);
    CloseHandle(g_processInfo.hProcess);
    CloseHandle(g_processInfo.hThread);
    return true;
}

void ExecuteFetchedDocument(HWND owner, const char* verb, ULONG mask, DWORD* error) {
    SHELLEXECUTEINFOA request;
    std::memset(&request, 0, sizeof request);
    request.cbSize = sizeof request;
    request.fMask = mask;
    request.hwnd = owner;
    request.lpVerb = verb;
    request.lpFile = g_szFetchedPath;
    request.nShow = SW_SHOWNORMAL;
    BOOL ok = g_pfnShellExecute(&request);
    if (error != nullptr)
        *error = ok ? ERROR_SUCCESS : GetLastError();
}

} // namespace

ShellExecuteProc g_pfnShellExecute = ShellExecuteExA;

void ResetRetrievalRecords() {
    std::memset(&g_startupInfo, 0, sizeof g_startupInfo);
    std::memset(&g_processInfo, 0, sizeof g_processInfo);
    std::memset(&g_findData, 0, sizeof g_findData);
    std::memset(&g_saveDialog, 0, sizeof g_saveDialog);
}

int FetchDocument(HWND owner, const char* fileName, const char* storedName) {
    // Names from the index must not lead a copy out of the Export tree or the fetch folder.
    if (!IsSafeRecordName(storedName, fileName)) {
        char name[FILE_NAME_SIZE];
        CopyDocumentFileName(fileName, name, sizeof name);
        ShowMessage(owner, CAPTION, MB_OK | MB_ICONWARNING, UNSAFE_NAME,
                    IsSafeRecordName(storedName, "x") ? name : storedName);
        return 0;
    }

    char tempPath[TEMP_PATH_SIZE];
    DWORD length = GetTempPathA(sizeof tempPath, tempPath);
    char fetchFolder[TEMP_PATH_SIZE];
    if (length == 0 || length > sizeof tempPath ||
        !BuildFetchFolder(tempPath, fetchFolder, sizeof fetchFolder)) {
        MessageBoxA(owner, "GetTempPath error", "item", MB_OK);
        return 0;
    }
    if (!CreateDirectoryA(fetchFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        MessageBoxA(owner, fetchFolder, "Adres\xE1\xF8 nelze vytvo\xF8it", MB_OK | MB_ICONWARNING);
        return 0;
    }
    EmptyFetchFolder(fetchFolder);

    char sourcePath[PATH_SIZE];
    bool sourceFits = BuildSourcePath(g_szBaseDirectory, storedName, sourcePath, sizeof sourcePath);
    // The fetched path is kept before the copy, so after a failed copy it names no file.
    bool targetFits = BuildFetchedPath(fetchFolder, fileName, g_szFetchedPath, PATH_SIZE);
    if (!sourceFits || !targetFits) {
        ShowCopyFailure(owner, COPY_FAILED, sourcePath, g_szFetchedPath,
                        ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    if (!CopyFileA(sourcePath, g_szFetchedPath, FALSE)) {
        ShowCopyFailure(owner, COPY_FAILED, sourcePath, g_szFetchedPath, GetLastError());
        return 0;
    }
    return RunPacker(owner, fetchFolder) ? 1 : 0;
}

void OpenFetchedDocument(HWND owner) {
    DWORD error;
    ExecuteFetchedDocument(owner, "Open", SEE_MASK_FLAG_NO_UI, &error);
    if (error == ERROR_NO_ASSOCIATION)
        ExecuteFetchedDocument(owner, "OpenAs", 0, nullptr);
}

void OpenFetchedDocumentWith(HWND owner) {
    ExecuteFetchedDocument(owner, "OpenAs", 0, nullptr);
}

bool SaveFetchedDocumentAs(HWND owner, const char* fileName) {
    char file[SAVE_FILE_SIZE];
    char fileTitle[SAVE_TITLE_SIZE] = "";
    CopyDocumentFileName(fileName, file, sizeof file);

    g_saveDialog.lStructSize = SAVE_DIALOG_RECORD_SIZE;
    g_saveDialog.hwndOwner = owner;
    g_saveDialog.hInstance = g_hInstance;
    g_saveDialog.lpstrFilter = "All Files (*.*)\0*.*\0";
    g_saveDialog.lpstrCustomFilter = nullptr;
    g_saveDialog.nMaxCustFilter = 0;
    g_saveDialog.nFilterIndex = 1;
    g_saveDialog.lpstrFile = file;
    g_saveDialog.nMaxFile = sizeof file;
    g_saveDialog.lpstrFileTitle = fileTitle;
    g_saveDialog.nMaxFileTitle = sizeof fileTitle;
    g_saveDialog.lpstrInitialDir = nullptr;
    g_saveDialog.lpstrTitle = "Ulo\x9E"
                              "it soubor jako:";
    g_saveDialog.Flags = OFN_OVERWRITEPROMPT;
    // A name typed without an extension gets the document's own; "*.*" would be appended
    // literally and make a name that cannot be saved.
    const char* dot = std::strrchr(file, '.');
    g_saveDialog.lpstrDefExt = dot != nullptr && dot[1] != '\0' ? dot + 1 : nullptr;
    g_saveDialog.lCustData = 0;
    g_saveDialog.lpfnHook = nullptr;
    g_saveDialog.lpTemplateName = nullptr;
    if (!GetSaveFileNameA(&g_saveDialog))
        return true;

    if (std::strlen(file) >= PATH_SIZE) {
        ShowCopyFailure(owner, SAVE_FAILED, g_szFetchedPath, file, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (!CopyFileA(g_szFetchedPath, file, FALSE)) {
        ShowCopyFailure(owner, SAVE_FAILED, g_szFetchedPath, file, GetLastError());
        return false;
    }
    return true;
}
