#include "compiled_file_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "little_endian.h"

namespace {

constexpr std::size_t no_limit = 0xffff;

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
bool has_lower_offset(std::uint32_t a, std::uint32_t b) { return offset_part(a) < offset_part(b); }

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

constexpr std::size_t no_text = static_cast<std::size_t>(-1);

// A text block and the fixup array that addresses it, as they lie in the
// file; the same rules hold for the message and the product table.
struct AddressedBlock {
    const char* entry = "";  // how one entry is named: "message", "product code"
    const char* name = "";   // how the block is named: "message", "product"
    std::uint32_t compiler_base = 0;
    std::size_t fixups_at = 0;
    std::vector<std::uint32_t> addresses{};
    std::size_t block_at = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::vector<std::size_t> text_at{};  // by offset: the index of the text starting there
};

std::string entry_name(const AddressedBlock& block, std::size_t index) {
    return std::string(block.entry) + " " + std::to_string(index);
}

std::size_t fixup_at(const AddressedBlock& block, std::size_t index) {
    return block.fixups_at + text_address_size * index;
}

// Takes `count` addresses and then `size` bytes of text block.
bool take_block(Reader& r, std::size_t count, std::size_t size, AddressedBlock& block) {
    const std::string name = block.name;
    block.fixups_at = r.at;
    const std::uint8_t* fixups = nullptr;
    if (!take(r, text_address_size * count, name + " fixup array", fixups)) return false;
    for (std::size_t i = 0; i < count; ++i)
        block.addresses.push_back(read32le(fixups + text_address_size * i));
    block.block_at = r.at;
    block.size = size;
    return take(r, size, name + " text block", block.bytes);
}

// Texts lie end to end, each ended by its zero byte, so a block must end
// with one.
bool split_texts(Reader& r, AddressedBlock& block, std::vector<BlockText>& texts) {
    block.text_at.assign(block.size, no_text);
    std::size_t start = 0;
    while (start < block.size) {
        const std::uint8_t* text = block.bytes + start;
        const auto* zero =
            static_cast<const std::uint8_t*>(std::memchr(text, 0, block.size - start));
        if (zero == nullptr)
            return r.refuse(block.block_at + start, "the " + std::string(block.name) +
                                                        " text at offset " + std::to_string(start) +
                                                        " has no zero byte before the end of the " +
                                                        block.name + " text block");
        block.text_at[start] = texts.size();
        texts.push_back({start, std::string(reinterpret_cast<const char*>(text),
                                            static_cast<std::size_t>(zero - text))});
        start = static_cast<std::size_t>(zero - block.bytes) + 1;
    }
    return true;
}

bool check_segments(Reader& r, const AddressedBlock& block) {
    const std::uint32_t first = block.addresses.front();
    for (std::size_t i = 1; i < block.addresses.size(); ++i)
        if (segment_of(block.addresses[i]) != segment_of(first))
            return r.refuse(fixup_at(block, i),
                            entry_name(block, i) + ": address " + text_address(block.addresses[i]) +
                                " has another segment part than " + entry_name(block, 0) + ", " +
                                text_address(first));
    return true;
}

// The index of the text that `address` points at with the base offset
// `base`, or `no_text` when it points at no start of a text.
std::size_t text_addressed(const AddressedBlock& block, std::uint32_t address, std::size_t base) {
    std::size_t offset = offset_part(address);
    if (offset < base || offset - base >= block.size) return no_text;
    return block.text_at[offset - base];
}

bool puts_every_address_at_a_text(const AddressedBlock& block, std::size_t base) {
    return std::all_of(block.addresses.begin(), block.addresses.end(), [&](std::uint32_t address) {
        return text_addressed(block, address, base) != no_text;
    });
}

// The compiler's own layout: no text is left unaddressed but the first,
// the default product text that a code need not address.
bool leaves_only_the_first_unaddressed(const AddressedBlock& block, std::size_t base,
                                       std::size_t text_count) {
    std::vector<bool> addressed(text_count, false);
    addressed[0] = true;
    for (std::uint32_t address : block.addresses)
        addressed[text_addressed(block, address, base)] = true;
    return std::all_of(addressed.begin(), addressed.end(), [](bool is) { return is; });
}

// The base offsets that put every address at the start of a text: the
// lowest address points at some text, and the highest one inside the block.
std::vector<std::size_t> bases_that_fit(const AddressedBlock& block,
                                        const std::vector<BlockText>& texts) {
    const std::size_t lowest = offset_part(
        *std::min_element(block.addresses.begin(), block.addresses.end(), has_lower_offset));
    const std::size_t highest = offset_part(
        *std::max_element(block.addresses.begin(), block.addresses.end(), has_lower_offset));
    std::vector<std::size_t> bases;
    for (const BlockText& text : texts) {
        if (text.offset > lowest) break;
        const std::size_t base = lowest - text.offset;
        if (highest - base >= block.size) break;
        if (puts_every_address_at_a_text(block, base)) bases.push_back(base);
    }
    std::sort(bases.begin(), bases.end());
    return bases;
}

// The compiler's layout leaves no text but the first unaddressed, so its
// highest address points at the last text of the block; that gives the
// one base that can have the layout, when it fits.
bool has_the_compiler_layout(const AddressedBlock& block, const std::vector<BlockText>& texts,
                             std::size_t& base) {
    const std::size_t highest = offset_part(
        *std::max_element(block.addresses.begin(), block.addresses.end(), has_lower_offset));
    if (texts.empty() || highest < texts.back().offset) return false;
    base = highest - texts.back().offset;
    return puts_every_address_at_a_text(block, base) &&
           leaves_only_the_first_unaddressed(block, base, texts.size());
}

std::string listed(const std::vector<std::uint32_t>& bases) {
    std::string list;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        if (i > 0) list += i + 1 == bases.size() ? " and " : ", ";
        list += text_address(bases[i]);
    }
    return list;
}

// A base for a foreign segment part: the one with the compiler's layout,
// else the only one that fits. With none that fits, the lowest address is
// taken to point at the first text, and the first address that does not
// fit then shows the fault.
bool find_foreign_base(Reader& r, const AddressedBlock& block, const std::vector<BlockText>& texts,
                       std::uint32_t& base) {
    const std::uint32_t segment = std::uint32_t{segment_of(block.addresses.front())} << 16;
    std::size_t offset = 0;
    if (has_the_compiler_layout(block, texts, offset)) {
        base = segment | offset;
        return true;
    }
    std::vector<std::size_t> fitting = bases_that_fit(block, texts);
    if (fitting.empty()) {
        base = *std::min_element(block.addresses.begin(), block.addresses.end(), has_lower_offset);
        return true;
    }
    if (fitting.size() == 1) {
        base = segment | fitting.front();
        return true;
    }
    std::vector<std::uint32_t> named(fitting.size());
    std::transform(fitting.begin(), fitting.end(), named.begin(),
                   [segment](std::size_t fit) { return segment | fit; });
    return r.refuse(block.fixups_at, "the " + std::string(block.entry) + " addresses fit " +
                                         std::to_string(named.size()) + " bases, " + listed(named) +
                                         ", and each leaves a text other than the first "
                                         "unaddressed");
}

bool find_base(Reader& r, const AddressedBlock& block, const std::vector<BlockText>& texts,
               std::uint32_t& base) {
    if (segment_of(block.addresses.front()) == segment_of(block.compiler_base)) {
        base = block.compiler_base;
        return true;
    }
    return find_foreign_base(r, block, texts, base);
}

std::size_t start_of_text_around(const AddressedBlock& block, std::size_t offset) {
    while (block.text_at[offset] == no_text) --offset;
    return offset;
}

// Which text each address points at under `base`.
bool address_texts(Reader& r, const AddressedBlock& block, std::uint32_t base,
                   std::vector<std::size_t>& text_of) {
    for (std::size_t i = 0; i < block.addresses.size(); ++i) {
        const std::uint32_t address = block.addresses[i];
        std::size_t text = text_addressed(block, address, offset_part(base));
        if (text != no_text) {
            text_of.push_back(text);
            continue;
        }
        const std::string which = entry_name(block, i) + ": address " + text_address(address);
        std::size_t offset = offset_part(address);
        if (offset < offset_part(base) || offset - offset_part(base) >= block.size)
            return r.refuse(fixup_at(block, i),
                            which + " lies outside the " + std::to_string(block.size) + "-byte " +
                                block.name + " text block based at " + text_address(base));
        return r.refuse(
            fixup_at(block, i),
            which + " points into the middle of the text at offset " +
                std::to_string(start_of_text_around(block, offset - offset_part(base))) +
                " of the block based at " + text_address(base));
    }
    return true;
}

// Splits the block into its texts, finds its base and the text of every
// entry.
bool read_addressed_block(Reader& r, AddressedBlock& block, std::vector<BlockText>& texts,
                          std::uint32_t& base, std::vector<std::size_t>& text_of) {
    // The fixup array lies before the block, so its segment parts are
    // looked at first: a file is refused for its first fault.
    return check_segments(r, block) && split_texts(r, block, texts) &&
           find_base(r, block, texts, base) && address_texts(r, block, base, text_of);
}

bool read_messages(Reader& r, CompiledFile& file) {
    std::uint16_t count = 0;
    if (!take_count(r, "message count", max_messages, count) ||
        !take_count(r, "message text bytes", max_message_text_bytes, file.message_text_bytes))
        return false;
    AddressedBlock block{
        .entry = "message", .name = "message", .compiler_base = compiler_message_base};
    if (!take_block(r, count, file.message_text_bytes, block)) return false;
    if (count == 0) {
        if (block.size != 0)
            return r.refuse(block.block_at,
                            bytes_counted(block.size) + " of message text, but no message");
        return true;
    }
    if (!read_addressed_block(r, block, file.message_texts, file.message_base,
                              file.message_text_of))
        return false;
    for (std::size_t text : file.message_text_of)
        file.messages.push_back(file.message_texts[text].bytes);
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

// With no product text there is no byte to address, and every code holds
// the bare base of the block.
bool check_bare_bases(Reader& r, const AddressedBlock& block, CompiledFile& file) {
    if (!check_segments(r, block)) return false;
    file.product_base = segment_of(block.addresses.front()) == segment_of(compiler_product_base)
                            ? compiler_product_base
                            : block.addresses.front();
    for (std::size_t code = 0; code < product_code_count; ++code) {
        if (block.addresses[code] == file.product_base) continue;
        return r.refuse(fixup_at(block, code), entry_name(block, code) + ": address " +
                                                   text_address(block.addresses[code]) +
                                                   " in an empty product text block based at " +
                                                   text_address(file.product_base));
    }
    file.product_text_of.fill(no_product_text);
    return true;
}

bool read_products(Reader& r, CompiledFile& file) {
    const std::size_t count_at = r.at;
    std::uint16_t count = 0;
    if (!take_count(r, "product count", no_limit, count)) return false;
    if (count != product_code_count)
        return r.refuse(count_at, "product count " + std::to_string(count) + " is not 256");
    if (!take_count(r, "product text bytes", max_product_text_bytes, file.product_text_bytes))
        return false;
    AddressedBlock block{
        .entry = "product code", .name = "product", .compiler_base = compiler_product_base};
    if (!take_block(r, product_code_count, file.product_text_bytes, block)) return false;
    file.products.assign(product_code_count, "");
    if (block.size == 0) return check_bare_bases(r, block, file);
    std::vector<std::size_t> text_of;
    if (!read_addressed_block(r, block, file.product_texts, file.product_base, text_of))
        return false;
    for (std::size_t code = 0; code < product_code_count; ++code) {
        file.product_text_of[code] = text_of[code];
        file.products[code] = file.product_texts[text_of[code]].bytes;
    }
    return true;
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

CompiledRead read_compiled_file(const std::string& bytes, CompiledFile& file, FileFault& fault) {
    file = CompiledFile{};
    Reader r{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), fault};
    if (!read_messages(r, file) || !read_remaps(r, "terminal", file.terminal_remaps) ||
        !read_remaps(r, "unattended", file.unattended_remaps) || !read_products(r, file) ||
        !read_ansi_map(r, file))
        return CompiledRead::refused;
    if (r.at != bytes.size()) {
        r.refuse(r.at, "the file goes on after the end of the ANSI map data");
        return CompiledRead::refused;
    }
    return CompiledRead::accepted;
}

bool looks_like_language_source(std::string_view bytes) {
    constexpr std::size_t sniffed_size = 4096;
    // A compiled file's first word, the message count, is never that of
    // the marks, 0xfeff or 0xfffe: it is at most 1000.
    bool utf16 = bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff");
    return utf16 || bytes.substr(0, sniffed_size).find('\0') == std::string_view::npos;
}
