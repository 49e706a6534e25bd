// Helpers of the packer's Windows tests: a private folder per test, whole-file reads and writes,
// attributes and times, and running the real Obpack.exe with its console output captured.
#ifndef TESTS_PACKER_WIN_TEST_SUPPORT_H
#define TESTS_PACKER_WIN_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "packer/header_format.h"

// A fresh, empty folder for the running test, named after it, removed again when the test passed.
class TestFolder {
  public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Path() + "\" + relative.
    std::string operator/(const std::string& relative) const;

  private:
    std::string m_strPath;
};

void MakeFolder(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The file's whole content; fails the test (and gives "") when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool Exists(const std::string& path);
uint32_t Attributes(const std::string& path);
void SetAttributes(const std::string& path, uint32_t attributes);
// Last-write time in 100 ns units since 1601, and setting it.
uint64_t ModifyTime(const std::string& path);
void SetModifyTime(const std::string& path, uint64_t fileTime);
// Deterministic bytes that compress only a little.
std::string PseudoRandomBytes(size_t size, uint32_t seed);
// The header of an empty source with the given recorded path: a complete packed file.
std::string HeaderOnlyPackedFile(const std::string& recordedPath, int32_t modifyTime = 0,
                                 uint8_t attributes = 0x20);
// The files of a folder in the order the platform lists them, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& folder);

struct ObpackRun {
    std::string output; // stdout bytes exactly as written, "\r\n" line ends included
    uint32_t exitCode;
};

// Runs Obpack.exe (beside the test program) with the given argument string and waits for it.
ObpackRun RunObpack(const std::string& arguments);

#endif
