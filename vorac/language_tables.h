// The compiler's one set of tables: obtained once at start-up at fixed
// capacities, filled by the reader, written out by the writer. Every block
// holds its entries in the byte form of the compiled language file, so the
// writer can hand each block to the file as it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "report_streams.h"

inline constexpr std::size_t message_text_size = 32000;
inline constexpr std::size_t message_pointer_slots = 1001;
inline constexpr std::size_t remap_table_entries = 1024;
inline constexpr std::size_t product_text_size = 8192;
inline constexpr std::size_t product_pointer_slots = 257;
inline constexpr std::size_t product_codes = 256;
inline constexpr std::size_t ansi_table_size = 2560;

inline constexpr std::size_t text_address_size = 4;
inline constexpr std::size_t remap_entry_size = 4;

// Text addresses are base + offset in the low word, so the low word of every
// stored address is the offset of its text inside the block.
inline constexpr std::uint32_t message_text_base = 0x00010000;
inline constexpr std::uint32_t product_text_base = 0x00020000;

// The blocks come from std::calloc, which fails with a null pointer and no
// exception: where memory runs out, the C++ runtime may lack the memory for
// an exception object too, and would end the program instead of reporting.
struct FreeBlock {
    void operator()(std::uint8_t* block) const { std::free(block); }
};
using Block = std::unique_ptr<std::uint8_t[], FreeBlock>;

struct LanguageTables {
    Block message_text;       // message string memory
    Block message_pointers;   // message pointer array, text addresses
    Block terminal_remaps;    // terminal remap table
    Block unattended_remaps;  // unattended remap table
    Block product_text;       // product string memory
    Block product_pointers;   // product pointer array, slot n for code n
    Block ansi_translations;  // ANSI translate table

    // Limits until a read succeeds; then the messages stored and their bytes.
    std::int16_t message_capacity = 0;
    std::int16_t message_text_capacity = 0;

    std::int16_t message_count = 0;
    std::int16_t message_text_bytes = 0;
    std::int16_t product_count = 0;
    std::int16_t product_text_bytes = 0;
    std::int16_t terminal_remap_count = 0;
    std::int16_t unattended_remap_count = 0;
    std::int16_t ansi_entry_count = 0;
    std::int16_t ansi_byte_count = 0;
};

// Returns a zero-filled block of size bytes that std::free releases, or null
// when there is no memory.
using ObtainBlock = std::uint8_t* (*)(std::size_t size);

// The ObtainBlock of the programs: std::calloc.
std::uint8_t* obtain_zeroed_block(std::size_t size);

enum class TablesCreated { created, out_of_memory };

// Obtains the blocks in their fixed order and sets the start values. A block
// that cannot be had is reported on the `streams`' errors.
TablesCreated create_language_tables(LanguageTables& tables, ObtainBlock obtain,
                                     const ReportStreams& streams);
