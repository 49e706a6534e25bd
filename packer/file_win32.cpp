// Win32 plumbing of the packer's files: exclusive handles, file status and its restoration.
#include "packer/file.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "packer/class_library.h"
#include "packer/pack_time.h"

namespace {

HANDLE Handle(void* handle) {
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

[[noreturn]] void ThrowLastFileError() {
    DWORD error = GetLastError();
    CFileException::Cause cause = CFileException::generic;
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        cause = CFileException::diskFull;
    else if (error == ERROR_ACCESS_DENIED)
        cause = CFileException::accessDenied;
    throw CFileException(cause, error);
}

// The stored value of a file time: its local calendar time (current bias, fraction dropped)
// through the runtime's local-time conversion; 0 when it has no calendar form.
int32_t StoredTimeFromFileTime(const FILETIME& fileTime) {
    FILETIME localTime;
    SYSTEMTIME calendar;
    if (!FileTimeToLocalFileTime(&fileTime, &localTime) ||
        !FileTimeToSystemTime(&localTime, &calendar))
        return kNoTime;
    LocalCalendarTime local{calendar.wYear, calendar.wMonth,  calendar.wDay,
                            calendar.wHour, calendar.wMinute, calendar.wSecond};
    return StoredTimeFromLocalCalendar(local);
}

// The file time of a stored value, the same way back; false when it cannot be turned back.
bool FileTimeFromStoredTime(int32_t stored, FILETIME* fileTime) {
    LocalCalendarTime local;
    if (!LocalCalendarFromStoredTime(stored, &local))
        return false;
    SYSTEMTIME calendar{};
    calendar.wYear = static_cast<WORD>(local.year);
    calendar.wMonth = static_cast<WORD>(local.month);
    calendar.wDay = static_cast<WORD>(local.day);
    calendar.wHour = static_cast<WORD>(local.hour);
    calendar.wMinute = static_cast<WORD>(local.minute);
    calendar.wSecond = static_cast<WORD>(local.second);
    FILETIME localTime;
    return SystemTimeToFileTime(&calendar, &localTime) &&
           LocalFileTimeToFileTime(&localTime, fileTime);
}

// Root of a full path as written: "X:\" or "\\server\share\"; empty when it has neither form.
std::string LexicalRoot(const char* fullPath) {
    std::string path = fullPath;
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\')
        return path.substr(0, 3);
    if (path.rfind("\\\\", 0) == 0) {
        size_t share = path.find('\\', 2);
        size_t end = share == std::string::npos ? share : path.find('\\', share + 1);
        if (end != std::string::npos)
            return path.substr(0, end + 1);
    }
    return "";
}

// Flags of the volume that holds path (FS_CASE_IS_PRESERVED, ...), or 0 when unknown. The answer
// is kept per root, since a walk asks for every file of the same few volumes. The volume is asked
// through a handle opened without access, which no other holder of the file can refuse.
DWORD VolumeFlags(const char* path, const char* fullPath) {
    static std::string cachedRoot;
    static DWORD cachedFlags = 0;
    std::string root = LexicalRoot(fullPath);
    if (!root.empty() && root == cachedRoot)
        return cachedFlags;
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    DWORD flags = 0;
    BOOL known =
        GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
    CloseHandle(handle);
    if (!known)
        return 0;
    cachedRoot = root;
    cachedFlags = flags;
    return flags;
}

// On volumes that fold case or keep no Unicode names, the recorded path takes the form the
// volume gives it: upper case, and the last component as found in the directory.
void AdjustToVolume(const char* path, char (&fullPath)[kMaxPathSize]) {
    DWORD flags = VolumeFlags(path, fullPath);
    if (flags == 0)
        return;
    if (!(flags & FS_CASE_IS_PRESERVED))
        CharUpperA(fullPath);
    if (!(flags & FS_UNICODE_STORED_ON_DISK)) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(path, &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        FindClose(search);
        char* lastComponent = std::strrchr(fullPath, '\\');
        lastComponent = lastComponent ? lastComponent + 1 : fullPath;
        size_t room = kMaxPathSize - static_cast<size_t>(lastComponent - fullPath);
        if (std::strlen(found.cFileName) < room)
            std::strcpy(lastComponent, found.cFileName);
    }
}

} // namespace

bool CFile::Open(const char* path, OpenMode mode) {
    Close();
    DWORD access = GENERIC_READ, share = 0, disposition = OPEN_EXISTING;
    if (mode == modeCreateExclusive) {
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
    } else if (mode == modeReadWriteShareRead) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ;
    }
    HANDLE handle =
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    m_hFile = handle;
    return true;
}

void CFile::Close() {
    if (m_hFile != nullptr) {
        CloseHandle(m_hFile);
        m_hFile = nullptr;
    }
}

size_t CFile::Read(void* buffer, size_t size) {
    char* to = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < size) {
        DWORD chunk = static_cast<DWORD>(size - total < 0x40000000 ? size - total : 0x40000000);
        DWORD got = 0;
        if (!ReadFile(Handle(m_hFile), to + total, chunk, &got, nullptr))
            ThrowLastFileError();
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void CFile::Write(const void* buffer, size_t size) {
    const char* from = static_cast<const char*>(buffer);
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
        DWORD written = 0;
        if (!WriteFile(Handle(m_hFile), from, chunk, &written, nullptr))
            ThrowLastFileError();
        if (written == 0)
            throw CFileException(CFileException::diskFull);
        from += written;
        size -= written;
    }
}

uint64_t CFile::GetLength() const {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(Handle(m_hFile), &length))
        ThrowLastFileError();
    return static_cast<uint64_t>(length.QuadPart);
}

void CFile::Seek(uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(Handle(m_hFile), distance, nullptr, FILE_BEGIN))
        ThrowLastFileError();
}

bool IsExistingFile(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GetPackStatus(const char* path, PackHeader& status) {
    char* filePart = nullptr;
    DWORD length = GetFullPathNameA(path, kMaxPathSize, status.recordedPath, &filePart);
    if (length == 0 || length >= kMaxPathSize)
        return false;
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &found))
        return false;
    AdjustToVolume(path, status.recordedPath);

    status.modifyTime = StoredTimeFromFileTime(found.ftLastWriteTime);
    status.createTime = StoredTimeFromFileTime(found.ftCreationTime);
    status.accessTime = StoredTimeFromFileTime(found.ftLastAccessTime);
    if (status.createTime == kNoTime)
        status.createTime = status.modifyTime;
    if (status.accessTime == kNoTime)
        status.accessTime = status.modifyTime;
    status.length = found.nFileSizeLow;
    status.attributes = static_cast<uint8_t>(found.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    return true;
}

void RestorePackStatus(const char* path, const PackHeader& status) {
    DWORD current = GetFileAttributesA(path);
    if (current == INVALID_FILE_ATTRIBUTES)
        ThrowLastFileError();
    DWORD stored = status.attributes;
    // A zero attribute set means a plain file, which the platform spells differently.
    DWORD storedToSet = stored == 0 ? FILE_ATTRIBUTE_NORMAL : stored;
    bool readOnlyNow = (current & FILE_ATTRIBUTE_READONLY) != 0;

    // A read-only target could not be opened to set its times: attributes first.
    if (readOnlyNow && stored != current && !SetFileAttributesA(path, storedToSet))
        ThrowLastFileError();

    if (status.modifyTime != kNoTime) {
        FILETIME created, accessed, modified;
        bool hasCreated =
            status.createTime != kNoTime && FileTimeFromStoredTime(status.createTime, &created);
        bool hasAccessed =
            status.accessTime != kNoTime && FileTimeFromStoredTime(status.accessTime, &accessed);
        bool hasModified = FileTimeFromStoredTime(status.modifyTime, &modified);
        CFile file;
        if (!file.Open(path, CFile::modeReadWriteShareRead))
            ThrowLastFileError();
        if (!SetFileTime(file.m_hFile, hasCreated ? &created : nullptr,
                         hasAccessed ? &accessed : nullptr, hasModified ? &modified : nullptr))
            ThrowLastFileError();
    }

    if (!readOnlyNow && stored != current && !SetFileAttributesA(path, storedToSet))
        ThrowLastFileError();
}

size_t WideToAnsi(const uint16_t* units, size_t count, char* out, size_t capacity) {
    if (count == 0)
        return 0;
    int written = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(units),
                                      static_cast<int>(count), out, static_cast<int>(capacity),
                                      nullptr, nullptr);
    // Zero means the result did not fit (or could not be converted at all).
    return written > 0 ? static_cast<size_t>(written) : capacity + 1;
}
