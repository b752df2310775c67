/*
 * Parses a compiled language file held in memory into its tables, in the fixed order messages,
 * terminal remaps, unattended remaps, products, ANSI map. One cursor runs through all of them, and
 * the length of a block comes from a count read before it, so the read functions work only in that
 * order. Fixup addresses are resolved against the text block that follows their array. The first
 * broken rule throws a reason, which read_compiled_file catches and returns as text.
 */
#include "compiled_file_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "little_endian.h"

namespace {

// The segment words of the compiler's two text blocks; their offset words
// start at 0, so the low word of a text address is the offset in the block.
constexpr std::uint16_t message_segment = 0x0001;
constexpr std::uint16_t product_segment = 0x0002;
// The file states this count too and read_products refuses any other, so the fixup array takes
// 1024 bytes and a code can index the resulting vector directly.
constexpr std::size_t product_codes = 256;

// Carries the reason from any depth of the parse to the catch in read_compiled_file. It does not
// derive from std::exception, so a handler for that type would not catch it.
struct Rejected {
    std::string reason;
};

[[noreturn]] void reject(const std::string& reason) { throw Rejected{reason}; }

// Callers pass 16-bit halves of an address, so the text is six characters and a zero byte, such as
// 0x0002.
std::string hex_word(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

// `at` never passes `size`, because take checks before it moves; the subtraction in take relies on
// this. The bytes stay the caller's.
struct Cursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

const std::uint8_t* take(Cursor& cursor, std::size_t length, const std::string& block) {
    // Comparing with the bytes left avoids a sum that could overflow. A block that ends exactly at
    // the end of the file passes, and so does an empty one there.
    if (cursor.size - cursor.at < length) reject("the file ends inside the " + block);
    const std::uint8_t* start = cursor.data + cursor.at;
    cursor.at += length;
    return start;
}

// A count above 32767 would read as a different number to a program that
// takes its counts as signed words.
std::uint16_t take_count(Cursor& cursor, const std::string& name) {
    std::uint16_t count = read16le(take(cursor, 2, name));
    if (count > 32767) reject(name + " " + std::to_string(count) + " is negative as a signed word");
    return count;
}

struct AddressedText {
    std::size_t offset;
    std::string text;
};

// `which` names the fixup entry in a rejection.
AddressedText text_at(std::uint32_t address, std::uint16_t segment, const std::uint8_t* block,
                      std::size_t block_size, const std::string& which) {
    // The high half is the segment and the low half the offset: 0x00010003 is offset 3 in segment
    // 1.
    if (address >> 16 != segment)
        reject(which + ": segment word " + hex_word(address >> 16) + " is not " +
               hex_word(segment));
    std::size_t offset = address & 0xffff;
    // In an empty block every offset is refused here, so the search below has at least one byte to
    // look at.
    if (offset >= block_size)
        reject(which + ": offset " + std::to_string(offset) + " lies outside the " +
               std::to_string(block_size) + "-byte text block");
    const std::uint8_t* start = block + offset;
    // The search stops at the end of the block, so a text cannot run on into the table after it.
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(start, 0, block_size - offset));
    if (zero == nullptr)
        reject(which + ": the text at offset " + std::to_string(offset) +
               " has no zero byte in its block");
    return {offset, std::string(reinterpret_cast<const char*>(start), zero - start)};
}

// The messages lie end to end in number order and fill their block exactly.
void read_messages(Cursor& cursor, CompiledFile& file) {
    std::uint16_t count = take_count(cursor, "message count");
    file.message_text_bytes = take_count(cursor, "message text bytes");
    const std::uint8_t* fixups = take(cursor, 4 * std::size_t{count}, "message fixup array");
    const std::uint8_t* block = take(cursor, file.message_text_bytes, "message text block");
    std::size_t next_start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string which = "message " + std::to_string(i);
        AddressedText found = text_at(read32le(fixups + 4 * i), message_segment, block,
                                      file.message_text_bytes, which);
        // For "ab" and "cde" the expected starts are 0 and 3, and next_start ends at 7. Equality
        // rules out gaps, shared texts and any other order.
        if (found.offset != next_start)
            reject(which + " starts at offset " + std::to_string(found.offset) + ", not at " +
                   std::to_string(next_start) + " right after the message before it");
        next_start += found.text.size() + 1;
        file.messages.push_back(found.text);
    }
    // This also covers a count of 0, which is accepted only with 0 text bytes.
    if (next_start != file.message_text_bytes)
        reject("the messages fill " + std::to_string(next_start) + " of the " +
               std::to_string(file.message_text_bytes) + " message text bytes");
}

std::vector<CompiledRemap> read_remaps(Cursor& cursor, const std::string& mode) {
    std::uint16_t count = take_count(cursor, mode + " remap count");
    const std::uint8_t* entries = take(cursor, 4 * std::size_t{count}, mode + " remap entries");
    std::vector<CompiledRemap> remaps;
    // The second value comes first in the file: bytes 34 00 12 00 give first 0x12 and second 0x34.
    for (std::size_t i = 0; i < count; ++i)
        remaps.push_back({read16le(entries + 4 * i + 2), read16le(entries + 4 * i)});
    return remaps;
}

// With no product text at all there is no byte to address, and every code
// holds the bare base of the block.
std::string product_text(std::uint32_t address, const std::uint8_t* block, std::size_t block_size,
                         const std::string& which) {
    if (block_size > 0) return text_at(address, product_segment, block, block_size, which).text;
    if (address != std::uint32_t{product_segment} << 16)
        reject(which + ": address " + hex_word(address >> 16) + ":" + hex_word(address & 0xffff) +
               " in an empty product text block");
    return "";
}

void read_products(Cursor& cursor, CompiledFile& file) {
    std::uint16_t count = take_count(cursor, "product count");
    if (count != product_codes) reject("product count " + std::to_string(count) + " is not 256");
    file.product_text_bytes = take_count(cursor, "product text bytes");
    const std::uint8_t* fixups = take(cursor, 4 * product_codes, "product fixup array");
    const std::uint8_t* block = take(cursor, file.product_text_bytes, "product text block");
    // Unlike messages, codes may share a text or point at texts in any order, and bytes that no
    // code addresses are not reported.
    for (std::size_t code = 0; code < product_codes; ++code)
        file.products.push_back(product_text(read32le(fixups + 4 * code), block,
                                             file.product_text_bytes,
                                             "product code " + std::to_string(code)));
}

// A translation cut short by a zero byte is padded with zero bytes.
bool zero_padded(const std::string& translation) {
    std::size_t zero = translation.find('\0');
    return zero == std::string::npos ||
           std::all_of(translation.begin() + static_cast<std::ptrdiff_t>(zero), translation.end(),
                       [](char byte) { return byte == '\0'; });
}

void read_ansi_map(Cursor& cursor, CompiledFile& file) {
    std::uint16_t count = take_count(cursor, "ANSI entry count");
    file.ansi_byte_count = take_count(cursor, "ANSI byte count");
    const std::size_t size = file.ansi_byte_count;
    const std::uint8_t* data = take(cursor, size, "ANSI map data");
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string which = "ANSI entry " + std::to_string(i);
        // Once three bytes are known to be left, the subtraction of 3 below cannot wrap around.
        if (size - at < 3) reject(which + " starts past the end of the ANSI map data");
        std::size_t length = data[at + 2];
        if (size - at - 3 < length) reject(which + " runs past the end of the ANSI map data");
        CompiledAnsiEntry entry{read16le(data + at),
                                std::string(reinterpret_cast<const char*>(data + at + 3), length)};
        if (!zero_padded(entry.translation))
            reject(which + " has a non-zero byte after a zero byte");
        file.ansi_entries.push_back(entry);
        at += 3 + length;
    }
    // Two entries with translations of 3 and 5 bytes fill 6 + 8 = 14 bytes, which must equal the
    // stated byte count.
    if (at != size)
        reject("the ANSI entries fill " + std::to_string(at) + " of the " + std::to_string(size) +
               " bytes of ANSI map data");
}

}  // namespace

// After a rejection `file` still holds what was stored before the fault, so a caller has to look
// at `error` first.
CompiledFileReading read_compiled_file(const std::string& bytes) {
    CompiledFileReading reading;
    Cursor cursor{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    try {
        read_messages(cursor, reading.file);
        reading.file.terminal_remaps = read_remaps(cursor, "terminal");
        reading.file.unattended_remaps = read_remaps(cursor, "unattended");
        read_products(cursor, reading.file);
        read_ansi_map(cursor, reading.file);
        if (cursor.at != bytes.size())
            reject("the file goes on past the ANSI map data, " +
                   std::to_string(bytes.size() - cursor.at) + " bytes more");
    } catch (const Rejected& rejected) {
        reading.error = rejected.reason;
    }
    return reading;
}
