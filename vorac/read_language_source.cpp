// The language source reader. Every line is acted on by its first byte:
// messages (L), terminal and unattended remaps (T, U), product texts (P),
// ANSI translations (A), a "?DOS" prefix that is stripped, and everything
// else skipped. Tables are filled in place as the lines come; what does not
// fit is still counted, so the checks after the input can say by how much.
#include "read_language_source.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "decode_escapes.h"
#include "little_endian.h"
#include "product_texts.h"
#include "read_number.h"
#include "scan_numbers.h"
#include "source_lines.h"

namespace {

struct ReadState {
    explicit ReadState(LanguageTables& filled) : tables(filled) {}

    LanguageTables& tables;
    std::int16_t declared_count = 0;
    std::int64_t messages_read = 0;
    std::int64_t required_bytes = 0;
    std::size_t next_message_byte = 0;
    std::int64_t terminal_lines = 0;
    std::int64_t unattended_lines = 0;
    std::int64_t ansi_bytes_needed = 0;
    ProductTexts products;
    std::int16_t result = 0;
    // The decoded text of the line at hand.
    std::uint8_t decoded[max_line_bytes + 1 + decoding_overrun] = {};
};

void read_header_line(ReadState& state, const std::uint8_t* text) {
    std::uint16_t declared = 0;
    if (!scan_decimal(text, declared) || declared == 0) return;
    state.declared_count = static_cast<std::int16_t>(declared);
    if (state.declared_count > state.tables.message_capacity) {
        std::printf("Messages in file = %d, Pointer array size = %d\n", state.declared_count,
                    state.tables.message_capacity);
        state.result = -2;
    }
}

void read_message_line(ReadState& state, const std::uint8_t* raw) {
    std::uint8_t* text = state.decoded;
    std::int16_t before_zero = 0;
    decode_escapes(raw, text, before_zero);
    auto length = static_cast<std::size_t>(before_zero);
    if (length == 0) return;
    if (state.declared_count == 0) {
        read_header_line(state, text);
        return;
    }
    LanguageTables& tables = state.tables;
    state.required_bytes += static_cast<std::int64_t>(length) + 1;
    if (state.required_bytes <= tables.message_text_capacity &&
        state.messages_read < tables.message_capacity) {
        std::memcpy(&tables.message_text[state.next_message_byte], text, length + 1);
        write32le(&tables.message_pointers[state.messages_read * text_address_size],
                  message_text_base + static_cast<std::uint32_t>(state.next_message_byte));
        state.next_message_byte += length + 1;
    }
    ++state.messages_read;
}

// The entry's first word takes the line's second number and its second word
// the first; a number that cannot be read leaves its word, and every later
// one, zero.
void read_remap_line(const std::uint8_t* rest, std::uint8_t* table, std::int64_t& lines_read,
                     std::int16_t& count) {
    if (lines_read < static_cast<std::int64_t>(remap_table_entries)) {
        std::uint8_t* entry = table + lines_read * remap_entry_size;
        std::uint16_t value = 0;
        if (scan_hexadecimal(rest, unlimited_width, value)) {
            write16le(entry + 2, value);
            if (scan_hexadecimal(rest, unlimited_width, value)) write16le(entry, value);
        }
        ++count;
    }
    ++lines_read;
}

void read_product_line(ReadState& state, std::uint8_t* rest) {
    const std::uint8_t* text_start = nullptr;
    auto code = static_cast<std::int16_t>(read_number(rest, 10, &text_start));
    while (*text_start == ' ') ++text_start;
    std::size_t length = std::strlen(reinterpret_cast<const char*>(text_start));
    while (length > 0 && (text_start[length - 1] == ' ' || text_start[length - 1] == '\n'))
        --length;
    if (code == -1)
        set_default_product_text(state.products, state.tables, text_start, length);
    else if (code >= 0 && code < static_cast<std::int16_t>(product_codes))
        set_product_text(state.products, state.tables, static_cast<std::size_t>(code), text_start,
                         length);
}

// Columns 2 to 5 hold the key, column 6 a blank, and the text runs from
// column 7 to the first blank.
void read_ansi_line(ReadState& state, std::uint8_t* line) {
    const std::uint8_t* key_start = line + 1;
    std::uint16_t key = 0;  // stays 0 when no hexadecimal number is there
    scan_hexadecimal(key_start, 4, key);
    std::size_t line_size = std::strlen(reinterpret_cast<const char*>(line));
    if (line_size < 6 || line[5] != ' ' || line[6] == ' ') return;

    std::uint8_t* raw = line + 6;
    if (auto* blank = static_cast<std::uint8_t*>(std::memchr(raw, ' ', line_size - 6))) *blank = 0;
    std::int16_t before_zero = 0;
    auto decoded = static_cast<std::size_t>(decode_escapes(raw, state.decoded, before_zero));
    state.ansi_bytes_needed += 3 + static_cast<std::int64_t>(decoded);
    if (state.ansi_bytes_needed > static_cast<std::int64_t>(ansi_table_size)) return;

    LanguageTables& tables = state.tables;
    std::uint8_t* entry =
        &tables.ansi_translations[static_cast<std::size_t>(tables.ansi_byte_count)];
    write16le(entry, key);
    entry[2] = static_cast<std::uint8_t>(decoded);
    auto kept = static_cast<std::size_t>(before_zero);
    std::memcpy(entry + 3, state.decoded, kept);
    std::memset(entry + 3 + kept, 0, decoded - kept);
    ++tables.ansi_entry_count;
    tables.ansi_byte_count = static_cast<std::int16_t>(tables.ansi_byte_count + 3 + decoded);
}

// Byte by byte, so that the zero byte ending a short line stops the
// comparison before it reads past the line.
bool starts_with_dos(const std::uint8_t* rest) {
    return rest[0] == 'D' && rest[1] == 'O' && rest[2] == 'S';
}

// `line` ends at its first zero byte, which stands for the end of the line.
void read_line(ReadState& state, std::uint8_t* line) {
    while (line[0] == '?') {
        if (!starts_with_dos(line + 1)) return;
        line += 4;
    }
    LanguageTables& tables = state.tables;
    switch (line[0]) {
    case 'L': read_message_line(state, line + 1); break;
    case 'T':
        read_remap_line(line + 1, tables.terminal_remaps.get(), state.terminal_lines,
                        tables.terminal_remap_count);
        break;
    case 'U':
        read_remap_line(line + 1, tables.unattended_remaps.get(), state.unattended_lines,
                        tables.unattended_remap_count);
        break;
    case 'P': read_product_line(state, line + 1); break;
    case 'A': read_ansi_line(state, line); break;
    default: break;
    }
}

constexpr FirstBytes kind_bytes = [] {
    FirstBytes kinds{};
    for (char kind : {'L', 'T', 'U', 'P', 'A', '?'}) kinds[static_cast<std::uint8_t>(kind)] = true;
    return kinds;
}();

// Returns false when the source could not be read to its end.
bool read_lines(ReadState& state, std::FILE* source) {
    SourceLines lines;
    start_source_lines(lines, source);
    SourceLine line;
    // Room for the zero byte that ends the longest line, and for the decoder
    // to read past it.
    std::uint8_t buffer[max_line_bytes + 1 + decoding_overrun] = {};
    for (;;) {
        LineStatus status = next_source_line(lines, kind_bytes, line);
        if (status != LineStatus::line) return status == LineStatus::end_of_input;
        std::memcpy(buffer, line.bytes, line.size - 1);
        buffer[line.size - 1] = line.last;
        buffer[line.size] = 0;
        read_line(state, buffer);
    }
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

std::FILE* open_source(const char* path) {
    std::FILE* source = std::fopen(path, "rb");
    if (source == nullptr) return nullptr;
    struct stat status {};
    if (fstat(fileno(source), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(source);
        return nullptr;
    }
    return source;
}

}  // namespace

std::int16_t read_language_source(const char* path, LanguageTables& tables) {
    std::FILE* source = open_source(path);
    if (source == nullptr) {
        std::printf("Can not open input file %s\n", path);
        return -1;
    }
    ReadState state(tables);
    bool read_whole = read_lines(state, source);
    std::fclose(source);
    if (!read_whole) {
        std::printf("Error reading input file %s\n", path);
        return -10;
    }
    check_after_input(state);
    check_table_capacities(state);
    if (state.result == 0) finish_message_table(state);
    return state.result;
}
