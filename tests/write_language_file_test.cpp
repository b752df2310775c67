/*
 * Checks the binary file made from a set of parsed language tables, along with the report lines
 * printed on the way and the result returned. The layout tests feed source text to the reader,
 * hand its tables to the writer with a path in a temporary directory, and compare the bytes read
 * back. The failure tests replace the real output with a fake that breaks at a chosen write or at
 * the commit, which pins down the message, result and clean-up of that step. The last test tries
 * paths that cannot be opened.
 */
#include "write_language_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "captured_report.h"
#include "compile_fixture.h"
#include "process.h"

namespace {

using namespace std::string_literals;

// Packs each value as two bytes, low byte first, so 256 becomes 00 01 and 0x1234 becomes 34 12.
// Only the low 16 bits are kept; a larger value is cut without notice.
std::string words(std::initializer_list<unsigned> values) {
    std::string bytes;
    for (unsigned value : values) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

// The product entries when no product has text: the word pair 0, 2 repeated 256 times, four bytes
// each, 1024 in all.
std::string product_fixups_at_base() { return repeat_lines(words({0, 2}), 256); }

// The language source the writer is told of, where the output never is.
constexpr const char* source_elsewhere = "/nonexistent/in.src";

struct WriteOutcome {
    FileWritten result = FileWritten::written;
    std::string out;
    std::string file;
};

WriteOutcome compile(const std::string& source) {
    ReadOutcome read = read_source(source);
    // An ASSERT macro cannot be used here because it returns void, so a failed read is recorded
    // with its output and the write still goes ahead.
    EXPECT_EQ(read.result, SourceRead::read) << read.out;
    TempDir dir;
    WriteOutcome outcome;
    CapturedReport report;
    outcome.result = write_language_file(dir.file("out.lng").c_str(), read.tables, source_elsewhere,
                                         report.streams());
    outcome.out = report.out();
    // Read while dir is still in scope, since the path belongs to the temporary directory.
    outcome.file = read_file(dir.file("out.lng"));
    return outcome;
}

// Builds the full report of a successful run. The product size is fixed at 256 because that many
// entries are expected even when the source names no product.
std::string report(int messages, int terminal, int unattended, int ansi, long size) {
    return "Pointer Table Elements: " + std::to_string(messages) +
           "\nTerminal Mode Remap Table Size: " + std::to_string(terminal) +
           "\nUnattended Mode Remap Table Size: " + std::to_string(unattended) +
           "\nProduct Code Table Size: 256\nANSI Translate Table Size: " + std::to_string(ansi) +
           "\nSize of complete table: " + std::to_string(size) + "\n";
}

TEST(WriteLanguageFile, EmptyTablesGiveTheSmallestFile) {
    WriteOutcome w = compile("; nothing\n");
    ASSERT_EQ(w.result, FileWritten::written);
    // 1040 is 12 bytes for six words, 1024 for the product entries and 4 for the two closing zero
    // words.
    EXPECT_EQ(w.out, report(0, 0, 0, 0, 1040));
    EXPECT_EQ(w.file, words({0, 0, 0, 0, 256, 0}) + product_fixups_at_base() + words({0, 0}));
}

TEST(WriteLanguageFile, WorkedExampleIsLaidOutByteForByte) {
    WriteOutcome w = compile("L2\nLab\nLcde\nT12 34\nA0041 \\x1b[2J\n");
    ASSERT_EQ(w.result, FileWritten::written);
    EXPECT_EQ(w.out, report(2, 1, 0, 1, 1066));
    // The order is message count and text size, then an entry per message whose first word is its
    // text offset: "cde" starts at 3, after "ab" and its NUL. The T line's two numbers come out
    // swapped, 34 before 12. The s suffix keeps the embedded NULs, which a plain literal would end
    // at.
    std::string expected = words({2, 7}) + words({0, 1, 3, 1}) + "ab\0cde\0"s + words({1}) +
                           words({0x34, 0x12}) + words({0}) + words({256, 0}) +
                           product_fixups_at_base() + words({1, 7}) + "\x41\x00\x04\x1b[2J"s;
    // Checks the hand-built bytes against the reported size: 19 for messages, 6 for terminal, 2
    // for unattended, 1028 for products and 11 for ANSI.
    ASSERT_EQ(expected.size(), 1066u);
    EXPECT_EQ(w.file, expected);
}

TEST(WriteLanguageFile, EveryTableFilledToItsCapacityGivesTheLargestFile) {
    std::string source = "L1000\n";
    source += repeat_lines("L" + std::string(31, 'm') + "\n", 1000);
    source += repeat_lines("T1 2\n", 1024) + repeat_lines("U3 4\n", 1024);
    source += repeat_lines("P7 " + std::string(127, 'p') + "\n", 64);
    source += repeat_lines("A0041 " + std::string(125, 'a') + "\n", 20);
    WriteOutcome w = compile(source);
    ASSERT_EQ(w.result, FileWritten::written);
    // Messages take 4 + 4000 + 32000 bytes, each remap table 2 + 4096, products 4 + 1024 + 64 *
    // 128, and ANSI 4 + 20 * 128, where 128 is a two-byte code, a length byte and 125 characters.
    EXPECT_EQ(w.file.size(), 55984u);
    EXPECT_EQ(w.out, report(1000, 1024, 1024, 20, 55984));
}

// Fails the nth write it is asked for, or its commit when n is 0.
class FailingFile : public OutputFile {
public:
    explicit FailingFile(int failing_write) : failing_write_(failing_write) {}

    bool write_items(const std::uint8_t*, std::size_t, std::size_t) override {
        // Counting starts at 1, so a failing_write_ of 0 matches no write and leaves the failure
        // to commit().
        return ++writes_ != failing_write_;
    }
    bool commit() override {
        committed_ = true;
        return failing_write_ != 0;
    }
    void abandon() override { abandoned_ = true; }
    bool replaces_a_file() const override { return true; }
    const char* failure_reason() const override { return "the disk is on fire"; }

    int writes_ = 0;
    bool committed_ = false;
    bool abandoned_ = false;

private:
    int failing_write_;
};

struct FailureCase {
    int failing_write;
    std::string out;
    FileWritten result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase; it labels a failing case by its write number.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << "write " << c.failing_write; }

class WriteFailures : public testing::TestWithParam<FailureCase> {};

const std::string messages_line = "Pointer Table Elements: 2\n";
const std::string remap_lines =
    "Terminal Mode Remap Table Size: 1\nUnattended Mode Remap Table Size: 1\n";
const std::string product_line = "Product Code Table Size: 256\n";

TEST_P(WriteFailures, AreReportedAfterTheLinesBeforeThem) {
    // Puts an entry in every table, so that each of the twelve writes has something to carry.
    ReadOutcome read = read_source("L2\nLab\nLcde\nT12 34\nU1 2\nP1 one\nA0041 x\n");
    ASSERT_EQ(read.result, SourceRead::read);
    FailingFile file(GetParam().failing_write);
    CapturedReport report;
    FileWritten result = write_language_tables(file, read.tables, "out.lng", report.streams());
    EXPECT_EQ(report.errors(), "VORAC: out.lng: the disk is on fire\n");
    EXPECT_EQ(report.out(), GetParam().out);
    EXPECT_EQ(result, GetParam().result);
    bool commit_failed = GetParam().failing_write == 0;
    // The count must stop at the failing write, which shows that nothing further was attempted; a
    // failed commit comes after all twelve.
    EXPECT_EQ(file.writes_, commit_failed ? 12 : GetParam().failing_write)
        << "a write after the failure";
    // A failed write must abandon the output and skip the commit, while a failed commit is not
    // followed by an abandon.
    EXPECT_EQ(file.abandoned_, !commit_failed);
    EXPECT_EQ(file.committed_, commit_failed);
}

// With both streams going to one file, their relative order becomes visible: the reason must
// follow the report line it explains.
TEST_P(WriteFailures, StandTheirReasonAfterTheirLineInOneFile) {
    ReadOutcome read = read_source("L2\nLab\nLcde\nT12 34\nU1 2\nP1 one\nA0041 x\n");
    ASSERT_EQ(read.result, SourceRead::read);
    FailingFile file(GetParam().failing_write);
    CapturedReport report(CapturedReport::Files::one);
    write_language_tables(file, read.tables, "out.lng", report.streams());
    EXPECT_EQ(report.out(), GetParam().out + "VORAC: out.lng: the disk is on fire\n");
}

// A table's size line appears only once its last write has succeeded, so case 10 lacks the product
// line and case 11 has it. Case 0 passes every write, so it also shows the total, 19 + 6 + 6 +
// 1032 + 8 = 1071, before the close error.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailures,
    testing::Values(
        FailureCase{1, "Unable to language file header\n", FileWritten::table_not_written},
        FailureCase{2, "Unable to write fixup array to output file\n",
                    FileWritten::table_not_written},
        FailureCase{3, messages_line + "Unable to write characters to output file\n",
                    FileWritten::text_not_written},
        FailureCase{4, messages_line + "Unable to write Terminal Accel Count\n",
                    FileWritten::table_not_written},
        FailureCase{5, messages_line + "Unable to write terminal accel array to output file\n",
                    FileWritten::table_not_written},
        FailureCase{6,
                    messages_line + "Terminal Mode Remap Table Size: 1\n"
                                    "Unable to Write Unattended Accel Count\n",
                    FileWritten::table_not_written},
        FailureCase{7,
                    messages_line + "Terminal Mode Remap Table Size: 1\n"
                                    "Unable to write unattended accel array to output file\n",
                    FileWritten::table_not_written},
        FailureCase{8, messages_line + remap_lines + "Unable to write product code header\n",
                    FileWritten::table_not_written},
        FailureCase{
            9, messages_line + remap_lines + "Unable to write prdct fixup array to output file\n",
            FileWritten::table_not_written},
        FailureCase{10, messages_line + remap_lines + "Unable to write characters to output file\n",
                    FileWritten::text_not_written},
        FailureCase{
            11, messages_line + remap_lines + product_line + "Unable to write ANSI map header\n",
            FileWritten::table_not_written},
        FailureCase{12,
                    messages_line + remap_lines + product_line +
                        "Unable to write characters to output file\n",
                    FileWritten::text_not_written},
        FailureCase{0,
                    messages_line + remap_lines + product_line +
                        "ANSI Translate Table Size: 1\nSize of complete table: 1071\n"
                        "Unable to properly close output file out.lng\n",
                    FileWritten::not_put_in_place}));

TEST(WriteLanguageFile, OutputThatCannotBeOpenedPrintsNoReportLine) {
    TempDir dir;
    ReadOutcome read = read_source("L1\nLx\n");
    // An existing directory, a file under a missing directory, and the directory again with a
    // trailing slash. The missing parent goes through system_reason because its wording depends on
    // the platform.
    const std::pair<std::string, std::string> cases[] = {
        {dir.path(), "Is a directory"},
        {dir.file("missing/out.lng"),
         system_reason("No such file or directory", windows_path_not_found)},
        {dir.path() + "/", "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        CapturedReport report;
        EXPECT_EQ(
            write_language_file(path.c_str(), read.tables, source_elsewhere, report.streams()),
            FileWritten::not_opened);
        std::string reason_line = "VORAC: ";
        reason_line.append(path).append(": ").append(reason).append("\n");
        EXPECT_EQ(report.errors(), reason_line);
        EXPECT_EQ(report.out(), "Can not open output file " + path + "\n");
    }
}

}  // namespace
