// The compiler's one set of tables: obtained once at start-up at fixed
// capacities, filled by the reader, written out by the writer. Every block
// holds its entries in the byte form of the compiled language file, so the
// writer can hand each block to the file as it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "language_file_format.h"
#include "report_streams.h"

// Each pointer array has one slot more than its entries: the message array
// for the null address that closes it, the product array to match.
inline constexpr std::size_t message_pointer_slots = max_messages + 1;
inline constexpr std::size_t product_pointer_slots = product_code_count + 1;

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

    // Set by a read that succeeds: the messages stored and their bytes.
    std::int16_t message_count = 0;
    std::int16_t message_text_bytes = 0;
    std::int16_t product_count = 0;
    std::int16_t product_text_bytes = 0;
    std::int16_t terminal_remap_count = 0;
    std::int16_t unattended_remap_count = 0;
    std::int16_t ansi_entry_count = 0;
    std::int16_t ansi_byte_count = 0;
};

// The text of message `number`, below message_count, and that of product
// `code`, below product_code_count, each up to its zero byte.
std::string_view message_text(const LanguageTables& tables, std::size_t number);
std::string_view product_text(const LanguageTables& tables, std::size_t code);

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
