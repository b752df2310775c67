// Reads a compiled language file the way Quorvane does: from the first byte
// on, each block sized only by the counts written before it. It shares no
// code with the compiler's writer, so a file that the writer and this reader
// agree on is one that the communications program can load.
//
// Each text block is a row of texts, each ended by its zero byte, and every
// address of its fixup array must point at the start of one of them; texts
// may lie in any order and be addressed by several entries, or by none.
// Addresses are taken relative to the base of their block. In a file with
// the compiler's own segment parts (1 for messages, 2 for products) the base
// offset is 0. A file from elsewhere may have other segment parts and base
// offsets; its base is the one that puts every address at the start of a
// text, and where several do, the one under which no text but the first is
// left unaddressed, as in the compiler's own layout, where the first text of
// the product block is the default that no code need address. A file that
// two bases still fit is refused: its texts could be read either way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language_file_format.h"

// The two values of a T or U line, as the entry keeps them.
struct CompiledRemap {
    std::uint16_t first = 0;   // the line's first value, bytes 2 and 3
    std::uint16_t second = 0;  // the line's second value, bytes 0 and 1

    bool operator==(const CompiledRemap&) const = default;
};

struct CompiledAnsiEntry {
    std::uint16_t key = 0;
    std::string translation;  // all L bytes, zero bytes included

    bool operator==(const CompiledAnsiEntry&) const = default;
};

// One text of a text block and where it starts in the block.
struct BlockText {
    std::size_t offset = 0;
    std::string bytes;

    bool operator==(const BlockText&) const = default;
};

inline constexpr std::size_t no_product_text = static_cast<std::size_t>(-1);

// What a program needs of a file is mostly `messages` and `products`, the
// text of each message and each product code. The blocks text by text, and
// which text each entry addresses, tell how the file lays them out.
struct CompiledFile {
    std::vector<std::string> messages;  // by message number
    // The message text block text by text, in block order, and for each
    // message the index of the text it addresses.
    std::vector<BlockText> message_texts;
    std::vector<std::size_t> message_text_of;
    std::uint16_t message_text_bytes = 0;
    std::uint32_t message_base = compiler_message_base;
    std::vector<CompiledRemap> terminal_remaps;
    std::vector<CompiledRemap> unattended_remaps;
    std::vector<std::string> products;  // the text of product code n at n, 256 of them
    // The product text block text by text, in block order, and for each code
    // the index of the text it addresses; with an empty block every code
    // addresses the bare base and has no text (`no_product_text`).
    std::vector<BlockText> product_texts;
    std::array<std::size_t, product_code_count> product_text_of{};
    std::uint16_t product_text_bytes = 0;
    std::uint32_t product_base = compiler_product_base;
    std::vector<CompiledAnsiEntry> ansi_entries;
    std::uint16_t ansi_byte_count = 0;
};

// What is wrong with a file that is refused, and the offset in the file of
// the word, address or text where it shows.
struct FileFault {
    std::size_t offset = 0;
    std::string what;
};

enum class CompiledRead { accepted, refused };

// Fills `file` when the bytes are a well-formed compiled language file, and
// `fault` when they are not.
CompiledRead read_compiled_file(const std::string& bytes, CompiledFile& file, FileFault& fault);

// A language source is text; a compiled file holds zero bytes from its
// first words on. So a file with no zero byte in its first 4096 bytes is
// taken for a source, and so is one that begins with a UTF-16 mark.
bool looks_like_language_source(std::string_view bytes);
