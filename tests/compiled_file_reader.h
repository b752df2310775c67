// Reads a compiled language file the way Quorvane does: from the first byte
// on, each block sized only by the counts written before it. It shares no
// code with the writer, so a file that the writer and this reader agree on
// is one that the communications program can load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct CompiledFile {
    std::vector<std::string> messages;  // by message number
    std::uint16_t message_text_bytes = 0;
    std::vector<CompiledRemap> terminal_remaps;
    std::vector<CompiledRemap> unattended_remaps;
    std::vector<std::string> products;  // the text of product code n at n, 256 of them
    std::uint16_t product_text_bytes = 0;
    std::vector<CompiledAnsiEntry> ansi_entries;
    std::uint16_t ansi_byte_count = 0;
};

struct CompiledFileReading {
    CompiledFile file;
    std::string error;  // empty when the file is accepted; else what is wrong with it
};

CompiledFileReading read_compiled_file(const std::string& bytes);
