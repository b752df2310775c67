// What the reader tells about lines of the language source that it read,
// but most likely not as they were meant: each warning or note names what
// happened, at a physical line. The reader decides when one arises; the
// words for each are here, the same for whoever receives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "line_kinds.h"

enum class SourceEvent : std::uint8_t {
    line_cut,               // a line longer than 253 bytes, once it has ended
    empty_message,          // an L line after the header line with no text
    header_without_number,  // the header line does not start with a number
    header_count_zero,      // the header line declares 0
    unknown_escape,         // a backslash that starts no escape
    remap_numbers_missing,  // a remap line with fewer than two numbers
    product_code_outside,   // a product code outside -1 to 255, whose line is ignored
    product_code_missing,   // a P line without digits, which sets code 0
    product_code_wrapped,   // a product code taken modulo 16 bits
    product_given_again,    // a product code given before
    product_given_before,   // note: where that code was given
    ansi_line_short,        // an A line that ends before column 6
    ansi_column_six,        // column 6 is not a blank
    ansi_column_seven,      // column 7 is a blank
    ansi_key_unreadable,    // stored with key 0
    messages_full,          // the first line that a table has no room for
    message_text_full,
    terminal_remaps_full,
    unattended_remaps_full,
    product_text_full,
    ansi_table_full,
    count_declared_here,    // note: the header line of a count not matched
    first_past_count,       // note: the first message past that count
    text_after_ctrl_z,      // lines after the Ctrl-Z that ends the input hold text
    zero_byte,              // the file holds a zero byte
    control_bytes,          // the start of the file is full of control bytes
    utf8_text,              // no code page given, and the source is UTF-8 text
    semicolon_after_greek,  // ';' after a Greek letter ends a message
    sequence_cut,           // ';' ends a text inside ESC [
    // The errors, which refuse the source, come last.
    not_utf8,                 // a byte that is not UTF-8, with a code page
    not_in_code_page,         // a character that the code page lacks
    utf16_without_code_page,  // UTF-16 text, without a code page
    unpaired_surrogate,       // half of a UTF-16 surrogate pair
    utf16_cut_short,          // UTF-16 text of an odd number of bytes
};

// Whether the event is an error, which refuses the source, rather than a
// warning or a note.
bool is_source_error(SourceEvent event);

// The pieces that the rest of a line longer than 253 bytes was read as, by
// the kind that each piece's first byte gave it.
struct CutPieces {
    std::array<std::int64_t, line_kinds> taken_as{};  // by LineKind
};

// What the slots `number`, `other`, `kind` and `written` hold depends on the
// event; each event is made by the one of these functions that names it, or
// by `plain` where its words name no value, so that the slots are filled
// in one place.
struct SourceWarning {
    SourceEvent event;
    std::int64_t line;
    std::int64_t number = 0;
    std::int64_t other = 0;
    std::uint8_t kind = 0;
    std::string_view written{};         // valid during the report only
    const CutPieces* pieces = nullptr;  // line_cut; valid during the report only

    // empty_message, header_without_number, header_count_zero,
    // product_code_missing, the ansi_ events and zero_byte.
    static SourceWarning plain(SourceEvent event, std::int64_t line) {
        return {.event = event, .line = line};
    }
    // Columns `first_column` to `last_column` of the line were cut off and
    // read as `pieces`.
    static SourceWarning line_cut(std::int64_t line, std::int64_t first_column,
                                  std::int64_t last_column, const CutPieces& pieces) {
        return {.event = SourceEvent::line_cut,
                .line = line,
                .number = first_column,
                .other = last_column,
                .pieces = &pieces};
    }
    static SourceWarning unknown_escape(std::int64_t line, std::uint8_t escaped) {
        return {.event = SourceEvent::unknown_escape, .line = line, .kind = escaped};
    }
    // `letter`: the line's, of a terminal or an unattended remap.
    static SourceWarning remap_numbers_missing(std::int64_t line, std::uint8_t letter,
                                               std::int64_t numbers_read) {
        return {.event = SourceEvent::remap_numbers_missing,
                .line = line,
                .number = numbers_read,
                .kind = letter};
    }
    // `taken`: the code that the number gives, `value`: the number's value,
    // `written`: the number as written.
    static SourceWarning product_code_outside(std::int64_t line, std::int64_t taken,
                                              std::int64_t value, std::string_view written) {
        return {.event = SourceEvent::product_code_outside,
                .line = line,
                .number = taken,
                .other = value,
                .written = written};
    }
    static SourceWarning product_code_wrapped(std::int64_t line, std::int64_t taken,
                                              std::int64_t value, std::string_view written) {
        return {.event = SourceEvent::product_code_wrapped,
                .line = line,
                .number = taken,
                .other = value,
                .written = written};
    }
    // `code`: -1 for the default text.
    static SourceWarning product_given_again(std::int64_t line, std::int64_t code) {
        return {.event = SourceEvent::product_given_again, .line = line, .number = code};
    }
    static SourceWarning product_given_before(std::int64_t line, std::int64_t code) {
        return {.event = SourceEvent::product_given_before, .line = line, .number = code};
    }
    // One of the _full events; `capacity` in the table's own unit.
    static SourceWarning table_full(SourceEvent event, std::int64_t line, std::int64_t capacity) {
        return {.event = event, .line = line, .number = capacity};
    }
    static SourceWarning count_declared_here(std::int64_t line, std::int64_t declared) {
        return {.event = SourceEvent::count_declared_here, .line = line, .number = declared};
    }
    static SourceWarning first_past_count(std::int64_t line, std::int64_t declared) {
        return {.event = SourceEvent::first_past_count, .line = line, .number = declared};
    }
    // `line`: of the Ctrl-Z; `text_lines`: how many lines after it hold text.
    static SourceWarning text_after_ctrl_z(std::int64_t line, std::int64_t text_lines) {
        return {.event = SourceEvent::text_after_ctrl_z, .line = line, .number = text_lines};
    }
    // `looked_at`: how many bytes at the start of the file were looked at.
    static SourceWarning control_bytes(std::int64_t line, std::int64_t looked_at) {
        return {.event = SourceEvent::control_bytes, .line = line, .number = looked_at};
    }
    // `first`: the first character of more than one byte, at `line`.
    static SourceWarning utf8_text(std::int64_t line, char32_t first) {
        return {.event = SourceEvent::utf8_text, .line = line, .number = first};
    }
    // `rest`: what the ';' made a comment of.
    static SourceWarning semicolon_after_greek(std::int64_t line, std::string_view rest) {
        return {.event = SourceEvent::semicolon_after_greek, .line = line, .written = rest};
    }
    // `sequence`: as escapes write it.
    static SourceWarning sequence_cut(std::int64_t line, std::string_view sequence) {
        return {.event = SourceEvent::sequence_cut, .line = line, .written = sequence};
    }
    static SourceWarning not_utf8(std::int64_t line, std::int64_t column, std::int64_t code_page,
                                  std::uint8_t byte) {
        return {.event = SourceEvent::not_utf8,
                .line = line,
                .number = column,
                .other = code_page,
                .kind = byte};
    }
    static SourceWarning not_in_code_page(std::int64_t line, char32_t character,
                                          std::int64_t code_page) {
        return {.event = SourceEvent::not_in_code_page,
                .line = line,
                .number = character,
                .other = code_page};
    }
    // `mark`: 0xfffe for a file beginning FF FE, 0xfeff for FE FF.
    static SourceWarning utf16_without_code_page(std::int64_t mark) {
        return {.event = SourceEvent::utf16_without_code_page, .line = 1, .number = mark};
    }
    static SourceWarning unpaired_surrogate(std::int64_t line, std::int64_t column, char32_t unit) {
        return {.event = SourceEvent::unpaired_surrogate,
                .line = line,
                .number = column,
                .other = unit};
    }
    // `byte`: the file's last byte, half of a unit.
    static SourceWarning utf16_cut_short(std::int64_t line, std::int64_t column,
                                         std::uint8_t byte) {
        return {
            .event = SourceEvent::utf16_cut_short, .line = line, .number = column, .kind = byte};
    }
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
