// What the reader tells about lines of the language source that it read,
// but most likely not as they were meant: each warning or note names what
// happened, at a physical line. The reader decides when one arises; the
// words for each are here, the same for whoever receives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class SourceEvent : std::uint8_t {
    line_cut,               // number..other: the columns cut off; pieces: how they were taken
    empty_message,          // an L line after the header line with no text
    header_without_number,  // the header line does not start with a number
    header_count_zero,      // the header line declares 0
    unknown_escape,         // kind: the byte after the backslash
    remap_numbers_missing,  // kind: 'T' or 'U'; number: how many numbers were read
    product_code_outside,   // number: the code taken; written: the number as written
    product_code_missing,   // a P line without digits, which sets code 0
    product_code_wrapped,   // number: the code taken; written: the number as written
    product_given_again,    // number: the code, -1 for the default
    product_given_before,   // note; number: the code
    ansi_line_short,        // an A line that ends before column 6
    ansi_column_six,        // column 6 is not a blank
    ansi_column_seven,      // column 7 is a blank
    ansi_key_unreadable,    // stored with key 0
    messages_full,          // number: the message capacity
    message_text_full,      // number: the message text capacity
    terminal_remaps_full,   // number: entries
    unattended_remaps_full,
    product_text_full,      // number: bytes
    ansi_table_full,        // number: bytes
    count_declared_here,    // note; number: the declared count
    first_past_count,       // note; number: the declared count
    text_after_ctrl_z,      // number: the lines after the Ctrl-Z that hold text
    zero_byte,              // the file holds a zero byte
    control_bytes,          // the start of the file is full of control bytes
    utf8_text,              // no code page given; number: the first character of more than one byte
    semicolon_after_greek,  // ';' after a Greek letter ends a message; written: the rest
    sequence_cut,           // ';' ends a text inside ESC [; written: the sequence, escaped
    // The errors, which refuse the source, come last.
    not_utf8,                 // error; number: the column; other: the code page; kind: the byte
    not_in_code_page,         // error; number: the character; other: the code page
    utf16_without_code_page,  // error; number: the mark, 0xfffe or 0xfeff
    unpaired_surrogate,       // error; number: the column; other: the unit
    utf16_cut_short,          // error; number: the column; kind: the byte
};

// Whether the event is an error, which refuses the source, rather than a
// warning or a note.
bool is_source_error(SourceEvent event);

// The pieces that the rest of a line longer than 253 bytes was read as, by
// the kind that each piece's first byte gave it.
enum class PieceKind : std::uint8_t { message, terminal, unattended, product, ansi, skipped };
inline constexpr std::size_t piece_kinds = 6;

struct CutPieces {
    std::array<std::int64_t, piece_kinds> taken_as{};  // by PieceKind
};

struct SourceWarning {
    SourceEvent event;
    std::int64_t line;
    std::int64_t number = 0;
    std::int64_t other = 0;
    std::uint8_t kind = 0;
    std::string_view written{};         // valid during the report only
    const CutPieces* pieces = nullptr;  // line_cut; valid during the report only
};

// Receives the warnings of one read, in the order in which they arise.
class SourceWarnings {
public:
    virtual void report(const SourceWarning& warning) = 0;

protected:
    ~SourceWarnings() = default;
};

// "warning: ...", "note: ..." or "error: ...", one line without its line
// end; built in place, so that reporting never needs memory.
struct WarningText {
    char text[1024];
};

WarningText source_warning_text(const SourceWarning& warning);

// The text of an error in a reference source read with a code page. The
// translation is read in the same code page, so a reference written in the
// code page already is given compiled, not compiled without the option.
WarningText reference_warning_text(const SourceWarning& warning);
