// The warnings and notes of the reader, each at its physical line: small
// sources with every warning and note that each must give, and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compile_fixture.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

std::string at(int line, const std::string& text) { return std::to_string(line) + ": " + text; }

// For a long line whose rest is a single piece that is not read. Columns count from 1 and leave
// out the line end: an L and 300 letters make 301 bytes, so `from` is 254 and `to` is 301. With a
// code page given, the columns are those of the converted line, so 300 two-byte letters after the
// L give the same 254 to 301.
std::string cut_skipped(int line, int from, int to) {
    // A line end alone past a full piece makes no piece of its own. A line of 506 bytes and its
    // line feed is told as columns 254 to 506, with no third piece, and a line of exactly 253
    // bytes gives no warning.
    return at(line, "warning: line is longer than 253 bytes: columns " + std::to_string(from) +
                        " to " + std::to_string(to) +
                        " are read as a line of their own and skipped; keep lines to 252 "
                        "characters");
}

// For a long line whose rest is one piece that is read. `kind` carries its own article, as in "a
// message line", and follows from the byte with which the piece begins, past a ?DOS prefix if
// there is one: "?DOST1 2" in columns 254 to 261 is expected as a terminal remap line.
std::string cut_taken(int line, int from, int to, const std::string& kind) {
    return at(line, "warning: line is longer than 253 bytes: columns " + std::to_string(from) +
                        " to " + std::to_string(to) + " are read as " + kind +
                        " of their own; keep lines to 252 characters");
}

// `pieces` in words, as "3 lines of their own, of up to 253 bytes each: ...".
std::string cut_pieces(int line, int to, const std::string& pieces) {
    // With several pieces the first of them begins at column 254 in any case, so only the end is
    // passed. A line of 601 bytes has the pieces 254 to 506 and 507 to 601, which is why its text
    // speaks of 2 lines and not of 3: the first 253 bytes are not counted among them.
    return at(line, "warning: line is longer than 253 bytes: columns 254 to " + std::to_string(to) +
                        " are read as " + pieces + "; keep lines to 252 characters");
}

// Expected only for message lines after the header has been taken. Before that, an L line without
// text is passed over in silence, as the first three lines of "empty_messages_after_the_header"
// show. A text that begins with \0 or is a lone backslash counts as empty too.
std::string empty_message(int line) {
    return at(line,
              "warning: message line has no text and is skipped, so the messages after it move "
              "up by one; give it a text, or start the line with ';' to make it a comment");
}

// The general form, for an escaped character that has no text of its own. The reader tells only
// the first unknown escape of a line: in "first_unknown_escape_of_each_line" the second line holds
// both \t and \q, and only \t is expected.
std::string unknown_escape(int line, char escaped) {
    // The character has to become a string before it is joined: adding a plain char to a string
    // literal would move the pointer instead of appending.
    std::string e(1, escaped);
    return at(line,
              "warning: '\\" + e + "' is no escape and gives '" + e + "'; drop the backslash");
}

// A letter that names a control byte elsewhere, and the words for that byte.
std::string control_escape(int line, char letter, const std::string& meant) {
    // `meant` is the whole end of the sentence, the name of the byte and the escape that writes
    // it, as in "a tab as '\x09'". The letter itself is still what the reader stores, so \t gives
    // a t and not a tab.
    std::string e(1, letter);
    return at(line, "warning: '\\" + e + "' is no escape and gives '" + e + "'; write " + meant);
}

// `line` is the line that holds the Ctrl-Z, and `lines` counts the lines of text behind it, the
// rest of its own line included. Lines of blanks, line ends and further Ctrl-Z bytes are not
// counted, and if nothing else follows there is no warning. "La", Ctrl-Z, then two lines of text
// gives 2; Ctrl-Z, two line feeds and a tab with an x gives 1.
std::string after_ctrl_z(int line, int lines) {
    return at(line, "warning: a Ctrl-Z (byte 26) ends the source here: " +
                        (lines == 1 ? "1 line of text after it is not read; delete the Ctrl-Z to "
                                      "have it read"s
                                    : std::to_string(lines) +
                                          " lines of text after it are not read; delete the "
                                          "Ctrl-Z to have them read"));
}

// Also the answer to counts that only become 0 when read: "L -0" and "L65536", which is 0 in 16
// bits. The ignored line leaves the reader still looking for a header, so several of these can
// follow one another in one source.
std::string count_zero(int line) {
    return at(line,
              "warning: header line declares 0 messages and is ignored: the next L line with "
              "text is taken as the header line; give the number of messages that follow");
}

std::string given_again(int line, int code, int earlier) {
    return at(line, "warning: product code " + std::to_string(code) +
                        " is given again and its earlier text is replaced; keep one line per "
                        "code") +
           "\n" + at(earlier, "note: product code " + std::to_string(code) + " was given here");
}

// Takes the code as a string because the message repeats it as written in the source. This form is
// for codes outside the range that 16 bits leave unchanged; 65792, which becomes 256, has a text
// of its own in "product_codes_outside_the_range". An ignored line does not count as given, so
// P300 twice is expected as two of these and no repeat.
std::string outside(int line, const std::string& code) {
    return at(line, "warning: product code " + code + " is outside -1 to 255: the line is ignored");
}

// The note that points at the header when the count does not match. Only exactly 1 takes the
// singular, so a header of -1 is expected as "-1 messages". The mismatch itself is not among the
// warnings: it is printed to `out`, as LeaveTheOtherChecksToBeMade checks.
std::string declared(int line, int count) {
    return at(line, "note: " + std::to_string(count) + (count == 1 ? " message" : " messages") +
                        " declared here");
}

std::string first_past(int line, int count) {
    return at(line, "note: first message past the declared count of " + std::to_string(count));
}

// Expected once for a source, at its first character of more than one byte, and only if no code
// page was given. `shown` is what the UTF-8 bytes look like in code page 437: the two bytes C3 BC
// of ü appear as ├ and ╝. A control character comes as its number, without quotes. A byte order
// mark alone does not bring the warning, nor does a source that is not UTF-8 throughout, up to its
// Ctrl-Z.
std::string utf8_text(int line, const std::string& character, const std::string& shown) {
    return at(line,
              "warning: the source is UTF-8 text, but the board shows every byte as a "
              "character of its DOS code page: " +
                  character + " shows as '" + shown +
                  "' in code page 437; give the board's code page, as in --code-page=437, "
                  "to convert the text");
}

// `character` is the finished wording, such as 'Ł' (U+0141), or the bare number for a control. It
// is told once for a line, however many such characters stand there, and only for lines that are
// read: comments and other skipped lines may hold what the page lacks.
std::string not_in_page(int line, const std::string& character, int page) {
    return at(line, "error: " + character + " is not in code page " + std::to_string(page) +
                        ", so the board cannot show it; write it with a character of that code "
                        "page");
}

// `byte` is two capital hexadecimal digits. The column counts characters and not the bytes of the
// source: after L, G, r, ü and ß a stray E9 is in column 6, although seven bytes precede it.
// Unlike a character that the page lacks, such a byte is an error in a comment too.
std::string not_utf8(int line, const std::string& byte, int column, int page) {
    return at(line, "error: byte 0x" + byte + " in column " + std::to_string(column) +
                        " is not UTF-8; save the source as UTF-8, or compile it without "
                        "--code-page if it is written in code page " +
                        std::to_string(page) + " already");
}

// The line is fixed at 1 because the source is refused by its first two bytes, before anything in
// it is read. That is why "utf16_refused_before_anything_else" expects this text alone, although
// its source also holds an unknown escape, a zero byte and a Ctrl-Z.
std::string utf16_refused(const std::string& mark) {
    return at(1, "error: the source is UTF-16 text (it begins with " + mark +
                     "), which is read only to be converted: give the board's code page, as in "
                     "--code-page=437");
}

// `unit` is the lone half as four capital hexadecimal digits, the same for both byte orders.
// Columns count characters here as well: L, ü, ü and then D83D gives column 4. A complete pair is
// one character and is told through not_in_page() if the page lacks it.
std::string unpaired(int line, const std::string& unit, int column) {
    return at(line, "error: U+" + unit + " in column " + std::to_string(column) +
                        " is half of a UTF-16 surrogate pair without the other half; save the "
                        "source again as UTF-16 or UTF-8");
}

// For a UTF-16 source with an odd number of bytes. `byte` is the last one, left without a partner:
// after the characters ; and b a single "c" is byte 63 in column 3.
std::string utf16_cut_short(int line, const std::string& byte, int column) {
    return at(line, "error: the source ends inside a UTF-16 character: byte 0x" + byte +
                        " in column " + std::to_string(column) +
                        " has no second byte; save the source again as UTF-16 or UTF-8");
}

// Given when an unescaped semicolon directly follows a Greek letter and text comes after it. A
// blank between the letter and the semicolon, or nothing but blanks behind it, gives no warning.
// `comment` is the text after the semicolon without the blanks around it, and control bytes and
// bytes that are no text appear in it as \x escapes.
std::string greek_semicolon(int line, const std::string& comment) {
    return at(line, "warning: ';' ends the text here, so '" + comment +
                        "' is a comment; in Greek ';' is the question mark: write '\\;' to keep "
                        "it");
}

// For a semicolon that cuts an escape sequence before its final letter. `sequence` runs from the
// Esc up to the semicolon and keeps the spelling of the source, \x1b or \033; an Esc byte written
// raw is shown as \x1b. A sequence that is complete, as "\x1b[1m", and an Esc without its bracket
// give no warning.
std::string cut_sequence(int line, const std::string& sequence) {
    return at(line, "warning: ';' ends the text inside the escape sequence '" + sequence +
                        "': write '\\;' to keep the sequence");
}

// "Να κλείσει η γραμμή" and "(Ν/Ο)", "Close the line?" and "(Y/N)".
const std::string greek_question =
    "\xce\x9d\xce\xb1 \xce\xba\xce\xbb\xce\xb5\xce\xaf\xcf\x83\xce\xb5\xce\xb9 \xce\xb7 "
    "\xce\xb3\xcf\x81\xce\xb1\xce\xbc\xce\xbc\xce\xae";
// Stands behind the semicolon in the Greek cases, where it is both the text at risk of being lost
// as a comment and the wording expected in the warning.
const std::string greek_choice = "(\xce\x9d/\xce\x9f)";

const std::string zero_byte =
    "warning: file holds a zero byte, so it may not be a language source; a zero byte ends its "
    "line, and the rest of that line is ignored";

// Splits the two lines that given_again() returns.
Lines split(const Lines& lines) {
    // Works on both sides of the comparison alike, so that an expected pair from given_again()
    // matches whether the reader hands over its two lines as one string or as two.
    Lines one_each;
    for (const std::string& line : lines) {
        std::size_t from = 0;
        // `from` is the start of the part not yet taken and moves just past each line feed found.
        // The assignment inside the condition needs its parentheses, or `feed` would hold the
        // result of the comparison.
        for (std::size_t feed; (feed = line.find('\n', from)) != std::string::npos; from = feed + 1)
            one_each.push_back(line.substr(from, feed - from));
        // The part after the last line feed, or the whole string if it holds none. A string that
        // ended in a line feed would add an empty entry here, so expected texts are written
        // without one.
        one_each.push_back(line.substr(from));
    }
    // Sorting takes the order out of the comparison, so the cases may list their warnings in any
    // order. Duplicates are kept, which means that a warning given twice still fails. The order is
    // by text, with "10:" before "2:", and this does no harm as both sides are sorted the same
    // way. The order of arrival is checked by tests that do not call this function.
    std::sort(one_each.begin(), one_each.end());
    return one_each;
}

// One source and the complete list of what it must give. An empty list is a check in itself: the
// source must give nothing at all.
struct WarningCase {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // A std::string and not a pointer, because some sources hold zero bytes. Such a literal needs
    // the s suffix, or it would end at its first zero byte.
    std::string source;
    // In any order. An entry may hold two lines, as those of given_again() do.
    Lines warnings;
    std::uint16_t code_page = 0;  // 0: the bytes taken as they stand
};

// GoogleTest finds this through the namespace of WarningCase when it prints a parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own. The cases run under the suite name "Cases/Warnings"; the two plain
// tests further down that are also called Warnings do not use this class and have no parameter.
class Warnings : public testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, AreExactlyThoseOfTheSource) {
    ReadOutcome r = read_source(GetParam().source, GetParam().code_page);
    // Equality of the whole lists fails on a warning too many as well as on a missing one. What
    // the reader printed is added to the failure, since a count that does not match is told there.
    EXPECT_EQ(split(r.warnings), split(GetParam().warnings)) << r.out;
}

// With one letter before it this makes a line of 301 bytes: 48 past the limit and so a single
// extra piece.
const std::string long_text(300, 'a');

// Fills the ANSI table in round steps: a translation of 97 bytes takes 100 with its 3 extra. 25
// lines take 2500 of the 2560 bytes and leave 60, so one more translation of 57 bytes just fits
// and one of 58 does not. Changing the 97 moves the limits in "ansi_table_full" and
// "tables_that_just_fit".
std::string ansi_lines(std::size_t count) {
    return repeat_lines("A0041 " + std::string(97, 'a') + "\n", count);
}

// One physical line of 13256 characters: a comment of 253 bytes, then 51
// pieces of 253 bytes, each read by its own first byte, and a last piece of
// 100 bytes.
std::string line_of_13_kilobytes() {
    // The beginnings of the first six pieces: two messages, then one line each of terminal remap,
    // unattended remap, product and ANSI translation. The remaining 45 full pieces and the last
    // short one are skipped, which makes the 46 in the expected text.
    const std::string firsts[] = {"L", "L", "T1 2", "U3 4", "P7 ", "A0041 x"};
    std::string line = "C" + std::string(252, 'c');
    // The comment before it takes 253 bytes and the 51 pieces 12903, so with the last 100 the line
    // ends at column 13256. The carriage return and line feed are not counted.
    for (std::size_t piece = 0; piece < 51; ++piece) {
        std::string first = piece < std::size(firsts) ? firsts[piece] : "c";
        // Padding to exactly 253 bytes puts the first byte of the next piece where the reader
        // cuts. One byte more or less and the later pieces would be read by a c or by the wrong
        // letter.
        line += first + std::string(253 - first.size(), 'c');
    }
    return line + std::string(100, 'c') + "\r\n";
}

// Each text takes 100 bytes with the one added to its length. 81 lines, codes 0 to 80, take 8100
// of the 8192 bytes and leave 92, so a text of 91 letters for code 81 just fits and one of 92 does
// not. That line is number 82 when the product lines open the source.
std::string product_lines(int count) {
    std::string lines;
    for (int code = 0; code < count; ++code)
        lines += "P" + std::to_string(code) + " " + std::string(99, 'p') + "\n";
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Warnings,
    testing::Values(
        WarningCase{"clean_source_of_every_kind",
                    "; comment\r\nC comment\n\n lower\n?WINLx\n?dosL\\t\n?DOSL2 messages\n"
                    "La\\x41\\X41\\;\\\\\\b\\n\\r\\033 ; remark \\t\nL \n"
                    "T1 2\nU0x3 -4\nP-1 Unknown\nP1 One \\t\nP2\nP 3 three\nP+4 four\n"
                    "A0041 \\x1b[A \\t remark\nA  41 x\nA41   x\nA0042 \nA0043 ",
                    {}},
        WarningCase{"raw_escape_bytes_are_text", "L1\nL\x1b[1mbold\x1b[0m and more words\n", {}},
        WarningCase{
            "rest_of_a_long_line_skipped", "L1\nL" + long_text + "\n", {cut_skipped(2, 254, 301)}},
        WarningCase{"rest_taken_as_a_message",
                    "L2\nL" + std::string(252, 'a') + "Lrest\n",
                    {cut_taken(2, 254, 258, "a message line")}},
        WarningCase{"rest_after_a_dos_prefix_by_its_kind",
                    "C" + std::string(252, 'c') + "?DOST1 2\n",
                    {cut_taken(1, 254, 261, "a terminal remap line")}},
        WarningCase{
            "once_for_every_line_cut",
            "C" + std::string(600, 'c') + "\r\n" + "CA" + std::string(251, 'x') + "P5\n",
            {cut_pieces(1, 601, "2 lines of their own, of up to 253 bytes each, all skipped"),
             cut_taken(2, 254, 255, "a product line")}},
        WarningCase{
            "once_for_a_line_of_13_kilobytes",
            "L2\n" + line_of_13_kilobytes() + "L" + long_text + "\n",
            {cut_pieces(2, 13256,
                        "52 lines of their own, of up to 253 bytes each: 2 message lines, 1 "
                        "terminal remap line, 1 unattended remap line, 1 product line, 1 "
                        "ANSI translation line and 46 skipped"),
             cut_skipped(3, 254, 301), declared(1, 2), first_past(3, 2)}},
        WarningCase{
            "pieces_all_of_one_kind",
            "L9\n" + std::string(253, 'C') + std::string(253, 'L') + std::string(253, 'L') +
                "Lx\n" + repeat_lines("La\n", 6),
            {cut_pieces(2, 761,
                        "3 lines of their own, of up to 253 bytes each, all message lines")}},
        WarningCase{"line_feed_alone_after_the_last_full_piece",
                    "C" + std::string(505, 'c') + "\n",
                    {cut_skipped(1, 254, 506)}},
        WarningCase{
            "pieces_of_the_last_line_without_line_feed",
            "C" + std::string(600, '1'),
            {cut_pieces(1, 601, "2 lines of their own, of up to 253 bytes each, all skipped")}},
        WarningCase{
            "rest_holding_only_the_line_feed", "L1\r\nL" + std::string(252, 'a') + "\r\n", {}},
        WarningCase{"rest_without_line_feed_at_the_end",
                    "C" + std::string(260, '1'),
                    {cut_skipped(1, 254, 261)}},
        WarningCase{"line_numbers_count_line_feeds",
                    "C" + long_text + "\nL2\r\nLa\rb\r\n\r\nLc\\q\n",
                    {cut_skipped(1, 254, 301), unknown_escape(5, 'q')}},
        WarningCase{"only_the_ctrl_z_after_text", "L1\nLa\x1a\nL\\t\nP300\n", {after_ctrl_z(2, 2)}},
        WarningCase{"lines_appended_after_a_final_ctrl_z",
                    "L1\r\nLa\r\n\x1aT4700 4800\r\nP3 My modem\r\n",
                    {after_ctrl_z(3, 2)}},
        WarningCase{"blanks_and_line_ends_after_a_ctrl_z",
                    "L1\r\nLa\r\n\x1a \t\r\n\r\n\x1a\x1a\n \n\r",
                    {}},
        WarningCase{"ctrl_z_in_the_middle_of_a_line", "L1\nLa\x1a more", {after_ctrl_z(2, 1)}},
        WarningCase{"ctrl_z_first", "\x1aL1\nLa\n", {after_ctrl_z(1, 2)}},
        WarningCase{
            "text_after_empty_lines_after_a_ctrl_z", "L1\nLa\n\x1a\n\n\tx", {after_ctrl_z(3, 1)}},
        WarningCase{
            "zero_byte_after_a_ctrl_z_is_text_not_read", "L1\nLa\n\x1a\0"s, {after_ctrl_z(3, 1)}},
        WarningCase{"ctrl_z_after_the_first_chunk_and_text_far_behind_it",
                    repeat_lines("; c\r\n", 60000) + "\x1a\n" +
                        std::string(std::size_t{300} * 1024, ' ') + "\nT1 2\n\n",
                    {after_ctrl_z(60001, 1)}},
        WarningCase{"ctrl_z_among_other_warnings",
                    "L3\nLa\\q\x1aLb\nLc\n",
                    {unknown_escape(2, 'q'), after_ctrl_z(2, 2), declared(1, 3)}},
        WarningCase{"empty_messages_after_the_header",
                    "L\nL;x\nL\\0y\nL2\nL\nL;remark\nL\\0x\nL\\\nLa\nLb\n",
                    {empty_message(5), empty_message(6), empty_message(7), empty_message(8)}},
        WarningCase{"headers_without_count",
                    "Lhello\nL0 messages\nL65536\nL -0\nL1\nLa\n",
                    {at(1,
                        "warning: header line does not start with a number and is ignored: the "
                        "next L line with text is taken as the header line; begin it with the "
                        "message count, as in 'L6'"),
                     count_zero(2), count_zero(3), count_zero(4)}},
        WarningCase{"first_unknown_escape_of_each_line",
                    "L4\nLa\\tb\\qc\nL\\7\nL\\ x\nL\\\xe9\n",
                    {control_escape(2, 't', "a tab as '\\x09'"),
                     at(3,
                        "warning: '\\7' is no escape and gives '7': octal escapes begin with \\0, "
                        "as in '\\033'"),
                     at(4,
                        "warning: a backslash before a blank is no escape and gives the blank; "
                        "drop the backslash"),
                     at(5,
                        "warning: a backslash before byte 233 is no escape and gives that byte; "
                        "drop the backslash")}},
        WarningCase{"unknown_escape_in_ansi_text",
                    "A0041 \\e[A\nA0042 ok\\y\n",
                    {control_escape(1, 'e', "Esc as '\\x1b'"), unknown_escape(2, 'y')}},
        WarningCase{"escapes_of_control_bytes_that_are_none_here",
                    "L7\nL\\a\nL\\e\nL\\f\nL\\t\nL\\v\nL\\\"\nL\\8\n",
                    {control_escape(2, 'a', "the bell as '\\x07'"),
                     control_escape(3, 'e', "Esc as '\\x1b'"),
                     control_escape(4, 'f', "a form feed as '\\x0c'"),
                     control_escape(5, 't', "a tab as '\\x09'"),
                     control_escape(6, 'v', "a vertical tab as '\\x0b'"), unknown_escape(7, '"'),
                     at(8,
                        "warning: '\\8' is no escape and gives '8': octal escapes begin with \\0, "
                        "as in '\\033'")}},
        WarningCase{"remap_numbers_missing",
                    "T12 34\nT5\nT\nTzz 5\nU0x 1\nU1 2 3\nU1,2\n",
                    {at(2,
                        "warning: terminal remap line has one hexadecimal number, not two: its "
                        "entry holds 0 in place of the second; write two, as in 'T4800 4900'"),
                     at(3,
                        "warning: terminal remap line has no hexadecimal number that can be "
                        "read: its entry holds 0 in place of both; write two, as in 'T4800 4900'"),
                     at(4,
                        "warning: terminal remap line has no hexadecimal number that can be "
                        "read: its entry holds 0 in place of both; write two, as in 'T4800 4900'"),
                     at(5,
                        "warning: unattended remap line has no hexadecimal number that can be "
                        "read: its entry holds 0 in place of both; write two, as in 'U4800 4900'"),
                     at(7,
                        "warning: unattended remap line has one hexadecimal number, not two: its "
                        "entry holds 0 in place of the second; write two, as in 'U4800 4900'")}},
        WarningCase{"product_codes_outside_the_range",
                    "P300 Fancy modem\nP-2 x\nP256\nP65792 big\nP255 last\n",
                    {outside(1, "300"), outside(2, "-2"), outside(3, "256"),
                     at(4,
                        "warning: product code 65792 is taken as 256, outside -1 to 255: the "
                        "line is ignored")}},
        WarningCase{"product_codes_not_as_written",
                    "P65535 default\nP+65537 one\nP-99999999999 two\nPno code\n",
                    {at(1,
                        "warning: product code 65535 is taken as -1, the default text, as codes "
                        "are 16-bit: write one from -1 to 255"),
                     at(2,
                        "warning: product code +65537 is taken as 1, as codes are 16-bit: write "
                        "one from -1 to 255"),
                     at(3,
                        "warning: product code -99999999999 is taken as 1, as codes are 16-bit: "
                        "write one from -1 to 255"),
                     given_again(3, 1, 2),
                     at(4,
                        "warning: product line has no code after the P, so it sets the text of "
                        "code 0; write the code first, as in 'P0 name'")}},
        WarningCase{"product_given_twice",
                    "P1 One\nP2 Two\nP1 Uno\nP1\nP-1 d\nP0 zero\nP-1 e\nP300 x\nP300 y\n",
                    {given_again(3, 1, 1), given_again(4, 1, 3),
                     at(7,
                        "warning: the default product text (-1) is given again and replaces the "
                        "earlier one; keep one line for it") +
                         "\n" + at(5, "note: the default product text was given here"),
                     outside(8, "300"), outside(9, "300")}},
        WarningCase{"ansi_lines_ignored_or_without_key",
                    "A41 xx\nA0041  two\nA0041\nA004\nA\nAzzzz x\nA0041 ok\nA0041 \nA0x1b x\n",
                    {at(1,
                        "warning: column 6 of an ANSI translation line is not a blank: the line "
                        "is ignored; the key takes columns 2 to 5 exactly, padded as in 'A0041 "
                        "x'"),
                     at(2,
                        "warning: column 7 of an ANSI translation line is a blank: the line is "
                        "ignored; begin the translation right after the one blank, and write a "
                        "blank in it as \\b"),
                     at(3,
                        "warning: ANSI translation line ends before column 6 and is ignored; "
                        "write the key in columns 2 to 5 and a blank before the translation, as "
                        "in 'A4800 \\x1b[A'"),
                     at(4,
                        "warning: ANSI translation line ends before column 6 and is ignored; "
                        "write the key in columns 2 to 5 and a blank before the translation, as "
                        "in 'A4800 \\x1b[A'"),
                     at(5,
                        "warning: ANSI translation line ends before column 6 and is ignored; "
                        "write the key in columns 2 to 5 and a blank before the translation, as "
                        "in 'A4800 \\x1b[A'"),
                     at(6,
                        "warning: the ANSI key in columns 2 to 5 is no hexadecimal number: the "
                        "translation is stored with key 0")}},
        WarningCase{"message_slots_full",
                    "L1001\n" + repeat_lines("Lm\n", 1001),
                    {at(1002, "warning: message does not fit: there is room for 1000 messages")}},
        WarningCase{"message_text_full",
                    "L128\n" + repeat_lines("L" + std::string(252, 'a') + "\n", 127) + "Lb\n",
                    {at(128,
                        "warning: message does not fit: all messages together may take 32000 "
                        "bytes, each its length plus 1")}},
        WarningCase{
            "remap_tables_full",
            repeat_lines("T1 2\n", 1025) + repeat_lines("U1 2\n", 1026),
            {at(1025, "warning: terminal remap does not fit: the table holds 1024 entries"),
             at(2050, "warning: unattended remap does not fit: the table holds 1024 entries")}},
        WarningCase{"product_text_full",
                    product_lines(81) + "P81 " + std::string(92, 'q') + "\nP82 r\n",
                    {at(82,
                        "warning: product text does not fit: all product texts together may take "
                        "8192 bytes, each its length plus 1")}},
        WarningCase{"ansi_table_full",
                    ansi_lines(25) + "A0041 " + std::string(58, 'a') + "\nA0041 b\n",
                    {at(26,
                        "warning: ANSI translation does not fit: the ANSI translate table holds "
                        "2560 bytes, each translation its length plus 3")}},
        WarningCase{"tables_that_just_fit",
                    "L1000\n" + repeat_lines("Lm\n", 1000) + repeat_lines("T1 2\n", 1024) +
                        product_lines(81) + "P81 " + std::string(91, 'q') + "\n" + ansi_lines(25) +
                        "A0041 " + std::string(57, 'a') + "\n",
                    {}},
        WarningCase{"fewer_messages_than_declared", "C\nL5 messages\nLa\nLb\n", {declared(2, 5)}},
        WarningCase{"more_messages_than_declared",
                    "L2\nLa\nL\nLb\nLc\nLd\n",
                    {declared(1, 2), empty_message(3), first_past(5, 2)}},
        WarningCase{"negative_count", "L-3\nLa\n", {declared(1, -3), first_past(2, -3)}},
        WarningCase{"negative_count_without_messages", "L-3\n", {declared(1, -3)}},
        WarningCase{"one_message_declared", "L1\n", {at(1, "note: 1 message declared here")}},
        WarningCase{"minus_one_message_declared",
                    "L-1\nLa\n",
                    {at(1, "note: -1 messages declared here"), first_past(2, -1)}},
        WarningCase{"zero_byte_in_a_message", "L1\nLa\0b\n"s, {at(2, zero_byte)}},
        WarningCase{"zero_byte_in_a_comment_warns_once", "L1\n;\0\n;\0\nLa\n"s, {at(2, zero_byte)}},
        WarningCase{"control_bytes_at_the_start",
                    "L1\nLa\n\x01\x02\x03\n",
                    {at(3,
                        "warning: more than a tenth of the first 10 bytes are control bytes, so "
                        "this may not be a language source")}},
        WarningCase{"few_control_bytes", "L1\nLa\x01" + std::string(20, 'b') + "\n", {}},
        WarningCase{"utf8_text_at_its_first_character_of_more_than_one_byte",
                    "; plain\nL1\nLGr\xc3\xbc\xc3\x9f"
                    "e \xe2\x94\x80\n",
                    {utf8_text(3, "'ü'", "├╝")}},
        WarningCase{
            "utf8_text_in_a_comment_too", "; \xe2\x94\x80\nL1\nLa\n", {utf8_text(1, "'─'", "ΓöÇ")}},
        WarningCase{"utf8_text_named_by_the_number_of_a_control",
                    "L1\nLa\xc2\x85\n",
                    {utf8_text(2, "U+0085", "┬à")}},
        WarningCase{
            "utf8_text_of_four_bytes", "L1\nL\xf0\x9f\x98\x80\n", {utf8_text(2, "'😀'", "≡ƒÿÇ")}},
        WarningCase{"utf8_text_after_a_byte_order_mark",
                    "\xef\xbb\xbfL1\nLK\xc3\xb6ln\n",
                    {utf8_text(2, "'ö'", "├╢")}},
        WarningCase{"utf8_text_up_to_the_ctrl_z",
                    "L1\nL\xc3\xbc\x1a\xe9\xc3\n",
                    {after_ctrl_z(2, 1), utf8_text(2, "'ü'", "├╝")}},
        WarningCase{"byte_order_mark_alone_is_no_utf8_text", "\xef\xbb\xbfL1\nLa\n", {}},
        WarningCase{"code_page_text_is_no_utf8",
                    "L1\nLGr\x81\xe1"
                    "e\n",
                    {}},
        WarningCase{"utf8_then_a_byte_that_is_not", "L2\nLGr\xc3\xbc\nLK\x94ln\n", {}},
        WarningCase{"utf8_cut_short_at_the_end", "L1\nL\xc3\xbc\n\xe2\x94", {}},
        WarningCase{"utf8_converted",
                    "L1\nLGr\xc3\xbc\xc3\x9f"
                    "e \xe2\x94\x80\n",
                    {},
                    437},
        WarningCase{
            "utf16_without_a_code_page", utf16_source(u"L1\nLa\n"), {utf16_refused("FF FE")}},
        WarningCase{"utf16_big_endian_without_a_code_page",
                    utf16_source(u"L1\nLa\n", true),
                    {utf16_refused("FE FF")}},
        WarningCase{"utf16_refused_before_anything_else",
                    utf16_source(u"L2\nLa\\q\0\nL\x1a\nx\n"s),
                    {utf16_refused("FF FE")}},
        WarningCase{"utf16_converted", utf16_source(u"L1\nLGr\u00fc\u00dfe \u2500\n"), {}, 437},
        WarningCase{"utf16_big_endian_converted",
                    utf16_source(u"L1\nLGr\u00fc\u00dfe \u2500\n", true),
                    {},
                    437},
        WarningCase{"utf16_warns_as_utf8_does",
                    utf16_source(u"L2\nLa\\qb\nLc\0d\n\x1a\nLe\n"s),
                    {unknown_escape(2, 'q'), at(3, zero_byte), after_ctrl_z(4, 1)},
                    437},
        WarningCase{"utf16_surrogate_pair_is_one_character",
                    utf16_source(u"L1\nL\U0001F600\n"),
                    {not_in_page(2, "'😀' (U+1F600)", 437)},
                    437},
        WarningCase{"utf16_unpaired_surrogates_by_their_column",
                    utf16_source(u"L3\nL\u00fc\u00fc\xd83d!\nLa\xde00\nL\xd83d\n;\xdc00\n"),
                    {unpaired(2, "D83D", 4), unpaired(3, "DE00", 3), unpaired(4, "D83D", 2),
                     unpaired(5, "DC00", 2)},
                    437},
        WarningCase{"utf16_high_surrogate_at_the_end",
                    utf16_source(u"L1\nLa\n\xd83d"),
                    {unpaired(3, "D83D", 1)},
                    437},
        WarningCase{"utf16_cut_short_at_the_end",
                    utf16_source(u"L1\nLa\n;b") + "c",
                    {utf16_cut_short(3, "63", 3)},
                    437},
        WarningCase{"utf16_big_endian_unpaired_surrogate",
                    utf16_source(u"L1\nL\u00fc\xdbff\n", true),
                    {unpaired(2, "DBFF", 3)},
                    852},
        WarningCase{"characters_the_page_lacks",
                    "L2\nL\xc5\x81\xc3\xb3"
                    "d\xc5\xba\nLok\xe2\x82\xac\n",
                    {not_in_page(2, "'Ł' (U+0141)", 437), not_in_page(3, "'€' (U+20AC)", 437)},
                    437},
        WarningCase{"characters_the_page_lacks_in_every_kind_read",
                    "L2\nL\xc5\x81\n?DOSL\xc5\x81\nT1 \xc5\x81\nU\xc5\x81\nP1 \xc5\x81\nA0041 "
                    "\xc5\x81\n?\xc5\x81\n",
                    {not_in_page(2, "'Ł' (U+0141)", 437), not_in_page(3, "'Ł' (U+0141)", 437),
                     not_in_page(4, "'Ł' (U+0141)", 437), not_in_page(5, "'Ł' (U+0141)", 437),
                     not_in_page(6, "'Ł' (U+0141)", 437), not_in_page(7, "'Ł' (U+0141)", 437),
                     at(4,
                        "warning: terminal remap line has one hexadecimal number, not two: its "
                        "entry holds 0 in place of the second; write two, as in 'T4800 4900'"),
                     at(5,
                        "warning: unattended remap line has no hexadecimal number that can be "
                        "read: its entry holds 0 in place of both; write two, as in 'U4800 "
                        "4900'")},
                    437},
        WarningCase{"characters_the_page_lacks_in_lines_skipped",
                    "; \xc3\x9c"
                    "bersetzt von \xc5\x81ukasz\n?DOS; \xc5\x81\n?\xc5\x81\n"
                    "C \xe2\x82\xac\n\xc5\x81L1\n?DOS\xc5\x81L1\n L\xc5\x81\nL1\nLa\n",
                    {},
                    437},
        WarningCase{"characters_the_page_lacks_in_the_piece_of_a_long_line_read",
                    "L2\n; \xc5\x81" + std::string(250, 'c') + "L\xc5\x81\xc5\x81\nLa\n",
                    {not_in_page(2, "'Ł' (U+0141)", 437), cut_taken(2, 254, 256, "a message line")},
                    437},
        WarningCase{"characters_the_page_lacks_in_the_piece_of_a_long_line_skipped",
                    "L2\nLa" + std::string(251, 'c') + "c\xc5\x81\nLa\n",
                    {cut_skipped(2, 254, 255)},
                    437},
        WarningCase{"utf16_characters_the_page_lacks_in_a_comment",
                    utf16_source(u"; \u0141ukasz \U0001F600\nL1\nLa\n"),
                    {},
                    437},
        WarningCase{"bytes_that_are_not_utf8_in_a_comment_too",
                    "L1\n; \xe9\nLa\n",
                    {not_utf8(2, "E9", 3, 437)},
                    437},
        WarningCase{"letter_and_combining_marks_composed",
                    "L1\nLu\xcc\x88"
                    "ber A\xcc\x8a\n",
                    {},
                    437},
        WarningCase{
            "letter_and_two_combining_marks_composed", "L1\nL\xce\xb9\xcc\x88\xcc\x81\n", {}, 869},
        WarningCase{"letter_the_page_lacks_before_its_marks",
                    "L1\nL\xce\xb9\xcc\x88\xcc\x81\n",
                    {not_in_page(2, "'ι' (U+03B9)", 437)},
                    437},
        WarningCase{"letter_and_combining_marks_composed_in_866",
                    "L1\nL\xd0\x86\xcc\x88 \xd1\x96\xcc\x88\n",
                    {},
                    866},
        WarningCase{"combining_mark_that_composes_to_nothing_in_the_page",
                    "L1\nLq\xcc\x88\n",
                    {not_in_page(2, "'\xcc\x88' (U+0308)", 437)},
                    437},
        WarningCase{"semicolon_after_a_greek_letter",
                    "L1\nL" + greek_question + "; " + greek_choice + "\n",
                    {greek_semicolon(2, greek_choice), utf8_text(2, "'Ν'", "╬¥")}},
        WarningCase{"semicolon_after_a_greek_letter_in_code_page_737",
                    "L1\nL" + greek_question + ";  " + greek_choice + "  \r\n",
                    {greek_semicolon(2, greek_choice)},
                    737},
        WarningCase{"semicolon_after_an_extended_greek_letter",
                    "L1\nL\xe1\xbc\x80;x\n",
                    {greek_semicolon(2, "x"), utf8_text(2, "'ἀ'", "ß╝Ç")}},
        // The comment is shown as one line of printable text, whatever it holds.
        WarningCase{"semicolon_after_a_greek_letter_before_control_bytes",
                    "L1\nL" + greek_question + ";\x1b[1m\tx\xff\n",
                    {greek_semicolon(2, "\\x1b[1m\\x09x\\xff")}},
        WarningCase{"semicolon_after_a_greek_letter_before_control_bytes_in_737",
                    "L1\nL" + greek_question + ";\x1b[1m\tx\n",
                    {greek_semicolon(2, "\\x1b[1m\\x09x")},
                    737},
        WarningCase{"semicolon_after_a_greek_letter_and_only_blanks",
                    "L1\nL" + greek_question + ";   \n",
                    {},
                    737},
        WarningCase{"semicolon_after_a_greek_letter_escaped",
                    "L1\nL" + greek_question + "\\; " + greek_choice + "\n",
                    {},
                    737},
        WarningCase{
            "semicolon_after_another_letter", "L1\nLTsch\xc3\xbc\xc3\x9f; Anmerkung\n", {}, 850},
        WarningCase{
            "semicolon_after_a_blank_after_greek", "L1\nL" + greek_question + " ; x\n", {}, 737},
        WarningCase{"greek_question_mark_in_code_page_737",
                    "L1\nL" + greek_question + "\xcd\xbe " + greek_choice + "\n",
                    {},
                    737},
        WarningCase{
            "semicolon_inside_an_escape_sequence",
            "L2\nL\\x1b[1;33mWarning:\nL\x1b[;x\nA4800 \\033[12;A\n",
            {cut_sequence(2, "\\x1b[1"), cut_sequence(3, "\\x1b["), cut_sequence(4, "\\x1b[12")}},
        WarningCase{"semicolon_after_an_escape_sequence",
                    "L2\nL\\x1b[1m;x\nL\\x1b[1\\;33mWarning:\nA4800 \\x1b[1 ;x\nA4801 \\x1b;\n",
                    {}},
        WarningCase{"characters_another_page_has",
                    "L2\nL\xc5\x81\xc3\xb3"
                    "d\xc5\xba\nLok\n",
                    {},
                    852},
        WarningCase{"a_control_the_page_lacks_by_its_number",
                    "L1\nLa\xc2\x85\n",
                    {not_in_page(2, "U+0085", 866)},
                    866},
        WarningCase{"bytes_that_are_not_utf8_by_their_column",
                    "L3\nLGr\xc3\xbc\xc3\x9f\xe9\nL\xe2\x94\n\x81\nLa\xc3\n",
                    {not_utf8(2, "E9", 6, 850), not_utf8(3, "E2", 2, 850),
                     not_utf8(4, "81", 1, 850), not_utf8(5, "C3", 3, 850)},
                    850},
        WarningCase{"nothing_after_the_ctrl_z_is_converted",
                    "L1\nLa\x1a\xe9\xc5\x81\n",
                    {after_ctrl_z(2, 1)},
                    437},
        WarningCase{"columns_and_pieces_of_the_converted_line",
                    "L1\nL" + repeat_lines("\xc3\xbc", 300) + "\n",
                    {cut_skipped(2, 254, 301)},
                    437},
        WarningCase{
            "converted_line_that_fits", "L1\nL" + repeat_lines("\xc3\xbc", 252) + "\n", {}, 437}),
    [](const testing::TestParamInfo<WarningCase>& param_info) {
        // Names the tests after the cases instead of by their index, so that a case added in the
        // middle does not rename those after it.
        return std::string(param_info.param.name);
    });

// Each line that cannot be converted is told when the reading comes to it,
// among the warnings of the lines around it, also where more of them wait
// than one read of the source holds.
TEST(CodePageErrors, ComeInTheOrderOfTheLines) {
    // The count covers the 150 messages of the loop and the 150 added after it. With any other
    // number a mismatch would add notes and become the result.
    std::string source = "L300\n";
    Lines expected;
    for (int i = 0; i < 150; ++i) {
        // Two lines for each round: a message with an unknown escape, then a comment with a stray
        // byte in its third column. Warnings and errors must therefore alternate, and a reader
        // that told all faults of a block first would fail.
        source += "La\\qb\n; \xe9\n";
        expected.push_back(unknown_escape(2 + 2 * i, 'q'));
        expected.push_back(not_utf8(3 + 2 * i, "E9", 3, 437));
    }
    source += repeat_lines("Lc\n", 150);
    ReadOutcome r = read_source(source, 437);
    // Compared without split(), because here the order is what is tested.
    EXPECT_EQ(r.warnings, expected);
    EXPECT_EQ(r.result, SourceRead::lines_not_converted);
    EXPECT_EQ(r.out, "");
}

TEST(CodePageErrors, LeaveTheOtherChecksToBeMade) {
    ReadOutcome r = read_source("L3\nL\xc5\x81\nLb\n", 437);
    EXPECT_EQ(r.result, SourceRead::declared_count_not_matched) << "the last problem found";
    // The 2 includes the message that holds the missing character: such a line still counts as
    // read.
    EXPECT_EQ(r.out, "Count of 3 lines does not match 2 lines actually read\n");
}

// Converted, the source reads as the same source saved in the code page.
TEST(CodePageErrors, NoneInASourceThatConverts) {
    ReadOutcome converted = read_source("L1\nLK\xc3\xb6ln \xe2\x94\x80\nP3 \xc3\xa9\n", 437);
    // The same text as bytes of code page 437, where ö is 94, the line ─ is C4 and é is 82. It is
    // read without a code page, so these bytes are taken as they stand.
    ReadOutcome saved = read_source("L1\nLK\x94ln \xc4\nP3 \x82\n");
    EXPECT_EQ(converted.result, SourceRead::read);
    EXPECT_TRUE(converted.warnings.empty());
    // Covers whatever the reader prints about the source; the stored texts are compared with fixed
    // bytes below, so that both readings cannot be wrong in the same way unnoticed.
    EXPECT_EQ(converted.out, saved.out);
    EXPECT_EQ(message_text(converted.tables, 0), "K\x94ln \xc4");
    EXPECT_EQ(product_text(converted.tables, 3), "\x82");
}

// Only the lines read are told of, in order, also where more of the lines
// skipped hold characters that the page lacks than one read of the source
// holds faults.
TEST(CodePageErrors, OnlyInTheLinesRead) {
    // One message for each round of the loop; the comments do not count, so the declared count
    // matches.
    std::string source = "L100\n";
    Lines expected;
    for (int i = 0; i < 100; ++i) {
        // Two skipped lines with a character that the page lacks, then a message with the same
        // character and an unknown escape. Only the third line of a round may be told of.
        source += "; \xc5\x81\n; \xc5\x81\nLa\\q\xc5\x81\n";
        expected.push_back(not_in_page(4 + 3 * i, "'Ł' (U+0141)", 437));
        expected.push_back(unknown_escape(4 + 3 * i, 'q'));
    }
    ReadOutcome r = read_source(source, 437);
    EXPECT_EQ(r.warnings, expected);
    EXPECT_EQ(r.result, SourceRead::lines_not_converted);
    // The other extreme: a thousand such comments and nothing wrong in the lines that are read.
    // The faults of skipped lines must neither be told nor change the result.
    ReadOutcome comments = read_source(repeat_lines("; \xc5\x81\n", 1000) + "L1\nLa\n", 437);
    EXPECT_EQ(comments.result, SourceRead::read);
    EXPECT_TRUE(comments.warnings.empty());
}

// A UTF-16 source reads as the same source in UTF-8, in both orders.
TEST(CodePageConversion, ReadsUtf16AsUtf8) {
    // Mixes both kinds of line end and puts a character outside ASCII into a message, a product
    // text and an ANSI translation, so that each kind of table is filled from converted text.
    const std::u16string text =
        u"L2\r\nLK\u00f6ln \u2500\r\nL\\x1b[1mGr\u00fc\u00dfe\nP3 \u00e9\nA0041 \u00e4\n"s;
    ReadOutcome utf8 = read_source(
        "L2\r\nLK\xc3\xb6ln \xe2\x94\x80\r\nL\\x1b[1mGr\xc3\xbc\xc3\x9f"
        "e\nP3 \xc3\xa9\nA0041 \xc3\xa4\n",
        437);
    // False gives the low byte first (FF FE), true the high byte first (FE FF).
    for (bool big_endian : {false, true}) {
        ReadOutcome utf16 = read_source(utf16_source(text, big_endian), 437);
        EXPECT_EQ(utf16.result, SourceRead::read);
        // Two results are checked against fixed bytes and the others against the UTF-8 reading.
        // The fixed ones catch a fault that both conversions share.
        EXPECT_EQ(message_text(utf16.tables, 0), "K\x94ln \xc4");
        EXPECT_EQ(message_text(utf16.tables, 1), message_text(utf8.tables, 1));
        EXPECT_EQ(product_text(utf16.tables, 3), "\x82");
        EXPECT_EQ(ansi_data(utf16.tables), ansi_data(utf8.tables));
    }
    // Code page 0 means that the bytes are taken as they stand, which a UTF-16 source does not
    // allow. The refusal has a result of its own, and nothing is printed.
    ReadOutcome refused = read_source(utf16_source(text), 0);
    EXPECT_EQ(refused.result, SourceRead::utf16_without_code_page);
    EXPECT_EQ(refused.out, "");
}

TEST(CodePageConversion, ComposesALetterAndItsMarks) {
    ReadOutcome r = read_source(
        "L2\nLu\xcc\x88"
        "ber A\xcc\x8a \xc3\xbc\nLe\xcc\x81\xcc\x81\n",
        850);
    // The first acute accent joins the e to é. The second finds no composed letter in the page and
    // cannot be stored as a character of its own, so the line fails.
    EXPECT_EQ(r.result, SourceRead::lines_not_converted)
        << "a second mark that composes to nothing";
    r = read_source(
        "L2\nLu\xcc\x88"
        "ber A\xcc\x8a \xc3\xbc\nLc\xcc\xa7"
        "a\n",
        850);
    EXPECT_EQ(r.result, SourceRead::read);
    // The ü written as u and U+0308 and the ready-made ü at the end both become the byte 81; A
    // with its ring becomes 8F. A letter and its mark thus take one byte in the message, not two.
    EXPECT_EQ(message_text(r.tables, 0),
              "\x81"
              "ber \x8f \x81");
    EXPECT_EQ(message_text(r.tables, 1),
              "\x87"
              "a");
    // One letter with two marks, composed step by step into the single character U+0390.
    ReadOutcome greek = read_source(utf16_source(u"L1\nL\u03b9\u0308\u0301\n"), 869);
    EXPECT_EQ(greek.result, SourceRead::read);
    // The expected byte is looked up in the table of the page, so this test checks the composing
    // and not the table. The lookup is used without a check, so page 869 has to exist.
    auto dialytika_tonos = static_cast<char>(code_page_byte(*find_code_page(869), U'\u0390'));
    // A string of length 1: if a mark were stored beside the letter, the comparison would fail.
    EXPECT_EQ(message_text(greek.tables, 0), std::string(1, dialytika_tonos)) << "ΐ";
}

// U+037E is stored as ';', as '\;' is, in every kind of text, and never ends
// a message or an ANSI translation.
TEST(CodePageConversion, TakesTheGreekQuestionMarkAsASemicolonOfTheText) {
    // The second message puts U+037E first behind a backslash and then alone, and closes with a
    // plain semicolon, which does start a comment. In the third an escaped backslash comes before
    // it, so the backslash belongs to the text and does not escape the question mark. The last
    // line has it right after the ?DOS prefix, where it must give no warning.
    ReadOutcome r = read_source(
        "L3\nL\xce\xb1\xcd\xbe (\xce\x9d/\xce\x9f)\nL\\\xcd\xbe\xcd\xbe;x\nL\\\\\xcd\xbe\n"
        "P1 a\xcd\xbe\nA0041 \xcd\xbe\xcd\xbe\n?DOS\xcd\xbe\n",
        737);
    EXPECT_EQ(r.result, SourceRead::read);
    EXPECT_TRUE(r.warnings.empty());
    // In code page 737 the α is 98, Ν is 8C and Ο is 8E. All that follows the question mark is
    // kept, where a plain semicolon would have ended the text after the α.
    EXPECT_EQ(message_text(r.tables, 0), "\x98; (\x8c/\x8e)");
    // Two semicolons from the two question marks; the x after the plain one is gone as a comment.
    EXPECT_EQ(message_text(r.tables, 1), ";;");
    EXPECT_EQ(message_text(r.tables, 2), "\\;");
    EXPECT_EQ(product_text(r.tables, 1), "a;");
    // The entry is the key 0041 with its low byte first, then the length 2, then the text. These
    // are the 3 bytes that each translation takes beyond its length. The s suffix keeps the zero
    // byte of the key in the expected string.
    EXPECT_EQ(ansi_data(r.tables), "\x41\0\x02;;"s);
}

// A cut line is told of once its last piece has been read, after what its
// pieces gave; the lines after a Ctrl-Z once the input has ended, before the
// checks after the input.
TEST(Warnings, ComeInTheOrderInWhichTheyArise) {
    // The extra piece "Lx\q" takes columns 254 to 257 and is a message with a warning of its own.
    // With the "a" before the Ctrl-Z that makes 2 messages of the 3 declared, so the note about
    // the header comes last.
    ReadOutcome r = read_source("L3\nC" + std::string(252, 'c') + "Lx\\q\nLa\x1aLb\n");
    EXPECT_EQ(r.warnings, (Lines{unknown_escape(2, 'q'), cut_taken(2, 254, 257, "a message line"),
                                 after_ctrl_z(3, 1), declared(1, 3)}));
}

// Warnings tell; they change nothing that is read.
TEST(Warnings, LeaveTheResultAsItIs) {
    // Every fault here leaves something harmless behind: \t gives a t, the empty message is
    // skipped, the T line gets 0 for its second number, the product 300 and the ANSI line with its
    // blank in the wrong column are ignored, the second text for code 1 replaces the first, and
    // what follows the Ctrl-Z is not read. So the header still matches with its 2 messages.
    ReadOutcome warned =
        read_source("L2\nLa\\tb\nL;x\nLc\nT5\nP300 x\nA41 xx\nP1 y\nP1 z\n\x1aLd\nT1 2\n");
    // The same content written without the faults, down to the 0 that the remap line left out.
    ReadOutcome clean = read_source("L2\nLatb\nLc\nT5 0\nP1 z\n");
    // Asserted and not just expected, because the comparisons below make sense only if both
    // sources were read to the end.
    ASSERT_EQ(warned.result, SourceRead::read);
    ASSERT_EQ(clean.result, SourceRead::read);
    // Makes sure that the first source does give warnings; otherwise the comparison would prove
    // nothing.
    EXPECT_FALSE(warned.warnings.empty());
    EXPECT_TRUE(clean.warnings.empty());
    EXPECT_EQ(message_text(warned.tables, 0), "atb");
    EXPECT_EQ(message_text(warned.tables, 1), "c");
    EXPECT_EQ(terminal_remap(warned.tables, 0), terminal_remap(clean.tables, 0));
    EXPECT_EQ(product_text(warned.tables, 1), "z");
}

}  // namespace
