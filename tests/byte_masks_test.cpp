/*
 * Holds the block searches, fast and plain alike, to answers that the tests work out for
 * themselves from the bytes they put in. In a mask, bit i stands for byte i of the block, or for
 * unit i where the block is UTF-16. Some tests walk one value through each place of an otherwise
 * plain block, which pins a fault to a value and a place; others fill blocks at random, so that
 * wanted bytes stand side by side. The generators have fixed seeds and their raw numbers are used,
 * so that a failure comes again on each run and system.
 */
#include "byte_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

using Block = std::array<std::uint8_t, mask_block_size>;

// Both searches that the tools make, the fast one against the byte-at-a-time
// one, which is also what hosts without SSE2 use.
void expect_same_masks(const Block& block, std::uint32_t line_feeds, std::uint32_t stops,
                       std::uint32_t uppers) {
    EXPECT_EQ(byte_mask_plain<'\n'>(block.data()), line_feeds);
    EXPECT_EQ(byte_mask<'\n'>(block.data()), line_feeds);
    // The second pair of parentheses keeps the commas between the template arguments from
    // splitting the macro's own arguments.
    EXPECT_EQ((byte_mask_plain<'\\', ';', '\n', 0>(block.data())), stops);
    EXPECT_EQ((byte_mask<'\\', ';', '\n', 0>(block.data())), stops);
    EXPECT_EQ(upper_or_byte_mask_plain<26>(block.data()), uppers);
    EXPECT_EQ(upper_or_byte_mask<26>(block.data()), uppers);
}

TEST(ByteMasks, EveryByteValueAtEveryPlaceOfABlock) {
    for (unsigned value = 0; value < 256; ++value) {
        // The expected kinds follow from the value alone: 10 is a line feed and a stop, 26 counts
        // only for the upper mask, and 'a', which fills the rest, belongs to none.
        bool feed = value == '\n';
        bool stop = feed || value == '\\' || value == ';' || value == 0;
        bool upper = value >= 128 || value == 26;
        for (std::size_t place = 0; place < mask_block_size; ++place) {
            Block block;
            block.fill('a');
            block[place] = static_cast<std::uint8_t>(value);
            std::uint32_t bit = 1u << place;
            expect_same_masks(block, feed ? bit : 0, stop ? bit : 0, upper ? bit : 0);
        }
    }
}

TEST(ByteMasks, BlocksDenseWithWantedBytes) {
    std::mt19937 random(20261223);
    // 0x7f and 0x80 stand on either side of the edge of the upper half, and '\r' is a control byte
    // that no mask may mark.
    const std::uint8_t alphabet[] = {'\\', ';', '\n', 0, 'a', '\r', 0x80, 0xff, 26, 0x7f};
    for (int round = 0; round < 2000; ++round) {
        Block block;
        unsigned feeds = 0;
        unsigned stops = 0;
        unsigned uppers = 0;
        for (std::size_t i = 0; i < mask_block_size; ++i) {
            block[i] = alphabet[random() % sizeof alphabet];
            feeds |= static_cast<unsigned>(block[i] == '\n') << i;
            stops |= static_cast<unsigned>(block[i] == '\n' || block[i] == '\\' ||
                                           block[i] == ';' || block[i] == 0)
                     << i;
            uppers |= static_cast<unsigned>(block[i] >= 128 || block[i] == 26) << i;
        }
        expect_same_masks(block, feeds, stops, uppers);
    }
}

TEST(ByteMasks, Utf8KindsOfEveryByteValueAtEveryPlace) {
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t place = 0; place < mask_block_size; ++place) {
            Block block;
            block.fill('a');
            block[place] = static_cast<std::uint8_t>(value);
            std::uint32_t bit = 1u << place;
            Utf8Masks fast = utf8_masks(block.data());
            Utf8Masks plain = utf8_masks_plain(block.data());
            for (const Utf8Masks& masks : {fast, plain}) {
                // The conditional binds more loosely than the comparisons, so the whole condition
                // picks the bit. 0x80 to 0xbf set both masks, 0xc3 and 26 only `stops`.
                EXPECT_EQ(masks.stops, value >= 128 || value == 26 ? bit : 0) << value;
                EXPECT_EQ(masks.continuation, value >= 128 && value < 192 ? bit : 0) << value;
            }
        }
    }
}

// The 64-byte mask of the line cutter, which also tells whether any byte
// lies in the upper half, against the byte-at-a-time one.
TEST(ByteMasks, WideMaskOfLineFeedsAndUpperBytes) {
    std::mt19937 random(19871103);
    // The order matters: the first five values lie below 128, and a plain round draws from those
    // alone.
    const std::uint8_t alphabet[] = {'\n', 'a', '\r', 0, 0x7f, 0x80, 0xc3, 0xff};
    for (int round = 0; round < 4000; ++round) {
        std::array<std::uint8_t, 64> block;
        // Most blocks of a source are plain text.
        bool plain = round % 2 == 0;
        std::uint64_t feeds = 0;
        bool upper = false;
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = alphabet[random() % (plain ? 5 : sizeof alphabet)];
            // Widened to 64 bits before the shift, which goes up to 63.
            feeds |= std::uint64_t{block[i] == '\n'} << i;
            upper |= block[i] >= 128;
        }
        std::uint32_t fast_upper = 0;
        std::uint32_t plain_upper = 0;
        EXPECT_EQ(wide_byte_mask<'\n'>(block.data(), fast_upper), feeds);
        EXPECT_EQ(wide_byte_mask_plain<'\n'>(block.data(), plain_upper), feeds);
        // Only zero or not zero is compared, so each search is free in which bits it sets for an
        // upper byte.
        EXPECT_EQ(fast_upper != 0, upper);
        EXPECT_EQ(plain_upper != 0, upper);
    }
}

// The marking of many words at once, 16 bytes at a time and, where the
// processor has AVX2, 32, against the byte-at-a-time mask of each word.
TEST(ByteMasks, LineFeedWordsAsEachWordsMask) {
    std::mt19937 random(20270102);
    const std::uint8_t alphabet[] = {'\n', 'a', '\r', 0, 0x7f, 0x80, 0xc3, 0xff};
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> chunk(std::size_t{64} * 12);
        bool plain = round % 2 == 0;
        for (std::uint8_t& byte : chunk) byte = alphabet[random() % (plain ? 5 : sizeof alphabet)];
        std::size_t first = random() % 6;
        // `first` is 0 to 5 and `last` at most 11, so the range can be empty, and the twelfth word
        // always lies past it.
        std::size_t last = first + random() % 7;
        // Words outside the range stay 0 here and in `marked`, so a search that writes past either
        // end of its range shows as a difference.
        std::vector<std::uint64_t> expected(12);
        std::uint32_t expected_upper = 0;
        for (std::size_t word = first; word < last; ++word)
            expected[word] = wide_byte_mask_plain<'\n'>(&chunk[64 * word], expected_upper);
        std::vector<std::vector<std::uint64_t>> marked(3, std::vector<std::uint64_t>(12));
        std::uint32_t uppers[3] = {};
        line_feed_words(chunk.data(), marked[0].data(), first, last, uppers[0]);
        line_feed_words_sse2(chunk.data(), marked[1].data(), first, last, uppers[1]);
#if defined(__SSE2__)
        // Asked at run time, because the AVX2 instructions would end the test on a processor
        // without them. There the third way repeats the second, so that the loop below can compare
        // three results in any case.
        if (__builtin_cpu_supports("avx2"))
            line_feed_words_avx2(chunk.data(), marked[2].data(), first, last, uppers[2]);
        else
            line_feed_words_sse2(chunk.data(), marked[2].data(), first, last, uppers[2]);
#else
        line_feed_words_sse2(chunk.data(), marked[2].data(), first, last, uppers[2]);
#endif
        for (std::size_t way = 0; way < 3; ++way) {
            EXPECT_EQ(marked[way], expected) << "way " << way << " round " << round;
            EXPECT_EQ(uppers[way] != 0, expected_upper != 0) << "way " << way;
        }
    }
}

// A block of UTF-16 units in either byte order: its mask and its low bytes,
// at once and a unit at a time, against the units themselves.
using Units = std::array<std::uint16_t, mask_block_size>;

// Lays the units out in the byte order asked for: 0x011a becomes 01 1a in big endian and 1a 01 in
// little endian. It is a stop for its value of 128 or more, not for its low byte 26.
void expect_same_utf16(const Units& units, bool big_endian) {
    std::array<std::uint8_t, 2 * mask_block_size> block;
    std::uint32_t stops = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i) {
        auto high = static_cast<std::uint8_t>(units[i] >> 8);
        auto low = static_cast<std::uint8_t>(units[i] & 0xff);
        block[2 * i] = big_endian ? high : low;
        block[2 * i + 1] = big_endian ? low : high;
        stops |= std::uint32_t{units[i] >= 128 || units[i] == 26} << i;
    }
    EXPECT_EQ(utf16_stop_mask(block.data(), big_endian), stops);
    EXPECT_EQ(utf16_stop_mask_plain(block.data(), big_endian), stops);
    Block fast;
    Block plain;
    // Zeroed first, so that a place left unwritten is compared as 0 and not as an indeterminate
    // value.
    fast.fill(0);
    plain.fill(0);
    narrow_utf16_block(block.data(), fast.data(), big_endian);
    narrow_utf16_block_plain(block.data(), plain.data(), big_endian);
    for (std::size_t i = 0; i < mask_block_size; ++i) {
        // What a unit from 128 up narrows to is left open; the stop mask has its place marked.
        if (units[i] >= 128) continue;
        EXPECT_EQ(fast[i], units[i]) << i;
        EXPECT_EQ(plain[i], units[i]) << i;
    }
}

// Units at the edges of what is plain and of what packing into bytes
// saturates, with and without their sign.
const std::uint16_t edge_units[] = {0,      1,      26,     'a',    0x7f,   0x80,   0xc4,
                                    0xff,   0x100,  0x11a,  0x17f,  0x180,  0x1a00, 0x7fff,
                                    0x8000, 0x801a, 0xd800, 0xdc00, 0xfeff, 0xff1a, 0xffff};

TEST(ByteMasks, Utf16UnitsAtTheEdgesAtEveryPlaceOfABlock) {
    for (bool big_endian : {false, true}) {
        // Several of these look plain by their low byte alone: 0x17f ends in 0x7f, and 0x801a ends
        // in 26 and is negative as a signed number.
        for (std::uint16_t unit : edge_units) {
            for (std::size_t place = 0; place < mask_block_size; ++place) {
                SCOPED_TRACE("unit " + std::to_string(unit) + " at " + std::to_string(place));
                Units units;
                units.fill('a');
                units[place] = unit;
                expect_same_utf16(units, big_endian);
            }
        }
    }
}

TEST(ByteMasks, Utf16BlocksDenseWithUnitsThatAreNotPlain) {
    std::mt19937 random(20260419);
    for (int round = 0; round < 4000; ++round) {
        // Of all 16-bit values only 128 are plain, so the plain units in these blocks come almost
        // wholly from the edge list, where five of the 21 lie below 128.
        Units units;
        for (std::uint16_t& unit : units)
            unit = random() % 2 == 0 ? edge_units[random() % std::size(edge_units)]
                                     : static_cast<std::uint16_t>(random());
        expect_same_utf16(units, round % 2 == 0);
    }
}

}  // namespace
