// Paths of a fetch: source and fetched file, the packer's command line, buffer bounds and the
// record name check.
#include "viewer/fetch_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BuildSourcePath, TakesTheSubfolderFromCharactersSevenAndEight) {
    struct {
        const char* storedName;
        const char* expected;
    } cases[] = {
        {"0000012AB34567", "C:\\exp\\Export\\2A\\0000012AB34567"},
        {"0000012", "C:\\exp\\Export\\2\\0000012"}, // seven characters: one-character folder
        {"000001", "C:\\exp\\Export\\\\000001"},    // six or fewer: empty folder part
        {"ab", "C:\\exp\\Export\\\\ab"},
        // Only the first 36 characters name the file; the folder still comes from 7 and 8.
        {"0000012AB3456789012345678901234567890123456789",
         "C:\\exp\\Export\\2A\\0000012AB345678901234567890123456789"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.storedName);
        char out[512];
        EXPECT_TRUE(BuildSourcePath("C:\\exp", c.storedName, out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(BuildFetchedPath, UsesTheFileNameWithoutItsLineFeed) {
    char out[512];
    EXPECT_TRUE(BuildFetchedPath("C:\\TEMP\\VOZadu", "zpr\xE1va.doc\n", out, sizeof out));
    EXPECT_STREQ(out, "C:\\TEMP\\VOZadu\\zpr\xE1va.doc");
    EXPECT_TRUE(BuildFetchedPath("C:\\TEMP\\VOZadu", "last.doc", out, sizeof out));
    EXPECT_STREQ(out, "C:\\TEMP\\VOZadu\\last.doc");
}

TEST(BuildFetchFolder, AppendsTheFolderNameToTheTemporaryPath) {
    char out[512];
    EXPECT_TRUE(BuildFetchFolder("C:\\users\\jan\\Temp\\", out, sizeof out));
    EXPECT_STREQ(out, "C:\\users\\jan\\Temp\\VOZadu");
}

TEST(BuildPackerCommandLine, QuotesTheProgramAndTheFolder) {
    char out[1024];
    EXPECT_TRUE(BuildPackerCommandLine("C:\\Program Files\\Export 1", "C:\\Temp Dir\\VOZadu", out,
                                       sizeof out));
    EXPECT_STREQ(out,
                 "\"C:\\Program Files\\Export 1\\Utils\\Obpack.exe\" -d \"C:\\Temp Dir\\VOZadu\"");
}

TEST(PathBuilders, ReportAResultThatDoesNotFitAndNeverWritePastTheBuffer) {
    std::string longBase(600, 'b');
    char out[64 + 1];
    out[64] = '#';
    EXPECT_FALSE(BuildSourcePath(longBase.c_str(), "0000012AB3", out, 64));
    EXPECT_FALSE(BuildFetchedPath(longBase.c_str(), "f.doc\n", out, 64));
    EXPECT_FALSE(BuildFetchFolder(longBase.c_str(), out, 64));
    EXPECT_FALSE(BuildPackerCommandLine(longBase.c_str(), "C:\\T\\VOZadu", out, 64));
    EXPECT_EQ(out[64], '#');
    EXPECT_EQ(std::string(out).size(), 63u);
    // A result of exactly size - 1 characters fits.
    EXPECT_TRUE(BuildFetchFolder("C:\\T\\", out, 12));
    EXPECT_STREQ(out, "C:\\T\\VOZadu");
}

TEST(IsSafeRecordName, RefusesNamesThatLeaveTheirFolder) {
    struct {
        const char* storedName;
        const char* fileName;
        bool safe;
    } cases[] = {
        {"0000012AB34567", "zprava.doc\n", true},
        {"ab", "a.b.c\n", true},
        {"0000012AB34567", "", true},      // no name: the copy itself fails
        {"0000012A..4567", "..x\n", true}, // dots inside a name are harmless
        {"000001..", "f.doc\n", false},    // subfolder ".." leaves the Export tree
        {"000001. ", "f.doc\n", false},
        {"..\\..\\secret", "f.doc\n", false},
        {"0000012A/b", "f.doc\n", false},
        {"C:secret12", "f.doc\n", false},
        {"0000012AB34567", "..\n", false},
        {"0000012AB34567", ".\n", false},
        {"0000012AB34567", "..\\..\\Windows\\win.ini\n", false},
        {"0000012AB34567", "sub/f.doc\n", false},
        {"0000012AB34567", "C:f.doc\n", false},
        {"0000012AB34567", "f.doc:stream\n", false},
        // Characters past the 36th are not used for any path.
        {"0000012AB34567890123456789012345678901\\..", "f.doc\n", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.storedName) + " / " + c.fileName);
        EXPECT_EQ(IsSafeRecordName(c.storedName, c.fileName), c.safe);
    }
}

} // namespace
