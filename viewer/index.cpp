// Reads the export index into the document table: text-mode lines, tab tokens, fixed fields.
#include "viewer/index.h"

#include <cstring>

int ReadIndexLine(std::FILE* file, char* buffer, int size) {
    int length = 0;
    // Stopping at size - 1 leaves room for the NUL; a longer line is split, e.g. 1500 characters
    // with size 1024 come back as 1023 and then 477.
    while (length < size - 1) {
        int c = std::getc(file);
        if (c == EOF || c == TEXT_END_OF_FILE)
            break;
        if (c == '\r') {
            // Text mode turns CR LF into LF; a lone CR stays.
            int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        buffer[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[length] = '\0';
    return length;
}

// Copies `length` characters of `token` into a field of `size` bytes, cut to fit.
static void CopyToken(char* field, std::size_t size, const char* token, std::size_t length) {
    if (length > size - 1)
        length = size - 1;
    std::memcpy(field, token, length);
    field[length] = '\0';
}

void ParseIndexLine(const char* line, ExportRecord& record) {
    // Emptying every field first keeps a missing token from leaving text from an earlier record.
    record.title[0] = record.type[0] = record.storedName[0] = record.fileName[0] = '\0';
    const char* p = line;
    for (int token = 1; token <= 4; ++token) {
        while (*p == '\t')
            ++p;
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p != '\0' && *p != '\t')
            ++p;
        std::size_t length = static_cast<std::size_t>(p - start);
        switch (token) {
        case 1: CopyToken(record.title, sizeof record.title, start, length); break;
        case 2:
            // A one-character type such as "X" is dropped, yet it still counts as token 2, so the
            // next token is still the stored name.
            if (length >= 2)
                CopyToken(record.type, sizeof record.type, start, length);
            break;
        case 3: CopyToken(record.storedName, sizeof record.storedName, start, length); break;
        case 4: CopyToken(record.fileName, sizeof record.fileName, start, length); break;
        }
    }
}

int ReadExportIndex(std::FILE* file, ExportRecord* table, int capacity) {
    char line[INDEX_READ_SIZE];
    int count = 0;
    // An empty line still reads as "\n", one character, so it becomes a record; only a zero-length
    // read or a full table ends the loop.
    while (count < capacity && ReadIndexLine(file, line, sizeof line) > 0)
        ParseIndexLine(line, table[count++]);
    return count;
}

int LoadExportIndex(const char* baseDirectory, ExportRecord* table, int capacity) {
    char path[INDEX_READ_SIZE];
    int written = std::snprintf(path, sizeof path, "%s\\export.dat", baseDirectory);
    if (written < 0 || written >= static_cast<int>(sizeof path))
        return -1;
    // The C run time opens files without denying other readers or writers.
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    int count = ReadExportIndex(file, table, capacity);
    std::fclose(file);
    return count;
}

void CopyDocumentFileName(const char* fileName, char* out, std::size_t size) {
    std::size_t length = std::strlen(fileName);
    // Only one final line feed is removed, so the last line's name, which has none, is kept whole.
    if (length > 0 && fileName[length - 1] == '\n')
        --length;
    CopyToken(out, size, fileName, length);
}
