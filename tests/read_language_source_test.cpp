/*
 * Feeds short language sources to the reader as strings and checks what comes back in a
 * ReadOutcome: the result, the printed text, the warnings and the filled tables. Plain tests cover
 * one kind of line at a time, while lists of small variations run through ChecksAfterInput,
 * MessageLineCase and AnsiLines. Helpers that repeat a line build sources whose sizes land exactly
 * on a capacity or just past it. Printed text and warnings are kept apart: a failed check prints,
 * a doubtful but accepted line warns. Sources with messages need a header that declares their
 * number, or the first message lines are used up as headers.
 */
#include "read_language_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "process.h"

namespace {

using namespace std::string_literals;

constexpr std::uint32_t product_base = compiler_product_base;
const std::vector<std::string> no_warnings;

TEST(ReadLanguageSource, SourceOfSkippedLinesLeavesEveryTableEmpty) {
    // The last line is skipped because the blank before its L keeps the letter out of the first
    // column. As no header is seen either, there is no declared count to miss, and the result is
    // still read.
    ReadOutcome r = read_source("; remark\nC comment\n\nlower case\n?WINL1\n9\n\xff\n L1\n");
    EXPECT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.warnings, no_warnings);
    EXPECT_EQ(r.tables.message_count, 0);
    EXPECT_EQ(r.tables.message_text_bytes, 0);
    EXPECT_EQ(message_address(r.tables, 0), 0u);
    EXPECT_EQ(r.tables.terminal_remap_count + r.tables.unattended_remap_count, 0);
    EXPECT_EQ(r.tables.product_text_bytes, 0);
    EXPECT_EQ(r.tables.ansi_entry_count + r.tables.ansi_byte_count, 0);
    for (std::size_t code = 0; code < product_code_count; ++code)
        EXPECT_EQ(product_address(r.tables, code), product_base);
}

TEST(ReadLanguageSource, MessagesAreStoredEndToEndAfterTheHeader) {
    ReadOutcome r = read_source("L3\nLfirst\nL second ; remark\nLthird\\n\n");
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.warnings, no_warnings);
    EXPECT_EQ(r.tables.message_count, 3);
    // Each text takes its length and a zero byte: 5 + 1, 8 + 1 with both blanks kept, and 6 + 1
    // with the decoded line feed. The offsets in the low words below follow from it: 0, 6 and 6 +
    // 9 = 15, or 0x0F.
    EXPECT_EQ(r.tables.message_text_bytes, 6 + 9 + 7);
    EXPECT_EQ(message_address(r.tables, 0), 0x00010000u);
    EXPECT_EQ(message_address(r.tables, 1), 0x00010006u);
    EXPECT_EQ(message_address(r.tables, 2), 0x0001000Fu);
    EXPECT_EQ(message_address(r.tables, 3), 0u);
    EXPECT_EQ(message_text(r.tables, 1), " second ");
    EXPECT_EQ(message_text(r.tables, 2), "third\n");
}

TEST(ReadLanguageSource, EmptyMessageLinesAreNeitherHeaderNorMessage) {
    // An L line counts if text is left once the remark and all from the zero byte on are cut off.
    // The first three lines are passed over, so "L2 extra 9" is the header. Of the four lines
    // after it two have text, as declared.
    ReadOutcome r = read_source("L\nL;2\nL\\0abc\nL2 extra 9\nL\nLa\\0bc\nL;x\nLd\n");
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(r.tables.message_count, 2);
    EXPECT_EQ(message_text(r.tables, 0), "a");
    EXPECT_EQ(message_text(r.tables, 1), "d");
    EXPECT_EQ(r.tables.message_text_bytes, 4);  // "a" and "d" with their zero bytes
}

TEST(ReadLanguageSource, HeaderWithoutCountLeavesTheNextMessageAsHeader) {
    // While the declared count is zero, the next message line is read as the header again. "zero"
    // has no digits, and 65536 is 0 in sixteen bits, so three lines are used up before " 1" gives
    // a count and "only" becomes message 0.
    ReadOutcome r = read_source("Lzero\nL0\nL65536\nL 1\nLonly\n");
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(r.tables.message_count, 1);
    EXPECT_EQ(message_text(r.tables, 0), "only");
}

// When several checks fail, out has a line for each in the order of the checks, but result holds
// just the last one. A row has to give both to show that none was passed over.
struct CheckCase {
    const char* name;
    std::string source;
    std::string out;
    SourceRead result;
};

std::string messages(std::size_t count, const std::string& text = "m") {
    return repeat_lines("L" + text + "\n", count);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ChecksAfterInput : public testing::TestWithParam<CheckCase> {};

TEST_P(ChecksAfterInput, PrintEachFailedCheckAndReturnTheLast) {
    ReadOutcome r = read_source(GetParam().source);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.result, GetParam().result);
}

// The checks run in the order pointer array, text storage, declared count. Required memory
// includes the zero bytes: 200 messages of 160 characters need 200 * 161 = 32200. In
// counts_do_not_wrap, 70000 messages would be 4464 in sixteen bits, so the counting has to be
// wider. The declared count is cut to sixteen bits all the same: 65539 - 65536 = 3 matches three
// messages. A declared count above 1000 gets a line of its own, ahead of the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecksAfterInput,
    testing::Values(
        CheckCase{"thousand_messages_fit", "L1000\n" + messages(1000), "", SourceRead::read},
        CheckCase{"declared_above_capacity", "L1001\n" + messages(1001),
                  "Messages in file = 1001, Pointer array size = 1000\n"
                  "1001 messages read exceeds pointer array size of 1000\n",
                  SourceRead::too_many_messages},
        CheckCase{"fewer_than_declared", "L5\n" + messages(4),
                  "Count of 5 lines does not match 4 lines actually read\n",
                  SourceRead::declared_count_not_matched},
        CheckCase{"negative_declared", "L-3\n" + messages(3),
                  "Count of -3 lines does not match 3 lines actually read\n",
                  SourceRead::declared_count_not_matched},
        CheckCase{"no_header_number_yet", messages(2), "", SourceRead::read},
        CheckCase{"too_many_and_mismatch", "L1000\n" + messages(1001),
                  "1001 messages read exceeds pointer array size of 1000\n"
                  "Count of 1000 lines does not match 1001 lines actually read\n",
                  SourceRead::declared_count_not_matched},
        CheckCase{"text_above_capacity", "L200\n" + messages(200, std::string(160, 'x')),
                  "Required memory of 32200 bytes exceeds 32000 bytes available\n",
                  SourceRead::message_text_too_long},
        CheckCase{"counts_do_not_wrap", "L1\n" + messages(70000, std::string(9, 'x')),
                  "70000 messages read exceeds pointer array size of 1000\n"
                  "Required memory of 700000 bytes exceeds 32000 bytes available\n"
                  "Count of 1 lines does not match 70000 lines actually read\n",
                  SourceRead::declared_count_not_matched},
        CheckCase{"declared_count_is_sixteen_bit", "L65539\n" + messages(3), "", SourceRead::read}),
    [](const testing::TestParamInfo<CheckCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(ReadLanguageSource, MessagesSummingToCapacityAreAllStored) {
    // 159 messages of 200 bytes and one of 199: 31800 + 200 = 32000 with zero bytes.
    std::string source =
        "L160\n" + messages(159, std::string(199, 'c')) + messages(1, std::string(199, 'd'));
    // The check refuses what exceeds 32000 bytes, not what reaches it. Message 159 starts at 159 *
    // 200 = 31800, and its zero byte is the last byte of the storage.
    ReadOutcome r = read_source(source);
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(r.warnings, no_warnings);
    EXPECT_EQ(r.tables.message_text_bytes, 32000);
    EXPECT_EQ(message_text(r.tables, 159), std::string(199, 'd'));
    EXPECT_EQ(message_address(r.tables, 160), 0u);
}

TEST(ReadLanguageSource, ThousandthMessageTakesTheLastSlotAndTheNullEntryTheSlotAfter) {
    // The address list needs 1001 slots for 1000 messages, since the null entry comes after them
    // and is not counted against the capacity. It must not take the last message's slot.
    ReadOutcome r = read_source("L1000\n" + messages(999) + "Llast\n");
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(r.warnings, no_warnings);
    EXPECT_EQ(message_text(r.tables, 999), "last");
    EXPECT_EQ(message_address(r.tables, 1000), 0u);
}

TEST(ReadLanguageSource, MessagePastTheTextCapacityIsCountedNotStored) {
    // The 127th message would end past byte 32000; it stays out, and so does
    // the short one after it, which would still have fitted.
    std::string source = "L128\n" + messages(127, std::string(252, 'a')) + "Lb\n";
    // 126 messages take 126 * 253 = 31878 bytes, and the next would end at 32131. From then on
    // texts are only counted, which gives 127 * 253 + 2 = 32133. The addresses stored before the
    // failure can still be read, although the message count is zero after it.
    ReadOutcome r = read_source(source);
    EXPECT_EQ(r.result, SourceRead::message_text_too_long);
    EXPECT_EQ(r.out, "Required memory of 32133 bytes exceeds 32000 bytes available\n");
    EXPECT_EQ(message_address(r.tables, 125), 0x00010000u + 125 * 253);
    EXPECT_EQ(message_address(r.tables, 126), 0u);
    EXPECT_EQ(message_address(r.tables, 127), 0u);
}

// The test puts the header "L1" before source, so source must hold exactly one line that counts as
// a message. A second one would fail the declared count before the text is compared.
struct LineCase {
    const char* name;
    std::string source;
    std::string first_message;
    bool warns = false;  // the line is read, but most likely not as it was meant
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class MessageLineCase : public testing::TestWithParam<LineCase> {};

TEST_P(MessageLineCase, StoreTheFirstMessageAsExpected) {
    ReadOutcome r = read_source("L1\n" + GetParam().source);
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(message_text(r.tables, 0), GetParam().first_message);
    EXPECT_EQ(r.warnings.empty(), !GetParam().warns);
}

// A literal is split after a hex escape where the next letter would be read as another hex digit.
// In long_line_cut_at_253 the L and 252 letters are the first piece; the other 48 start with a
// small a and are skipped. The byte 0x1A ends the whole input, so "Lsecond" is not counted and the
// declared 1 still matches. Of a return before a return and line feed, only the second is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLineCase,
    testing::Values(LineCase{"blank_after_letter_kept", "L  two blanks\n", "  two blanks"},
                    LineCase{"crlf_is_line_feed", "Ltext\r\n", "text"},
                    LineCase{"lone_return_kept", "Ltext\rmore\n", "text\rmore"},
                    LineCase{"return_before_return_line_feed", "Ltext\r\r\n", "text\r"},
                    LineCase{"ctrl_z_ends_mid_line",
                             "Lbefore\x1a"
                             "after\nLsecond\n",
                             "before", true},
                    LineCase{"no_final_line_feed", "Llast", "last"},
                    LineCase{"zero_byte_ends_line", "Lab\0cd\n"s, "ab", true},
                    LineCase{"dos_prefix", "?DOSLdos\n", "dos"},
                    LineCase{"dos_prefix_twice", "?DOS?DOSLtwice\n", "twice"},
                    LineCase{"other_prefix_skipped", "?dosLno\n?WINLno\n?DOLno\nLyes\n", "yes"},
                    LineCase{"dos_alone_skipped", "?DOS\n?DOS\nLyes\n", "yes"},
                    LineCase{"long_line_cut_at_253", "L" + std::string(300, 'a') + "\n",
                             "" + std::string(252, 'a'), true},
                    LineCase{"high_bytes", "L\x80\xfe\xff\n", "\x80\xfe\xff"}),
    [](const testing::TestParamInfo<LineCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(ReadLanguageSource, RestOfALongLineIsALineOfItsOwn) {
    // 253 bytes make the first piece; the rest, "Lrest", is a message of its own.
    ReadOutcome r = read_source("L2\nL" + std::string(252, 'a') + "Lrest\n");
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(message_text(r.tables, 0), std::string(252, 'a'));
    EXPECT_EQ(message_text(r.tables, 1), "rest");
}

TEST(ReadLanguageSource, LineOf253BytesLeavesItsLineFeedAsAnEmptyLine) {
    ReadOutcome r = read_source("L1\nL" + std::string(252, 'a') + "\nLx\n");
    EXPECT_EQ(r.out, "Count of 1 lines does not match 2 lines actually read\n");
}

TEST(ReadLanguageSource, LineOf252BytesEndedByCarriageReturnLineFeedIsOneLine) {
    // The limit of 253 counts a carriage return and line feed as one byte: L, 251 letters and the
    // line end just fit. Counted as two they would be one too many.
    ReadOutcome r = read_source("L1\r\nL" + std::string(251, 'a') + "\r\n");
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(r.warnings, no_warnings);
    EXPECT_EQ(message_text(r.tables, 0), std::string(251, 'a'));
}

TEST(ReadLanguageSource, CarriageReturnAtTheEndOfAReadChunkIsJudgedWithTheNextByte) {
    // Comment lines put a message's CR LF astride every possible chunk edge.
    std::string filler = "; " + std::string(97, '-') + "\n";  // 100 bytes
    // 3 + 2621 * 100 + 36 bytes put the L of "Labc" at 262139 and its carriage return at 262143,
    // the last byte before the edge. A reader that judged the return without waiting for the next
    // byte would store "abc\r".
    std::string source = "L3\n" + repeat_lines(filler, 2621) + std::string(35, ';') + "\n";
    source += "Labc\r\nLdef\r\nLghi\r\n";
    ASSERT_EQ(source.find("Labc\r") + 4, 262144u - 1) << "fixture drifted";
    ReadOutcome r = read_source(source);
    ASSERT_EQ(r.result, SourceRead::read) << r.out;
    EXPECT_EQ(r.warnings, no_warnings);
    EXPECT_EQ(message_text(r.tables, 0), "abc");
    EXPECT_EQ(message_text(r.tables, 1), "def");
}

TEST(ReadLanguageSource, MessagesAstrideAChunkEdgeDecodeAsAnyOther) {
    const std::string message = "L\\x1b[1mbold\\x1b[0m \\;\\\\ end\\n ; remark\r\n";
    const std::string decoded = "\x1b[1mbold\x1b[0m ;\\ end\n ";
    std::string start = "L2\n" + repeat_lines("; " + std::string(97, '-') + "\n", 2620);
    for (std::size_t before_edge = 1; before_edge <= message.size(); ++before_edge) {
        std::string source = start;
        // start has 3 + 2620 * 100 = 262003 bytes, 141 short of the edge, and the message has 41.
        // The padding is therefore 99 to 139 semicolons: never a negative number, and never long
        // enough to be cut.
        source += std::string(262144 - before_edge - start.size() - 1, ';') + "\n";
        ASSERT_EQ(source.size(), 262144 - before_edge) << "fixture drifted";
        source += message;
        source += message;
        ReadOutcome r = read_source(source);
        ASSERT_EQ(r.result, SourceRead::read) << r.out;
        EXPECT_EQ(message_text(r.tables, 0), decoded) << before_edge << " bytes before the edge";
        EXPECT_EQ(message_text(r.tables, 1), decoded) << before_edge << " bytes before the edge";
    }
}

TEST(ReadLanguageSource, RemapLinesFillTheirOwnTables) {
    ReadOutcome r = read_source(
        "T12 34\nT5\nT\nTzz 1\nT0x1f,2\nT-1 +0X10\nT1234567 0xg\nT0xg 7\nT\t3\t4\nT12\0 34\nU4800 4900\n"s);
    ASSERT_EQ(r.result, SourceRead::read);
    ASSERT_EQ(r.tables.terminal_remap_count, 10);
    ASSERT_EQ(r.tables.unattended_remap_count, 1);
    // An entry holds the second number of its line first. Numbers are hexadecimal and keep their
    // low sixteen bits, so 1234567 gives 0x4567 and -1 gives 0xFFFF. Reading stops at the first
    // thing that is no number: "zz 1" gives two zeros. Even a bare T adds an entry.
    const RemapEntry expected[] = {{0x34, 0x12},   {0, 5},      {0, 0}, {0, 0}, {0, 0x1f},
                                   {0x10, 0xffff}, {0, 0x4567}, {0, 0}, {4, 3}, {0, 0x12}};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(terminal_remap(r.tables, i), expected[i]) << i;
    EXPECT_EQ(unattended_remap(r.tables, 0), (RemapEntry{0x4900, 0x4800}));
}

TEST(ReadLanguageSource, DefaultProductTextFirstIsAddressedByEveryCodeWithoutText) {
    // One blank after the number is the separator, but a tab belongs to the text, and blanks at
    // the end are dropped. Escapes and semicolons stay as written. Codes 256 and -2 are out of
    // range and leave nothing in the block, and the empty text of code 3 sends it to the default.
    ReadOutcome r = read_source(
        "P-1 Default  \nP1 One\nP2\t tab\nP3 \nP65535x\nP256 big\nP-2 small\nP7 \\x41;\nP5 a \n\n"
        "P6 six\0 hidden\n"s);
    ASSERT_EQ(r.result, SourceRead::read);
    // The line for 65535 is a second default line; "x" then replaces "Default".
    EXPECT_EQ(product_block(r.tables), "x\0One\0\t tab\0\\x41;\0a\0six\0"s);
    EXPECT_EQ(product_text(r.tables, 0), "x");
    EXPECT_EQ(product_text(r.tables, 1), "One");
    EXPECT_EQ(product_text(r.tables, 2), "\t tab");
    EXPECT_EQ(product_address(r.tables, 3), product_base);
    EXPECT_EQ(product_text(r.tables, 7), "\\x41;");
    EXPECT_EQ(product_text(r.tables, 5), "a");
    EXPECT_EQ(product_address(r.tables, 255), product_base);
}

TEST(ReadLanguageSource, WithoutDefaultTheFirstNumberedTextIsAtOffsetZero) {
    ReadOutcome r = read_source("P4 Four\nPno digits\nP4 Again\n");
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(product_block(r.tables), "Four\0no digits\0Again\0"s);
    // "Four" takes bytes 0 to 4 and "no digits" 5 to 14, so "Again" starts at 15. Code 4 moves to
    // its newer text while the older one stays in the block. A number that cannot be read counts
    // as code 0.
    EXPECT_EQ(product_address(r.tables, 4), product_base + 15);
    EXPECT_EQ(product_address(r.tables, 0), product_base + 5);
    EXPECT_EQ(product_address(r.tables, 9), product_base);
}

TEST(ReadLanguageSource, LateDefaultLineGivesTheBlockOfAnEarlyOne) {
    std::string numbered = "P1 One\nP2 Two\nP1 Uno\nP3\n";
    ReadOutcome late = read_source(numbered + "P-1 Short\nP-1 Longer default\n");
    ReadOutcome early = read_source("P-1 Longer default\n" + numbered);
    ASSERT_EQ(late.result, SourceRead::read);
    ASSERT_EQ(early.result, SourceRead::read);
    EXPECT_EQ(product_block(late.tables), "Longer default\0One\0Two\0Uno\0"s);
    EXPECT_EQ(product_block(late.tables), product_block(early.tables));
    for (std::size_t code = 0; code < product_code_count; ++code)
        EXPECT_EQ(product_address(late.tables, code), product_address(early.tables, code)) << code;
}

TEST(ReadLanguageSource, ShorterLateDefaultMovesTheNumberedTextsBack) {
    // The first default takes 20 bytes and the second 2, so the address of "Nine" has to go back
    // from 20 to 2. Moving back does not undo an overflow: product_text_over_is_sticky reaches 201
    // + 80 * 100 = 8201 bytes and is refused despite its short last default.
    ReadOutcome r = read_source("P-1 A long default text\nP9 Nine\nP-1 D\nP8 Eight\n");
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(product_block(r.tables), "D\0Nine\0Eight\0"s);
    EXPECT_EQ(product_text(r.tables, 9), "Nine");
    EXPECT_EQ(product_text(r.tables, 8), "Eight");
    EXPECT_EQ(product_text(r.tables, 0), "D");
}

TEST(ReadLanguageSource, EmptyTextTakesBackACodesOwnText) {
    ReadOutcome r = read_source("P1 One\nP1\nP-1 Default\n");
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(product_block(r.tables), "Default\0One\0"s);
    EXPECT_EQ(product_text(r.tables, 1), "Default");
}

// The low word of 99999999999 itself is 0xE7FF, and that of its negative 0x1801. Both are outside
// -1 to 255, so without the clamp neither line would give a text.
TEST(ReadLanguageSource, HugeProductCodeIsClampedBeforeItsLowWordIsTaken) {
    // 2^31 - 1 has the low word 0xFFFF, the default; -(2^31 - 1) has 0x0001.
    ReadOutcome r = read_source("P99999999999 Default\nP-99999999999 One\n");
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(product_text(r.tables, 0), "Default");
    EXPECT_EQ(product_text(r.tables, 1), "One");
}

// An entry is the key in two bytes, the low one first, then one byte for the length, then the
// text. With no text it still has three bytes, which tells it from a line that was skipped.
struct AnsiCase {
    const char* name;
    std::string line;
    std::string entry;  // the bytes of the one entry, or empty when skipped
    bool warns = false;
};

void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class AnsiLines : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiLines, AppendOneEntryOrNone) {
    ReadOutcome r = read_source(GetParam().line);
    ASSERT_EQ(r.result, SourceRead::read);
    EXPECT_EQ(ansi_data(r.tables), GetParam().entry);
    EXPECT_EQ(r.tables.ansi_entry_count, GetParam().entry.empty() ? 0 : 1);
    EXPECT_EQ(r.warnings.size(), GetParam().warns ? 1u : 0u);
}

// The key stands in columns 2 to 5, column 6 must be a blank, and the text follows; after ?DOS the
// columns are counted from the A. An unescaped blank or a semicolon ends the text, so "\b" stands
// for a blank in it. After "\0" the rest is filled with zero bytes that still count. An unreadable
// key becomes 0 with a warning, but its entry is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiLines,
    testing::Values(AnsiCase{"basic", "A4800 \\x1b[A\n", "\x00\x48\x03\x1b[A"s},
                    AnsiCase{"remark_after_blank", "A4B00 \\x1b[D  cursor left\n",
                             "\x00\x4b\x03\x1b[D"s},
                    AnsiCase{"leading_blanks_in_key", "A  41 x\n", "\x41\x00\x01x"s},
                    AnsiCase{"trailing_blanks_in_key", "A41   x\n", "\x41\x00\x01x"s},
                    AnsiCase{"key_with_prefix", "A0x1b x\n", "\x1b\x00\x01x"s},
                    AnsiCase{"key_prefix_without_digit", "A0xg! x\n", "\x00\x00\x01x"s, true},
                    AnsiCase{"key_unreadable", "Azzzz x\n", "\x00\x00\x01x"s, true},
                    AnsiCase{"key_negative", "A-001 x\n", "\xff\xff\x01x"s},
                    AnsiCase{"only_line_feed", "A0041 \n", "\x41\x00\x00"s},
                    AnsiCase{"ends_at_column_six", "A0041 ", "\x41\x00\x00"s},
                    AnsiCase{"ends_before_column_six", "A0041\n", "", true},
                    AnsiCase{"two_blanks", "A0041  x\n", "", true},
                    AnsiCase{"no_blank_in_column_six", "A0041xy\n", "", true},
                    AnsiCase{"zero_byte_pads", "A0041 a\\0b\n",
                             "\x41\x00\x03"
                             "a\0\0"s},
                    AnsiCase{"escaped_blank", "A0041 a\\bb\n",
                             "\x41\x00\x03"
                             "a b"s},
                    AnsiCase{"semicolon_ends", "A0041 ab;c\n",
                             "\x41\x00\x02"
                             "ab"s},
                    AnsiCase{"dos_prefix", "?DOSA0041 q\n", "\x41\x00\x01q"s}),
    [](const testing::TestParamInfo<AnsiCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(ReadLanguageSource, LongestAnsiTextIs247Bytes) {
    ReadOutcome r = read_source("A0041 " + std::string(300, 'z') + "\n");
    ASSERT_EQ(r.result, SourceRead::read);
    // A line is cut at 253 bytes, and the A, the key and the blank take 6 of them, which leaves
    // 247.
    EXPECT_EQ(r.tables.ansi_byte_count, 3 + 247);
}

TEST_P(ChecksAfterInput, CountNoMessagesOnFailure) {
    ReadOutcome r = read_source(GetParam().source);
    if (r.result == SourceRead::read) return;
    EXPECT_EQ(r.tables.message_count, 0);
    EXPECT_EQ(r.tables.message_text_bytes, 0);
}

// Each line adds 3 + 97 = 100 bytes. After 25 of them 60 of the 2560 bytes are left, so one more
// entry fits with 57 letters and is a byte over with 58.
std::string ansi_lines(std::size_t count) {
    return repeat_lines("A0041 " + std::string(97, 'a') + "\n", count);
}

// The tables past their capacities are reported after the message checks,
// one line each, in the order of the tables.
INSTANTIATE_TEST_SUITE_P(
    TableCapacities, ChecksAfterInput,
    testing::Values(CheckCase{"remap_tables_full",
                              repeat_lines("T1 2\n", 1024) + repeat_lines("U1 2\n", 1024), "",
                              SourceRead::read},
                    CheckCase{"terminal_over", repeat_lines("T1 2\n", 1025),
                              "1025 terminal remap lines exceed table size of 1024\n",
                              SourceRead::too_many_terminal_remaps},
                    CheckCase{"unattended_over", repeat_lines("U\n", 70000),
                              "70000 unattended remap lines exceed table size of 1024\n",
                              SourceRead::too_many_unattended_remaps},
                    CheckCase{"product_text_full",
                              repeat_lines("P1 " + std::string(99, 'p') + "\n", 81) + "P2 " +
                                  std::string(91, 'q') + "\n",
                              "", SourceRead::read},
                    CheckCase{"product_text_over",
                              repeat_lines("P1 " + std::string(99, 'p') + "\n", 81) + "P2 " +
                                  std::string(92, 'q') + "\n",
                              "Product text of 8193 bytes exceeds 8192 bytes available\n",
                              SourceRead::product_text_too_long},
                    CheckCase{"product_text_over_is_sticky",
                              "P-1 " + std::string(200, 'd') + "\n" +
                                  repeat_lines("P1 " + std::string(99, 'p') + "\n", 80) + "P-1 d\n",
                              "Product text of 8201 bytes exceeds 8192 bytes available\n",
                              SourceRead::product_text_too_long},
                    CheckCase{"ansi_full", ansi_lines(25) + "A0041 " + std::string(57, 'a') + "\n",
                              "", SourceRead::read},
                    CheckCase{"ansi_over", ansi_lines(25) + "A0041 " + std::string(58, 'a') + "\n",
                              "ANSI translate data of 2561 bytes exceeds 2560 bytes available\n",
                              SourceRead::ansi_translations_too_long},
                    CheckCase{"all_in_order",
                              "L1\n" + repeat_lines("T\n", 1025) + repeat_lines("U\n", 1025) +
                                  ansi_lines(26) +
                                  repeat_lines("P1 " + std::string(200, 'p') + "\n", 41),
                              "Count of 1 lines does not match 0 lines actually read\n"
                              "1025 terminal remap lines exceed table size of 1024\n"
                              "1025 unattended remap lines exceed table size of 1024\n"
                              "Product text of 8241 bytes exceeds 8192 bytes available\n"
                              "ANSI translate data of 2600 bytes exceeds 2560 bytes available\n",
                              SourceRead::ansi_translations_too_long}),
    [](const testing::TestParamInfo<CheckCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(ReadLanguageSource, SourceThatCannotBeOpenedIsNotOpened) {
    TempDir dir;
    for (const std::string& path : {dir.file("missing.src"), dir.path()}) {
        ReadOutcome r = read_source_at(path);
        EXPECT_EQ(r.result, SourceRead::not_opened);
        EXPECT_EQ(r.out, "Can not open input file " + path + "\n");
    }
}

TEST(ReadLanguageSource, FailedReadIsNotTakenForTheEndOfTheSource) {
    if (on_windows) GTEST_SKIP() << "Windows has no /proc/self/mem to fail a read";
    // This file opens, but address 0, where reading starts, is not mapped, so the first read
    // fails. Taken for an end, that would pass as an empty source.
    ReadOutcome r = read_source_at("/proc/self/mem");
    EXPECT_EQ(r.result, SourceRead::not_read);
    EXPECT_EQ(r.out, "Error reading input file /proc/self/mem\n");
}

// Messages that give every warning a message can, among lines of the other
// kinds, with both line ends: after a full storage they are only measured,
// and most are cut many at a time, but each must still say what it would
// say stored. Greek in UTF-8, and with the Greek page the question mark.
std::string warning_messages() {
    // 19 of these lines count as messages: the two without text and the T, P and remark lines do
    // not. A change here has to be carried into warning_message_lines and into the header "L19".
    return "L plain message\r\n"
           "L with an unknown \\t escape\n"
           "L\r\n"
           "L;only a remark\n"
           "L\\x1b[1;2m cut in the sequence\n"
           "L\\x1b[1m whole ; remark\r\n"
           "Lend\\x1b[0;5\n"
           "L\\033[1; octal\n"
           "L\\X1B[; upper\n"
           "Lraw \x1b[1;3 byte\r\n"
           "L\xce\xb1; the rest after a Greek letter\n"
           "L\xce\xb1\xcd\xbe the Greek question mark; and a remark\n"
           "L text\\0more\n"
           "L \\x00 zero\r\n"
           "L\\x 41 blank before the digits\n"
           "L\\x0x41 prefix\n"
           "L\\0777 \\x41BC long numbers\n"
           "L a backslash last\\\n"
           "?DOSL after a prefix \\q\r\n"
           "L" +
           std::string(300, 'x') + "\\t\n" +
           "T1 2\n"
           "P5 product\n"
           "; remark\n"
           "L\\x1b[; \\x1b\n";
}

constexpr std::int64_t warning_message_lines = 24;

// The warnings of the lines from `first` on that the block of warning
// messages takes, renumbered from 1.
std::vector<std::string> block_warnings(const ReadOutcome& r, std::int64_t first) {
    std::vector<std::string> kept;
    for (const std::string& warning : r.warnings) {
        std::int64_t line = std::stoll(warning);
        if (line < first || line >= first + warning_message_lines) continue;
        kept.push_back(std::to_string(line - first + 1) + warning.substr(warning.find(':')));
    }
    return kept;
}

TEST(ReadLanguageSource, MessagesPastAFullStorageWarnAsStoredOnes) {
    for (std::uint16_t code_page : {std::uint16_t{0}, std::uint16_t{737}}) {
        SCOPED_TRACE("code page " + std::to_string(code_page));
        ReadOutcome stored = read_source("L19\n" + warning_messages(), code_page);
        std::vector<std::string> expected = block_warnings(stored, 2);
        ASSERT_EQ(stored.result, SourceRead::read) << stored.out;
        ASSERT_GT(expected.size(), 10u);
        // Full by the count of messages, by the bytes of their texts, and
        // with a zero byte at the end, which has every line read one at a
        // time.
        const std::string by_count = messages(1001);
        const std::string by_bytes = messages(170, std::string(200, 'b'));
        struct Full {
            std::string before;
            std::int64_t before_lines;
            std::string after;
        } fulls[] = {
            {by_count, 1001, ""}, {by_bytes, 170, ""}, {by_count, 1001, "; a zero byte \0\n"s}};
        for (const Full& full : fulls) {
            ReadOutcome r =
                read_source("L5000\n" + full.before + warning_messages() + full.after, code_page);
            EXPECT_EQ(block_warnings(r, 2 + full.before_lines), expected);
        }
        // What the stored ones took is what the measured ones are counted at.
        ReadOutcome r = read_source("L5000\n" + by_bytes + warning_messages(), code_page);
        // A message that is only measured must come to what storing it takes, decoded and with its
        // zero byte. One byte of difference in one message would show in this sum.
        std::int64_t required = 170 * 201 + stored.tables.message_text_bytes;
        EXPECT_NE(r.out.find("Required memory of " + std::to_string(required) + " bytes"),
                  std::string::npos)
            << r.out;
    }
}

}  // namespace
