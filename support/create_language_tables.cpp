/*
 * Obtains the blocks of a LanguageTables one after another through the caller's ObtainBlock and
 * sets the starting product addresses. The first block that cannot be had ends the work with a
 * message on the errors stream and out_of_memory; the blocks obtained before it stay in the
 * tables.
 */
#include <cstdio>
#include <cstdlib>

#include "language_tables.h"
#include "little_endian.h"

namespace {

struct BlockSource {
    ObtainBlock obtain;
    const ReportStreams& streams;
};

// A null from obtain is the one sign of failure.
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
    if (!obtain_block(tables.message_text, max_message_text_bytes, source,
                      "Unable to allocate string memory"))
        return TablesCreated::out_of_memory;
    if (!obtain_block(tables.message_pointers, message_pointer_slots * text_address_size, source,
                      "Unable to allocate pointer array"))
        return TablesCreated::out_of_memory;
    // The || stops at the first failure, so one message is printed and no later block is asked
    // for.
    if (!obtain_block(tables.terminal_remaps, max_remaps * remap_entry_size, source,
                      "Unable to allocate terminal remap table") ||
        !obtain_block(tables.unattended_remaps, max_remaps * remap_entry_size, source,
                      "Unable to allocate unattended remap table") ||
        !obtain_block(tables.product_text, max_product_text_bytes, source,
                      "Unable to allocate product string memory") ||
        !obtain_block(tables.product_pointers, product_pointer_slots * text_address_size, source,
                      "Unable to allocate product pointer array"))
        return TablesCreated::out_of_memory;
    // Every product code starts out with the bare base, the start of the product text block, so a
    // code given no text still has an address there.
    for (std::size_t code = 0; code < product_code_count; ++code)
        write32le(&tables.product_pointers[code * text_address_size], compiler_product_base);
    tables.product_count = static_cast<std::int16_t>(product_code_count);
    if (!obtain_block(tables.ansi_translations, max_ansi_bytes, source,
                      "Unable to allocate ANSI translate table"))
        return TablesCreated::out_of_memory;
    return TablesCreated::created;
}
