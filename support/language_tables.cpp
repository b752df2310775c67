#include "language_tables.h"

#include "little_endian.h"

namespace {

// The low word of an address that the compiler stored is its text's offset.
std::string_view text_at(const Block& text, const Block& pointers, std::size_t slot) {
    std::uint32_t address = read32le(&pointers[slot * text_address_size]);
    return reinterpret_cast<const char*>(&text[address & 0xffff]);
}

}  // namespace

std::string_view message_text(const LanguageTables& tables, std::size_t number) {
    return text_at(tables.message_text, tables.message_pointers, number);
}

std::string_view product_text(const LanguageTables& tables, std::size_t code) {
    return text_at(tables.product_text, tables.product_pointers, code);
}
