// The product string memory holds the default text (code -1) at offset 0
// and the numbered texts after it, end to end in source order. A default line
// that comes late, or twice, moves the numbered texts so that the block is
// the same as if the last default line had come before them all. Codes with
// no text of their own address offset 0.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "language_tables.h"

struct ProductTexts {
    std::size_t default_bytes = 0;   // the default text and its zero byte; 0 with none yet
    std::size_t numbered_bytes = 0;  // every numbered text so far, zero bytes included
    std::bitset<product_code_count> has_own_text;
    std::int64_t most_needed = 0;  // the most bytes the texts needed at any point
    bool overflowed = false;       // once past capacity, nothing more is stored
};

void set_default_product_text(ProductTexts& products, LanguageTables& tables,
                              const std::uint8_t* text, std::size_t length);

void set_product_text(ProductTexts& products, LanguageTables& tables, std::size_t code,
                      const std::uint8_t* text, std::size_t length);
