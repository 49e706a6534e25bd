// Depth-first walk and the three per-file actions with their rename-and-roll-back protocol.
#include "packer/walker.h"

#include <windows.h>
// The shell path functions need the declarations above.
#include <shlwapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "packer/container.h"

namespace {

const char kIntermediateSuffix[] = ".tmp";

// Closes a listing on every way out of Walk, exceptions included.
class FindGuard {
  public:
    explicit FindGuard(HANDLE search) : m_hSearch(search) {}
    ~FindGuard() { FindClose(m_hSearch); }
    FindGuard(const FindGuard&) = delete;
    FindGuard& operator=(const FindGuard&) = delete;

  private:
    HANDLE m_hSearch;
};

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Removes a partial output: it may already carry the stored read-only bit.
void RemovePartialOutput(const char* path) {
    ClearReadOnly(path);
    DeleteFileA(path);
}

// Puts the old content back under its own name after a failed pack or unpack.
void RollBack(const std::string& path, const std::string& intermediate) {
    RemovePartialOutput(path.c_str());
    MoveFileA(intermediate.c_str(), path.c_str());
}

enum class InPlaceAction { pack, unpack };

// Steps shared by pack and unpack once the file is known to need the action: move the file
// aside, write the new content under its name, and drop the old one, or roll back. Returns after
// success; throws CUserException after a result of 0, and passes other exceptions on after
// rolling back, so that no file is ever left half-written under its own name.
void TransformInPlace(const char* path, InPlaceAction action) {
    std::string file = path;
    std::string intermediate = file + kIntermediateSuffix;
    ClearReadOnly(path);
    if (!MoveFileA(path, intermediate.c_str()))
        throw CUserException();

    uint32_t crc = 0; // wanted by the routines' contract, not used here
    int result;
    try {
        result = action == InPlaceAction::pack ? PackFile(intermediate.c_str(), path, &crc, nullptr)
                                               : UnpackFile(intermediate.c_str(), path, &crc);
    } catch (...) {
        RollBack(file, intermediate);
        throw;
    }
    if (result == 0) {
        RollBack(file, intermediate);
        throw CUserException();
    }
    DeleteFileA(intermediate.c_str());
}

} // namespace

void ClearReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    // Writing back unchanged attributes would only cost time.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
}

void CFileWalker::Walk(const char* folder) {
    std::string pattern = std::string(folder) + "\\*.*";
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FindGuard guard(search);
    do {
        std::string path = std::string(folder) + "\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!IsDotEntry(entry.cFileName))
                Walk(path.c_str());
        } else {
            OnFile(path.c_str());
        }
    } while (FindNextFileA(search, &entry));
}

void CPackWalker::OnFile(const char* path) {
    ++m_nFiles;
    std::printf("%s\n", path);
    if (ReadPackHeader(path, nullptr) == 1)
        return;
    TransformInPlace(path, InPlaceAction::pack);
    ++m_nDone;
}

void CUnpackWalker::OnFile(const char* path) {
    ++m_nFiles;
    std::printf("%s\n", path);
    if (ReadPackHeader(path, nullptr) == 0)
        return;
    TransformInPlace(path, InPlaceAction::unpack);
    ++m_nDone;
}

void CExtractWalker::OnFile(const char* path) {
    ++m_nFiles;
    std::printf("   %s\n", path);
    PackHeader header{};
    if (ReadPackHeader(path, &header) == 0) {
        std::printf("neni komprimovan\n\n");
        return;
    }
    MakeUniqueName(header);
    const char* output = header.recordedPath;
    std::printf("to %s\n\n", output);

    uint32_t crc = 0; // wanted by the routine's contract, not used here
    int result;
    try {
        result = UnpackFile(path, output, &crc);
    } catch (...) {
        RemovePartialOutput(output);
        throw;
    }
    if (result == 0) {
        RemovePartialOutput(output);
        throw CUserException();
    }
    ClearReadOnly(path);
    DeleteFileA(path);
    ++m_nDone;
}

void CExtractWalker::MakeUniqueName(PackHeader& header) {
    const char* stored = header.recordedPath;
    char stem[kMaxPathSize];
    std::strcpy(stem, PathFindFileNameA(stored));
    PathRemoveExtensionA(stem);
    std::string extension = PathFindExtensionA(stored);

    for (int n = 0;; ++n) {
        std::string candidate = m_strTargetDir + stem + std::to_string(n) + extension;
        // The output path must fit the header field it is kept in.
        if (candidate.size() >= kMaxPathSize)
            throw CUserException();
        if (!PathFileExistsA(candidate.c_str())) {
            std::memcpy(header.recordedPath, candidate.c_str(), candidate.size() + 1);
            return;
        }
    }
}
