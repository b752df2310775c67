// The language source reader. Every line is acted on by its first byte:
// messages (L), terminal and unattended remaps (T, U), product texts (P),
// ANSI translations (A), a "?DOS" prefix that is stripped, and everything
// else skipped. Tables are filled in place as the lines come; what does not
// fit is still counted, so the checks after the input can say by how much.
// A line that is read but most likely not as it was meant is reported as a
// warning at its physical line.
#include "read_language_source.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "byte_masks.h"
#include "code_pages.h"
#include "decode_escapes.h"
#include "input_file.h"
#include "line_kinds.h"
#include "little_endian.h"
#include "product_texts.h"
#include "read_number.h"
#include "report_reason.h"
#include "scan_numbers.h"
#include "source_lines.h"

namespace {

constexpr auto message_capacity = static_cast<std::int64_t>(max_messages);
constexpr auto message_text_capacity = static_cast<std::int64_t>(max_message_text_bytes);

struct ReadState {
    ReadState(LanguageTables& filled, SourceWarnings& told, const ReportStreams& reports,
              MessageLocations* located)
        : tables(filled), warnings(told), streams(reports), locations(located) {}

    LanguageTables& tables;
    SourceWarnings& warnings;
    ReportStreams streams;
    MessageLocations* locations;  // null: not asked for
    std::uint16_t code_page = 0;
    const CodePage* page = nullptr;  // of code_page; null for none
    std::int64_t lines_not_converted = 0;
    std::int64_t line = 0;              // the physical line being read
    std::int64_t header_line = 0;       // the line that declared the count
    std::int64_t first_past_count = 0;  // the line of the first message past that count
    std::array<std::int64_t, product_code_count + 1> product_lines{};  // by code + 1; 0: none yet
    // The rest of a line longer than 253 bytes, told of once the line ends.
    std::int64_t first_cut_column = 0;  // 0 while no piece is counted
    std::int64_t last_cut_column = 0;
    CutPieces cut_pieces;
    bool not_text_reported = false;
    std::int16_t declared_count = 0;
    std::int64_t messages_read = 0;
    std::int64_t required_bytes = 0;
    std::size_t next_message_byte = 0;
    std::int64_t terminal_lines = 0;
    std::int64_t unattended_lines = 0;
    std::int64_t ansi_bytes_needed = 0;
    ProductTexts products;
    SourceRead result = SourceRead::read;
};

void warn(ReadState& state, const SourceWarning& warning) { state.warnings.report(warning); }

// An event whose words name no value, at the line being read.
void warn(ReadState& state, SourceEvent event) {
    warn(state, SourceWarning::plain(event, state.line));
}

void read_header_line(ReadState& state, const std::uint8_t* text) {
    std::uint16_t declared = 0;
    if (!scan_decimal(text, declared)) {
        warn(state, SourceEvent::header_without_number);
        return;
    }
    if (declared == 0) {
        warn(state, SourceEvent::header_count_zero);
        return;
    }
    state.declared_count = static_cast<std::int16_t>(declared);
    state.header_line = state.line;
    if (state.locations != nullptr) state.locations->header_line = state.line;
    if (state.declared_count > static_cast<std::int64_t>(max_messages)) {
        std::fprintf(state.streams.out, "Messages in file = %d, Pointer array size = %zu\n",
                     state.declared_count, max_messages);
        state.result = SourceRead::declared_count_above_capacity;
    }
}

bool is_letter(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// A stored text whose last ESC [ no letter follows was cut inside that
// sequence, by the ';' that ended it: the sequence as escapes write it,
// ESC and every byte that is no printable ASCII as \x and two digits.
void check_cut_sequence(ReadState& state, const std::uint8_t* text, std::size_t length) {
    std::size_t start = length;
    // Most texts hold no ESC at all, which one search tells.
    for (const void* found = std::memchr(text, 0x1b, length); found != nullptr;) {
        auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text);
        if (at + 1 < length && text[at + 1] == '[') start = at;
        found = std::memchr(text + at + 1, 0x1b, length - at - 1);
    }
    if (start == length || std::any_of(text + start, text + length, is_letter)) return;
    char shown[4 * max_line_bytes + 1];
    std::size_t used = 0;
    for (std::size_t at = start; at < length; ++at) {
        if (text[at] >= ' ' && text[at] < 127)
            shown[used++] = static_cast<char>(text[at]);
        else
            used += static_cast<std::size_t>(
                std::snprintf(shown + used, sizeof shown - used, "\\x%02x", text[at]));
    }
    warn(state, SourceWarning::sequence_cut(state.line, {shown, used}));
}

// Warns of the first backslash that starts no escape, and of a ';' that
// ends the decoded `text` inside an escape sequence.
void warn_of_decoding(ReadState& state, const std::uint8_t* text, const DecodedText& decoded) {
    if (decoded.first_unknown != 0)
        warn(state, SourceWarning::unknown_escape(state.line, decoded.first_unknown));
    if (decoded.end.byte == ';') check_cut_sequence(state, text, decoded.before_zero);
}

bool is_greek(char32_t character) {
    return (character >= 0x370 && character <= 0x3ff) ||
           (character >= 0x1f00 && character <= 0x1fff);
}

// The character that ends at text[end - 1] of the decoded text: in the code
// page, or else where the bytes there are UTF-8; 0 for none.
char32_t character_before(const ReadState& state, const std::uint8_t* text, std::size_t end) {
    if (end == 0) return 0;
    if (state.page != nullptr) return code_page_character(*state.page, text[end - 1]);
    for (std::size_t length = 2; length <= 3 && length <= end; ++length) {
        char32_t character = 0;
        if (decode_utf8(text + end - length, length, character) == static_cast<int>(length))
            return character;
    }
    return 0;
}

// The warning line has room for a comment of this many bytes.
constexpr std::size_t shown_comment_room = 320;

// The comment in UTF-8, whole characters only and at most as much as the
// warning line holds: from the code page where one is given, else as the
// UTF-8 it is. A control character, or a byte that is no UTF-8, stands as
// \x and two digits, so that the warning is one line of printable text.
std::size_t show_comment(const CodePage* page, const std::uint8_t* rest, std::size_t size,
                         char* shown) {
    std::size_t used = 0;
    for (std::size_t at = 0; at < size;) {
        char32_t character = 0;
        int length = 1;
        if (page != nullptr)
            character = code_page_character(*page, rest[at]);
        else
            length = decode_utf8(rest + at, size - at, character);
        bool printable = length > 0 && character >= ' ' && character != 127 &&
                         (character < 0x80 || character >= 0xa0);
        char piece[longest_utf8_character + 1];
        std::size_t piece_size = 0;
        if (printable) {
            piece_size = encode_utf8(character, piece);
        } else {
            length = 1;
            piece_size =
                static_cast<std::size_t>(std::snprintf(piece, sizeof piece, "\\x%02x", rest[at]));
        }
        if (used + piece_size > shown_comment_room) break;
        std::memcpy(shown + used, piece, piece_size);
        used += piece_size;
        at += static_cast<std::size_t>(length);
    }
    return used;
}

// In Greek ';' is the question mark, but in a message it ends the text: a
// message that goes on after one right after a Greek letter most likely
// lost the rest. The rest of the line, which decoding leaves as it was, is
// shown in UTF-8, without the blanks around it; a zero byte ends it.
void check_greek_question_mark(ReadState& state, const std::uint8_t* text, std::size_t length,
                               RawText raw, const DecodedEnd& end) {
    if (end.byte != ';' || !is_greek(character_before(state, text, length))) return;
    const std::uint8_t* rest = raw.bytes + end.written + 1;
    std::size_t size = raw.size - end.written - 1;
    if (const void* zero = std::memchr(rest, 0, size))
        size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - rest);
    while (size > 0 && (rest[size - 1] == ' ' || rest[size - 1] == '\n')) --size;
    while (size > 0 && rest[0] == ' ') {
        ++rest;
        --size;
    }
    if (size == 0) return;
    char shown[shown_comment_room];
    std::size_t used = show_comment(state.page, rest, size, shown);
    warn(state, SourceWarning::semicolon_after_greek(state.line, {shown, used}));
}

// The first line that does not fit a table is named, once; the checks after
// the input tell by how much.
void warn_when_full(ReadState& state, SourceEvent event, std::int64_t before, std::int64_t after,
                    std::int64_t capacity) {
    if (before <= capacity && after > capacity)
        warn(state, SourceWarning::table_full(event, state.line, capacity));
}

// No message is stored past the 1000th, nor once fewer than two bytes are
// left: each takes its text and a zero byte, and an empty one is no message.
// Both counts only grow, so the storage is then full for good. It can be
// full only after the header line, which needs its text decoded.
bool storage_full(const ReadState& state) {
    return state.messages_read >= message_capacity ||
           state.required_bytes + 2 > message_text_capacity;
}

// Whether the `size` bytes at `text` hold an ESC, 16 at a time: a library
// search costs more than the search itself on a text this short. The first
// 64 are looked at whatever the size, without a branch on how many of them
// to look at, which the varying lengths of texts would make the processor
// guess wrong; so 63 bytes past the text must be readable.
bool holds_esc(const std::uint8_t* text, std::size_t size) {
    std::uint64_t found = 0;
    for (std::size_t at = 0; at < 64; at += mask_block_size)
        found |= std::uint64_t{byte_mask<0x1b>(text + at)} << at;
    if (size < 64) return (found & ((std::uint64_t{1} << size) - 1)) != 0;
    for (std::size_t at = 64; at < size && found == 0; at += mask_block_size) {
        std::uint32_t mask = byte_mask<0x1b>(text + at);
        found |= size - at < mask_block_size ? mask & ((1U << (size - at)) - 1) : mask;
    }
    return found != 0;
}

// Whether the decoded bytes of a text that was only measured decide a
// warning: only a text that a ';' ended is looked at, for an escape
// sequence that the ';' cut, which needs an ESC byte, or for the Greek
// letter before it, which needs a byte past ASCII or, in a code page, a
// Greek one as the last.
bool needs_decoded_bytes(const ReadState& state, RawText raw, const DecodedText& measured) {
    if (measured.end.byte != ';' || measured.length == 0) return false;
    if (measured.escape_gave_esc || holds_esc(raw.bytes, measured.end.written)) return true;
    if (state.page != nullptr) return is_greek(code_page_character(*state.page, measured.last));
    return measured.last >= 0x80;
}

// The counts that every message after the header line moves, whether it
// is stored or not: the first line past the declared count is named, and
// the first that does not fit the storage.
void count_message(ReadState& state, std::size_t length) {
    if (state.first_past_count == 0 && state.messages_read >= state.declared_count)
        state.first_past_count = state.line;
    warn_when_full(state, SourceEvent::messages_full, state.messages_read, state.messages_read + 1,
                   message_capacity);
    warn_when_full(state, SourceEvent::message_text_full, state.required_bytes,
                   state.required_bytes + static_cast<std::int64_t>(length) + 1,
                   message_text_capacity);
    state.required_bytes += static_cast<std::int64_t>(length) + 1;
    ++state.messages_read;
}

// What a message of `length` decoded bytes in `text`, its first zero byte
// excluded, adds to the table, and the header line's count, which a message
// line before the first with text declares.
void take_message(ReadState& state, const std::uint8_t* text, std::size_t length) {
    if (length == 0) {
        if (state.declared_count != 0) warn(state, SourceEvent::empty_message);
        return;
    }
    if (state.declared_count == 0) {
        read_header_line(state, text);
        return;
    }
    auto index = static_cast<std::size_t>(state.messages_read);
    count_message(state, length);
    if (state.required_bytes > message_text_capacity || index >= max_messages) return;
    LanguageTables& tables = state.tables;
    std::memcpy(&tables.message_text[state.next_message_byte], text, length + 1);
    write32le(&tables.message_pointers[index * text_address_size],
              compiler_message_base + static_cast<std::uint32_t>(state.next_message_byte));
    state.next_message_byte += length + 1;
    if (state.locations != nullptr) state.locations->message_lines[index] = state.line;
}

void read_decoded_message(ReadState& state, RawText raw) {
    // Room for the longest line with a backslash before each Greek question
    // mark, and the zero byte after it.
    std::uint8_t text[2 * max_line_bytes + 1];
    DecodedText decoded = decode_escapes(raw, text);
    warn_of_decoding(state, text, decoded);
    check_greek_question_mark(state, text, decoded.length, raw, decoded.end);
    take_message(state, text, decoded.before_zero);
}

// Once the storage is full, a message is only measured, unless a warning
// needs its decoded bytes: most messages of a long source are of this kind.
void read_message_line(ReadState& state, RawText raw) {
    if (!storage_full(state)) {
        read_decoded_message(state, raw);
        return;
    }
    DecodedText measured = measure_escapes(raw);
    if (needs_decoded_bytes(state, raw, measured)) {
        read_decoded_message(state, raw);
        return;
    }
    if (measured.first_unknown != 0)
        warn(state, SourceWarning::unknown_escape(state.line, measured.first_unknown));
    // The storage can be full only after the header line.
    if (measured.before_zero == 0) {
        warn(state, SourceEvent::empty_message);
    } else if (state.first_past_count != 0 && state.messages_read > message_capacity &&
               state.required_bytes > message_text_capacity) {
        // Past both capacities and the declared count nothing more is
        // named: most messages of a long source are counted here.
        state.required_bytes += static_cast<std::int64_t>(measured.before_zero) + 1;
        ++state.messages_read;
    } else {
        count_message(state, measured.before_zero);
    }
}

// The entry's first word takes the line's second number and its second word
// the first; a number that cannot be read leaves its word, and every later
// one, zero.
void read_remap_line(ReadState& state, const std::uint8_t* rest, LineKind kind) {
    LanguageTables& tables = state.tables;
    bool terminal = kind == LineKind::terminal_remap;
    std::uint8_t* table = terminal ? tables.terminal_remaps.get() : tables.unattended_remaps.get();
    std::int64_t& lines_read = terminal ? state.terminal_lines : state.unattended_lines;
    std::int16_t& count = terminal ? tables.terminal_remap_count : tables.unattended_remap_count;
    const auto capacity = static_cast<std::int64_t>(max_remaps);
    warn_when_full(
        state, terminal ? SourceEvent::terminal_remaps_full : SourceEvent::unattended_remaps_full,
        lines_read, lines_read + 1, capacity);
    if (lines_read < capacity) {
        std::uint8_t* entry = table + lines_read * remap_entry_size;
        std::uint16_t value = 0;
        int numbers = 0;
        if (scan_hexadecimal(rest, unlimited_width, value)) {
            write16le(entry + 2, value);
            numbers = 1;
            if (scan_hexadecimal(rest, unlimited_width, value)) {
                write16le(entry, value);
                numbers = 2;
            }
        }
        if (numbers < 2)
            warn(state,
                 SourceWarning::remap_numbers_missing(state.line, kind_letter(kind), numbers));
        ++count;
    }
    ++lines_read;
}

// The number as written is its digits and the sign before them.
std::string_view written_number(const std::uint8_t* rest, const std::uint8_t* end) {
    const std::uint8_t* start = end;
    while (start > rest && start[-1] >= '0' && start[-1] <= '9') --start;
    if (start > rest && (start[-1] == '-' || start[-1] == '+')) --start;
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)};
}

bool is_product_code(std::int16_t code) {
    return code >= -1 && code < static_cast<std::int16_t>(product_code_count);
}

void check_product_code(ReadState& state, const std::uint8_t* rest, const std::uint8_t* end,
                        std::int32_t value, std::int16_t code) {
    if (end == rest) {
        warn(state, SourceEvent::product_code_missing);
        return;
    }
    if (is_product_code(code) && value == code) return;
    std::string_view written = written_number(rest, end);
    warn(state, is_product_code(code)
                    ? SourceWarning::product_code_wrapped(state.line, code, value, written)
                    : SourceWarning::product_code_outside(state.line, code, value, written));
}

// A later line for a code replaces what an earlier one set.
void check_product_given_before(ReadState& state, std::int16_t code) {
    std::int64_t& earlier = state.product_lines[static_cast<std::size_t>(code + 1)];
    if (earlier != 0) {
        warn(state, SourceWarning::product_given_again(state.line, code));
        warn(state, SourceWarning::product_given_before(earlier, code));
    }
    earlier = state.line;
}

void read_product_line(ReadState& state, std::uint8_t* rest) {
    const std::uint8_t* text_start = nullptr;
    std::int32_t value = read_number(rest, 10, &text_start);
    auto code = static_cast<std::int16_t>(value);
    check_product_code(state, rest, text_start, value, code);
    while (*text_start == ' ') ++text_start;
    std::size_t length = std::strlen(reinterpret_cast<const char*>(text_start));
    while (length > 0 && (text_start[length - 1] == ' ' || text_start[length - 1] == '\n'))
        --length;
    if (!is_product_code(code)) return;
    check_product_given_before(state, code);
    bool overflowed = state.products.overflowed;
    if (code == -1)
        set_default_product_text(state.products, state.tables, text_start, length);
    else
        set_product_text(state.products, state.tables, static_cast<std::size_t>(code), text_start,
                         length);
    if (!overflowed && state.products.overflowed)
        warn(state, SourceWarning::table_full(SourceEvent::product_text_full, state.line,
                                              static_cast<std::int64_t>(max_product_text_bytes)));
}

// Whether an A line has its blank in column 6 and none in column 7; warns
// of the one that does not.
bool has_ansi_columns(ReadState& state, const std::uint8_t* line, std::size_t line_size) {
    if (line_size < 6 || line[5] == '\n') {
        warn(state, SourceEvent::ansi_line_short);
        return false;
    }
    if (line[5] != ' ') {
        warn(state, SourceEvent::ansi_column_six);
        return false;
    }
    if (line[6] == ' ') {
        warn(state, SourceEvent::ansi_column_seven);
        return false;
    }
    return true;
}

// Columns 2 to 5 hold the key, column 6 a blank, and the text runs from
// column 7 to the first blank.
void read_ansi_line(ReadState& state, std::uint8_t* line) {
    const std::uint8_t* key_start = line + 1;
    std::uint16_t key = 0;  // stays 0 when no hexadecimal number is there
    bool key_read = scan_hexadecimal(key_start, 4, key);
    std::size_t line_size = std::strlen(reinterpret_cast<const char*>(line));
    if (!has_ansi_columns(state, line, line_size)) return;
    if (!key_read) warn(state, SourceEvent::ansi_key_unreadable);

    std::uint8_t* text = line + 6;
    if (auto* blank = static_cast<std::uint8_t*>(std::memchr(text, ' ', line_size - 6))) *blank = 0;
    DecodedText decoding = decode_escapes({text, line_size - 6}, text);
    warn_of_decoding(state, text, decoding);
    std::size_t kept = decoding.before_zero;
    std::size_t decoded = decoding.length;
    warn_when_full(state, SourceEvent::ansi_table_full, state.ansi_bytes_needed,
                   state.ansi_bytes_needed + 3 + static_cast<std::int64_t>(decoded),
                   static_cast<std::int64_t>(max_ansi_bytes));
    state.ansi_bytes_needed += 3 + static_cast<std::int64_t>(decoded);
    if (state.ansi_bytes_needed > static_cast<std::int64_t>(max_ansi_bytes)) return;

    LanguageTables& tables = state.tables;
    std::uint8_t* entry =
        &tables.ansi_translations[static_cast<std::size_t>(tables.ansi_byte_count)];
    write16le(entry, key);
    entry[2] = static_cast<std::uint8_t>(decoded);
    std::memcpy(entry + 3, text, kept);
    std::memset(entry + 3 + kept, 0, decoded - kept);
    ++tables.ansi_entry_count;
    tables.ansi_byte_count = static_cast<std::int16_t>(tables.ansi_byte_count + 3 + decoded);
}

// Byte by byte, so that the zero byte ending a short line stops the
// comparison before it reads past the line.
bool starts_with_dos(const std::uint8_t* rest) {
    return rest[0] == 'D' && rest[1] == 'O' && rest[2] == 'S';
}

// The rest of a cut line is read by its own first byte, which may give it
// another kind than the line it was cut from; a rest that holds only the
// line feed changes nothing.
void count_cut_piece(ReadState& state, const SourceLine& cut, LineKind kind) {
    if (cut.size == 1 && cut.last == '\n') return;
    if (state.first_cut_column == 0) state.first_cut_column = static_cast<std::int64_t>(cut.column);
    state.last_cut_column =
        static_cast<std::int64_t>(cut.column + cut.size - 1 - (cut.last == '\n' ? 1 : 0));
    ++state.cut_pieces.taken_as[static_cast<std::size_t>(kind)];
}

// One warning for every piece of a line would let one long line take all
// that are shown.
void warn_of_cut_line(ReadState& state) {
    if (state.first_cut_column == 0) return;
    warn(state, SourceWarning::line_cut(state.line, state.first_cut_column, state.last_cut_column,
                                        state.cut_pieces));
    state.first_cut_column = 0;
    state.cut_pieces = {};
}

// The places of the Greek question marks in a line, from its start.
struct QuestionMarks {
    std::size_t at[max_line_bytes];
    std::size_t count = 0;
};

// A Greek question mark is a ';' of the text: each gets the backslash that
// '\;' has, unless one that starts an escape stands before it already.
// Only those from `text_from` on, where the text of the line begins.
// Returns the size of the line with them.
std::size_t escape_question_marks(std::uint8_t* line, std::size_t size, const QuestionMarks& marks,
                                  std::size_t text_from) {
    std::size_t added = 0;
    for (std::size_t i = 0; i < marks.count; ++i) {
        std::size_t at = marks.at[i] + added;
        if (marks.at[i] < text_from) continue;
        std::size_t backslashes = 0;
        while (backslashes < at && line[at - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 != 0) continue;
        std::memmove(line + at + 1, line + at, size + added + 1 - at);
        line[at] = '\\';
        ++added;
    }
    return size + added;
}

// The size of the line's "?DOS" prefixes, after which its kind letter
// stands. The line ends with a line feed or a zero byte, which ends the
// search.
std::size_t prefix_size(const std::uint8_t* line) {
    std::size_t size = 0;
    while (line[size] == '?' && starts_with_dos(line + size + 1)) size += 4;
    return size;
}

// Whether the line is one that the reader reads rather than skips.
bool is_read(std::uint8_t first) { return line_kind(first) != LineKind::skipped; }

// `buffer` holds the `size` bytes of `source_line` and a zero byte after
// them; the line ends at its first zero byte, which stands for its end.
void read_line(ReadState& state, std::uint8_t* buffer, std::size_t size,
               const SourceLine& source_line, const QuestionMarks& marks) {
    state.line = source_line.number;
    std::uint8_t* line = buffer + prefix_size(buffer);
    LineKind kind = line_kind(line[0]);
    if (source_line.column > 1) count_cut_piece(state, source_line, kind);
    auto text_from = static_cast<std::size_t>(line - buffer) + (kind == LineKind::ansi ? 6 : 1);
    if (marks.count > 0 && (kind == LineKind::message || kind == LineKind::ansi))
        size = escape_question_marks(buffer, size, marks, text_from);
    switch (kind) {
    case LineKind::message:
        read_message_line(state, {line + 1, static_cast<std::size_t>(buffer + size - line - 1)});
        break;
    case LineKind::terminal_remap:
    case LineKind::unattended_remap: read_remap_line(state, line + 1, kind); break;
    case LineKind::product: read_product_line(state, line + 1); break;
    case LineKind::ansi: read_ansi_line(state, line); break;
    case LineKind::skipped: break;  // also a "?" without "DOS"
    }
    // The piece that ends with the line feed is the last of its line.
    if (source_line.column > 1 && source_line.last == '\n') warn_of_cut_line(state);
}

// The lines of every kind read, and those that a "?DOS" prefix may make one.
constexpr FirstBytes kind_bytes = [] {
    FirstBytes wanted{};
    for (char letter : kind_letters) wanted[static_cast<std::uint8_t>(letter)] = true;
    wanted['?'] = true;
    return wanted;
}();

// A zero byte anywhere, or control bytes making more than a tenth of the
// start of the file: one warning, at the first line that shows it, once the
// reading has come that far.
void check_text(ReadState& state, const SourceLines& lines, std::int64_t line_reached) {
    if (state.not_text_reported) return;
    const OpeningControls& opening = lines.opening_controls();
    std::int64_t zero_line = lines.zero_byte_line();
    bool controls = opening.controls * 10 > opening.bytes;
    // A zero byte is the plainer sign, where it is also the first.
    bool zero_first = zero_line != 0 && (!controls || zero_line <= opening.first_line);
    std::int64_t line = zero_first ? zero_line : controls ? opening.first_line : 0;
    if (line == 0 || line > line_reached) return;
    state.not_text_reported = true;
    warn(state, zero_first
                    ? SourceWarning::plain(SourceEvent::zero_byte, line)
                    : SourceWarning::control_bytes(line, static_cast<std::int64_t>(opening.bytes)));
}

void report_fault(ReadState& state, const SourceFault& fault) {
    ++state.lines_not_converted;
    auto column = static_cast<std::int64_t>(fault.column);
    switch (fault.kind) {
    case StreamFaultKind::not_in_code_page:
        warn(state, SourceWarning::not_in_code_page(fault.line, fault.character, state.code_page));
        break;
    case StreamFaultKind::not_utf8:
        warn(state, SourceWarning::not_utf8(fault.line, column, state.code_page, fault.byte));
        break;
    case StreamFaultKind::unpaired_surrogate:
        warn(state, SourceWarning::unpaired_surrogate(fault.line, column, fault.character));
        break;
    case StreamFaultKind::utf16_cut_short:
        warn(state, SourceWarning::utf16_cut_short(fault.line, column, fault.byte));
        break;
    }
}

// A character that the page lacks matters only in a line that the reader
// reads: one that it skips is never stored, and its stand-in byte cannot
// make it another kind of line. Bytes that are no text are told anywhere.
void report_fault_in(ReadState& state, const SourceFault& fault, bool line_is_read) {
    if (line_is_read || fault.kind != StreamFaultKind::not_in_code_page) report_fault(state, fault);
}

// The faults of the lines passed over, which are all skipped.
void report_passed_faults(ReadState& state, SourceLines& lines) {
    SourceFault fault;
    while (lines.take_passed_fault(fault)) report_fault_in(state, fault, false);
}

// Each line that could not be converted is told when the reading comes to
// it, among the warnings of the lines around it.
void report_faults(ReadState& state, SourceLines& lines, const SourceLine& line,
                   bool line_is_read) {
    SourceFault fault;
    while (lines.take_fault(line, fault)) {
        bool in_line = fault.line == line.number && fault.column >= line.column;
        report_fault_in(state, fault, in_line && line_is_read);
    }
}

// Told at the end, as the whole source must be UTF-8 for it.
void check_utf8_text(ReadState& state, const SourceLines& lines) {
    FirstMultibyte first;
    if (lines.is_utf8_text(first))
        warn(state, SourceWarning::utf8_text(first.line, first.character));
}

enum class LinesRead { whole, failed, utf16_refused };

// Without a code page, UTF-16 is not read at all: every line read as bytes
// would be skipped, or worse.
bool refuse_utf16(ReadState& state, const SourceLines& lines) {
    if (lines.utf16_mark() == 0 || state.page != nullptr) return false;
    warn(state, SourceWarning::utf16_without_code_page(lines.utf16_mark()));
    return true;
}

LinesRead finish_lines(ReadState& state, SourceLines& lines, LineStatus status) {
    warn_of_cut_line(state);
    report_passed_faults(state, lines);
    check_text(state, lines, INT64_MAX);
    const TextAfterCtrlZ& after_ctrl_z = lines.text_after_ctrl_z();
    if (after_ctrl_z.lines != 0)
        warn(state, SourceWarning::text_after_ctrl_z(after_ctrl_z.ctrl_z_line, after_ctrl_z.lines));
    if (status == LineStatus::end_of_input) check_utf8_text(state, lines);
    return status == LineStatus::end_of_input ? LinesRead::whole : LinesRead::failed;
}

// The faults of the line and of those passed over before it, and the signs
// of a file that is no text that it brings.
void check_line(ReadState& state, SourceLines& lines, const SourceLine& line, bool line_is_read) {
    // Most sources have no fault, and so cost a test per line.
    if (lines.has_fault()) report_faults(state, lines, line, line_is_read);
    // Most files hold neither sign, and so cost a test per line.
    if (lines.zero_byte_line() != 0 || lines.opening_controls().controls != 0)
        check_text(state, lines, line.number);
}

// A message line that ends with its line feed is decoded where it lies in
// the chunk, without the copy into a line buffer that every other line
// takes: most lines of most sources are of this kind. Its text runs to the
// byte before the line feed, or before the carriage return that the line
// feed stands in for with it. Returns false for any other line.
bool read_message_in_chunk(ReadState& state, SourceLines& lines, const SourceLine& line,
                           const QuestionMarks& marks) {
    if (line.last != '\n' || line.column != 1 || marks.count != 0) return false;
    std::size_t prefix = prefix_size(line.bytes);
    if (line_kind(line.bytes[prefix]) != LineKind::message) return false;
    check_line(state, lines, line, true);
    state.line = line.number;
    read_message_line(state, {line.bytes + prefix + 1, line.size - prefix - 2});
    return true;
}

// Room for the zero byte that ends the longest line with a backslash before
// each Greek question mark, and for the decoder to read past it.
using LineBuffer = std::array<std::uint8_t, 2 * max_line_bytes + 1 + decoding_overrun>;

// A line with its faults and Greek question marks taken.
void read_taken_line(ReadState& state, SourceLines& lines, const SourceLine& line,
                     const QuestionMarks& marks, LineBuffer& buffer) {
    if (read_message_in_chunk(state, lines, line, marks)) return;
    std::memcpy(buffer.data(), line.bytes, line.size - 1);
    buffer[line.size - 1] = line.last;
    buffer[line.size] = 0;
    check_line(state, lines, line, is_read(buffer[prefix_size(buffer.data())]));
    read_line(state, buffer.data(), line.size, line, marks);
}

// A line that the line cutter handed out many at a time, for which no fault
// and no sign of a file that is no text waits.
void read_plain_line(ReadState& state, SourceLines& lines, const PlainLine& line,
                     LineBuffer& buffer) {
    std::size_t prefix = prefix_size(line.bytes);
    if (line_kind(line.bytes[prefix]) != LineKind::message) {
        static const QuestionMarks none{};
        read_taken_line(state, lines, source_line(line), none, buffer);
        return;
    }
    state.line = line.number;
    read_message_line(state, {line.bytes + prefix + 1, line.size - prefix - 2});
}

// The lines that the line cutter hands out many at a time hold no fault and
// no Greek question mark; while the file shows no sign of being no text,
// nothing else waits for their place.
bool reads_plain_lines(const SourceLines& lines) {
    return lines.zero_byte_line() == 0 && lines.opening_controls().controls == 0;
}

LinesRead read_lines(ReadState& state, std::FILE* source, std::string_view head) {
    static_assert(line_read_ahead >= decoding_overrun);
    SourceLines lines(source, state.page, head);
    SourceLine line;
    LineBuffer buffer{};
    QuestionMarks marks;
    constexpr std::size_t plain_room = 64;
    std::array<PlainLine, plain_room> plain;
    for (bool first = true;; first = false) {
        std::size_t plain_count =
            first || !reads_plain_lines(lines)
                ? 0
                : lines.next_plain_lines(kind_bytes, plain.data(), plain_room);
        for (std::size_t i = 0; i < plain_count; ++i)
            read_plain_line(state, lines, plain[i], buffer);
        if (plain_count > 0) continue;
        marks.count = 0;
        LineStatus status = lines.next(kind_bytes, line);
        if (first && refuse_utf16(state, lines)) return LinesRead::utf16_refused;
        if (status == LineStatus::faults_waiting) {
            report_passed_faults(state, lines);
            continue;
        }
        if (status != LineStatus::line) return finish_lines(state, lines, status);
        while (lines.take_question_mark(line, marks.at[marks.count])) ++marks.count;
        read_taken_line(state, lines, line, marks, buffer);
    }
}

// A line that could not be converted holds a stand-in byte, so what was read
// is not the source that was meant. Its error on standard error names it.
void check_conversion(ReadState& state) {
    if (state.lines_not_converted != 0) state.result = SourceRead::lines_not_converted;
}

void check_after_input(ReadState& state) {
    if (state.messages_read > message_capacity) {
        std::fprintf(state.streams.out,
                     "%" PRId64 " messages read exceeds pointer array size of %zu\n",
                     state.messages_read, max_messages);
        state.result = SourceRead::too_many_messages;
    }
    if (state.required_bytes > message_text_capacity) {
        std::fprintf(state.streams.out,
                     "Required memory of %" PRId64 " bytes exceeds %zu bytes available\n",
                     state.required_bytes, max_message_text_bytes);
        state.result = SourceRead::message_text_too_long;
    }
    if (state.declared_count != state.messages_read) {
        std::fprintf(state.streams.out,
                     "Count of %d lines does not match %" PRId64 " lines actually read\n",
                     state.declared_count, state.messages_read);
        state.result = SourceRead::declared_count_not_matched;
        warn(state, SourceWarning::count_declared_here(state.header_line, state.declared_count));
        // Set when there are more messages than declared, or any at all
        // after a negative count.
        if (state.first_past_count != 0)
            warn(state,
                 SourceWarning::first_past_count(state.first_past_count, state.declared_count));
    }
}

void check_table_capacities(ReadState& state) {
    const auto remap_capacity = static_cast<std::int64_t>(max_remaps);
    if (state.terminal_lines > remap_capacity) {
        std::fprintf(state.streams.out,
                     "%" PRId64 " terminal remap lines exceed table size of %zu\n",
                     state.terminal_lines, max_remaps);
        state.result = SourceRead::too_many_terminal_remaps;
    }
    if (state.unattended_lines > remap_capacity) {
        std::fprintf(state.streams.out,
                     "%" PRId64 " unattended remap lines exceed table size of %zu\n",
                     state.unattended_lines, max_remaps);
        state.result = SourceRead::too_many_unattended_remaps;
    }
    if (state.products.overflowed) {
        std::fprintf(state.streams.out,
                     "Product text of %" PRId64 " bytes exceeds %zu bytes available\n",
                     state.products.most_needed, max_product_text_bytes);
        state.result = SourceRead::product_text_too_long;
    }
    if (state.ansi_bytes_needed > static_cast<std::int64_t>(max_ansi_bytes)) {
        std::fprintf(state.streams.out,
                     "ANSI translate data of %" PRId64 " bytes exceeds %zu bytes available\n",
                     state.ansi_bytes_needed, max_ansi_bytes);
        state.result = SourceRead::ansi_translations_too_long;
    }
}

void finish_message_table(ReadState& state) {
    LanguageTables& tables = state.tables;
    tables.message_count = static_cast<std::int16_t>(state.messages_read);
    tables.message_text_bytes = static_cast<std::int16_t>(state.required_bytes);
    write32le(&tables.message_pointers[state.messages_read * text_address_size], 0);
}

}  // namespace

bool is_input_failure(SourceRead read) {
    switch (read) {
    case SourceRead::not_opened:
    case SourceRead::not_read: return true;
    case SourceRead::read:
    case SourceRead::declared_count_above_capacity:
    case SourceRead::too_many_messages:
    case SourceRead::message_text_too_long:
    case SourceRead::declared_count_not_matched:
    case SourceRead::too_many_terminal_remaps:
    case SourceRead::too_many_unattended_remaps:
    case SourceRead::product_text_too_long:
    case SourceRead::ansi_translations_too_long:
    case SourceRead::lines_not_converted:
    case SourceRead::utf16_without_code_page: return false;
    }
    return false;
}

SourceRead read_language_source(const char* path, std::uint16_t code_page, LanguageTables& tables,
                                SourceWarnings& warnings, const ReportStreams& streams,
                                MessageLocations* locations) {
    std::FILE* source = open_input_file(path);
    if (source == nullptr) {
        const char* reason = input_failure_reason();
        std::fprintf(streams.out, "Can not open input file %s\n", path);
        report_reason(streams, "VORAC", path, reason);
        return SourceRead::not_opened;
    }
    std::setvbuf(source, nullptr, _IONBF, 0);
    SourceRead result = read_open_language_source(path, source, {}, code_page, tables, warnings,
                                                  streams, locations);
    std::fclose(source);
    return result;
}

SourceRead read_open_language_source(const char* path, std::FILE* source, std::string_view head,
                                     std::uint16_t code_page, LanguageTables& tables,
                                     SourceWarnings& warnings, const ReportStreams& streams,
                                     MessageLocations* locations) {
    ReadState state(tables, warnings, streams, locations);
    state.code_page = code_page;
    state.page = find_code_page(code_page);
    LinesRead read = read_lines(state, source, head);
    if (read == LinesRead::utf16_refused) return SourceRead::utf16_without_code_page;
    if (read == LinesRead::failed) {
        const char* reason = input_failure_reason();
        std::fprintf(streams.out, "Error reading input file %s\n", path);
        report_reason(streams, "VORAC", path, reason);
        return SourceRead::not_read;
    }
    check_conversion(state);
    check_after_input(state);
    check_table_capacities(state);
    if (state.result == SourceRead::read) finish_message_table(state);
    return state.result;
}
