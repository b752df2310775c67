// The screen that a text gives, as DOS with its ANSI driver draws it: the
// rows of characters, the attributes of single cells, the marks, and the
// findings, with and without the reference's screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_pages.h"
#include "screen.h"

namespace {

// Tests draw_screen and the functions that work on its result or its colours: the rows as text,
// the shown colours, the findings and the palette. Most tests are tables: a helper such as rows_of
// or marks_of draws a text and flattens one aspect of the screen into a string, with '|' between
// the parts, and the case holds the string expected. Cases draw their own screens and share
// nothing, so their order does not matter. Code page 437 serves throughout, except in the one test
// that shows that the page matters.
const CodePage& page_437() { return *find_code_page(437); }

// The rows as a reader sees them, apart by '|'.
std::string rows_of(const std::string& text,
                    TextConversions conversions = TextConversions::printf_format) {
    std::string joined;
    for (const std::string& row : screen_rows_text(draw_screen(text, page_437(), conversions))) {
        // The bar depends on what is joined so far, not on the row's number: rows "a", "" and "b"
        // give "a||b", while an empty row ahead of the first text would add nothing. Cases
        // therefore begin with text in the first row.
        if (!joined.empty()) joined += '|';
        joined += row;
    }
    return joined;
}

// The parentheses choose the constructor that takes a count and a character; braces would choose
// the one that takes a list of characters.
std::string repeated(char byte, std::size_t count) { return std::string(count, byte); }

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits. A text given as a plain literal ends at its first zero byte.
struct RowsCase {
    const char* name;
    std::string text;
    std::string rows;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// type. Without it a failure would dump the bytes of the struct.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class Rows : public testing::TestWithParam<RowsCase> {};

TEST_P(Rows, AreWhatTheScreenShows) { EXPECT_EQ(rows_of(GetParam().text), GetParam().rows); }

// Tab stops are columns 1, 9, 17 and so on. After 75 letters the cursor is at column 76 and the
// next stop would be 81, past the edge, so "b" starts the next row. A tab also overwrites: in
// "abcdefghij\r\tX" the blanks cover a to h, X replaces i, and j stays. A byte that breaks off a
// sequence still does its own work, as the line feed after "\x1b[1" does. Some literals are split
// after "\x1b" because a hex escape takes in every hex digit that follows: "\x1bb" would be one
// escape, not ESC and 'b'.
INSTANTIATE_TEST_SUITE_P(
    Screen, Rows,
    testing::Values(
        RowsCase{"Plain", "Connected", "Connected"},
        RowsCase{"LineFeedStartsTheNextRow", "one\ntwo", "one|two"},
        RowsCase{"EmptyRowsInsideStayAndAtTheEndGo", "a\n\nb\n\n\n", "a||b"},
        RowsCase{"BlanksAtTheEndOfARowGo", "a   \nb", "a|b"},
        RowsCase{"CarriageReturnOverwrites", "Dialing\rXY", "XYaling"},
        RowsCase{"CarriageReturnLineFeed", "one\r\ntwo", "one|two"},
        RowsCase{"TabGoesToTheNextMultipleOfEightPlusOne", "a\tb\tc", "a       b       c"},
        RowsCase{"TabAtAStopGoesToTheNext", "12345678\tx", "12345678        x"},
        RowsCase{"TabWritesBlanksOverText", "abcdefghij\r\tX", "        Xj"},
        RowsCase{"TabAtTheLastStopWraps", repeated('a', 75) + "\tb", repeated('a', 75) + "|b"},
        RowsCase{"BackspaceGoesOneColumnBack", "abc\010X", "abX"},
        RowsCase{"BackspaceAtColumnOneStays", "\010\010X", "X"},
        RowsCase{"BellTakesNoColumn", "a\007b", "ab"},
        RowsCase{"Column81WrapsToTheNextRow", repeated('a', 81), repeated('a', 80) + "|a"},
        // Writing column 80 moves the cursor on at once, so the line feed
        // after it leaves a row empty, as on DOS.
        RowsCase{"EightyColumnsAndALineFeed", repeated('a', 80) + "\nb", repeated('a', 80) + "||b"},
        RowsCase{"BackspaceDoesNotGoBackIntoTheRowAbove", repeated('a', 80) + "\010b",
                 repeated('a', 80) + "|b"},
        RowsCase{"ControlBytesAreThePcGlyphs", "\001\002\003\004\005\006\016\037\177",
                 "\u263A\u263B\u2665\u2666\u2663\u2660\u266B\u25BC\u2302"},
        RowsCase{"UpperBytesAreThePage", "\x84\xE1\xDB", "\u00E4\u00DF\u2588"},
        RowsCase{"ColourSequencesTakeNoColumn", "a\x1b[1;33mb\x1b[0mc", "abc"},
        RowsCase{"OtherSequencesAreNotActedUpon", "ab\x1b[2Jc\x1b[5Ad", "abcd"},
        RowsCase{"ConversionsAsSpelled", "to %-20s at %lu%%", "to %-20s at %lu%"},
        RowsCase{"PercentAtTheEnd", "100%", "100%"},
        RowsCase{"EscapeWithoutBracket",
                 "a\x1b"
                 "b",
                 "ab"},
        RowsCase{"ByteEndingASequenceShortIsText", "a\x1b[1\nb", "a|b"},
        RowsCase{"CutOffAtTheEnd", "a\x1b[1;3", "a"}),
    [](const testing::TestParamInfo<RowsCase>& row) { return std::string(row.param.name); });

// The rows alone cannot tell the two modes apart, since a conversion is shown as it is spelled.
// The empty list of conversions is what proves that '%' was read as a plain character.
TEST(Screen, PercentIsACharacterInPlainTexts) {
    EXPECT_EQ(rows_of("50%s off", TextConversions::plain), "50%s off");
    EXPECT_TRUE(draw_screen("50%s", page_437(), TextConversions::plain).conversions.empty());
}

// In code page 437 the same two bytes are U+00C5 and U+03B1, so a drawing that ignored its page
// argument would fail here.
TEST(Screen, UpperBytesFollowTheCodePage) {
    Screen screen = draw_screen("\x8F\xE0", *find_code_page(866), TextConversions::printf_format);
    EXPECT_EQ(screen_rows_text(screen), std::vector<std::string>{"\u041F\u0440"});
}

// A style as "fF bB" and the attributes on: !bright _underline *blink
// ~reverse #concealed.
std::string described(const ScreenStyle& style) {
    // The colours are the stored ones, before brightness, reverse or concealment change what is
    // shown. The signs follow in a fixed order, which expected strings must keep: bright and
    // reverse give "! ~", not "~ !".
    std::string text =
        "f" + std::to_string(style.foreground) + " b" + std::to_string(style.background);
    if (style.bright) text += " !";
    if (style.underline) text += " _";
    if (style.blink) text += " *";
    if (style.reverse) text += " ~";
    if (style.concealed) text += " #";
    return text;
}

// Row and column count from 0 and pick the one cell to check. The style is what the cell stores;
// the two numbers are the palette indexes that result from it, where bright adds 8 to the
// foreground: stored 3 with bright shows as 11.
struct StyleCase {
    std::string text;
    std::size_t row;
    std::size_t column;
    std::string style;        // of that cell
    std::uint8_t foreground;  // shown
    std::uint8_t background;  // shown
};

// These cases have no name, so the text itself identifies them; PrintToString escapes its control
// bytes.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class Styles : public testing::TestWithParam<StyleCase> {};

TEST_P(Styles, AreWhatTheAnsiDriverSets) {
    const StyleCase& expected = GetParam();
    Screen screen = draw_screen(expected.text, page_437(), TextConversions::printf_format);
    // Assertions, not expectations: a text that draws fewer cells than the case assumes must end
    // the test here, before the indexing below runs out of range.
    ASSERT_LT(expected.row, screen.rows.size());
    ASSERT_LT(expected.column, screen.rows[expected.row].size());
    const ScreenStyle& style = screen.rows[expected.row][expected.column].style;
    EXPECT_EQ(described(style), expected.style) << expected.text;
    EXPECT_EQ(shown_foreground(style), expected.foreground) << expected.text;
    EXPECT_EQ(shown_background(style), expected.background) << expected.text;
}

// With "1;7;31;44" the cell stores red on blue; reverse swaps them and bright stays with the
// foreground, so 4 + 8 = 12 is shown on 1. Concealed text takes the background's colour, hence 2
// on 2 for "8;34;42". A missing number counts as 0, the reset: "\x1b[;34m" first clears bright and
// green, then sets blue. Unknown numbers are passed over one by one, so the 1 ahead of them still
// holds. The blanks that a tab writes and the characters of a conversion carry the current style
// too.
INSTANTIATE_TEST_SUITE_P(Screen, Styles,
                         testing::Values(StyleCase{"a", 0, 0, "f7 b0", 7, 0},
                                         StyleCase{"\x1b[1mB", 0, 0, "f7 b0 !", 15, 0},
                                         StyleCase{"\x1b[4mU", 0, 0, "f7 b0 _", 7, 0},
                                         StyleCase{"\x1b[5mK", 0, 0, "f7 b0 *", 7, 0},
                                         StyleCase{"\x1b[7mR", 0, 0, "f7 b0 ~", 0, 7},
                                         StyleCase{"\x1b[8mC", 0, 0, "f7 b0 #", 0, 0},
                                         StyleCase{"\x1b[30;47mX", 0, 0, "f0 b7", 0, 7},
                                         StyleCase{"\x1b[31;41mX", 0, 0, "f1 b1", 1, 1},
                                         StyleCase{"\x1b[32;42mX", 0, 0, "f2 b2", 2, 2},
                                         StyleCase{"\x1b[33;43mX", 0, 0, "f3 b3", 3, 3},
                                         StyleCase{"\x1b[34;44mX", 0, 0, "f4 b4", 4, 4},
                                         StyleCase{"\x1b[35;45mX", 0, 0, "f5 b5", 5, 5},
                                         StyleCase{"\x1b[36;46mX", 0, 0, "f6 b6", 6, 6},
                                         StyleCase{"\x1b[37;40mX", 0, 0, "f7 b0", 7, 0},
                                         StyleCase{"\x1b[1;5;33mX", 0, 0, "f3 b0 ! *", 11, 0},
                                         // Reverse takes the background as the foreground and
                                         // keeps the brightness with it.
                                         StyleCase{"\x1b[1;7;31;44mX", 0, 0, "f1 b4 ! ~", 12, 1},
                                         StyleCase{"\x1b[8;34;42mX", 0, 0, "f4 b2 #", 2, 2},
                                         StyleCase{"\x1b[1;32mX\x1b[0mY", 0, 1, "f7 b0", 7, 0},
                                         StyleCase{"\x1b[1;32mX\x1b[mY", 0, 1, "f7 b0", 7, 0},
                                         StyleCase{"\x1b[1;32mX\x1b[;34mY", 0, 1, "f4 b0", 4, 0},
                                         StyleCase{"\x1b[1;2;3;6;9;38;48;90;100mX", 0, 0, "f7 b0 !",
                                                   15, 0},
                                         StyleCase{"\x1b[1mA\nB", 1, 0, "f7 b0 !", 15, 0},
                                         StyleCase{"\x1b[44m\tX", 0, 3, "f7 b4", 7, 4},
                                         StyleCase{"\x1b[1m%s", 0, 1, "f7 b0 !", 15, 0},
                                         StyleCase{"\x1b[1mA\x1b[1;33", 0, 0, "f7 b0 !", 15, 0}));

// Codes 3 and 22 are the unknown ones here. Code 22 matters most: other terminals take it as the
// end of bright, but C must stay bright red.
TEST(Screen, UnknownCodeChangesNothingOfWhatIsOn) {
    Screen screen =
        draw_screen("\x1b[1;31mA\x1b[3mB\x1b[22mC", page_437(), TextConversions::printf_format);
    // The values are given by position: foreground 1, background 0, bright on and the four other
    // attributes off. A change in the order of ScreenStyle's fields must be followed here.
    ScreenStyle bright_red{1, 0, true, false, false, false, false};
    for (const ScreenCell& cell : screen.rows[0]) EXPECT_EQ(cell.style, bright_red);
    EXPECT_EQ(screen.end_style, bright_red);
}

// Each mark as "row:column name".
std::string marks_of(const std::string& text) {
    std::string joined;
    for (const ScreenMark& mark :
         draw_screen(text, page_437(), TextConversions::printf_format).marks) {
        if (!joined.empty()) joined += '|';
        joined += std::to_string(mark.row) + ":" + std::to_string(mark.column) + " " + mark.name;
    }
    return joined;
}

// The marks are expected in the order of the text, in the form that marks_of gives.
struct MarksCase {
    std::string text;
    std::string marks;
};

// Escapes the control bytes, so that a failing case can be read and does not act on the terminal.
void PrintTo(const MarksCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class Marks : public testing::TestWithParam<MarksCase> {};

TEST_P(Marks, NameWhatTheSequenceDoes) { EXPECT_EQ(marks_of(GetParam().text), GetParam().marks); }

INSTANTIATE_TEST_SUITE_P(
    Screen, Marks,
    testing::Values(MarksCase{"Done\007", "0:4 bell"},
                    MarksCase{"\x1b[A\x1b[2A\x1b[B\x1b[3C\x1b[D",
                              "0:0 cursor up|0:0 cursor up 2|0:0 cursor down|0:0 cursor forward "
                              "3|0:0 cursor back"},
                    MarksCase{"x\x1b[H\x1b[5;10f\x1b[;7H",
                              "0:1 cursor to line 1, column 1|0:1 cursor to line 5, column "
                              "10|0:1 cursor to line 1, column 7"},
                    MarksCase{"\x1b[s\x1b[u\x1b[K\x1b[2J",
                              "0:0 saves the cursor position|0:0 restores the cursor "
                              "position|0:0 erases the rest of the line|0:0 clears the screen"},
                    MarksCase{"\x1b[=7h\x1b[=7l\x1b[6n\x1b[5z",
                              "0:0 sets mode 7|0:0 resets mode 7|0:0 reports the cursor "
                              "position|0:0 a sequence the ANSI driver does not know"},
                    MarksCase{"a\nb\x1b"
                              "c",
                              "1:1 broken escape sequence"},
                    MarksCase{"ab\x1b", "0:2 broken escape sequence"},
                    MarksCase{"\x1b[1", "0:0 broken escape sequence"},
                    MarksCase{"\x1b[1;33", "0:0 broken escape sequence"},
                    MarksCase{"\x1b[1 x", "0:0 broken escape sequence"}));

// The kept bytes run from the ESC to where the sequence breaks off, without the "L" before it.
TEST(Screen, BrokenSequenceKeepsItsBytes) {
    Screen screen = draw_screen("L\x1b[1", page_437(), TextConversions::printf_format);
    ASSERT_EQ(screen.marks.size(), 1U);
    EXPECT_EQ(screen.marks[0].bytes, "\x1b[1");
    EXPECT_EQ(screen.marks[0].kind, MarkKind::broken_sequence);
}

// Arguments are numbered through the whole text, and a star takes one of its own: "%s" uses
// argument 1, and "%*.*ld" uses 2 for the width, 3 for the precision and 4 for the value. "%y" and
// the unfinished "%5" use none, and "%%" is no conversion at all, which leaves four entries.
TEST(Screen, ConversionsNameTheirArguments) {
    Screen screen = draw_screen("%s at %*.*ld, %y%%%5", page_437(), TextConversions::printf_format);
    ASSERT_EQ(screen.conversions.size(), 4U);
    EXPECT_EQ(screen.conversions[0].spelling, "%s");
    EXPECT_EQ(screen.conversions[0].title, "argument 1: a string");
    EXPECT_EQ(screen.conversions[1].spelling, "%*.*ld");
    EXPECT_EQ(
        screen.conversions[1].title,
        "argument 2: an int, the width; argument 3: an int, the precision; argument 4: a long");
    EXPECT_EQ(screen.conversions[2].title,
              "a conversion printf does not know: it takes no argument");
    EXPECT_EQ(screen.conversions[3].spelling, "%5");
    EXPECT_EQ(screen.conversions[3].title,
              "a conversion that the text ends inside: it takes no argument");
    // A cell's conversion is an index into screen.conversions. In this row "%s" fills cells 0 and
    // 1, " at " 2 to 5, "%*.*ld" 6 to 11, the comma and blank 12 and 13, and "%y" 14 and 15, so
    // the single '%' that "%%" leaves is cell 16.
    const std::vector<ScreenCell>& row = screen.rows[0];
    EXPECT_EQ(row[0].conversion, 0U);
    EXPECT_EQ(row[1].conversion, 0U);
    EXPECT_EQ(row[2].conversion, no_conversion);
    EXPECT_EQ(row[6].conversion, 1U);
    // The "%%" is a '%' of the text.
    EXPECT_EQ(row[16].character, U'%');
    EXPECT_EQ(row[16].conversion, no_conversion);
}

std::string findings_of(const std::string& text, const std::string* reference = nullptr) {
    Screen screen = draw_screen(text, page_437(), TextConversions::printf_format);
    // Declared outside the condition because screen_findings takes its address below. Without a
    // reference it stays undrawn and a null pointer is passed instead.
    Screen reference_screen;
    if (reference != nullptr)
        reference_screen = draw_screen(*reference, page_437(), TextConversions::printf_format);
    std::string joined;
    for (const ScreenFinding& finding :
         screen_findings(screen, reference != nullptr ? &reference_screen : nullptr)) {
        if (!joined.empty()) joined += '|';
        joined += finding.text;
    }
    return joined;
}

// An empty findings string means that nothing is to be told about the text.
struct FindingsCase {
    std::string text;
    std::string findings;
};

void PrintTo(const FindingsCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class Findings : public testing::TestWithParam<FindingsCase> {};

// Runs without a reference, so that nothing is held back; the test further down covers the
// comparison.
TEST_P(Findings, AreToldInASentence) {
    EXPECT_EQ(findings_of(GetParam().text), GetParam().findings);
}

// The width is that of the line before it wraps, at its widest point. Sixty letters and "%20s"
// make 80 and fit, 61 make 81; "%s" counts 2 as spelled and "%*s" 3, so 78 letters fit with the
// first but not with the second. "%%" counts 1. Going back does not narrow a line: 90 letters, a
// carriage return and 10 more remain 90, and backspaces after 81 letters leave 81. Ten tabs put
// the cursor at column 81, where x makes the line too wide. Exactly 80 columns give no finding.
INSTANTIATE_TEST_SUITE_P(
    Screen, Findings,
    testing::Values(
        FindingsCase{"  Dialing \x1b[1m%s\x1b[0m ...", ""},
        FindingsCase{"  Dialing \x1b[1m%s ...",
                     "leaves bright foreground on: the text Quorvane writes next is shown so"},
        FindingsCase{"\x1b[4;5;7;8;31;44mX",
                     "leaves underline, blink, reverse, concealed text, red foreground and blue "
                     "background on: the text Quorvane writes next is shown so"},
        FindingsCase{repeated('a', 80), ""},
        FindingsCase{"a\n" + repeated('a', 87), "line 2 is 87 columns wide; the screen has 80"},
        // A conversion counts as its width where it has one, else as spelled.
        FindingsCase{repeated('a', 60) + "%20s", ""},
        FindingsCase{repeated('a', 61) + "%-20s", "line 1 is 81 columns wide; the screen has 80"},
        FindingsCase{repeated('a', 78) + "%s", ""},
        FindingsCase{repeated('a', 78) + "%*s", "line 1 is 81 columns wide; the screen has 80"},
        FindingsCase{repeated('a', 79) + "%%", ""},
        FindingsCase{repeated('a', 90) + "\r" + repeated('b', 10),
                     "line 1 is 90 columns wide; the screen has 80"},
        FindingsCase{"\t\t\t\t\t\t\t\t\t\tx", "line 1 is 81 columns wide; the screen has 80"},
        FindingsCase{repeated('a', 81) + "\010\010",
                     "line 1 is 81 columns wide; the screen has 80"},
        FindingsCase{"L\x1b[1",
                     "broken escape sequence '\\x1b[1': the screen shows what follows as text"},
        FindingsCase{"\x1b"
                     "x",
                     "broken escape sequence '\\x1b': the screen shows what follows as text"}));

// What counts as shared differs by finding. A style left on is excused if the reference leaves the
// same one on: red in the reference does not excuse bright. A line of 90 columns is excused by a
// reference of 85, so the widths need not be equal. The broken sequence is told even though the
// reference breaks off with the same bytes.
TEST(Screen, FindingsTheReferenceSharesAreNotTold) {
    std::string bold = "\x1b[1mBold";
    std::string plain = "Plain";
    EXPECT_EQ(findings_of(bold, &bold), "");
    EXPECT_EQ(findings_of(bold, &plain),
              "leaves bright foreground on: the text Quorvane writes next is shown so");
    std::string red = "\x1b[31mRed";
    EXPECT_EQ(findings_of(bold, &red),
              "leaves bright foreground on: the text Quorvane writes next is shown so");
    std::string wide = repeated('a', 85);
    std::string wider = repeated('b', 90);
    EXPECT_EQ(findings_of(wider, &wide), "");
    EXPECT_EQ(findings_of(wider, &plain), "line 1 is 90 columns wide; the screen has 80");
    // Joined with "\x1b[0m" below, the second ESC breaks off the first sequence and begins a
    // complete reset, so the finding names just the first four bytes.
    std::string broken = "\x1b[1";
    EXPECT_EQ(findings_of(broken + "\x1b[0m", &broken),
              "broken escape sequence '\\x1b[1': the screen shows what follows as text");
}

TEST(Screen, Palette) {
    // The order is that of the ANSI colour numbers, in which 1 is red and 4 is blue. Entries 8 to
    // 15 are the bright forms of 0 to 7: a bright blue foreground is 4 + 8 = 12, "#5555FF". The
    // comparison is by characters, so the capital hex digits count.
    const char* expected[] = {"#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA",
                              "#00AAAA", "#AAAAAA", "#555555", "#FF5555", "#55FF55", "#FFFF55",
                              "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF"};
    for (std::uint8_t index = 0; index < 16; ++index)
        EXPECT_STREQ(vga_colour(index), expected[index]);
}

}  // namespace
