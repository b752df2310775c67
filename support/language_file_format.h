// The facts of the language files that every program here shares: the
// capacities and sizes of the compiled file, which Quorvane's tables share
// with the compiler's, and the two facts of the source that decide what a
// text may hold, the 253 bytes that the compiler reads as one line and the
// Ctrl-Z that ends its input. The compiler's writer and the readers of the
// compiled file each take them from here, and share no other code.
#pragma once

#include <cstddef>
#include <cstdint>

// Capacities: a count above one of them cannot come from a file that both
// the compiler and Quorvane can hold.
inline constexpr std::size_t max_messages = 1000;
inline constexpr std::size_t max_message_text_bytes = 32000;
inline constexpr std::size_t max_remaps = 1024;  // in each of the two remap tables
inline constexpr std::size_t max_product_text_bytes = 8192;
inline constexpr std::size_t product_code_count = 256;  // every file has a text address for each
inline constexpr std::size_t max_ansi_bytes = 2560;

// Sizes of what the file holds.
inline constexpr std::size_t count_word_size = 2;
inline constexpr std::size_t text_address_size = 4;  // segment part high, offset low
inline constexpr std::size_t remap_entry_size = 4;
inline constexpr std::size_t ansi_entry_least_size = 3;  // the key's two bytes and a zero byte

// The segment parts that the compiler gives its text addresses, over a base
// offset of 0: the low word of an address is the offset of its text.
inline constexpr std::uint32_t compiler_message_base = 0x00010000;
inline constexpr std::uint32_t compiler_product_base = 0x00020000;

// The file with every table at its capacity, block by block: the largest
// that the compiler writes. Reading one byte more tells a longer file.
inline constexpr std::size_t largest_file_size =
    2 * count_word_size + text_address_size * max_messages + max_message_text_bytes +
    2 * (count_word_size + remap_entry_size * max_remaps) + 2 * count_word_size +
    text_address_size * product_code_count + max_product_text_bytes + 2 * count_word_size +
    max_ansi_bytes;
inline constexpr std::size_t file_read_limit = largest_file_size + 1;

// The compiler reads at most this many bytes of a source line at a time,
// its line feed included.
inline constexpr std::size_t max_line_bytes = 253;
// Ends the compiler's input wherever it stands.
inline constexpr std::uint8_t ctrl_z = 26;

static_assert(largest_file_size == 55984, "the documented size of the largest file");
// The counts are written as words that Quorvane reads as signed, and every
// text's offset must fit the low word of its address.
static_assert(max_messages <= 0x7fff && max_remaps <= 0x7fff);
static_assert(max_message_text_bytes <= 0x7fff && max_product_text_bytes <= 0x7fff &&
              max_ansi_bytes <= 0x7fff);
static_assert((compiler_message_base & 0xffff) == 0 && (compiler_product_base & 0xffff) == 0);
// A line's longest text, its kind letter taken off and its zero byte added,
// fits every text block.
static_assert(max_line_bytes <= max_product_text_bytes && max_line_bytes <= max_ansi_bytes);
