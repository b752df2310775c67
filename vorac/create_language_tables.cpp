#include <cstdio>
#include <cstdlib>

#include "language_tables.h"
#include "little_endian.h"

namespace {

struct BlockSource {
    ObtainBlock obtain;
    const ReportStreams& streams;
};

bool obtain_block(Block& block, std::size_t size, const BlockSource& source, const char* failure) {
    block.reset(source.obtain(size));
    if (block) return true;
    std::fprintf(errors_stream(source.streams), "%s\n", failure);
    return false;
}

}  // namespace

std::uint8_t* obtain_zeroed_block(std::size_t size) {
    return static_cast<std::uint8_t*>(std::calloc(size, 1));
}

TablesCreated create_language_tables(LanguageTables& tables, ObtainBlock obtain,
                                     const ReportStreams& streams) {
    BlockSource source{obtain, streams};
    if (!obtain_block(tables.message_text, message_text_size, source,
                      "Unable to allocate string memory"))
        return TablesCreated::out_of_memory;
    tables.message_text_capacity = static_cast<std::int16_t>(message_text_size);
    if (!obtain_block(tables.message_pointers, message_pointer_slots * text_address_size, source,
                      "Unable to allocate pointer array"))
        return TablesCreated::out_of_memory;
    tables.message_capacity = static_cast<std::int16_t>(message_pointer_slots - 1);
    if (!obtain_block(tables.terminal_remaps, remap_table_entries * remap_entry_size, source,
                      "Unable to allocate terminal remap table") ||
        !obtain_block(tables.unattended_remaps, remap_table_entries * remap_entry_size, source,
                      "Unable to allocate unattended remap table") ||
        !obtain_block(tables.product_text, product_text_size, source,
                      "Unable to allocate product string memory") ||
        !obtain_block(tables.product_pointers, product_pointer_slots * text_address_size, source,
                      "Unable to allocate product pointer array"))
        return TablesCreated::out_of_memory;
    for (std::size_t code = 0; code < product_codes; ++code)
        write32le(&tables.product_pointers[code * text_address_size], product_text_base);
    tables.product_count = static_cast<std::int16_t>(product_codes);
    if (!obtain_block(tables.ansi_translations, ansi_table_size, source,
                      "Unable to allocate ANSI translate table"))
        return TablesCreated::out_of_memory;
    return TablesCreated::created;
}
