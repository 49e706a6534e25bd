// Win32 plumbing of the packer's tests.
#include "win_test_support.h"

#include "win_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// With no module given, GetModuleFileNameA returns the running program's path; the part before its
// last backslash is the folder, e.g. "C:\b\tests.exe" gives "C:\b".
std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string program(path, length);
    return program.substr(0, program.rfind('\\'));
}

} // namespace

TestFolder::TestFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    char root[MAX_PATH];
    // GetFullPathNameA resolves the "..", so the shared root is packer-test-data beside the
    // program's folder. CreateDirectoryA's result is ignored, since it fails when the root already
    // exists.
    GetFullPathNameA((ProgramFolder() + "\\..\\packer-test-data").c_str(), sizeof root, root,
                     nullptr);
    CreateDirectoryA(root, nullptr);
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised test names contain '/', which would otherwise split the folder name into
    // subfolders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id keeps simultaneous runs of one test apart. RemoveTree clears whatever a
    // failed earlier run left behind, because a failed run keeps its folder.
    m_strPath = std::string(root) + "\\" + name + "." + std::to_string(GetCurrentProcessId());
    RemoveTree(m_strPath);
    MakeFolder(m_strPath);
}

TestFolder::~TestFolder() {
    if (!testing::Test::HasFailure())
        RemoveTree(m_strPath);
}

std::string TestFolder::operator/(const std::string& relative) const {
    return m_strPath + "\\" + relative;
}

void MakeFolder(const std::string& path) {
    // ASSERT in a void helper returns only from the helper; the calling test records the failure
    // and carries on.
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file. The handle is closed before the check, so a failed
    // write does not leave it open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(ok && written == bytes.size()) << path;
}

std::string ReadFileBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read " << path;
        return "";
    }
    // The buffer is sized from the file's size, then cut to the bytes actually read. An empty file
    // skips ReadFile and gives "".
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    if (!bytes.empty())
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint32_t Attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

void SetAttributes(const std::string& path, uint32_t attributes) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
}

uint64_t ModifyTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // EXPECT is used because the function returns a value; on failure the zeroed data gives 0.
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    return uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
}

void SetModifyTime(const std::string& path, uint64_t fileTime) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // FILETIME takes the low half first, then the high half.
    FILETIME time{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    // Null creation and access times leave those two times unchanged.
    BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    ASSERT_TRUE(ok) << path;
}

std::string PseudoRandomBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    // Seed 0 starts from state 1. Each step is a linear congruential update, and its top eight
    // bits give the byte.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        // The state also advances on copied bytes, so the random bytes do not depend on the
        // copies; e.g. byte 67 repeats byte 30.
        state = state * 1664525u + 1013904223u;
        // Every fourth byte repeats an earlier one, so the codec finds some copies.
        bytes[i] = (i % 4 == 3 && i > 64) ? bytes[i - 37] : static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string HeaderOnlyPackedFile(const std::string& recordedPath, int32_t modifyTime,
                                 uint8_t attributes) {
    PackHeader header{};
    header.createTime = modifyTime;
    header.modifyTime = modifyTime;
    header.accessTime = modifyTime;
    header.attributes = attributes;
    // The zeroed header keeps the last byte of recordedPath zero, so a longer path is cut but
    // still terminated.
    std::strncpy(header.recordedPath, recordedPath.c_str(), sizeof header.recordedPath - 1);
    unsigned char bytes[kMaxHeaderSize];
    size_t length = EncodePackHeader(header, bytes);
    return std::string(reinterpret_cast<char*>(bytes), length);
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // "*.*" matches every name, with or without a dot; a missing folder gives an empty list.
    HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

ObpackRun RunObpack(const std::string& arguments) {
    // The exit code stays 0xFFFFFFFF when the pipe or the process cannot be made.
    ObpackRun run{"", 0xFFFFFFFFu};
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    // Only the write end is passed on to the child.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    std::string commandLine = ProgramFolder() + "\\Obpack.exe";
    commandLine.insert(commandLine.begin(), '"');
    commandLine += "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command line, so it needs the writable buffer from data().
    BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    // Closing this process's copy of the write end lets ReadFile see the end of the pipe once the
    // child exits; otherwise the read loop would never end.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "cannot start " << commandLine;
        return run;
    }
    char buffer[4096];
    DWORD got;
    // All output is read before the wait, so a child that fills the pipe cannot block while this
    // process waits for it.
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    run.exitCode = exitCode;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}
