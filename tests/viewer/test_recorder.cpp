// A stand-in for the program that the shell starts for a test file type: copies the file it is
// given into %LUMERA_RECORD_DIR% as VERB.bin and writes the path it got into VERB.path, so a test
// can check what reached it, byte for byte. Usage: lumera_test_recorder VERB FILE
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    char dir[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("LUMERA_RECORD_DIR", dir, sizeof dir);
    if (length == 0 || length >= sizeof dir)
        return 3;
    std::string base = std::string(dir) + "\\" + argv[1];
    std::FILE* pathFile = std::fopen((base + ".path.tmp").c_str(), "wb");
    if (pathFile == nullptr)
        return 4;
    std::fputs(argv[2], pathFile);
    std::fclose(pathFile);
    // Appear whole or not at all: the test polls for the final names.
    if (!CopyFileA(argv[2], (base + ".bin.tmp").c_str(), FALSE))
        return 5;
    MoveFileExA((base + ".bin.tmp").c_str(), (base + ".bin").c_str(), MOVEFILE_REPLACE_EXISTING);
    MoveFileExA((base + ".path.tmp").c_str(), (base + ".path").c_str(), MOVEFILE_REPLACE_EXISTING);
    return 0;
}
