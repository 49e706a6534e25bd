// The packer's file stand-in and the file-status calls around it. The only place where packed
// files meet the Win32 API; errors of open files are thrown as CFileException.
#ifndef PACKER_FILE_H
#define PACKER_FILE_H

#include <cstddef>
#include <cstdint>

#include "packer/header_format.h"

// One open file handle, closed by Close or by the destructor, so that a file error thrown
// through a routine never leaves a file held.
class CFile {
  public:
    enum OpenMode {
        modeReadExclusive,     // existing file, read, no sharing
        modeCreateExclusive,   // create or truncate, write, no sharing
        modeReadWriteShareRead // existing file, read and write, others may read
    };

    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Returns false (with nothing open) when the file cannot be opened or created.
    bool Open(const char* path, OpenMode mode);
    void Close();

    // Reads up to size bytes; fewer only at the end of the file. Throws on a failed read.
    size_t Read(void* buffer, size_t size);
    // Writes all size bytes; a short write (full disk) or a failed one throws.
    void Write(const void* buffer, size_t size);
    // The file's length without moving the position.
    uint64_t GetLength() const;
    // Moves the position to offset bytes from the start.
    void Seek(uint64_t offset);

    void* m_hFile = nullptr;
};

// True when path names an existing entry that is not a folder.
bool IsExistingFile(const char* path);

// Looks up by name what a packed file records of its source: the absolute path (at most 259
// characters) in recordedPath, the three stored times, the low 32 bits of the length and the
// attribute byte. Returns false when the path cannot be resolved or the file is not found.
bool GetPackStatus(const char* path, PackHeader& status);

// Gives the closed file path the times and attributes of status: times of 0 or that cannot be
// turned back are left unchanged, and a modification time of 0 leaves all three. Throws
// CFileException when the attributes cannot be read or set, or the times cannot be set.
void RestorePackStatus(const char* path, const PackHeader& status);

// Converts UTF-16 code units to the ANSI code page; see WideToAnsiFunction.
size_t WideToAnsi(const uint16_t* units, size_t count, char* out, size_t capacity);

#endif
