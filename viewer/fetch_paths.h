// Paths and the packer command line of a document fetch, built into bounded buffers, and the
// check that keeps an index record from naming files outside the export tree or the fetch
// folder. Platform-neutral: Windows path syntax, but no Windows headers.
#pragma once

#include <cstddef>

constexpr const char* FETCH_FOLDER_NAME = "VOZadu";

// Characters of `storedName` that name its packed file; the rest is ignored.
constexpr std::size_t STORED_FILE_NAME_LENGTH = 36;

// Each builder writes a NUL-terminated result into `out` of `size` bytes and returns true, or
// returns false when the result does not fit; `out` then holds the result cut to fit.

// The fetch folder: the temporary path (which ends with a backslash) followed by "VOZadu".
bool BuildFetchFolder(const char* tempPath, char* out, std::size_t size);

// The packed file of a document: base + "\Export\" + characters 7 and 8 of `storedName` (as far
// as it has them) + "\" + at most the first 36 characters of `storedName`.
bool BuildSourcePath(const char* baseDirectory, const char* storedName, char* out,
                     std::size_t size);

// The fetched copy of a document: fetch folder + "\" + `fileName` without its closing line feed.
bool BuildFetchedPath(const char* fetchFolder, const char* fileName, char* out, std::size_t size);

// The packer's command line: its quoted path under the base directory, "-d" and the quoted fetch
// folder. The program path is quoted so that a base directory with blanks cannot start another
// program.
bool BuildPackerCommandLine(const char* baseDirectory, const char* fetchFolder, char* out,
                            std::size_t size);

// True when the parts of `storedName` and `fileName` that become path components are plain names:
// no backslash, slash or drive colon, and not made of dots and blanks only (".", ".." and the
// like), so that a fetch reads only inside the Export tree and writes only into the fetch folder.
bool IsSafeRecordName(const char* storedName, const char* fileName);
