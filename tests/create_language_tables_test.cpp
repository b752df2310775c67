/*
 * Checks create_language_tables by handing it different block allocators. One test uses an
 * allocator that fails at a chosen call and expects the matching message on the error stream; the
 * other uses obtain_zeroed_block and reads the counts and product pointers of fresh tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "captured_report.h"
#include "compile_fixture.h"
#include "language_tables.h"
#include "little_endian.h"

namespace {

int blocks_before_failure = 0;

// Hands out blocks until its count runs out, then fails, as memory that runs
// out part-way through start-up would.
std::uint8_t* run_out_of_blocks(std::size_t size) {
    // The counter drops on the failing call too, so one setting fails one call: with 2 set, two
    // calls get blocks and the third gets null.
    if (blocks_before_failure-- == 0) return nullptr;
    return obtain_zeroed_block(size);
}

TEST(CreateLanguageTables, ReportsTheFirstBlockThatCannotBeHad) {
    const char* failures[] = {
        "Unable to allocate string memory\n",         "Unable to allocate pointer array\n",
        "Unable to allocate terminal remap table\n",  "Unable to allocate unattended remap table\n",
        "Unable to allocate product string memory\n", "Unable to allocate product pointer array\n",
        "Unable to allocate ANSI translate table\n",
    };
    // The index is both the number of blocks granted and the message's place, so the array must
    // keep the order of allocation.
    for (int failing = 0; failing < 7; ++failing) {
        LanguageTables tables;
        blocks_before_failure = failing;
        CapturedReport report;
        EXPECT_EQ(create_language_tables(tables, run_out_of_blocks, report.streams()),
                  TablesCreated::out_of_memory);
        EXPECT_EQ(report.errors(), failures[failing]);
        EXPECT_EQ(report.out(), "");
    }
}

TEST(CreateLanguageTables, CountsNoMessageAndPointsEveryProductAtTheProductBase) {
    LanguageTables tables;
    CapturedReport report;
    ASSERT_EQ(create_language_tables(tables, obtain_zeroed_block, report.streams()),
              TablesCreated::created);
    EXPECT_EQ(tables.message_count, 0);
    EXPECT_EQ(tables.message_text_bytes, 0);
    EXPECT_EQ(tables.product_count, 256);
    for (std::size_t code = 0; code < product_code_count; ++code)
        EXPECT_EQ(product_address(tables, code), compiler_product_base) << code;
    // One slot past the 256 products counted above stays zero.
    EXPECT_EQ(read32le(&tables.product_pointers[256 * text_address_size]), 0u) << "slot 256";
}

}  // namespace
