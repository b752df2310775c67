// The language source reader. Every line is acted on by its first byte:
// messages (L), terminal and unattended remaps (T, U), product texts (P),
// ANSI translations (A), a "?DOS" prefix that is stripped, and everything
// else skipped. Tables are filled in place as the lines come; what does not
// fit is still counted, so the checks after the input can say by how much.
// A line that is read but most likely not as it was meant is reported as a
// warning at its physical line.
#include "read_language_source.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "code_pages.h"
#include "decode_escapes.h"
#include "input_file.h"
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

void warn(ReadState& state, SourceEvent event, std::int64_t number = 0) {
    warn(state, {.event = event, .line = state.line, .number = number});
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
    if (start == length) return;
    char shown[4 * max_line_bytes + 1];
    std::size_t used = 0;
    for (std::size_t at = start; at < length; ++at) {
        if (is_letter(text[at])) return;
        if (text[at] >= ' ' && text[at] < 127)
            shown[used++] = static_cast<char>(text[at]);
        else
            used += static_cast<std::size_t>(
                std::snprintf(shown + used, sizeof shown - used, "\\x%02x", text[at]));
    }
    warn(state, {.event = SourceEvent::sequence_cut, .line = state.line, .written = {shown, used}});
}

// Decodes in place and warns of the first backslash that starts no escape,
// and of a ';' that ends the text inside an escape sequence. Returns the
// decoded length; `before_zero` receives the length up to the first zero
// byte, and `end` where the text as written ended.
std::size_t decode_text(ReadState& state, std::uint8_t* text, std::size_t& before_zero,
                        DecodedEnd& end) {
    std::int16_t kept = 0;
    std::uint8_t unknown = 0;
    auto decoded = static_cast<std::size_t>(decode_escapes(text, kept, unknown, &end));
    if (unknown != 0)
        warn(state, {.event = SourceEvent::unknown_escape, .line = state.line, .kind = unknown});
    before_zero = static_cast<std::size_t>(kept);
    if (end.byte == ';') check_cut_sequence(state, text, before_zero);
    return decoded;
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
// shown in UTF-8, without the blanks around it.
void check_greek_question_mark(ReadState& state, const std::uint8_t* text, std::size_t length,
                               const DecodedEnd& end) {
    if (end.byte != ';' || !is_greek(character_before(state, text, length))) return;
    const std::uint8_t* rest = text + end.written + 1;
    std::size_t size = std::strlen(reinterpret_cast<const char*>(rest));
    while (size > 0 && (rest[size - 1] == ' ' || rest[size - 1] == '\n')) --size;
    while (size > 0 && rest[0] == ' ') {
        ++rest;
        --size;
    }
    if (size == 0) return;
    char shown[shown_comment_room];
    std::size_t used = show_comment(state.page, rest, size, shown);
    warn(state, {.event = SourceEvent::semicolon_after_greek,
                 .line = state.line,
                 .written = {shown, used}});
}

// The first line that does not fit a table is named, once; the checks after
// the input tell by how much.
void warn_when_full(ReadState& state, SourceEvent event, std::int64_t before, std::int64_t after,
                    std::int64_t capacity) {
    if (before <= capacity && after > capacity) warn(state, event, capacity);
}

void read_message_line(ReadState& state, std::uint8_t* text) {
    std::size_t length = 0;
    DecodedEnd end;
    std::size_t decoded = decode_text(state, text, length, end);
    check_greek_question_mark(state, text, decoded, end);
    if (length == 0) {
        if (state.declared_count != 0) warn(state, SourceEvent::empty_message);
        return;
    }
    if (state.declared_count == 0) {
        read_header_line(state, text);
        return;
    }
    LanguageTables& tables = state.tables;
    if (state.first_past_count == 0 && state.messages_read >= state.declared_count)
        state.first_past_count = state.line;
    warn_when_full(state, SourceEvent::messages_full, state.messages_read, state.messages_read + 1,
                   message_capacity);
    warn_when_full(state, SourceEvent::message_text_full, state.required_bytes,
                   state.required_bytes + static_cast<std::int64_t>(length) + 1,
                   message_text_capacity);
    state.required_bytes += static_cast<std::int64_t>(length) + 1;
    if (state.required_bytes <= message_text_capacity && state.messages_read < message_capacity) {
        std::memcpy(&tables.message_text[state.next_message_byte], text, length + 1);
        write32le(&tables.message_pointers[state.messages_read * text_address_size],
                  compiler_message_base + static_cast<std::uint32_t>(state.next_message_byte));
        state.next_message_byte += length + 1;
        if (state.locations != nullptr)
            state.locations->message_lines[static_cast<std::size_t>(state.messages_read)] =
                state.line;
    }
    ++state.messages_read;
}

// The entry's first word takes the line's second number and its second word
// the first; a number that cannot be read leaves its word, and every later
// one, zero.
void read_remap_line(ReadState& state, const std::uint8_t* rest, std::uint8_t kind) {
    LanguageTables& tables = state.tables;
    bool terminal = kind == 'T';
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
            warn(state, {.event = SourceEvent::remap_numbers_missing,
                         .line = state.line,
                         .number = numbers,
                         .kind = kind});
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
    warn(state, {.event = is_product_code(code) ? SourceEvent::product_code_wrapped
                                                : SourceEvent::product_code_outside,
                 .line = state.line,
                 .number = code,
                 .other = value,
                 .written = written_number(rest, end)});
}

// A later line for a code replaces what an earlier one set.
void check_product_given_before(ReadState& state, std::int16_t code) {
    std::int64_t& earlier = state.product_lines[static_cast<std::size_t>(code + 1)];
    if (earlier != 0) {
        warn(state, SourceEvent::product_given_again, code);
        warn(state, {.event = SourceEvent::product_given_before, .line = earlier, .number = code});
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
        warn(state, SourceEvent::product_text_full,
             static_cast<std::int64_t>(max_product_text_bytes));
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
    std::size_t kept = 0;
    DecodedEnd end;
    std::size_t decoded = decode_text(state, text, kept, end);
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

PieceKind piece_kind(std::uint8_t first) {
    switch (first) {
    case 'L': return PieceKind::message;
    case 'T': return PieceKind::terminal;
    case 'U': return PieceKind::unattended;
    case 'P': return PieceKind::product;
    case 'A': return PieceKind::ansi;
    default: return PieceKind::skipped;
    }
}

// The rest of a cut line is read by its own first byte, which may give it
// another kind than the line it was cut from; a rest that holds only the
// line feed changes nothing.
void count_cut_piece(ReadState& state, const SourceLine& cut, std::uint8_t first) {
    if (cut.size == 1 && cut.last == '\n') return;
    if (state.first_cut_column == 0) state.first_cut_column = static_cast<std::int64_t>(cut.column);
    state.last_cut_column =
        static_cast<std::int64_t>(cut.column + cut.size - 1 - (cut.last == '\n' ? 1 : 0));
    ++state.cut_pieces.taken_as[static_cast<std::size_t>(piece_kind(first))];
}

// One warning for every piece of a line would let one long line take all
// that are shown.
void warn_of_cut_line(ReadState& state) {
    if (state.first_cut_column == 0) return;
    warn(state, {.event = SourceEvent::line_cut,
                 .line = state.line,
                 .number = state.first_cut_column,
                 .other = state.last_cut_column,
                 .pieces = &state.cut_pieces});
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
void escape_question_marks(std::uint8_t* line, std::size_t size, const QuestionMarks& marks,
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
}

// The line after its "?DOS" prefixes, where its kind letter stands.
std::uint8_t* after_prefixes(std::uint8_t* line) {
    while (line[0] == '?' && starts_with_dos(line + 1)) line += 4;
    return line;
}

// Whether the line is one that the reader reads rather than skips.
bool is_read(std::uint8_t kind) { return piece_kind(kind) != PieceKind::skipped; }

// `buffer` holds the `size` bytes of `source_line` and a zero byte after
// them; the line ends at its first zero byte, which stands for its end.
void read_line(ReadState& state, std::uint8_t* buffer, std::size_t size,
               const SourceLine& source_line, const QuestionMarks& marks) {
    state.line = source_line.number;
    std::uint8_t* line = after_prefixes(buffer);
    if (source_line.column > 1) count_cut_piece(state, source_line, line[0]);
    auto text_from = static_cast<std::size_t>(line - buffer) + (line[0] == 'A' ? 6 : 1);
    if (marks.count > 0 && (line[0] == 'L' || line[0] == 'A'))
        escape_question_marks(buffer, size, marks, text_from);
    switch (line[0]) {
    case 'L': read_message_line(state, line + 1); break;
    case 'T':
    case 'U': read_remap_line(state, line + 1, line[0]); break;
    case 'P': read_product_line(state, line + 1); break;
    case 'A': read_ansi_line(state, line); break;
    default: break;  // also a "?" without "DOS"
    }
    // The piece that ends with the line feed is the last of its line.
    if (source_line.column > 1 && source_line.last == '\n') warn_of_cut_line(state);
}

constexpr FirstBytes kind_bytes = [] {
    FirstBytes kinds{};
    for (char kind : {'L', 'T', 'U', 'P', 'A', '?'}) kinds[static_cast<std::uint8_t>(kind)] = true;
    return kinds;
}();

// A zero byte anywhere, or control bytes making more than a tenth of the
// start of the file: one warning, at the first line that shows it, once the
// reading has come that far.
void check_text(ReadState& state, const SourceLines& lines, std::int64_t line_reached) {
    if (state.not_text_reported) return;
    bool controls = lines.opening_controls * 10 > lines.opening_bytes;
    // A zero byte is the plainer sign, where it is also the first.
    bool zero_first = lines.zero_byte_line != 0 &&
                      (!controls || lines.zero_byte_line <= lines.first_control_line);
    std::int64_t line = zero_first ? lines.zero_byte_line : controls ? lines.first_control_line : 0;
    if (line == 0 || line > line_reached) return;
    state.not_text_reported = true;
    warn(state, {.event = zero_first ? SourceEvent::zero_byte : SourceEvent::control_bytes,
                 .line = line,
                 .number = static_cast<std::int64_t>(lines.opening_bytes)});
}

void report_fault(ReadState& state, const SourceFault& fault) {
    ++state.lines_not_converted;
    auto column = static_cast<std::int64_t>(fault.column);
    switch (fault.kind) {
    case StreamFaultKind::not_in_code_page:
        warn(state, {.event = SourceEvent::not_in_code_page,
                     .line = fault.line,
                     .number = fault.character,
                     .other = state.code_page});
        break;
    case StreamFaultKind::not_utf8:
        warn(state, {.event = SourceEvent::not_utf8,
                     .line = fault.line,
                     .number = column,
                     .other = state.code_page,
                     .kind = fault.byte});
        break;
    case StreamFaultKind::unpaired_surrogate:
        warn(state, {.event = SourceEvent::unpaired_surrogate,
                     .line = fault.line,
                     .number = column,
                     .other = fault.character});
        break;
    case StreamFaultKind::utf16_cut_short:
        warn(state, {.event = SourceEvent::utf16_cut_short,
                     .line = fault.line,
                     .number = column,
                     .kind = fault.byte});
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
    while (take_passed_fault(lines, fault)) report_fault_in(state, fault, false);
}

// Each line that could not be converted is told when the reading comes to
// it, among the warnings of the lines around it.
void report_faults(ReadState& state, SourceLines& lines, const SourceLine& line,
                   bool line_is_read) {
    SourceFault fault;
    while (take_source_fault(lines, line, fault)) {
        bool in_line = fault.line == line.number && fault.column >= line.column;
        report_fault_in(state, fault, in_line && line_is_read);
    }
}

// Told at the end, as the whole source must be UTF-8 for it.
void check_utf8_text(ReadState& state, const SourceLines& lines) {
    if (stream_is_utf8_text(lines.stream))
        warn(state, {.event = SourceEvent::utf8_text,
                     .line = lines.first_multibyte_line,
                     .number = lines.stream.first_multibyte});
}

enum class LinesRead { whole, failed, utf16_refused };

// Without a code page, UTF-16 is not read at all: every line read as bytes
// would be skipped, or worse.
bool refuse_utf16(ReadState& state, const SourceLines& lines) {
    if (lines.stream.utf16_mark == 0 || state.page != nullptr) return false;
    warn(state, {.event = SourceEvent::utf16_without_code_page,
                 .line = 1,
                 .number = lines.stream.utf16_mark});
    return true;
}

LinesRead finish_lines(ReadState& state, SourceLines& lines, LineStatus status) {
    warn_of_cut_line(state);
    report_passed_faults(state, lines);
    check_text(state, lines, INT64_MAX);
    if (lines.text_after_ctrl_z != 0)
        warn(state, {.event = SourceEvent::text_after_ctrl_z,
                     .line = lines.ctrl_z_line,
                     .number = lines.text_after_ctrl_z});
    if (status == LineStatus::end_of_input) check_utf8_text(state, lines);
    return status == LineStatus::end_of_input ? LinesRead::whole : LinesRead::failed;
}

LinesRead read_lines(ReadState& state, std::FILE* source, std::string_view head) {
    SourceLines lines;
    start_source_lines(lines, source, state.page, head);
    SourceLine line;
    // Room for the zero byte that ends the longest line with a backslash
    // before each Greek question mark, and for the decoder to read past it.
    std::uint8_t buffer[2 * max_line_bytes + 1 + decoding_overrun] = {};
    QuestionMarks marks;
    for (bool first = true;; first = false) {
        LineStatus status = next_source_line(lines, kind_bytes, line);
        if (first && refuse_utf16(state, lines)) return LinesRead::utf16_refused;
        if (status == LineStatus::faults_waiting) {
            report_passed_faults(state, lines);
            continue;
        }
        if (status != LineStatus::line) return finish_lines(state, lines, status);
        std::memcpy(buffer, line.bytes, line.size - 1);
        buffer[line.size - 1] = line.last;
        buffer[line.size] = 0;
        bool line_is_read = is_read(after_prefixes(buffer)[0]);
        // Most sources have no fault, and so cost a test per line.
        if (lines.faults_taken < lines.fault_count) report_faults(state, lines, line, line_is_read);
        // Most files hold neither sign, and so cost a test per line.
        if (lines.zero_byte_line != 0 || lines.opening_controls != 0)
            check_text(state, lines, line.number);
        marks.count = 0;
        while (take_question_mark(lines, line, marks.at[marks.count])) ++marks.count;
        read_line(state, buffer, line.size, line, marks);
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
        warn(state, {.event = SourceEvent::count_declared_here,
                     .line = state.header_line,
                     .number = state.declared_count});
        // Set when there are more messages than declared, or any at all
        // after a negative count.
        if (state.first_past_count != 0)
            warn(state, {.event = SourceEvent::first_past_count,
                         .line = state.first_past_count,
                         .number = state.declared_count});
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
