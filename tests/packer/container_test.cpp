// The single-file routines on real files under Windows: round trips, header bytes, restored
// times and attributes, ReadPackHeader's answers, and files held with no sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "packer/class_library.h"
#include "packer/container.h"
#include "packer/crc32.h"
#include "packer/file.h"
#include "win_test_support.h"

namespace {

// The Windows attribute bits that the tests set and then compare through masks.
constexpr uint32_t kReadOnly = FILE_ATTRIBUTE_READONLY;
constexpr uint32_t kSystem = FILE_ATTRIBUTE_SYSTEM;
constexpr uint32_t kArchive = FILE_ATTRIBUTE_ARCHIVE;

// 2015-03-04 05:06:07 UTC in 100 ns units since 1601.
constexpr uint64_t kSampleFileTime = 130699191670000000ull;
// The same instant as kSampleFileTime in Unix seconds: (130699191670000000 - 116444736000000000) /
// 10^7 = 1425445567.
constexpr int32_t kSampleUnixTime = 1425445567;

// The header records the full path, so the tests compare against this form of it.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return full;
}

// Starts from all ones and inverts the result, the usual CRC-32 convention, to match what PackFile
// reports.
uint32_t Crc32Of(const std::string& bytes) {
    return ~Crc32Update(bytes.data(), bytes.size(), 0xFFFFFFFFu);
}

// Builds a string in the same length-prefixed form the header uses, using the library's own
// writer.
std::string Serialized(const std::string& text) {
    std::string out(SerializedStringSize(text.size()), '\0');
    WriteSerializedString(reinterpret_cast<unsigned char*>(out.data()), text.data(),
                          static_cast<uint32_t>(text.size()));
    return out;
}

// The zone of the machine decides the stored seconds; exact values are checked only under UTC.
bool LocalZoneIsUtc() {
    TIME_ZONE_INFORMATION zone;
    DWORD kind = GetTimeZoneInformation(&zone);
    // UTC means no bias, and either no daylight rule or a daylight bias of zero.
    return zone.Bias == 0 && (kind == TIME_ZONE_ID_UNKNOWN || zone.DaylightBias == 0);
}

class PackRoundTrip : public ::testing::TestWithParam<size_t> {};

// The size parameter also serves as the seed, so each size gets its own bytes.
TEST_P(PackRoundTrip, GivesBackTheSameBytesCrcTimeAndAttributes) {
    TestFolder folder;
    const std::string original = PseudoRandomBytes(GetParam(), static_cast<uint32_t>(GetParam()));
    const std::string source = folder / "source.bin";
    WriteFileBytes(source, original);
    SetModifyTime(source, kSampleFileTime);
    // System and archive are set without read-only, so the check at the end can tell that system
    // came back and read-only was not added.
    SetAttributes(source, kSystem | kArchive);

    // Different starting values, so the equality check at the end fails if either call leaves its
    // CRC unwritten.
    uint32_t packCrc = 0, unpackCrc = 1;
    uint16_t ratio = 0;
    ASSERT_EQ(PackFile(source.c_str(), (folder / "packed").c_str(), &packCrc, &ratio), 1);
    std::string packed = ReadFileBytes(folder / "packed");
    // 8 bytes of magic, 1 length byte and the path, then 17 bytes of fields: 26 + path length for
    // paths shorter than 254 bytes.
    size_t headerLength = 26 + FullPath(source).size();
    ASSERT_GE(packed.size(), headerLength);
    // A length byte of 7 followed by the 7-character magic.
    EXPECT_EQ(packed.substr(0, 8), std::string("\x07ZaDO1.0"));
    EXPECT_EQ(packed.substr(9, FullPath(source).size()), FullPath(source));
    if (original.empty()) {
        EXPECT_EQ(packed.size(), headerLength);
        EXPECT_EQ(ratio, 100);
    } else {
        // The compressed stream starts right after the header, with type 0 (binary) and dictionary
        // code 4.
        EXPECT_EQ(packed.substr(headerLength, 2), std::string("\x00\x04", 2));
        // The ratio is the stream size as a truncated percentage of the input: 800 stream bytes
        // for 1000 input bytes gives 80. Empty input gives 100, as checked above.
        EXPECT_EQ(ratio,
                  static_cast<uint16_t>((packed.size() - headerLength) * 100.0 / original.size()));
    }
    EXPECT_EQ(packCrc, Crc32Of(original));

    const std::string target = folder / "unpacked.bin";
    ASSERT_EQ(UnpackFile((folder / "packed").c_str(), target.c_str(), &unpackCrc), 1);
    // Comparing through a bool keeps a failure from printing megabytes of bytes.
    EXPECT_EQ(ReadFileBytes(target) == original, true);
    EXPECT_EQ(unpackCrc, packCrc);
    EXPECT_EQ(ModifyTime(target), kSampleFileTime);
    // Archive is masked out, so only system and read-only are checked.
    EXPECT_EQ(Attributes(target) & (kSystem | kReadOnly), kSystem);
}

// Sizes around 4096 and one above 5 MiB, for streams that take many reads and writes.
INSTANTIATE_TEST_SUITE_P(Sizes, PackRoundTrip,
                         ::testing::Values(0, 1, 4095, 4096, 4097, 5 * 1024 * 1024 + 17));

TEST(PackFileHeader, GoldenBytesForPathsOf254And255Bytes) {
    TestFolder folder;
    for (size_t pathLength : {254u, 255u}) {
        SCOPED_TRACE(pathLength);
        // Pad a subfolder name so that the full path of sub\f.txt has exactly pathLength bytes.
        std::string base = FullPath(folder.Path()) + "\\";
        // 6 is the length of "\f.txt" with its backslash.
        std::string sub = std::string(pathLength - base.size() - 6, 's');
        std::string source = base + sub + "\\f.txt";
        ASSERT_EQ(source.size(), pathLength);
        MakeFolder(base + sub);
        WriteFileBytes(source, "golden");
        SetModifyTime(source, kSampleFileTime);
        SetAttributes(source, kReadOnly | kArchive);

        std::string packedPath = folder / ("packed" + std::to_string(pathLength));
        ASSERT_EQ(PackFile(source.c_str(), packedPath.c_str(), nullptr, nullptr), 1);
        std::string packed = ReadFileBytes(packedPath);
        // A 254-byte path takes one length byte. A 255-byte path takes 0xFF followed by the length
        // in 16 bits, low byte first: 0xFF 0x00.
        std::string prefix =
            pathLength == 254 ? std::string("\xFE") : std::string("\xFF\xFF\x00", 3);
        std::string header = std::string("\x07ZaDO1.0") + prefix + source;
        ASSERT_EQ(packed.substr(0, header.size()), header);
        size_t at = header.size();
        // 8 bytes of magic, 1 or 3 prefix bytes and the path put the fields at 263 or 266, so they
        // end at 280 or 283.
        ASSERT_EQ(at + 17, pathLength == 254 ? 280u : 283u);
        // Three 32-bit times, then the 32-bit length at +12 and the attribute byte at +16, 17
        // bytes in all.
        int32_t times[3];
        std::memcpy(times, packed.data() + at, sizeof times);
        uint32_t length;
        std::memcpy(&length, packed.data() + at + 12, 4);
        EXPECT_EQ(length, 6u);
        EXPECT_EQ(static_cast<uint8_t>(packed[at + 16]), kReadOnly | kArchive);
        if (LocalZoneIsUtc()) {
            // Only times[1] is compared with the modify time that was set. The other two are only
            // required to be nonzero.
            EXPECT_EQ(times[1], kSampleUnixTime);
        }
        EXPECT_NE(times[0], 0);
        EXPECT_NE(times[2], 0);
        // The stream of the 6 bytes follows at once: binary literals, dictionary code 4.
        EXPECT_EQ(packed.substr(at + 17, 2), std::string("\x00\x04", 2));
        SetAttributes(source, kArchive);
    }
}

TEST(ReadPackHeader, AnswersForFilesThatAreAndAreNotPacked) {
    TestFolder folder;
    // 17 bytes of 0x01 take the place of the fixed fields after the path.
    const std::string fields(17, '\x01');
    struct Case {
        const char* name;
        std::string bytes;
        int withoutHeader;
        int withHeader;
    } cases[] = {
        {"header only", HeaderOnlyPackedFile("C:\\a\\b.txt"), 1, 1},
        {"magic alone", Serialized("ZaDO1.0"), 1, 0},
        {"magic in other case", Serialized("ZADO1.0") + Serialized("C:\\x") + fields, 0, 0},
        {"longer first string", Serialized("ZaDO1.00") + Serialized("C:\\x") + fields, 0, 0},
        {"header cut short", HeaderOnlyPackedFile("C:\\a\\b.txt").substr(0, 30), 1, 0},
        {"path of 259 bytes", Serialized("ZaDO1.0") + Serialized(std::string(259, 'p')) + fields, 1,
         1},
        {"path of 260 bytes", Serialized("ZaDO1.0") + Serialized(std::string(260, 'p')) + fields, 1,
         0},
        {"path declared beyond the end", Serialized("ZaDO1.0") + "\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 1,
         0},
        {"empty file", "", 0, 0},
        {"plain text", "Just some text that is not packed at all.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder / "candidate";
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(ReadPackHeader(path.c_str(), nullptr), c.withoutHeader);
        PackHeader header{};
        EXPECT_EQ(ReadPackHeader(path.c_str(), &header), c.withHeader);
        if (c.withHeader == 1) {
            EXPECT_LT(std::strlen(header.recordedPath), 260u);
        }
    }
    PackHeader header{};
    // A missing file and a folder both give 0, with or without a record.
    EXPECT_EQ(ReadPackHeader((folder / "missing").c_str(), &header), 0);
    EXPECT_EQ(ReadPackHeader(folder.Path().c_str(), nullptr), 0);
}

TEST(ReadPackHeader, FillsTheRecordFromTheHeader) {
    TestFolder folder;
    std::string path = folder / "p";
    // A path with a byte above 0x7F, and attributes 0x21, which is read-only plus archive.
    WriteFileBytes(path, HeaderOnlyPackedFile("D:\\Archiv\\Zpr\xE1va.doc", 1234567890, 0x21));
    PackHeader header{};
    ASSERT_EQ(ReadPackHeader(path.c_str(), &header), 1);
    EXPECT_STREQ(header.recordedPath, "D:\\Archiv\\Zpr\xE1va.doc");
    EXPECT_EQ(header.modifyTime, 1234567890);
    // The test expects the one time given to land in both createTime and modifyTime.
    EXPECT_EQ(header.createTime, 1234567890);
    EXPECT_EQ(header.length, 0u);
    EXPECT_EQ(header.attributes, 0x21);
}

TEST(FilesHeldWithNoSharing, OthersCannotOpenThemMeanwhile) {
    TestFolder folder;
    std::string path = folder / "held";
    WriteFileBytes(path, HeaderOnlyPackedFile("C:\\held.txt"));
    for (CFile::OpenMode mode : {CFile::modeReadExclusive, CFile::modeCreateExclusive}) {
        SCOPED_TRACE(mode);
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), mode));
        // Asking for every kind of sharing still fails while the file is held, so the hold allows
        // no sharing at all.
        HANDLE other = CreateFileA(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (other != INVALID_HANDLE_VALUE)
            CloseHandle(other);
        // ReadPackHeader cannot open the held file either, so it answers 0 instead of 1.
        EXPECT_EQ(ReadPackHeader(path.c_str(), nullptr), 0);
        file.Close();
        // Written again so that each mode, and the final check, start from the same header-only
        // file.
        WriteFileBytes(path, HeaderOnlyPackedFile("C:\\held.txt"));
    }
    // Once the file is closed, the header reads as packed again.
    EXPECT_EQ(ReadPackHeader(path.c_str(), nullptr), 1);
}

TEST(UnpackFileStatus, StoredTimesAndAttributesAreRestored) {
    TestFolder folder;
    struct Case {
        const char* name;
        int32_t storedTime;
        bool timeRestored;
    } cases[] = {
        {"a time", kSampleUnixTime, true},
        {"no time (0)", 0, false},
        {"out of range (-1)", -1, false},
        {"negative", -5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string packed = folder / "packed";
        std::string target = folder / "target";
        // The target from the previous case is read-only, so that bit is cleared before UnpackFile
        // overwrites it.
        if (Exists(target))
            SetAttributes(target, kArchive);
        WriteFileBytes(packed, HeaderOnlyPackedFile("C:\\t.txt", c.storedTime, 0x21));
        // Starts at 7, so the 0 below shows that the CRC of the empty content was written.
        uint32_t crc = 7;
        ASSERT_EQ(UnpackFile(packed.c_str(), target.c_str(), &crc), 1);
        EXPECT_EQ(crc, 0u);
        EXPECT_EQ(ReadFileBytes(target), "");
        // The stored 0x21 brings back both read-only and archive.
        EXPECT_EQ(Attributes(target) & (kReadOnly | kArchive), kReadOnly | kArchive);
        if (c.timeRestored && LocalZoneIsUtc()) {
            EXPECT_EQ(ModifyTime(target), kSampleFileTime);
        }
        // Stored times of zero or below are not applied, so the new file keeps a time later than
        // the sample.
        if (!c.timeRestored) { // left as the new file got it: now, not 1970 or 2015
            EXPECT_GT(ModifyTime(target), kSampleFileTime);
        }
    }
    // Clears read-only, so the folder can be removed.
    SetAttributes(folder / "target", kArchive);
}

TEST(UnpackFileFailures, NotPackedInputEndsByResultOrException) {
    TestFolder folder;
    std::string target = folder / "target";
    // A header cut short: the end of file inside the header is an exception, and both files are
    // closed by the time it arrives.
    std::string cut = folder / "cut";
    WriteFileBytes(cut, HeaderOnlyPackedFile("C:\\a.txt").substr(0, 20));
    // 20 bytes end inside the header.
    EXPECT_THROW(UnpackFile(cut.c_str(), target.c_str(), nullptr), CArchiveException);
    // Deleting succeeds only if neither file is still held open after the exception.
    EXPECT_TRUE(DeleteFileA(target.c_str()));
    EXPECT_TRUE(DeleteFileA(cut.c_str()));

    // A stream whose compression type byte is 7: result code 2, result 0, status still restored.
    std::string bad = folder / "bad";
    WriteFileBytes(bad, HeaderOnlyPackedFile("C:\\a.txt", kSampleUnixTime, 0x01) +
                            std::string("\x07\x04\x00\x00\x00\x00", 6));
    EXPECT_EQ(UnpackFile(bad.c_str(), target.c_str(), nullptr), 0);
    // The stored read-only bit (0x01) is applied even though decoding failed.
    EXPECT_NE(Attributes(target) & kReadOnly, 0u);
    // Clears read-only, so the target can be deleted next.
    SetAttributes(target, kArchive);

    // The missing source: the open fails, nothing is created.
    EXPECT_TRUE(DeleteFileA(target.c_str()));
    EXPECT_EQ(UnpackFile((folder / "missing").c_str(), target.c_str(), nullptr), 0);
    // The failed open of the source comes before the target is created.
    EXPECT_FALSE(Exists(target));
}

// explode reads 2048 bytes at a time: trailing bytes beyond its last read are left unread.
TEST(UnpackFileFailures, ExtraBytesAfterTheStreamAreReported) {
    TestFolder folder;
    std::string source = folder / "source";
    std::string content = PseudoRandomBytes(10000, 3);
    WriteFileBytes(source, content);
    ASSERT_EQ(PackFile(source.c_str(), (folder / "packed").c_str(), nullptr, nullptr), 1);
    // 5000 extra bytes are more than one 2048-byte read, so some are left unread after the stream
    // ends.
    WriteFileBytes(folder / "packed", ReadFileBytes(folder / "packed") + std::string(5000, 't'));
    std::string target = folder / "target";
    // The result is 0 even though the target already holds every decoded byte, as the next check
    // shows.
    EXPECT_EQ(UnpackFile((folder / "packed").c_str(), target.c_str(), nullptr), 0);
    EXPECT_EQ(ReadFileBytes(target) == content, true);
}

TEST(PackFileFailures, UnopenableFilesGiveZeroAndTouchNothing) {
    TestFolder folder;
    std::string source = folder / "source";
    WriteFileBytes(source, "content");
    EXPECT_EQ(PackFile((folder / "missing").c_str(), (folder / "t1").c_str(), nullptr, nullptr), 0);
    EXPECT_FALSE(Exists(folder / "t1"));
    // The target cannot be created inside a folder that does not exist.
    EXPECT_EQ(PackFile(source.c_str(), (folder / "no\\t2").c_str(), nullptr, nullptr), 0);
    // The failed pack leaves the source's content as it was.
    EXPECT_EQ(ReadFileBytes(source), "content");
}

} // namespace
