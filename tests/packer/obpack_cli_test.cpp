// The real Obpack.exe under Wine: exact console bytes of the three modes, exit statuses, and
// what lies on disk after successful runs, failures and roll-backs.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "win_test_support.h"

namespace {

// The exact console bytes with CRLF line ends; each wrong-argument case must print exactly this.
const std::string kUsage = "Cyba zadani, syntax pro kompresi:\r\n"
                           "    Obpack -c dir\r\n\r\n"
                           "pro dekompresi:\r\n"
                           "    Obpack -d dir\r\n\r\n"
                           "pro dekompresi s originalnimy nazvy:\r\n"
                           "    Obpack -e dir\r\n";

// STILL_ACTIVE, the code GetExitCodeProcess reports for a process that has not ended; expecting
// another value proves the run finished.
constexpr uint32_t kStillActive = 259;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string PackTotals(int files, int done) {
    return "Celkovy pocet souboru " + std::to_string(files) + ", z toho " + std::to_string(done) +
           " bylo nutno komprimovat.\r\n";
}

std::string UnpackTotals(int files, int done) {
    return "Celkovy pocet souboru " + std::to_string(files) + ", z toho " + std::to_string(done) +
           " bylo nutno dekomprimovat.\r\n";
}

std::string ExtractTotals(int files, int done) {
    return "Celkovy pocet souboru " + std::to_string(files) + ", z toho " + std::to_string(done) +
           " bylo vyjmuto.\r\n";
}

bool IsPacked(const std::string& path) {
    // A prefix test: the file must begin with the serialized magic, length byte 7 then its text.
    return ReadFileBytes(path).rfind("\x07ZaDO1.0", 0) == 0;
}

// Visits the files under folder in listing order, depth first, as the walk must.
void ForEachFile(const std::string& folder, const std::function<void(const std::string&)>& visit) {
    // Relies on ListFolder giving the same order Obpack walks in, with subfolders entered where
    // they are listed.
    for (const std::string& name : ListFolder(folder)) {
        std::string path = folder + "\\" + name;
        if (Attributes(path) & FILE_ATTRIBUTE_DIRECTORY)
            ForEachFile(path, visit);
        else
            visit(path);
    }
}

TEST(ObpackCommandLine, WrongArgumentsGiveTheUsageTextAndTouchNothing) {
    TestFolder folder;
    WriteFileBytes(folder / "keep.txt", "unchanged");
    const std::string dir = Quoted(folder.Path());
    // Covers no arguments, a mode with no folder, an unknown mode, a missing dash, a slash, a
    // doubled letter, no space before the folder, and two mode letters.
    for (const std::string& arguments :
         {std::string(""), std::string("-c"), "-x " + dir, "d " + dir, "/d " + dir, "-dd " + dir,
          "-c" + dir, "-ec " + dir}) {
        SCOPED_TRACE(arguments);
        ObpackRun run = RunObpack(arguments);
        EXPECT_EQ(run.output, kUsage);
        EXPECT_NE(run.exitCode, 0u);
        EXPECT_NE(run.exitCode, kStillActive);
    }
    // None of the wrong calls may alter the folder's contents.
    EXPECT_EQ(ReadFileBytes(folder / "keep.txt"), "unchanged");
}

TEST(ObpackCommandLine, ModeWordsFoldCaseAndLaterArgumentsAreIgnored) {
    TestFolder folder;
    const std::string dir = Quoted(folder.Path());
    struct Case {
        std::string arguments;
        std::string output;
    } cases[] = {
        {"-C " + dir + " extra", "Komprese\r\n" + PackTotals(0, 0)},
        {"-D " + dir + " -c more", "Dekomprese\r\n" + UnpackTotals(0, 0)},
        {"-E " + dir, ExtractTotals(0, 0)},
        {"-d " + Quoted(folder / "does not exist"), "Dekomprese\r\n" + UnpackTotals(0, 0)},
        {"-c " + Quoted(folder / "does not exist"), "Komprese\r\n" + PackTotals(0, 0)},
        {"-e " + Quoted(folder / "does not exist"), ExtractTotals(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ObpackRun run = RunObpack(c.arguments);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.exitCode, 0u);
    }
}

// A small tree: a file at the top, a subfolder with a larger file and an empty one.
class ObpackTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // The nested folder's name contains a space, and one file name holds a non-ASCII byte, to
        // cover quoting and code-page names.
        MakeFolder(m_folder / "sub");
        MakeFolder(m_folder / "sub\\deeper dir");
        m_contents = {
            {m_folder / "a.txt", "hello, world\r\n"},
            {m_folder / "sub\\b.bin", PseudoRandomBytes(5000, 9)},
            {m_folder / "sub\\deeper dir\\empty", ""},
            {m_folder / "sub\\Zpr\xE1va.doc", std::string(3000, 'z')},
        };
        for (const auto& [path, bytes] : m_contents)
            WriteFileBytes(path, bytes);
    }

    // Expected output of a run over the tree: a line per file in walk order.
    std::string Lines(const std::string& heading, const std::string& totals) {
        std::string expected = heading;
        // Paths come from the tree as it stands, so the expected lines follow the same listing
        // order the program walks.
        ForEachFile(m_folder.Path(), [&](const std::string& path) { expected += path + "\r\n"; });
        return expected + totals;
    }

    TestFolder m_folder;
    std::vector<std::pair<std::string, std::string>> m_contents;
};

TEST_F(ObpackTree, PackAndUnpackPrintEveryFileAndRestoreTheTree) {
    const std::string dir = Quoted(m_folder.Path());
    // Every file counts as packed, the empty one included.
    std::string expected = Lines("Komprese\r\n", PackTotals(4, 4));
    ObpackRun run = RunObpack("-c " + dir);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exitCode, 0u);
    for (const auto& [path, bytes] : m_contents) {
        EXPECT_TRUE(IsPacked(path)) << path;
        // Each intermediate .tmp file must be gone once the run succeeds.
        EXPECT_FALSE(Exists(path + ".tmp")) << path;
    }

    // Packed files are met and counted, not packed again.
    run = RunObpack("-c " + dir);
    EXPECT_EQ(run.output, Lines("Komprese\r\n", PackTotals(4, 0)));

    run = RunObpack("-d " + dir);
    EXPECT_EQ(run.output, Lines("Dekomprese\r\n", UnpackTotals(4, 4)));
    EXPECT_EQ(run.exitCode, 0u);
    for (const auto& [path, bytes] : m_contents)
        EXPECT_EQ(ReadFileBytes(path) == bytes, true) << path;

    run = RunObpack("-d " + dir);
    // Files that are no longer packed are met and counted but left alone.
    EXPECT_EQ(run.output, Lines("Dekomprese\r\n", UnpackTotals(4, 0)));
}

TEST_F(ObpackTree, ExtractNamesOutputsAfterTheRecordedIntermediateFile) {
    const std::string dir = Quoted(m_folder.Path());
    ASSERT_EQ(RunObpack("-c " + dir).exitCode, 0u);
    // An unpacked file among the packed ones checks the report for files that cannot be extracted.
    WriteFileBytes(m_folder / "sub\\plain.txt", "not packed");

    // Expected lines, in walk order, from the files as they are before the run.
    std::string expected;
    int extracted = 0, met = 0;
    ForEachFile(m_folder.Path(), [&](const std::string& path) {
        ++met;
        expected += "   " + path + "\r\n";
        if (!IsPacked(path)) {
            // Such a file gets the not-packed line and a blank line, and it is not counted as
            // extracted.
            expected += "neni komprimovan\r\n\r\n";
            return;
        }
        std::string name = path.substr(path.rfind('\\') + 1);
        size_t dot = name.rfind('.');
        std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        // The recorded name is name + ".tmp": the number goes before ".tmp".
        expected += "to " + (m_folder / (name + "0.tmp")) + "\r\n\r\n";
        ++extracted;
    });
    expected += ExtractTotals(met, extracted);

    ObpackRun run = RunObpack("-e " + dir);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exitCode, 0u);
    for (const auto& [path, bytes] : m_contents) {
        std::string name = path.substr(path.rfind('\\') + 1);
        // Extraction removes each packed input once its output is written.
        EXPECT_FALSE(Exists(path)) << path;
        EXPECT_EQ(ReadFileBytes(m_folder / (name + "0.tmp")) == bytes, true) << name;
    }
    EXPECT_EQ(ReadFileBytes(m_folder / "sub\\plain.txt"), "not packed");
}

TEST(ObpackExtract, CollisionsGetTheNextNumberAndATrailingBackslashIsKept) {
    TestFolder folder;
    MakeFolder(folder / "one");
    MakeFolder(folder / "two");
    // Header-only packed files extract to empty outputs named after the last part of the recorded
    // path.
    WriteFileBytes(folder / "one\\p", HeaderOnlyPackedFile("C:\\Archive\\Report.doc"));
    WriteFileBytes(folder / "two\\p", HeaderOnlyPackedFile("E:\\Other\\Report.doc"));
    WriteFileBytes(folder / "two\\q", HeaderOnlyPackedFile("D:\\README"));
    // With Report0.doc already present, the two Report.doc records get 1 and 2; README has no
    // extension, so its number goes at the end.
    WriteFileBytes(folder / "Report0.doc", "already here");

    // The folder given with a trailing backslash (unquoted: before a quote the runtime would
    // read it as an escape); walk paths carry two backslashes there.
    ObpackRun run = RunObpack("-e " + folder.Path() + "\\");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.output.find("   " + folder.Path() + "\\\\one\\p\r\n"), std::string::npos);
    for (const char* name : {"Report1.doc", "Report2.doc", "README0"}) {
        EXPECT_NE(run.output.find("to " + (folder / name) + "\r\n\r\n"), std::string::npos) << name;
        EXPECT_EQ(ReadFileBytes(folder / name), "");
    }
    // Four files are met, Report0.doc among them, and three are extracted; the existing file keeps
    // its bytes.
    EXPECT_NE(run.output.find(ExtractTotals(4, 3)), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder / "Report0.doc"), "already here");
    EXPECT_FALSE(Exists(folder / "one\\p"));
    EXPECT_FALSE(Exists(folder / "two\\q"));
}

TEST(ObpackExtract, AnOutputPathBeyond259CharactersEndsTheRunAndWritesNothing) {
    TestFolder folder;
    // The target folder's path is 231 chars, so the output name, 40 n's plus "0.doc", makes a path
    // of 277 chars; the folder's own path must be shorter than 230.
    std::string target = folder.Path() + "\\" + std::string(230 - folder.Path().size(), 'L');
    MakeFolder(target);
    std::string packedPath = target + "\\p";
    std::string packed = HeaderOnlyPackedFile("C:\\" + std::string(40, 'n') + ".doc");
    WriteFileBytes(packedPath, packed);

    ObpackRun run = RunObpack("-e " + Quoted(target));
    // Only the input line is printed before the run ends, with no "to" line.
    EXPECT_EQ(run.output, "   " + packedPath + "\r\n");
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_NE(run.exitCode, kStillActive);
    EXPECT_EQ(ReadFileBytes(packedPath), packed);
    // Nothing new appears beside the packed file, which stays byte for byte as it was.
    EXPECT_EQ(ListFolder(target), std::vector<std::string>{"p"});
}

TEST(ObpackRollBack, AnExistingIntermediateNameEndsTheRunAtThatFile) {
    TestFolder folder;
    // X.tmp is a packed file itself, so "-c" passes it by untouched wherever it is listed.
    const std::string intermediate = HeaderOnlyPackedFile("C:\\X");
    WriteFileBytes(folder / "X", "original");
    WriteFileBytes(folder / "X.tmp", intermediate);
    // Read-only on X checks that the run clears the attribute before it meets the taken
    // intermediate name.
    SetAttributes(folder / "X", FILE_ATTRIBUTE_READONLY);

    std::string expected = "Komprese\r\n";
    // The expected output lists files in walk order up to and including X, where the run stops.
    for (const std::string& name : ListFolder(folder.Path())) {
        expected += (folder / name) + "\r\n";
        if (name == "X")
            break;
    }
    ObpackRun run = RunObpack("-c " + Quoted(folder.Path()));
    EXPECT_EQ(run.output, expected);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(folder / "X"), "original");
    // The read-only bit stays cleared after the run ends at X.
    EXPECT_EQ(Attributes(folder / "X") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadFileBytes(folder / "X.tmp"), intermediate);
}

TEST(ObpackRollBack, AFileHeldByAnotherProgramEndsTheRunUntouched) {
    TestFolder folder;
    WriteFileBytes(folder / "held.doc", "in use");
    // A share mode of 0 denies any other open, so Obpack cannot use the file while this handle is
    // held.
    HANDLE held = CreateFileA((folder / "held.doc").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ObpackRun run = RunObpack("-c " + Quoted(folder.Path()));
    // The handle is closed before the checks so the test can read the file.
    CloseHandle(held);
    EXPECT_EQ(run.output, "Komprese\r\n" + (folder / "held.doc") + "\r\n");
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(folder / "held.doc"), "in use");
    // No intermediate file is left next to the held one.
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"held.doc"});
}

TEST(ObpackRollBack, AFailedUnpackPutsThePackedFileBackEvenWhenTheOutputWasReadOnly) {
    TestFolder folder;
    // Compression type byte 7: the stream fails with code 2 after the header was read, and the
    // partial output has already been given the stored read-only attribute.
    const std::string packed = HeaderOnlyPackedFile("C:\\doc.txt", 1425445567, 0x21) +
                               std::string("\x07\x04\x00\x00\x00\x00", 6);
    WriteFileBytes(folder / "doc.txt", packed);

    ObpackRun run = RunObpack("-d " + Quoted(folder.Path()));
    EXPECT_EQ(run.output,
              "Dekomprese\r\n" + (folder / "doc.txt") + "\r\nChyba 2 p\xF8i dekompresi.");
    EXPECT_NE(run.exitCode, 0u);
    // The packed bytes return under the original name and the partial output is gone.
    EXPECT_EQ(ReadFileBytes(folder / "doc.txt"), packed);
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"doc.txt"});
}

TEST(ObpackRollBack, AnExceptionWhileUnpackingPutsThePackedFileBack) {
    TestFolder folder;
    // The magic is there, the rest of the header is cut off: an end of file inside UnpackFile.
    const std::string packed = HeaderOnlyPackedFile("C:\\doc.txt").substr(0, 15);
    WriteFileBytes(folder / "doc.txt", packed);

    ObpackRun run = RunObpack("-d " + Quoted(folder.Path()));
    // An exception prints no error text after the path line.
    EXPECT_EQ(run.output, "Dekomprese\r\n" + (folder / "doc.txt") + "\r\n");
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_NE(run.exitCode, kStillActive);
    EXPECT_EQ(ReadFileBytes(folder / "doc.txt"), packed);
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"doc.txt"});
}

TEST(ObpackRollBack, AFailedExtractRemovesItsOutputAndKeepsThePackedFile) {
    TestFolder folder;
    MakeFolder(folder / "in");
    const std::string packed = HeaderOnlyPackedFile("C:\\doc.txt", 1425445567, 0x21) +
                               std::string("\x07\x04\x00\x00\x00\x00", 6);
    WriteFileBytes(folder / "in\\doc", packed);

    ObpackRun run = RunObpack("-e " + Quoted(folder.Path()));
    // The output goes to the top folder as doc0.txt before the stream fails.
    EXPECT_EQ(run.output, "   " + (folder / "in\\doc") + "\r\nto " + (folder / "doc0.txt") +
                              "\r\n\r\nChyba 2 p\xF8i dekompresi.");
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(folder / "in\\doc"), packed);
    // The failed output is removed and the input keeps its packed bytes.
    EXPECT_FALSE(Exists(folder / "doc0.txt"));
}

class ObpackRoundTrip : public ::testing::TestWithParam<size_t> {};

TEST_P(ObpackRoundTrip, RestoresBytesTimeAndAttributesButNotReadOnly) {
    TestFolder folder;
    const std::string path = folder / "file.dat";
    // The sizes cover an empty file, one byte, each side of 4096 and several megabytes.
    const std::string original = PseudoRandomBytes(GetParam(), 77);
    WriteFileBytes(path, original);
    const uint64_t modified = 130699191670000000ull; // 2015-03-04 05:06:07 UTC
    SetModifyTime(path, modified);
    SetAttributes(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);

    ASSERT_EQ(RunObpack("-c " + Quoted(folder.Path())).exitCode, 0u);
    EXPECT_TRUE(IsPacked(path));
    ASSERT_EQ(RunObpack("-d " + Quoted(folder.Path())).exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(path) == original, true);
    // The modify time must come back exactly as it was set.
    EXPECT_EQ(ModifyTime(path), modified);
    // System survives the round trip but read-only does not.
    EXPECT_EQ(Attributes(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
              static_cast<uint32_t>(FILE_ATTRIBUTE_SYSTEM));
    // No intermediate .tmp file is left behind.
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"file.dat"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, ObpackRoundTrip,
                         ::testing::Values(0, 1, 4095, 4096, 4097, 3 * 1024 * 1024 + 5));

} // namespace
