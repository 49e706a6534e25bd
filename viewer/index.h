// The export index "export.dat": one document per line, tab-separated fields, read into a fixed
// table of records. Platform-neutral: no Windows headers, built and tested on Linux as well.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int STORED_NAME_SIZE = 255;
constexpr int TITLE_SIZE = 1024;
constexpr int TYPE_SIZE = 255;
constexpr int FILE_NAME_SIZE = 255;

// One line of the index. Every field is NUL-terminated; `fileName` normally keeps the line feed
// that ended its line.
struct ExportRecord {
    char storedName[STORED_NAME_SIZE]; // name of the packed file in the export tree
    char title[TITLE_SIZE];            // display name, column "Název"
    char type[TYPE_SIZE];              // document kind, column "Typ"
    char fileName[FILE_NAME_SIZE];     // the document's own file name, then the line feed
};
static_assert(sizeof(ExportRecord) == 1789, "the record is four plain character arrays");

constexpr int DOCUMENT_TABLE_SIZE = 500000;

// Size of the line buffer: a read takes at most INDEX_READ_SIZE - 1 characters.
constexpr int INDEX_READ_SIZE = 1024;

// The byte that ends a file read in text mode.
constexpr int TEXT_END_OF_FILE = 0x1A;

// Reads the next line of `file` (opened in binary mode) the way the C run time reads text mode:
// a carriage return before a line feed is dropped and a Ctrl-Z ends the file. Takes characters
// up to and including the next line feed, at most `size` - 1 of them, and NUL-terminates them in
// `buffer`. Returns the number of characters stored; 0 means end of file or a read error.
int ReadIndexLine(std::FILE* file, char* buffer, int size);

// Splits one line read by ReadIndexLine into `record`, which is overwritten whole. Tokens are
// maximal runs of characters other than tab; leading tabs and runs of tabs count as one separator.
// Token 1 is the title, token 2 the type (only when it has 2 or more characters), token 3 the
// stored name, token 4 the file name with the line feed; later tokens are ignored. A token that
// does not fit its field is cut to the field.
void ParseIndexLine(const char* line, ExportRecord& record);

// Reads every line of `file` into table[0], table[1], ... and returns how many were read. Stops
// at end of file, at a read error, or when `capacity` records are filled.
int ReadExportIndex(std::FILE* file, ExportRecord* table, int capacity);

// Opens `baseDirectory` + "\export.dat" (sharing it with other readers and writers) and reads it
// into `table`. Returns the number of records, or -1 when the index cannot be opened.
int LoadExportIndex(const char* baseDirectory, ExportRecord* table, int capacity);

// Copies `fileName` into `out` without the line feed that ends it, if it ends with one: the
// document's real file name. Cuts the name to `size` - 1 characters.
void CopyDocumentFileName(const char* fileName, char* out, std::size_t size);
