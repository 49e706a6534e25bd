// The export index reader: text-mode lines, tab tokens, field limits, table limit.
#include "viewer/index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Plain copies of a record's four fields, so gtest can compare and print them.
struct Fields {
    std::string title, type, storedName, fileName;
};

bool operator==(const Fields& a, const Fields& b) {
    return a.title == b.title && a.type == b.type && a.storedName == b.storedName &&
           a.fileName == b.fileName;
}

// gtest finds PrintTo through argument-dependent lookup and uses it in failure messages. Line
// feeds and tabs are shown escaped. A string whose shown form exceeds 40 characters is cut to 20
// plus its length, e.g. kLong300 shows as twenty s's and "...(300)".
void PrintTo(const Fields& f, std::ostream* os) {
    auto show = [](const std::string& s) {
        std::string out;
        for (char c : s)
            out += c == '\n'   ? std::string("\\n")
                   : c == '\t' ? std::string("\\t")
                               : std::string(1, c);
        return out.size() > 40 ? out.substr(0, 20) + "...(" + std::to_string(s.size()) + ")" : out;
    };
    *os << "{" << show(f.title) << " | " << show(f.type) << " | " << show(f.storedName) << " | "
        << show(f.fileName) << "}";
}

Fields FieldsOf(const ExportRecord& r) {
    return {r.title, r.type, r.storedName, r.fileName};
}

// Writes `bytes` to a temporary file and reads it back as the index.
std::vector<Fields> ReadIndexBytes(const std::string& bytes, int capacity = 16) {
    // tmpfile opens in binary update mode, so CR LF and Ctrl-Z reach the reader exactly as
    // written, and the reader handles them itself.
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return {};
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    // The table has one record more than the capacity. That extra record is a guard filled with
    // 0x5A, and its first and last bytes must survive the read.
    std::vector<ExportRecord> table(static_cast<std::size_t>(capacity) + 1);
    // A guard record after the capacity must stay untouched.
    std::memset(&table[capacity], 0x5A, sizeof(ExportRecord));
    // Gives how many records were filled; only those are converted.
    int count = ReadExportIndex(file, table.data(), capacity);
    std::fclose(file);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&table[capacity])[0], 0x5A);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&table[capacity])[sizeof(ExportRecord) - 1], 0x5A);
    std::vector<Fields> out;
    for (int i = 0; i < count; ++i)
        out.push_back(FieldsOf(table[i]));
    return out;
}

struct IndexCase {
    const char* name;
    std::string bytes;
    std::vector<Fields> records;
};

// 1023 characters fill the line buffer, so a following line feed is read as a record of its own.
// With 1022 characters, the line and its line feed fit as one record.
const std::string kLine1023(1023, 'x');
const std::string kLong300(300, 's');

// Each case names one rule. A CR LF reads as a line feed while a lone CR stays. Runs of tabs
// collapse, so an empty field moves the next token up. The last token keeps the line feed, and a
// one-character type is dropped. Tokens are cut to 254 characters, and a Ctrl-Z ends the text.
std::vector<IndexCase> IndexCases() {
    return {
        {"empty file", "", {}},
        {"four tokens, LF",
         "Zpr\xE1va\tDOC\t0001230ABxyz\tzprava.doc\n",
         {{"Zpr\xE1va", "DOC", "0001230ABxyz", "zprava.doc\n"}}},
        {"four tokens, CR LF",
         "Zpr\xE1va\tDOC\t0001230ABxyz\tzprava.doc\r\n",
         {{"Zpr\xE1va", "DOC", "0001230ABxyz", "zprava.doc\n"}}},
        {"two lines mixed endings",
         "a\tbb\tccc\td.txt\r\ne\tff\tggg\th.txt\n",
         {{"a", "bb", "ccc", "d.txt\n"}, {"e", "ff", "ggg", "h.txt\n"}}},
        {"lone CR stays", "a\rb\tbb\tccc\td\r.txt\n", {{"a\rb", "bb", "ccc", "d\r.txt\n"}}},
        {"one-character type is dropped",
         "T\tX\tstored\tf.txt\n",
         {{"T", "", "stored", "f.txt\n"}}},
        {"two-character type is kept",
         "T\tXY\tstored\tf.txt\n",
         {{"T", "XY", "stored", "f.txt\n"}}},
        {"empty second field moves tokens up",
         "T\t\tPDF\tstored\n",
         {{"T", "PDF", "stored\n", ""}}},
        {"leading tabs are skipped", "\t\tT\tPDF\tstored\tf\n", {{"T", "PDF", "stored", "f\n"}}},
        {"title followed by tabs only", "T\t\t\n", {{"T", "", "", ""}}},
        {"line feed alone", "\n", {{"\n", "", "", ""}}},
        {"fewer than four tokens", "T\tPDF\tstored\n", {{"T", "PDF", "stored\n", ""}}},
        {"tokens after the fourth are ignored",
         "T\tPDF\ts\tf.pdf\textra\tmore\n",
         {{"T", "PDF", "s", "f.pdf"}}},
        {"1023 characters and a line feed make two records",
         kLine1023 + "\n",
         {{kLine1023, "", "", ""}, {"\n", "", "", ""}}},
        {"1022 characters and a line feed make one record",
         kLine1023.substr(1) + "\n",
         {{kLine1023.substr(1) + "\n", "", "", ""}}},
        {"last line of tabs only without line feed",
         "T\tPDF\ts\tf\n\t\t\t",
         {{"T", "PDF", "s", "f\n"}, {"", "", "", ""}}},
        {"last line of tabs only with line feed", "\t\t\t\n", {{"\n", "", "", ""}}},
        {"last line without line feed", "T\tPDF\ts\tf.pdf", {{"T", "PDF", "s", "f.pdf"}}},
        {"over-long tokens are cut to their fields",
         "T\t" + kLong300 + "\t" + kLong300 + "\t" + kLong300 + "\n",
         {{"T", kLong300.substr(0, 254), kLong300.substr(0, 254), kLong300.substr(0, 254)}}},
        {"Ctrl-Z ends the text",
         "a\tbb\tccc\td\n\x1A"
         "b\tcc\tddd\te\n",
         {{"a", "bb", "ccc", "d\n"}}},
    };
}

TEST(ReadExportIndex, ReadsLinesAsTheRunTimeReadsText) {
    for (const IndexCase& c : IndexCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadIndexBytes(c.bytes), c.records);
    }
}

TEST(ReadExportIndex, LfAndCrLfFilesGiveIdenticalRecords) {
    // Turning each line feed into CR LF, the blank line's included, must not change the four
    // records. The blank line is a record of its own.
    std::string lf = "Smlouva \xE8. 1\tPDF\t0000010Aa1b2c3d4\tsmlouva.pdf\n"
                     "Faktura\tXLS\t0000020Bb1\tfaktura.xls\n"
                     "\n"
                     "Dopis\t\tDOC\t0000030Cc1\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto fromLf = ReadIndexBytes(lf);
    EXPECT_EQ(fromLf.size(), 4u);
    EXPECT_EQ(ReadIndexBytes(crlf), fromLf);
}

TEST(ReadExportIndex, StopsAtTheTableCapacity) {
    std::string bytes;
    // Ten lines against room for three: reading stops after the third line, Title2.
    for (int i = 0; i < 10; ++i)
        bytes += "Title" + std::to_string(i) + "\tTT\tstored" + std::to_string(i) + "\tf\n";
    auto records = ReadIndexBytes(bytes, 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].title, "Title2");
}

TEST(ReadIndexLine, ACarriageReturnAtTheBufferEndStillJoinsItsLineFeed) {
    // 1022 characters, then CR LF: the CR LF becomes the 1023rd character.
    std::string bytes = kLine1023.substr(1) + "\r\nnext\n";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    char line[INDEX_READ_SIZE];
    // The CR LF at the end of the buffer still becomes one line feed, at index 1022, rather than a
    // CR alone with the LF opening the next line. Then "next\n" gives 5, and the end of the file
    // gives 0.
    EXPECT_EQ(ReadIndexLine(file, line, sizeof line), 1023);
    EXPECT_EQ(line[1022], '\n');
    EXPECT_EQ(ReadIndexLine(file, line, sizeof line), 5);
    EXPECT_STREQ(line, "next\n");
    EXPECT_EQ(ReadIndexLine(file, line, sizeof line), 0);
    std::fclose(file);
}

TEST(ParseIndexLine, OverwritesEveryFieldOfAReusedRecord) {
    ExportRecord record;
    // The second, shorter line must clear every field the first one set.
    ParseIndexLine("T\tPDF\tstored\tfile.pdf\n", record);
    ParseIndexLine("\n", record);
    EXPECT_EQ(FieldsOf(record), (Fields{"\n", "", "", ""}));
}

TEST(LoadExportIndex, FailsWhenTheIndexCannotBeOpened) {
    ExportRecord table[2];
    // -1 tells an index that cannot be opened apart from any count of records.
    EXPECT_EQ(LoadExportIndex("no-such-folder-for-the-index", table, 2), -1);
}

TEST(CopyDocumentFileName, DropsOnlyAClosingLineFeed) {
    struct {
        const char* fileName;
        const char* expected;
    } cases[] = {{"zprava.doc\n", "zprava.doc"},
                 {"zprava.doc", "zprava.doc"},
                 {"\n", ""},
                 {"", ""},
                 {"a\nb", "a\nb"}};
    // Only a line feed at the very end is dropped; one inside the name stays.
    for (auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        char out[FILE_NAME_SIZE];
        CopyDocumentFileName(c.fileName, out, sizeof out);
        EXPECT_STREQ(out, c.expected);
    }
    // A four-byte buffer takes three characters and the terminator, so "abcdef\n" becomes "abc".
    char small[4];
    CopyDocumentFileName("abcdef\n", small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

} // namespace
