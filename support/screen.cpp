/*
 * Plays a text byte by byte onto an 80-column screen and then judges the result. draw_screen()
 * hands each byte, escape sequence or printf conversion to a helper that changes the shared
 * Drawing and returns the offset where the text goes on. Colour sequences change the style that
 * later cells are given; other sequences leave a mark and do not move the cursor. Two columns are
 * kept side by side, one that wraps with the screen and one that measures the unwrapped line. The
 * finished Screen can then be turned into plain rows, or into findings, with or without a
 * reference to compare it to.
 */
#include "screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "code_pages.h"
#include "printf_conversions.h"

namespace {

constexpr std::uint8_t escape = 0x1b;
constexpr std::size_t tab_stop = 8;

// What the text has drawn so far, and where the cursor stands: on the
// screen, and on the text's own line, unwrapped, for its width.
struct Drawing {
    Screen screen;
    // Always a valid index into screen.rows: draw_screen() adds the first row, and next_row() adds
    // one as soon as the cursor goes past the last.
    std::size_t row = 0;
    std::size_t column = 0;
    ScreenStyle style;
    // Parts from `column` when a line wraps, and at a conversion with a width: "%-20s" fills 5
    // cells but counts as 20 columns here.
    std::size_t line_column = 0;
    // The furthest that line_column has reached on this line, since a backspace or carriage return
    // moves the column back but does not narrow the line.
    std::size_t line_width = 0;
};

void next_row(Drawing& drawing) {
    ++drawing.row;
    drawing.column = 0;
    if (drawing.row == drawing.screen.rows.size()) drawing.screen.rows.emplace_back();
}

// Overwrites the cell under the cursor, as text after a carriage return or backspace does.
// `conversion` is an index into screen.conversions, or no_conversion for plain text.
void put_cell(Drawing& drawing, char32_t character, std::size_t conversion) {
    std::vector<ScreenCell>& row = drawing.screen.rows[drawing.row];
    if (row.size() <= drawing.column) row.resize(drawing.column + 1);
    row[drawing.column] = ScreenCell{character, drawing.style, conversion};
    // Wraps as soon as the last column is filled, so `column` stays below screen_columns. A line
    // of exactly 80 characters and its line feed therefore leave a blank row between them.
    if (++drawing.column == screen_columns) next_row(drawing);
}

void move_line_column(Drawing& drawing, std::size_t column) {
    drawing.line_column = column;
    drawing.line_width = std::max(drawing.line_width, column);
}

// Called at each line feed and once more at the end of the text, so line_widths has one entry more
// than the text has line feeds acted upon; "ab\n" gives 2 and 0.
void end_line(Drawing& drawing) {
    drawing.screen.line_widths.push_back(drawing.line_width);
    drawing.line_column = 0;
    drawing.line_width = 0;
}

// Control bytes get their picture whatever the page says. A byte that the page has no character
// for comes back as 0 and is shown as the replacement character.
char32_t character_of(const CodePage& page, std::uint8_t byte) {
    if (byte < 32 || byte == 127) return pc_glyph(byte);
    char32_t character = code_page_character(page, byte);
    return character != 0 ? character : U'\uFFFD';
}

// Records the cursor's place without moving it or filling a cell, so a mark stands in front of the
// next character drawn.
void add_mark(Drawing& drawing, MarkKind kind, std::string name, std::string_view bytes) {
    drawing.screen.marks.push_back(
        ScreenMark{drawing.row, drawing.column, kind, std::move(name), std::string(bytes)});
}

// Takes '=' and '?' so that a sequence such as "[?7h" is read to its final letter;
// sequence_parameters() then passes over them and gives 7.
bool is_parameter_byte(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || byte == ';' || byte == '=' || byte == '?';
}

bool is_letter(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The numbers between the semicolons; an empty one is absent (-1). Large
// numbers stop growing, as no screen is that big.
std::vector<long> sequence_parameters(std::string_view parameters) {
    // Starts with one absent number, so the result is never empty and callers may read numbers[0]
    // unchecked. "1;;5" gives 1, -1, 5.
    std::vector<long> numbers{-1};
    for (char byte : parameters) {
        if (byte == ';') {
            numbers.push_back(-1);
        } else if (byte >= '0' && byte <= '9') {
            long& number = numbers.back();
            // The max turns the absent -1 into 0 before the first digit is added; without it "5"
            // would come out as -5.
            number = std::min(std::max(number, 0L) * 10 + (byte - '0'), 99999L);
        }
    }
    return numbers;
}

// Codes build upon the style so far: "0;1;31" resets it, then sets bright, then foreground 1. An
// absent code counts as 0, so "[m" resets as well. Codes not listed here change nothing.
void apply_colour_code(ScreenStyle& style, long code) {
    if (code <= 0)
        style = ScreenStyle{};
    else if (code == 1)
        style.bright = true;
    else if (code == 4)
        style.underline = true;
    else if (code == 5)
        style.blink = true;
    else if (code == 7)
        style.reverse = true;
    else if (code == 8)
        style.concealed = true;
    else if (code >= 30 && code <= 37)
        style.foreground = static_cast<std::uint8_t>(code - 30);
    else if (code >= 40 && code <= 47)
        style.background = static_cast<std::uint8_t>(code - 40);
}

// An absent count is left out of the words: "[A" gives "cursor up", "[3A" gives "cursor up 3".
std::string with_count(const char* what, long count) {
    return count < 0 ? what : std::string(what) + " " + std::to_string(count);
}

// Replaces only an absent number; a 0 that the text spells out stays 0.
long or_one(long number) { return number < 0 ? 1 : number; }

// What a sequence of the ANSI driver other than "m" does, in a few words.
std::string sequence_name(std::uint8_t final_byte, std::string_view parameters) {
    std::vector<long> numbers = sequence_parameters(parameters);
    switch (final_byte) {
    case 'A': return with_count("cursor up", numbers[0]);
    case 'B': return with_count("cursor down", numbers[0]);
    case 'C': return with_count("cursor forward", numbers[0]);
    case 'D': return with_count("cursor back", numbers[0]);
    case 'H':
    case 'f':
        return "cursor to line " + std::to_string(or_one(numbers[0])) + ", column " +
               std::to_string(or_one(numbers.size() > 1 ? numbers[1] : -1));
    case 's': return "saves the cursor position";
    case 'u': return "restores the cursor position";
    case 'K': return "erases the rest of the line";
    case 'J': return "clears the screen";
    case 'h': return with_count("sets mode", numbers[0]);
    case 'l': return with_count("resets mode", numbers[0]);
    case 'n': return "reports the cursor position";
    case 'p': return "reassigns a key";
    default: return "a sequence the ANSI driver does not know";
    }
}

// Acts upon the escape sequence at `at`, and returns where the text goes on.
std::size_t draw_escape(Drawing& drawing, std::string_view text, std::size_t at) {
    auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // The end of the text is tested first, as byte_at(at + 1) would otherwise read past it. Only
    // the escape byte is taken here, so what follows is drawn as text.
    if (at + 1 == text.size() || byte_at(at + 1) != '[') {
        add_mark(drawing, MarkKind::broken_sequence, "broken escape sequence", text.substr(at, 1));
        return at + 1;
    }
    // Stops at the first byte that is no parameter: in "[1;31m" that is the 'm', which names what
    // the sequence does.
    std::size_t end = at + 2;
    while (end < text.size() && is_parameter_byte(byte_at(end))) ++end;
    if (end == text.size() || !is_letter(byte_at(end))) {
        // The byte that cuts the sequence short is a byte of the text again.
        add_mark(drawing, MarkKind::broken_sequence, "broken escape sequence",
                 text.substr(at, end - at));
        // Everything before `end` goes into the mark: an escape followed by "[12!" marks the
        // escape and "[12", and then draws "!". As `end` is at least two past `at`, the text still
        // moves on.
        return end;
    }
    std::string_view parameters = text.substr(at + 2, end - at - 2);
    if (byte_at(end) == 'm') {
        // Applied from left to right, so a 0 in the middle also undoes the codes before it.
        for (long code : sequence_parameters(parameters)) apply_colour_code(drawing.style, code);
    } else {
        add_mark(drawing, MarkKind::sequence, sequence_name(byte_at(end), parameters),
                 text.substr(at, end + 1 - at));
    }
    return end + 1;
}

// The width that a conversion gives in its spelling, or 0 for none.
std::size_t conversion_width(const PrintfConversion& conversion, std::string_view text) {
    // Begins behind the '%' and skips the flags, '0' among them, so "%05d" gives 5. A '*' is
    // neither flag nor digit and gives 0, as the width is then an argument that the text does not
    // tell.
    std::size_t at = conversion.start + 1;
    while (at < conversion.start + conversion.size &&
           std::string_view("-+ #0").find(text[at]) != std::string_view::npos)
        ++at;
    std::size_t width = 0;
    while (at < conversion.start + conversion.size && text[at] >= '0' && text[at] <= '9')
        width =
            std::min<std::size_t>(width * 10 + static_cast<std::size_t>(text[at++] - '0'), 99999);
    return width;
}

const char* role_words(ArgumentRole role) {
    switch (role) {
    case ArgumentRole::width: return ", the width";
    case ArgumentRole::precision: return ", the precision";
    case ArgumentRole::value: return "";
    }
    return "";
}

// For each conversion, by the offset of its '%', the arguments it takes,
// "argument 1: an int, the width; argument 2: a string".
std::map<std::size_t, std::string> argument_titles(std::string_view text) {
    // Built in one pass over the whole text, because an argument's number depends on the
    // conversions before it. A conversion that takes its width as an argument comes up more than
    // once, and its parts are joined under the same offset.
    std::map<std::size_t, std::string> titles;
    PrintfArguments arguments(text);
    PrintfArgument argument;
    while (next_printf_argument(arguments, argument)) {
        std::string& title = titles[argument.conversion.start];
        if (!title.empty()) title += "; ";
        title += "argument " + std::to_string(argument.number) + ": " +
                 argument_kind_name(argument.kind) + role_words(argument.role);
    }
    return titles;
}

// Reached for a conversion that argument_titles() has no entry for. A character of 0 means that
// the text ended before the conversion did.
std::string title_without_argument(const PrintfConversion& conversion) {
    return conversion.character == 0
               ? "a conversion that the text ends inside: it takes no argument"
               : "a conversion printf does not know: it takes no argument";
}

std::size_t draw_conversion(Drawing& drawing, std::string_view text, std::size_t at,
                            const CodePage& page,
                            const std::map<std::size_t, std::string>& titles) {
    PrintfConversion conversion;
    std::size_t next = at;
    next_printf_conversion(text, next, conversion);
    // "%%" prints as a single percent sign, so it takes one cell and one column and is not listed
    // among the conversions.
    if (conversion.character == '%') {
        put_cell(drawing, U'%', no_conversion);
        move_line_column(drawing, drawing.line_column + 1);
        return next;
    }
    std::string_view spelling = text.substr(at, conversion.size);
    auto title = titles.find(at);
    // Added before its cells are drawn, as each cell refers to it by the last index of the list.
    drawing.screen.conversions.push_back(ScreenConversion{
        std::string(spelling),
        title != titles.end() ? title->second : title_without_argument(conversion)});
    for (char byte : spelling)
        put_cell(drawing, character_of(page, static_cast<std::uint8_t>(byte)),
                 drawing.screen.conversions.size() - 1);
    std::size_t width = conversion_width(conversion, text);
    // The argument's real length is unknown, so the line is measured by the width given, or else
    // by the spelling: "%d" counts as 2 columns. The cells above always show the spelling.
    move_line_column(drawing, drawing.line_column + (width != 0 ? width : spelling.size()));
    return next;
}

void draw_tab(Drawing& drawing) {
    // From column 3 the stop is 8. From column 76 it is 80, which the remainder turns into 0: the
    // loop then ends when put_cell() wraps to the next row. Comparing with 80 itself would never
    // end, since the column does not reach it.
    std::size_t stop = (drawing.column / tab_stop + 1) * tab_stop;
    while (drawing.column != stop % screen_columns) put_cell(drawing, U' ', no_conversion);
    // The unwrapped column is not cut at the screen's edge, so it finds its own stop: from 85 it
    // goes to 88.
    move_line_column(drawing, (drawing.line_column / tab_stop + 1) * tab_stop);
}

// Acts upon the byte at `at`, and returns where the text goes on.
std::size_t draw_byte(Drawing& drawing, std::string_view text, std::size_t at,
                      const CodePage& page) {
    auto byte = static_cast<std::uint8_t>(text[at]);
    switch (byte) {
    case 7: add_mark(drawing, MarkKind::bell, "bell", text.substr(at, 1)); break;
    case 8:
        // Moves back without erasing, and stops at the first column instead of climbing to the row
        // above.
        if (drawing.column > 0) --drawing.column;
        if (drawing.line_column > 0) --drawing.line_column;
        break;
    case 9: draw_tab(drawing); break;
    case 10:
        // The row changes and the column returns to 0, so a line feed needs no carriage return
        // beside it.
        next_row(drawing);
        end_line(drawing);
        break;
    case 13:
        // Stays on the same row, so what follows overwrites it. line_width is kept: "abcdef\rxy"
        // still measures 6.
        drawing.column = 0;
        drawing.line_column = 0;
        break;
    case escape: return draw_escape(drawing, text, at);
    default:
        put_cell(drawing, character_of(page, byte), no_conversion);
        move_line_column(drawing, drawing.line_column + 1);
        break;
    }
    return at + 1;
}

}  // namespace

Screen draw_screen(std::string_view text, const CodePage& page, TextConversions conversions) {
    Drawing drawing;
    // put_cell() indexes the current row without a check, so the first one must be there before
    // anything is drawn; an empty text also gets one row.
    drawing.screen.rows.emplace_back();
    std::map<std::size_t, std::string> titles;
    if (conversions == TextConversions::printf_format) titles = argument_titles(text);
    std::size_t at = 0;
    while (at < text.size()) {
        // Without printf_format a '%' falls through to draw_byte() and is an ordinary character.
        if (text[at] == '%' && conversions == TextConversions::printf_format)
            at = draw_conversion(drawing, text, at, page, titles);
        else
            at = draw_byte(drawing, text, at, page);
    }
    // The last line has no line feed to close it, so its width is recorded here.
    end_line(drawing);
    drawing.screen.end_style = drawing.style;
    // A member of a local variable is not moved on return by itself; without the move the whole
    // screen would be copied.
    return std::move(drawing.screen);
}

std::vector<std::string> screen_rows_text(const Screen& screen) {
    std::vector<std::string> rows;
    for (const std::vector<ScreenCell>& cells : screen.rows) {
        std::string row;
        for (const ScreenCell& cell : cells) append_utf8(row, cell.character);
        // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole row is
        // erased. Rows left empty are dropped at the end only, and those between others stay.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(std::move(row));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// Concealed text takes the colour behind it and so cannot be seen. Otherwise bright adds 8 after
// any reversal: with foreground 1 on background 0, bright and reverse give 8 here and 1 from
// shown_background().
std::uint8_t shown_foreground(const ScreenStyle& style) {
    if (style.concealed) return shown_background(style);
    std::uint8_t colour = style.reverse ? style.background : style.foreground;
    return static_cast<std::uint8_t>(colour + (style.bright ? 8 : 0));
}

std::uint8_t shown_background(const ScreenStyle& style) {
    return style.reverse ? style.foreground : style.background;
}

namespace {

struct PaletteColour {
    const char* value;
    const char* name;
};

// In the order of the ANSI colour codes, where 31 is red, so a code less 30 or 40 is the index.
// Each bright colour stands 8 places after its plain one, which shown_foreground() relies on.
constexpr std::array<PaletteColour, 16> vga_palette{{
    {"#000000", "black"},
    {"#AA0000", "red"},
    {"#00AA00", "green"},
    {"#AA5500", "brown"},
    {"#0000AA", "blue"},
    {"#AA00AA", "magenta"},
    {"#00AAAA", "cyan"},
    {"#AAAAAA", "light grey"},
    {"#555555", "dark grey"},
    {"#FF5555", "bright red"},
    {"#55FF55", "bright green"},
    {"#FFFF55", "yellow"},
    {"#5555FF", "bright blue"},
    {"#FF55FF", "bright magenta"},
    {"#55FFFF", "bright cyan"},
    {"#FFFFFF", "white"},
}};

// Code page 437's pictures for the control bytes, which every PC draws for
// them whatever page it has loaded; 0 is a blank.
constexpr std::array<char32_t, 32> control_glyphs{
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// "a, b and c"
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item is joined by "and", so two items have no comma and a single one stands
        // alone.
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::vector<std::string> attributes_on(const ScreenStyle& style) {
    std::vector<std::string> on;
    if (style.bright) on.emplace_back("bright foreground");
    if (style.underline) on.emplace_back("underline");
    if (style.blink) on.emplace_back("blink");
    if (style.reverse) on.emplace_back("reverse");
    if (style.concealed) on.emplace_back("concealed text");
    // Colours are named only where they differ from a fresh style's. The name is that of the plain
    // colour, as bright is listed on its own.
    if (style.foreground != ScreenStyle{}.foreground)
        on.push_back(std::string(vga_colour_name(style.foreground)) + " foreground");
    if (style.background != ScreenStyle{}.background)
        on.push_back(std::string(vga_colour_name(style.background)) + " background");
    return on;
}

// The bytes of a sequence as a source writes them: "\x1b[1".
std::string written_bytes(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) {
        auto value = static_cast<std::uint8_t>(byte);
        // A backslash is doubled so that it cannot be mistaken for the start of a written-out
        // byte.
        if (value == '\\') {
            text += "\\\\";
        } else if (value < 32 || value >= 127) {
            // Room for the backslash, the 'x', two digits and the closing zero.
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02x", value);
            text += hex.data();
        } else {
            text += byte;
        }
    }
    return text;
}

// A line of exactly screen_columns is not too wide.
bool has_line_too_wide(const Screen& screen) {
    return std::any_of(screen.line_widths.begin(), screen.line_widths.end(),
                       [](std::size_t width) { return width > screen_columns; });
}

}  // namespace

// Takes an index from 0 to 15; at() throws std::out_of_range above that, here and in
// vga_colour_name().
const char* vga_colour(std::uint8_t index) { return vga_palette.at(index).value; }

const char* vga_colour_name(std::uint8_t index) { return vga_palette.at(index).name; }

// Defined for the bytes below 32 and for 127, the ones that character_of() sends here; at() throws
// for others.
char32_t pc_glyph(std::uint8_t byte) { return byte == 127 ? U'\u2302' : control_glyphs.at(byte); }

// Without a reference the screen is judged alone. With one, what the reference does too is let
// pass, except for broken sequences, which are reported either way.
std::vector<ScreenFinding> screen_findings(const Screen& screen, const Screen* reference) {
    std::vector<ScreenFinding> findings;
    // A style left on is let pass only if the reference ends in exactly the same one; leaving red
    // on where the reference leaves green on is reported.
    if (screen.end_style != ScreenStyle{} &&
        (reference == nullptr || reference->end_style != screen.end_style))
        findings.push_back(ScreenFinding{ScreenFindingKind::attributes_left_on,
                                         "leaves " + listed(attributes_on(screen.end_style)) +
                                             " on: the text Quorvane writes next is shown so"});
    // One line too wide anywhere in the reference turns this check off for every line, as lines
    // are not matched one to one.
    if (reference == nullptr || !has_line_too_wide(*reference)) {
        for (std::size_t line = 0; line < screen.line_widths.size(); ++line) {
            if (screen.line_widths[line] <= screen_columns) continue;
            // Numbered from 1 by the text's own lines, not by screen rows, which wrapping makes
            // more numerous.
            findings.push_back(ScreenFinding{ScreenFindingKind::line_too_wide,
                                             "line " + std::to_string(line + 1) + " is " +
                                                 std::to_string(screen.line_widths[line]) +
                                                 " columns wide; the screen has 80"});
        }
    }
    for (const ScreenMark& mark : screen.marks) {
        if (mark.kind != MarkKind::broken_sequence) continue;
        findings.push_back(ScreenFinding{ScreenFindingKind::broken_escape_sequence,
                                         "broken escape sequence '" + written_bytes(mark.bytes) +
                                             "': the screen shows what follows as text"});
    }
    return findings;
}
