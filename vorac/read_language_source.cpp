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

struct ReadState {
    ReadState(LanguageTables& filled, SourceWarnings& told) : tables(filled), warnings(told) {}

    LanguageTables& tables;
    SourceWarnings& warnings;
    std::uint16_t code_page = 0;
    std::int64_t lines_not_converted = 0;
    std::int64_t line = 0;              // the physical line being read
    std::int64_t header_line = 0;       // the line that declared the count
    std::int64_t first_past_count = 0;  // the line of the first message past that count
    std::array<std::int64_t, product_codes + 1> product_lines{};  // by code + 1; 0: none yet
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
    std::int16_t result = 0;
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
    state.warnings.header_read(state.line);
    if (state.declared_count > state.tables.message_capacity) {
        std::printf("Messages in file = %d, Pointer array size = %d\n", state.declared_count,
                    state.tables.message_capacity);
        state.result = -2;
    }
}

// Decodes in place and warns of the first backslash that starts no escape.
// Returns the decoded length; `before_zero` receives the length up to the
// first zero byte.
std::size_t decode_text(ReadState& state, std::uint8_t* text, std::size_t& before_zero) {
    std::int16_t kept = 0;
    std::uint8_t unknown = 0;
    auto decoded = static_cast<std::size_t>(decode_escapes(text, kept, unknown));
    if (unknown != 0)
        warn(state, {.event = SourceEvent::unknown_escape, .line = state.line, .kind = unknown});
    before_zero = static_cast<std::size_t>(kept);
    return decoded;
}

// The first line that does not fit a table is named, once; the checks after
// the input tell by how much.
void warn_when_full(ReadState& state, SourceEvent event, std::int64_t before, std::int64_t after,
                    std::int64_t capacity) {
    if (before <= capacity && after > capacity) warn(state, event, capacity);
}

void read_message_line(ReadState& state, std::uint8_t* text) {
    std::size_t length = 0;
    decode_text(state, text, length);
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
                   tables.message_capacity);
    warn_when_full(state, SourceEvent::message_text_full, state.required_bytes,
                   state.required_bytes + static_cast<std::int64_t>(length) + 1,
                   tables.message_text_capacity);
    state.required_bytes += static_cast<std::int64_t>(length) + 1;
    if (state.required_bytes <= tables.message_text_capacity &&
        state.messages_read < tables.message_capacity) {
        std::memcpy(&tables.message_text[state.next_message_byte], text, length + 1);
        write32le(&tables.message_pointers[state.messages_read * text_address_size],
                  message_text_base + static_cast<std::uint32_t>(state.next_message_byte));
        state.next_message_byte += length + 1;
    }
    state.warnings.message_read(state.messages_read, state.line);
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
    const auto capacity = static_cast<std::int64_t>(remap_table_entries);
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
    return code >= -1 && code < static_cast<std::int16_t>(product_codes);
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
        warn(state, SourceEvent::product_text_full, static_cast<std::int64_t>(product_text_size));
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
    std::size_t decoded = decode_text(state, text, kept);
    warn_when_full(state, SourceEvent::ansi_table_full, state.ansi_bytes_needed,
                   state.ansi_bytes_needed + 3 + static_cast<std::int64_t>(decoded),
                   static_cast<std::int64_t>(ansi_table_size));
    state.ansi_bytes_needed += 3 + static_cast<std::int64_t>(decoded);
    if (state.ansi_bytes_needed > static_cast<std::int64_t>(ansi_table_size)) return;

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

// `line` holds the bytes of `source_line` and ends at its first zero byte,
// which stands for the end of the line.
void read_line(ReadState& state, std::uint8_t* line, const SourceLine& source_line) {
    state.line = source_line.number;
    while (line[0] == '?' && starts_with_dos(line + 1)) line += 4;
    if (source_line.column > 1) count_cut_piece(state, source_line, line[0]);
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
// reading has come that far. It names UTF-16 where the file begins with its
// mark.
void check_text(ReadState& state, const SourceLines& lines, std::int64_t line_reached) {
    if (state.not_text_reported) return;
    bool controls = lines.opening_controls * 10 > lines.opening_bytes;
    // A zero byte is the plainer sign, where it is also the first.
    bool zero_first = lines.zero_byte_line != 0 &&
                      (!controls || lines.zero_byte_line <= lines.first_control_line);
    std::int64_t line = zero_first ? lines.zero_byte_line : controls ? lines.first_control_line : 0;
    if (line == 0 || line > line_reached) return;
    state.not_text_reported = true;
    std::uint16_t utf16_mark = lines.stream.utf16_mark;
    SourceEvent event = utf16_mark != 0 ? SourceEvent::utf16_text
                        : zero_first    ? SourceEvent::zero_byte
                                        : SourceEvent::control_bytes;
    warn(state,
         {.event = event,
          .line = line,
          .number = utf16_mark != 0 ? utf16_mark : static_cast<std::int64_t>(lines.opening_bytes)});
}

// Each line that could not be converted is told when the reading comes to
// it, among the warnings of the lines around it.
void report_faults(ReadState& state, SourceLines& lines, std::int64_t line_reached) {
    SourceFault fault;
    while (take_source_fault(lines, line_reached, fault)) {
        ++state.lines_not_converted;
        if (fault.character != 0)
            warn(state, {.event = SourceEvent::not_in_code_page,
                         .line = fault.line,
                         .number = fault.character,
                         .other = state.code_page});
        else
            warn(state, {.event = SourceEvent::not_utf8,
                         .line = fault.line,
                         .number = static_cast<std::int64_t>(fault.column),
                         .other = state.code_page,
                         .kind = fault.byte});
    }
}

// Told at the end, as the whole source must be UTF-8 for it.
void check_utf8_text(ReadState& state, const SourceLines& lines) {
    if (stream_is_utf8_text(lines.stream))
        warn(state, {.event = SourceEvent::utf8_text,
                     .line = lines.first_multibyte_line,
                     .number = lines.stream.first_multibyte});
}

// Returns false when the source could not be read to its end.
bool read_lines(ReadState& state, std::FILE* source, std::string_view head) {
    SourceLines lines;
    start_source_lines(lines, source, find_code_page(state.code_page), head);
    SourceLine line;
    // Room for the zero byte that ends the longest line, and for the decoder
    // to read past it.
    std::uint8_t buffer[max_line_bytes + 1 + decoding_overrun] = {};
    for (;;) {
        LineStatus status = next_source_line(lines, kind_bytes, line);
        if (status == LineStatus::faults_waiting) {
            report_faults(state, lines, INT64_MAX);
            continue;
        }
        if (status != LineStatus::line) {
            warn_of_cut_line(state);
            report_faults(state, lines, INT64_MAX);
            check_text(state, lines, INT64_MAX);
            if (lines.text_after_ctrl_z != 0)
                warn(state, {.event = SourceEvent::text_after_ctrl_z,
                             .line = lines.ctrl_z_line,
                             .number = lines.text_after_ctrl_z});
            if (status == LineStatus::end_of_input) check_utf8_text(state, lines);
            return status == LineStatus::end_of_input;
        }
        // Most sources have no fault, and so cost a test per line.
        if (lines.faults_taken < lines.fault_count) report_faults(state, lines, line.number);
        // Most files hold neither sign, and so cost a test per line.
        if (lines.zero_byte_line != 0 || lines.opening_controls != 0)
            check_text(state, lines, line.number);
        std::memcpy(buffer, line.bytes, line.size - 1);
        buffer[line.size - 1] = line.last;
        buffer[line.size] = 0;
        read_line(state, buffer, line);
    }
}

// A line that could not be converted holds a stand-in byte, so what was read
// is not the source that was meant. Its error on standard error names it.
void check_conversion(ReadState& state) {
    if (state.lines_not_converted != 0) state.result = -11;
}

void check_after_input(ReadState& state) {
    LanguageTables& tables = state.tables;
    if (state.messages_read > tables.message_capacity) {
        std::printf("%" PRId64 " messages read exceeds pointer array size of %d\n",
                    state.messages_read, tables.message_capacity);
        state.result = -3;
    }
    if (state.required_bytes > tables.message_text_capacity) {
        std::printf("Required memory of %" PRId64 " bytes exceeds %d bytes available\n",
                    state.required_bytes, tables.message_text_capacity);
        state.result = -4;
    }
    if (state.declared_count != state.messages_read) {
        std::printf("Count of %d lines does not match %" PRId64 " lines actually read\n",
                    state.declared_count, state.messages_read);
        state.result = -5;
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
    const auto remap_capacity = static_cast<std::int64_t>(remap_table_entries);
    if (state.terminal_lines > remap_capacity) {
        std::printf("%" PRId64 " terminal remap lines exceed table size of %zu\n",
                    state.terminal_lines, remap_table_entries);
        state.result = -6;
    }
    if (state.unattended_lines > remap_capacity) {
        std::printf("%" PRId64 " unattended remap lines exceed table size of %zu\n",
                    state.unattended_lines, remap_table_entries);
        state.result = -7;
    }
    if (state.products.overflowed) {
        std::printf("Product text of %" PRId64 " bytes exceeds %zu bytes available\n",
                    state.products.most_needed, product_text_size);
        state.result = -8;
    }
    if (state.ansi_bytes_needed > static_cast<std::int64_t>(ansi_table_size)) {
        std::printf("ANSI translate data of %" PRId64 " bytes exceeds %zu bytes available\n",
                    state.ansi_bytes_needed, ansi_table_size);
        state.result = -9;
    }
}

void finish_message_table(ReadState& state) {
    LanguageTables& tables = state.tables;
    tables.message_capacity = static_cast<std::int16_t>(state.messages_read);
    tables.message_text_capacity = static_cast<std::int16_t>(state.required_bytes);
    write32le(&tables.message_pointers[state.messages_read * text_address_size], 0);
}

}  // namespace

std::int16_t read_language_source(const char* path, std::uint16_t code_page, LanguageTables& tables,
                                  SourceWarnings& warnings) {
    std::FILE* source = open_input_file(path);
    if (source == nullptr) {
        const char* reason = input_failure_reason();
        std::printf("Can not open input file %s\n", path);
        report_reason("VORAC", path, reason);
        return -1;
    }
    std::setvbuf(source, nullptr, _IONBF, 0);
    std::int16_t result = read_open_language_source(path, source, {}, code_page, tables, warnings);
    std::fclose(source);
    return result;
}

std::int16_t read_open_language_source(const char* path, std::FILE* source, std::string_view head,
                                       std::uint16_t code_page, LanguageTables& tables,
                                       SourceWarnings& warnings) {
    ReadState state(tables, warnings);
    state.code_page = code_page;
    if (!read_lines(state, source, head)) {
        const char* reason = input_failure_reason();
        std::printf("Error reading input file %s\n", path);
        report_reason("VORAC", path, reason);
        return -10;
    }
    check_conversion(state);
    check_after_input(state);
    check_table_capacities(state);
    if (state.result == 0) finish_message_table(state);
    return state.result;
}
