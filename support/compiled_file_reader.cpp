#include "compiled_file_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "little_endian.h"

namespace {

// The compiler's capacities, which Quorvane's tables share: a count above
// one of them cannot come from a file that both can hold.
constexpr std::size_t max_messages = 1000;
constexpr std::size_t max_message_text_bytes = 32000;
constexpr std::size_t max_remaps = 1024;
constexpr std::size_t max_product_text_bytes = 8192;
constexpr std::size_t max_ansi_bytes = 2560;
constexpr std::size_t no_limit = 0xffff;

constexpr std::size_t address_size = 4;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    FileFault& fault;
    std::size_t at = 0;

    bool refuse(std::size_t offset, std::string what) {
        fault = {offset, std::move(what)};
        return false;
    }
};

std::string text_address(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(address >> 16),
                  static_cast<unsigned>(address & 0xffff));
    return text;
}

std::string bytes_counted(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::uint16_t segment_of(std::uint32_t address) {
    return static_cast<std::uint16_t>(address >> 16);
}
std::size_t offset_part(std::uint32_t address) { return address & 0xffff; }

// Takes the next `length` bytes as the block `name`; refused when the file
// ends first.
bool take(Reader& r, std::size_t length, const std::string& name, const std::uint8_t*& start) {
    if (r.size - r.at < length)
        return r.refuse(r.at, "the file ends inside the " + name + ", which needs " +
                                  bytes_counted(length) + "; " + bytes_counted(r.size - r.at) +
                                  " left");
    start = r.data + r.at;
    r.at += length;
    return true;
}

bool take_count(Reader& r, const std::string& name, std::size_t limit, std::uint16_t& count) {
    const std::size_t offset = r.at;
    const std::uint8_t* word = nullptr;
    if (!take(r, 2, name, word)) return false;
    count = read16le(word);
    if (count > limit)
        return r.refuse(offset,
                        name + " " + std::to_string(count) + " is above " + std::to_string(limit));
    return true;
}

// The place of message `index` in the block, given its address; the
// messages lie end to end in number order, so message i must start at
// `expected`, right after the zero byte of the one before.
bool message_start(Reader& r, std::size_t index, std::uint32_t address, std::uint32_t base,
                   std::size_t block_size, std::size_t expected, std::size_t fixup_at) {
    // Named only when refused: the names of a thousand messages cost more
    // than reading them.
    auto which = [&] {
        return "message " + std::to_string(index) + ": address " + text_address(address);
    };
    if (segment_of(address) != segment_of(base))
        return r.refuse(
            fixup_at, which() + " has another segment part than message 0, " + text_address(base));
    if (offset_part(address) < offset_part(base) ||
        offset_part(address) - offset_part(base) >= block_size)
        return r.refuse(fixup_at, which() + " lies outside the " + std::to_string(block_size) +
                                      "-byte message text block");
    std::size_t start = offset_part(address) - offset_part(base);
    if (start != expected)
        return r.refuse(fixup_at,
                        which() + " is offset " + std::to_string(start) + " of the block, not " +
                            std::to_string(expected) +
                            (index == 0 ? ", its start"
                                        : ", right after message " + std::to_string(index - 1)));
    return true;
}

bool read_messages(Reader& r, CompiledFile& file) {
    std::uint16_t count = 0;
    if (!take_count(r, "message count", max_messages, count) ||
        !take_count(r, "message text bytes", max_message_text_bytes, file.message_text_bytes))
        return false;
    const std::size_t fixups_at = r.at;
    const std::uint8_t* fixups = nullptr;
    if (!take(r, address_size * count, "message fixup array", fixups)) return false;
    const std::size_t block_at = r.at;
    const std::size_t block_size = file.message_text_bytes;
    const std::uint8_t* block = nullptr;
    if (!take(r, block_size, "message text block", block)) return false;
    if (count == 0) {
        if (block_size != 0)
            return r.refuse(block_at,
                            bytes_counted(block_size) + " of message text, but no message");
        return true;
    }
    // Message 0 starts the block, so its address is the base; the compiler's
    // own segment part comes with a base offset of 0.
    file.message_base = read32le(fixups);
    if (segment_of(file.message_base) == segment_of(compiler_message_base))
        file.message_base = compiler_message_base;
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t fixup_at = fixups_at + address_size * i;
        if (!message_start(r, i, read32le(fixups + address_size * i), file.message_base, block_size,
                           next, fixup_at))
            return false;
        const std::uint8_t* text = block + next;
        const auto* zero =
            static_cast<const std::uint8_t*>(std::memchr(text, 0, block_size - next));
        if (zero == nullptr)
            return r.refuse(block_at + next, "message " + std::to_string(i) +
                                                 " has no zero byte before the end of the "
                                                 "message text block");
        file.messages.emplace_back(reinterpret_cast<const char*>(text), zero - text);
        next = static_cast<std::size_t>(zero - block) + 1;
    }
    if (next != block_size)
        return r.refuse(block_at + next, bytes_counted(block_size - next) +
                                             " of the message text block after the last message");
    return true;
}

bool read_remaps(Reader& r, const std::string& mode, std::vector<CompiledRemap>& remaps) {
    std::uint16_t count = 0;
    const std::uint8_t* entries = nullptr;
    if (!take_count(r, mode + " remap count", max_remaps, count) ||
        !take(r, 4 * std::size_t{count}, mode + " remap entries", entries))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        remaps.push_back({read16le(entries + 4 * i + 2), read16le(entries + 4 * i)});
    return true;
}

// The product fixup array and text block as they lie in the file.
struct ProductBlock {
    std::size_t fixups_at = 0;
    std::array<std::uint32_t, product_code_count> addresses{};
    std::size_t block_at = 0;
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    std::vector<bool> starts_text;  // by offset in the block
};

std::size_t fixup_at(const ProductBlock& products, std::size_t code) {
    return products.fixups_at + address_size * code;
}

// Texts lie end to end, each ended by its zero byte, so the block must end
// with one.
bool split_product_texts(Reader& r, ProductBlock& products, CompiledFile& file) {
    products.starts_text.assign(products.size, false);
    std::size_t start = 0;
    while (start < products.size) {
        const std::uint8_t* text = products.block + start;
        const auto* zero =
            static_cast<const std::uint8_t*>(std::memchr(text, 0, products.size - start));
        if (zero == nullptr)
            return r.refuse(products.block_at + start,
                            "the product text at offset " + std::to_string(start) +
                                " has no zero byte before the end of the product text block");
        products.starts_text[start] = true;
        file.product_texts.push_back({start, std::string(reinterpret_cast<const char*>(text),
                                                         static_cast<std::size_t>(zero - text))});
        start = static_cast<std::size_t>(zero - products.block) + 1;
    }
    return true;
}

// The offset in the block that `address` gives with the base offset `base`,
// or the block size when it lies outside.
std::size_t offset_in_block(const ProductBlock& products, std::uint32_t address, std::size_t base) {
    std::size_t offset = offset_part(address);
    if (offset < base || offset - base >= products.size) return products.size;
    return offset - base;
}

bool every_address_starts_a_text(const ProductBlock& products, std::size_t base) {
    return std::all_of(products.addresses.begin(), products.addresses.end(),
                       [&](std::uint32_t address) {
                           std::size_t offset = offset_in_block(products, address, base);
                           return offset < products.size && products.starts_text[offset];
                       });
}

// A foreign base offset puts every address at the start of a text. The
// lowest address starts some text; trying the texts from the first on finds
// the base that puts it at the first text whenever some address points there.
std::size_t foreign_base_offset(const ProductBlock& products, const CompiledFile& file) {
    std::size_t lowest = offset_part(*std::min_element(
        products.addresses.begin(), products.addresses.end(),
        [](std::uint32_t a, std::uint32_t b) { return (a & 0xffff) < (b & 0xffff); }));
    for (const BlockText& text : file.product_texts) {
        if (text.offset > lowest) break;
        if (every_address_starts_a_text(products, lowest - text.offset))
            return lowest - text.offset;
    }
    return lowest;
}

std::size_t start_of_text_around(const ProductBlock& products, std::size_t offset) {
    while (!products.starts_text[offset]) --offset;
    return offset;
}

bool address_product_texts(Reader& r, const ProductBlock& products, CompiledFile& file) {
    for (std::size_t code = 0; code < product_code_count; ++code) {
        std::uint32_t address = products.addresses[code];
        auto which = [&] {
            return "product code " + std::to_string(code) + ": address " + text_address(address);
        };
        std::size_t offset = offset_in_block(products, address, offset_part(file.product_base));
        if (offset == products.size)
            return r.refuse(fixup_at(products, code), which() + " lies outside the " +
                                                          std::to_string(products.size) +
                                                          "-byte product text block based at " +
                                                          text_address(file.product_base));
        if (!products.starts_text[offset])
            return r.refuse(fixup_at(products, code),
                            which() + " points into the middle of the text at offset " +
                                std::to_string(start_of_text_around(products, offset)) +
                                " of the block based at " + text_address(file.product_base));
        auto text = std::lower_bound(
            file.product_texts.begin(), file.product_texts.end(), offset,
            [](const BlockText& t, std::size_t wanted) { return t.offset < wanted; });
        file.product_text_of[code] = static_cast<std::size_t>(text - file.product_texts.begin());
        file.products[code] = text->bytes;
    }
    return true;
}

// With no product text there is no byte to address, and every code holds
// the bare base of the block.
bool check_bare_bases(Reader& r, const ProductBlock& products, CompiledFile& file) {
    for (std::size_t code = 0; code < product_code_count; ++code) {
        if (products.addresses[code] == file.product_base) continue;
        return r.refuse(fixup_at(products, code), "product code " + std::to_string(code) +
                                                      ": address " +
                                                      text_address(products.addresses[code]) +
                                                      " in an empty product text block based at " +
                                                      text_address(file.product_base));
    }
    file.product_text_of.fill(no_product_text);
    return true;
}

bool find_product_base(Reader& r, const ProductBlock& products, CompiledFile& file) {
    std::uint16_t segment = segment_of(products.addresses[0]);
    for (std::size_t code = 1; code < product_code_count; ++code)
        if (segment_of(products.addresses[code]) != segment)
            return r.refuse(fixup_at(products, code),
                            "product code " + std::to_string(code) + ": address " +
                                text_address(products.addresses[code]) +
                                " has another segment part than product code 0, " +
                                text_address(products.addresses[0]));
    if (segment == segment_of(compiler_product_base))
        file.product_base = compiler_product_base;
    else if (products.size == 0)
        file.product_base = products.addresses[0];
    else
        file.product_base = std::uint32_t{segment} << 16 | foreign_base_offset(products, file);
    return true;
}

bool read_products(Reader& r, CompiledFile& file) {
    const std::size_t count_at = r.at;
    std::uint16_t count = 0;
    if (!take_count(r, "product count", no_limit, count)) return false;
    if (count != product_code_count)
        return r.refuse(count_at, "product count " + std::to_string(count) + " is not 256");
    ProductBlock products;
    if (!take_count(r, "product text bytes", max_product_text_bytes, file.product_text_bytes))
        return false;
    products.fixups_at = r.at;
    const std::uint8_t* fixups = nullptr;
    if (!take(r, address_size * product_code_count, "product fixup array", fixups)) return false;
    for (std::size_t code = 0; code < product_code_count; ++code)
        products.addresses[code] = read32le(fixups + address_size * code);
    products.block_at = r.at;
    products.size = file.product_text_bytes;
    if (!take(r, products.size, "product text block", products.block)) return false;
    file.products.assign(product_code_count, "");
    if (!split_product_texts(r, products, file) || !find_product_base(r, products, file))
        return false;
    if (products.size == 0) return check_bare_bases(r, products, file);
    return address_product_texts(r, products, file);
}

// A translation cut short by a zero byte is padded with zero bytes.
bool zero_padded(const std::string& translation) {
    std::size_t zero = translation.find('\0');
    return zero == std::string::npos ||
           std::all_of(translation.begin() + static_cast<std::ptrdiff_t>(zero), translation.end(),
                       [](char byte) { return byte == '\0'; });
}

bool read_ansi_map(Reader& r, CompiledFile& file) {
    std::uint16_t count = 0;
    if (!take_count(r, "ANSI entry count", no_limit, count) ||
        !take_count(r, "ANSI byte count", max_ansi_bytes, file.ansi_byte_count))
        return false;
    const std::size_t data_at = r.at;
    const std::size_t size = file.ansi_byte_count;
    const std::uint8_t* data = nullptr;
    if (!take(r, size, "ANSI map data", data)) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto which = [i] { return "ANSI entry " + std::to_string(i); };
        if (size - at < 3)
            return r.refuse(data_at + at, which() + " starts past the end of the ANSI map data");
        std::size_t length = data[at + 2];
        if (size - at - 3 < length)
            return r.refuse(data_at + at, which() + " runs past the end of the ANSI map data");
        CompiledAnsiEntry entry{read16le(data + at),
                                std::string(reinterpret_cast<const char*>(data + at + 3), length)};
        if (!zero_padded(entry.translation))
            return r.refuse(data_at + at, which() + " has a non-zero byte after a zero byte");
        file.ansi_entries.push_back(entry);
        at += 3 + length;
    }
    if (at != size)
        return r.refuse(data_at + at,
                        bytes_counted(size - at) + " of the ANSI map data after the last entry");
    return true;
}

}  // namespace

std::int16_t read_compiled_file(const std::string& bytes, CompiledFile& file, FileFault& fault) {
    file = CompiledFile{};
    Reader r{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), fault};
    if (!read_messages(r, file) || !read_remaps(r, "terminal", file.terminal_remaps) ||
        !read_remaps(r, "unattended", file.unattended_remaps) || !read_products(r, file) ||
        !read_ansi_map(r, file))
        return -1;
    if (r.at != bytes.size()) {
        r.refuse(r.at, "the file goes on after the end of the ANSI map data");
        return -1;
    }
    return 0;
}
