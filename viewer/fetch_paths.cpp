// Bounded path building for document fetches, and the record name check.
#include "viewer/fetch_paths.h"

#include "viewer/index.h"

#include <cstdio>
#include <cstring>

// snprintf into `out`, reporting whether the whole text fitted.
template <typename... Args>
static bool FormatInto(char* out, std::size_t size, const char* format, Args... args) {
    int written = std::snprintf(out, size, format, args...);
    return written >= 0 && static_cast<std::size_t>(written) < size;
}

bool BuildFetchFolder(const char* tempPath, char* out, std::size_t size) {
    return FormatInto(out, size, "%s%s", tempPath, FETCH_FOLDER_NAME);
}

bool BuildSourcePath(const char* baseDirectory, const char* storedName, char* out,
                     std::size_t size) {
    std::size_t length = std::strlen(storedName);
    // Characters 7 and 8 (counted from 1) name the subfolder; a shorter name gives a shorter or
    // empty subfolder name.
    int folderLength = length <= 6 ? 0 : (length == 7 ? 1 : 2);
    int nameLength =
        static_cast<int>(length < STORED_FILE_NAME_LENGTH ? length : STORED_FILE_NAME_LENGTH);
    const char* folder = length > 6 ? storedName + 6 : "";
    return FormatInto(out, size, "%s\\Export\\%.*s\\%.*s", baseDirectory, folderLength, folder,
                      nameLength, storedName);
}

bool BuildFetchedPath(const char* fetchFolder, const char* fileName, char* out, std::size_t size) {
    char name[FILE_NAME_SIZE];
    CopyDocumentFileName(fileName, name, sizeof name);
    return FormatInto(out, size, "%s\\%s", fetchFolder, name);
}

bool BuildPackerCommandLine(const char* baseDirectory, const char* fetchFolder, char* out,
                            std::size_t size) {
    return FormatInto(out, size, "\"%s\\Utils\\Obpack.exe\" -d \"%s\"", baseDirectory, fetchFolder);
}

// A path component of `length` characters that is safe to join to a folder path.
static bool IsPlainComponent(const char* name, std::size_t length) {
    bool onlyDotsAndBlanks = true;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c == '\\' || c == '/' || c == ':')
            return false;
        if (c != '.' && c != ' ')
            onlyDotsAndBlanks = false;
    }
    return length == 0 || !onlyDotsAndBlanks;
}

bool IsSafeRecordName(const char* storedName, const char* fileName) {
    std::size_t storedLength = std::strlen(storedName);
    std::size_t nameLength =
        storedLength < STORED_FILE_NAME_LENGTH ? storedLength : STORED_FILE_NAME_LENGTH;
    std::size_t folderLength = storedLength <= 6 ? 0 : (storedLength == 7 ? 1 : 2);
    char documentName[FILE_NAME_SIZE];
    CopyDocumentFileName(fileName, documentName, sizeof documentName);
    return IsPlainComponent(storedName, nameLength) &&
           IsPlainComponent(storedName + (folderLength ? 6 : 0), folderLength) &&
           IsPlainComponent(documentName, std::strlen(documentName));
}
