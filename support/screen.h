// A text as the PC's screen shows it when Quorvane writes it: 80 columns,
// light grey on black, each byte acted upon as DOS with its ANSI driver
// acts upon it. Line feeds start the next row (the C library writes CR LF),
// a carriage return goes back to column 1 to overwrite, a tab writes blanks
// to the next column that is a multiple of 8 plus 1, a backspace goes one
// column back but not past column 1, and writing column 80 moves the cursor
// to the next row at once, as the BIOS does. The ANSI driver's colour
// sequences set the attributes of what follows; its other sequences, the
// bell and broken sequences are kept as marks where they stand, not acted
// upon. A message's printf conversions are drawn as they are spelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CodePage;

// The attributes that the ANSI driver's "ESC [ ... m" sets. Colours are
// the eight of the VGA text palette, 0 black to 7 light grey; bright adds 8
// to the foreground as the screen shows it.
struct ScreenStyle {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool bright = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool concealed = false;

    bool operator==(const ScreenStyle&) const = default;
};

inline constexpr std::size_t screen_columns = 80;
inline constexpr std::size_t no_conversion = static_cast<std::size_t>(-1);

struct ScreenCell {
    char32_t character = U' ';
    ScreenStyle style;
    std::size_t conversion = no_conversion;  // index into Screen::conversions

    bool operator==(const ScreenCell&) const = default;
};

enum class MarkKind : std::uint8_t {
    bell,
    sequence,         // an ANSI driver sequence other than the colours
    broken_sequence,  // an ESC not followed by '[', or a sequence cut off
};

// A mark stands before the cell at its row and column.
struct ScreenMark {
    std::size_t row = 0;
    std::size_t column = 0;
    MarkKind kind = MarkKind::bell;
    std::string name;   // "bell", "cursor up 2", "broken escape sequence"
    std::string bytes;  // the sequence as it stands in the text

    bool operator==(const ScreenMark&) const = default;
};

struct ScreenConversion {
    std::string spelling;
    std::string title;  // "argument 1: a string"
};

struct Screen {
    std::vector<std::vector<ScreenCell>> rows;  // at least one, each at most 80 cells
    std::vector<ScreenMark> marks;              // in the order of the text
    std::vector<ScreenConversion> conversions;  // in the order of the text
    // The width of each line between line feeds, unwrapped, each conversion
    // counted as its width where it gives one and as its spelling where not.
    std::vector<std::size_t> line_widths;
    ScreenStyle end_style;  // what the text leaves on for the next one
};

enum class TextConversions : std::uint8_t {
    printf_format,  // a message: '%' starts a conversion, "%%" is one '%'
    plain,          // a product or an ANSI translation text: '%' is a character
};

// `page` gives the characters of the bytes above 127.
Screen draw_screen(std::string_view text, const CodePage& page, TextConversions conversions);

// The rows' characters in UTF-8, with no blanks at the end of a row and no
// empty rows at the end: what a reader sees of the screen.
std::vector<std::string> screen_rows_text(const Screen& screen);

// The colour that a cell shows, 0 to 15 of the palette: reverse swaps the
// foreground and the background, bright brightens the foreground, and a
// concealed text takes its background's colour.
std::uint8_t shown_foreground(const ScreenStyle& style);
std::uint8_t shown_background(const ScreenStyle& style);

// "#AA0000" for 1, the VGA text palette, 0 to 15.
const char* vga_colour(std::uint8_t index);

// "red", "light grey", "dark grey", ..., "white"
const char* vga_colour_name(std::uint8_t index);

// The PC's glyph for a byte below 32 or 127, which are shown so where the
// screen does not act upon them; the same in every code page.
char32_t pc_glyph(std::uint8_t byte);

enum class ScreenFindingKind : std::uint8_t {
    attributes_left_on,
    line_too_wide,
    broken_escape_sequence,
};

struct ScreenFinding {
    ScreenFindingKind kind = ScreenFindingKind::attributes_left_on;
    std::string text;  // a sentence, "line 2 is 87 columns wide; the screen has 80"
};

// What is wrong with a screen. With the reference's screen of the same
// message, the attributes left on and the lines too wide are found only
// where the reference's differs: there the translation does what the
// original does.
std::vector<ScreenFinding> screen_findings(const Screen& screen, const Screen* reference);
