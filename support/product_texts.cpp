/*
 * Keeps the product texts packed in one block and each code's slot pointing at its text.
 * ProductTexts holds the sizes that give the next free offset; both setters ask fits before they
 * store, and add to those sizes even when nothing is stored, so that most_needed covers the whole
 * source.
 */
#include "product_texts.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"

namespace {

std::uint8_t* product_slot(LanguageTables& tables, std::size_t code) {
    return &tables.product_pointers[code * text_address_size];
}

void address_text(LanguageTables& tables, std::size_t code, std::size_t offset) {
    write32le(product_slot(tables, code),
              compiler_product_base + static_cast<std::uint32_t>(offset));
}

// Counts what the texts would need after a change; false once they no
// longer fit, and from then on for good.
bool fits(ProductTexts& products, std::size_t default_bytes, std::size_t numbered_bytes) {
    auto needed = static_cast<std::int64_t>(default_bytes + numbered_bytes);
    products.most_needed = std::max(products.most_needed, needed);
    if (needed > static_cast<std::int64_t>(max_product_text_bytes)) products.overflowed = true;
    return !products.overflowed;
}

void copy_text(LanguageTables& tables, std::size_t offset, const std::uint8_t* text,
               std::size_t length) {
    std::memcpy(&tables.product_text[offset], text, length);
    tables.product_text[offset + length] = 0;
}

// Must run while default_bytes still holds the old start. With a default of 5 bytes replaced by
// one of 7, a text at offset 5 goes to 7.
void move_numbered_texts(ProductTexts& products, LanguageTables& tables, std::size_t new_start) {
    std::size_t old_start = products.default_bytes;
    if (new_start == old_start) return;
    std::memmove(&tables.product_text[new_start], &tables.product_text[old_start],
                 products.numbered_bytes);
    for (std::size_t code = 0; code < product_code_count; ++code) {
        // An offset of 0 does not tell the default from a first numbered text stored before any
        // default, so the bit decides.
        if (!products.has_own_text[code]) continue;
        // Takes the low 16 bits of the address as the offset, which relies on those bits of
        // compiler_product_base being zero.
        std::size_t offset = read16le(product_slot(tables, code));
        address_text(tables, code, offset - old_start + new_start);
    }
}

}  // namespace

void set_default_product_text(ProductTexts& products, LanguageTables& tables,
                              const std::uint8_t* text, std::size_t length) {
    std::size_t default_bytes = length + 1;
    if (fits(products, default_bytes, products.numbered_bytes)) {
        // The move comes before the copy, or a longer default would overwrite the first numbered
        // text.
        move_numbered_texts(products, tables, default_bytes);
        copy_text(tables, 0, text, length);
        tables.product_text_bytes =
            static_cast<std::int16_t>(default_bytes + products.numbered_bytes);
    }
    products.default_bytes = default_bytes;
}

void set_product_text(ProductTexts& products, LanguageTables& tables, std::size_t code,
                      const std::uint8_t* text, std::size_t length) {
    // An empty text returns the code to the default; the bytes of an earlier text stay in the
    // block and stay counted.
    if (length == 0) {
        address_text(tables, code, 0);
        products.has_own_text[code] = false;
        return;
    }
    // A second text for a code is appended too, and the slot then leaves the first.
    std::size_t offset = products.default_bytes + products.numbered_bytes;
    if (fits(products, products.default_bytes, products.numbered_bytes + length + 1)) {
        copy_text(tables, offset, text, length);
        address_text(tables, code, offset);
        products.has_own_text[code] = true;
        tables.product_text_bytes = static_cast<std::int16_t>(offset + length + 1);
    }
    products.numbered_bytes += length + 1;
}
