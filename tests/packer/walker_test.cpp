// Output names of the extract walker: numbering, extensions, collisions and the length limit.
#include <gtest/gtest.h>

#include <cstring>

#include "packer/class_library.h"
#include "packer/walker.h"
#include "win_test_support.h"

namespace {

PackHeader HeaderRecording(const std::string& path) {
    PackHeader header{};
    std::strcpy(header.recordedPath, path.c_str());
    return header;
}

// Report0.doc exists as a file and Report1.doc as a folder, so Report.doc gets the number 2. The
// number goes before the last dot of the name, never before a dot in a folder. The last case shows
// that a call reserves nothing for the next one.
TEST(MakeUniqueName, NumbersTheRecordedFileNameInTheTargetFolder) {
    TestFolder folder;
    CExtractWalker walker;
    walker.m_strTargetDir = folder.Path() + "\\";
    WriteFileBytes(folder / "Report0.doc", "taken");
    MakeFolder(folder / "Report1.doc"); // a folder of that name counts as taken too
    struct Case {
        const char* recorded;
        const char* output;
    } cases[] = {
        {"C:\\Archive\\2019\\Report.doc", "Report2.doc"},
        {"D:\\README", "README0"},
        {"C:\\Docs\\Report.doc.tmp", "Report.doc0.tmp"},
        {"C:\\dir.v2\\noext", "noext0"},
        {"Report.doc", "Report2.doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        PackHeader header = HeaderRecording(c.recorded);
        walker.MakeUniqueName(header);
        EXPECT_EQ(std::string(header.recordedPath), folder / c.output);
    }
}

TEST(MakeUniqueName, AnOutputPathBeyond259CharactersFailsTheAction) {
    TestFolder folder;
    CExtractWalker walker;
    walker.m_strTargetDir = folder.Path() + "\\";
    // The output is the target folder with its backslash, the n's and the appended "0": size +
    // (258 − size − 1) + 1 = 258 characters.
    const std::string fitting(258 - walker.m_strTargetDir.size() - 1, 'n'); // + "0" = 258
    PackHeader header = HeaderRecording("C:\\" + fitting);
    walker.MakeUniqueName(header);
    EXPECT_EQ(std::strlen(header.recordedPath), 258u);

    // Two extra characters make 260, one past the limit. The throw must leave recordedPath as it
    // was.
    for (size_t extra : {2u, 40u}) {
        SCOPED_TRACE(extra);
        std::string recorded = "C:\\" + fitting + std::string(extra, 'x');
        PackHeader tooLong = HeaderRecording(recorded);
        EXPECT_THROW(walker.MakeUniqueName(tooLong), CUserException);
        EXPECT_EQ(std::string(tooLong.recordedPath), recorded);
    }
}

} // namespace
