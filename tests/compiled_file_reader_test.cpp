/*
 * Builds small compiled language files in memory, block by block, and checks what
 * read_compiled_file makes of them: the tables of an accepted file, or the offset and wording of
 * the fault in a refused one. The helpers write numbers low byte first, an Image holds the blocks,
 * and its bytes are joined in file order. One table of cases spoils a filled image in different
 * ways; the tests after it settle how the base of a text block is found. Messages in segment 1 and
 * products in segment 2 count from offset 0, while for a foreign segment the base follows from the
 * addresses and the text starts.
 */
#include "compiled_file_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Where the fixup of a product code starts in the product fixup array.
constexpr std::size_t fixup_of(std::size_t code) { return 4 * code; }

using namespace std::string_literals;

// Low byte first: word(0x011b) gives the bytes 1b 01. The braces pick the constructor that takes a
// list of characters, so word(0) is a string of two zero bytes and not an empty one.
std::string word(std::uint16_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

// The offset is written before the segment, although the parameters stand the other way round:
// address(1, 3) gives the bytes 03 00 01 00.
std::string address(std::uint16_t segment, std::uint16_t offset) {
    return word(offset) + word(segment);
}

// Serves runs of product codes that share one text. The reader wants 256 product addresses, so the
// counts in a sum have to add up to that, as in 1 + 6 + 1 + 248.
std::string addresses(std::uint16_t segment, std::uint16_t offset, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += address(segment, offset);
    return all;
}

// A compiled file in its blocks, so that a case can spoil one of them.
struct Image {
    // The message count, then the size of message_text in bytes. Nothing ties these numbers to the
    // blocks below, so a case can make them disagree, and one that wants them to agree must change
    // both.
    std::string message_header;
    std::string message_fixups;
    std::string message_text;
    // Carries its own count in front, then four bytes for an entry, the line's second value before
    // its first.
    std::string terminal_remaps;
    std::string unattended_remaps;
    std::string product_header;
    std::string product_fixups;
    std::string product_text;
    // The number of entries, then the size of ansi_data in bytes.
    std::string ansi_header;
    std::string ansi_data;
    // Empty in a well-formed file; a byte here lies past the last block that a count accounts for.
    std::string trailer;

    // This order is the file's order, and both functions below walk it. A block missing here would
    // be missing from the file too, and one out of place would be read as another.
    static constexpr std::string Image::*blocks[] = {&Image::message_header,
                                                     &Image::message_fixups,
                                                     &Image::message_text,
                                                     &Image::terminal_remaps,
                                                     &Image::unattended_remaps,
                                                     &Image::product_header,
                                                     &Image::product_fixups,
                                                     &Image::product_text,
                                                     &Image::ansi_header,
                                                     &Image::ansi_data,
                                                     &Image::trailer};

    std::string bytes() const {
        std::string all;
        for (auto block : blocks) all += this->*block;
        return all;
    }
    // The offset in the file where `block` starts.
    std::size_t offset_of(std::string Image::*block) const {
        // Adds up the sizes the blocks have at the time of the call, so a spoiled image must be
        // asked after the spoiling. In the filled image the product header starts at 4 + 8 + 7 + 6
        // + 10 = 35.
        std::size_t offset = 0;
        for (auto before : blocks) {
            if (before == block) break;
            offset += (this->*before).size();
        }
        return offset;
    }
};

// The product table keeps its 256 addresses even when there is no text to point at. That makes 4 +
// 2 + 2 + 4 + 1024 + 4 = 1040 bytes.
Image empty_image() {
    return {
        word(0) + word(0), "", "", word(0), word(0), word(256) + word(0), addresses(2, 0, 256), "",
        word(0) + word(0), "", ""};
}

// Something in every table: products 0 and 7 have texts of their own, the
// rest share the text at offset 0; the second ANSI translation ends in a
// zero byte and its padding.
Image filled_image() {
    Image image;
    image.message_header = word(2) + word(7);
    image.message_fixups = address(1, 0) + address(1, 3);
    // The s suffix keeps the zero bytes: a plain literal would end at the first one and leave only
    // "ab". The second text starts at 3, which is the offset in the second address above.
    image.message_text = "ab\0cde\0"s;
    image.terminal_remaps = word(1) + word(0x34) + word(0x12);
    // The first entry is written as 0003, 011b and read back as {0x011b, 0x0003}. The second uses
    // the extreme values 0 and ffff, to show that neither is taken for an end mark.
    image.unattended_remaps = word(2) + word(0x0003) + word(0x011b) + word(0xffff) + word(0);
    image.product_header = word(256) + word(13);
    // Code 0 points at offset 9, codes 1 to 6 at 0, code 7 at 5 and codes 8 to 255 at 0.
    image.product_fixups =
        address(2, 9) + addresses(2, 0, 6) + address(2, 5) + addresses(2, 0, 248);
    image.product_text = "Dflt\0Fax\0Hst\0"s;
    image.ansi_header = word(2) + word(14);
    // An entry is a key, a length byte and that many bytes: 2 + 1 + 3 = 6 for the first and 2 + 1
    // + 5 = 8 for the second. So the second starts at offset 6, and together they fill the 14
    // bytes that the header promises.
    image.ansi_data = word(0x4800) + "\x03\x1b[A" + word(0x41) + "\x05x\0\0\0\0"s;
    return image;
}

// Keeps the verdict together with both outputs of one call, so that a test can print the fault
// when a file it expects to be accepted is not.
struct Reading {
    CompiledRead result;
    CompiledFile file;
    FileFault fault;
};

Reading read(const std::string& bytes) {
    Reading reading;
    reading.result = read_compiled_file(bytes, reading.file, reading.fault);
    return reading;
}

TEST(CompiledFileReader, AcceptsTheEmptyFile) {
    std::string bytes = empty_image().bytes();
    // Guards the fixture: a slip in empty_image shows here as a wrong size, before it can look
    // like an error of the reader.
    ASSERT_EQ(bytes.size(), 1040u);
    Reading reading = read(bytes);
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    EXPECT_TRUE(reading.file.messages.empty());
    EXPECT_TRUE(reading.file.terminal_remaps.empty());
    EXPECT_TRUE(reading.file.unattended_remaps.empty());
    EXPECT_EQ(reading.file.products, std::vector<std::string>(256, ""));
    // The 256 products exist as empty strings, but the empty block holds no text, not even a lone
    // zero byte. A code therefore has no index to give and holds no_product_text.
    EXPECT_TRUE(reading.file.product_texts.empty());
    EXPECT_EQ(reading.file.product_text_of[0], no_product_text);
    EXPECT_TRUE(reading.file.ansi_entries.empty());
    EXPECT_EQ(reading.file.message_base, compiler_message_base);
    EXPECT_EQ(reading.file.product_base, compiler_product_base);
}

TEST(CompiledFileReader, ReadsEveryTable) {
    Reading reading = read(filled_image().bytes());
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    const CompiledFile& file = reading.file;
    EXPECT_EQ(file.messages, (std::vector<std::string>{"ab", "cde"}));
    EXPECT_EQ(file.terminal_remaps, (std::vector<CompiledRemap>{{0x12, 0x34}}));
    EXPECT_EQ(file.unattended_remaps, (std::vector<CompiledRemap>{{0x011b, 0x0003}, {0, 0xffff}}));
    std::vector<std::string> products(256, "Dflt");
    products[0] = "Hst";
    products[7] = "Fax";
    EXPECT_EQ(file.products, products);
    EXPECT_EQ(file.product_texts, (std::vector<BlockText>{{0, "Dflt"}, {5, "Fax"}, {9, "Hst"}}));
    // An index into product_texts, which follows the order of the block and not that of the codes:
    // code 0 uses the text at offset 9, the third one, hence 2.
    EXPECT_EQ(file.product_text_of[0], 2u);
    EXPECT_EQ(file.product_text_of[1], 0u);
    EXPECT_EQ(file.product_text_of[7], 1u);
    EXPECT_EQ(file.ansi_entries,
              (std::vector<CompiledAnsiEntry>{{0x4800, "\x1b[A"}, {0x41, "x\0\0\0\0"s}}));
}

// Every cut is refused at or before the point where the file ends.
TEST(CompiledFileReader, RejectsEveryTruncation) {
    std::string bytes = filled_image().bytes();
    // Runs from 0 to 1093 bytes and stops short of the full 1094, which ReadsEveryTable shows to
    // be accepted. A refusal here thus comes from the cut alone.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Reading reading = read(bytes.substr(0, length));
        EXPECT_EQ(reading.result, CompiledRead::refused) << "cut at " << length;
        // With only the last byte gone the fault lies at 1080, where the ANSI map data starts,
        // because a block that is too short is refused as a whole.
        EXPECT_LE(reading.fault.offset, length) << "cut at " << length;
    }
}

// One change to the filled image and the fault it must lead to. The change has to leave what is
// checked earlier intact, or the reader stops there with another error.
struct SpoiledCase {
    const char* name;
    std::function<void(Image&)> spoil;
    std::string Image::*block;  // where the fault shows
    // Counted from the start of the block: in a header 2 is the second word, in message_fixups 4
    // is the address of message 1.
    std::size_t offset_in_block;
    const char* error;
};

// GoogleTest finds this overload through the namespace of the type and prints the name; without it
// a failure would show the bytes of the struct.
void PrintTo(const SpoiledCase& c, std::ostream* os) { *os << c.name; }

class CompiledFileReaderRejects : public testing::TestWithParam<SpoiledCase> {};

TEST_P(CompiledFileReaderRejects, SaysWhereAndWhatIsWrong) {
    Image image = filled_image();
    GetParam().spoil(image);
    Reading reading = read(image.bytes());
    EXPECT_EQ(reading.result, CompiledRead::refused);
    // The whole wording is compared, so a message changed in the reader has to be changed in the
    // table of cases as well.
    EXPECT_EQ(reading.fault.what, GetParam().error);
    EXPECT_EQ(reading.fault.offset, image.offset_of(GetParam().block) + GetParam().offset_in_block);
}

// Limits are tried one above the greatest value allowed, such as 1001 messages or 1025 remaps. The
// count 0x8000 must be taken as unsigned: as a signed number it would be -32768 and slip under the
// limit of 1024. The cases without a zero byte keep the size of the block, so that nothing but the
// missing zero can be reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledFileReaderRejects,
    testing::Values(
        SpoiledCase{"empty_file", [](Image& i) { i = Image{}; }, &Image::message_header, 0,
                    "the file ends inside the message count, which needs 2 bytes; 0 bytes left"},
        SpoiledCase{"trailing_byte", [](Image& i) { i.trailer = "\0"s; }, &Image::trailer, 0,
                    "the file goes on after the end of the ANSI map data"},
        SpoiledCase{"ansi_data_cut_short", [](Image& i) { i.ansi_data.pop_back(); },
                    &Image::ansi_data, 0,
                    "the file ends inside the ANSI map data, which needs 14 bytes; 13 bytes left"},
        SpoiledCase{"message_count_above_capacity",
                    [](Image& i) { i.message_header = word(1001) + word(7); },
                    &Image::message_header, 0, "message count 1001 is above 1000"},
        SpoiledCase{"message_text_bytes_above_capacity",
                    [](Image& i) { i.message_header = word(2) + word(32001); },
                    &Image::message_header, 2, "message text bytes 32001 is above 32000"},
        SpoiledCase{"count_negative_as_signed", [](Image& i) { i.terminal_remaps = word(0x8000); },
                    &Image::terminal_remaps, 0, "terminal remap count 32768 is above 1024"},
        SpoiledCase{"unattended_count_above_capacity",
                    [](Image& i) { i.unattended_remaps = word(1025); }, &Image::unattended_remaps,
                    0, "unattended remap count 1025 is above 1024"},
        SpoiledCase{"message_outside_block",
                    [](Image& i) { i.message_fixups = address(1, 0) + address(1, 7); },
                    &Image::message_fixups, 4,
                    "message 1: address 0001:0007 lies outside the 7-byte message text block "
                    "based at 0001:0000"},
        SpoiledCase{"message_wrong_segment",
                    [](Image& i) { i.message_fixups = address(1, 0) + address(2, 3); },
                    &Image::message_fixups, 4,
                    "message 1: address 0002:0003 has another segment part than message 0, "
                    "0001:0000"},
        SpoiledCase{"message_without_zero_byte", [](Image& i) { i.message_text = "ab\0cdef"s; },
                    &Image::message_text, 3,
                    "the message text at offset 3 has no zero byte before the end of the "
                    "message text block"},
        SpoiledCase{"message_into_the_middle_of_a_text",
                    [](Image& i) { i.message_fixups = address(1, 0) + address(1, 1); },
                    &Image::message_fixups, 4,
                    "message 1: address 0001:0001 points into the middle of the text at offset 0 "
                    "of the block based at 0001:0000"},
        SpoiledCase{"foreign_message_base_fitting_no_text_start",
                    [](Image& i) { i.message_fixups = address(9, 0x20) + address(9, 0x22); },
                    &Image::message_fixups, 4,
                    "message 1: address 0009:0022 points into the middle of the text at offset 0 "
                    "of the block based at 0009:0020"},
        SpoiledCase{"foreign_messages_in_an_empty_block",
                    [](Image& i) {
                        // Both addresses are equal, yet the file is refused at message 0: a
                        // message needs at least its zero byte, and this block has none. Products
                        // differ here, since an empty product block is accepted when the codes
                        // share one address.
                        i.message_header = word(2) + word(0);
                        i.message_fixups = address(0x1234, 5) + address(0x1234, 5);
                        i.message_text = "";
                    },
                    &Image::message_fixups, 0,
                    "message 0: address 1234:0005 lies outside the 0-byte message text block "
                    "based at 1234:0005"},
        SpoiledCase{"message_bases_that_no_text_decides",
                    [](Image& i) {
                        // The texts start at 0, 2, 4 and 6. Base 0010 puts the two addresses at 4
                        // and 6, base 0012 at 2 and 4, base 0014 at 0 and 2. Two texts stay
                        // unaddressed each time, at least one of them not the first, so nothing
                        // favours one base.
                        i.message_header = word(2) + word(8);
                        i.message_fixups = address(0x1234, 0x14) + address(0x1234, 0x16);
                        i.message_text = "a\0b\0c\0d\0"s;
                    },
                    &Image::message_fixups, 0,
                    "the message addresses fit 3 bases, 1234:0010, 1234:0012 and 1234:0014, and "
                    "each leaves a text other than the first unaddressed"},
        SpoiledCase{"message_bytes_without_message",
                    [](Image& i) {
                        // The fixups must go too: with a count of 0 the reader looks for the text
                        // right after the header, and addresses left there would be taken for it.
                        i.message_header = word(0) + word(2);
                        i.message_fixups = "";
                        i.message_text = "z\0"s;
                    },
                    &Image::message_text, 0, "2 bytes of message text, but no message"},
        SpoiledCase{"product_count_not_256",
                    [](Image& i) {
                        // One address is cut off to match the count, leaving 1020 bytes, so that
                        // the count itself is the only thing wrong.
                        i.product_header = word(255) + word(13);
                        i.product_fixups.resize(fixup_of(255));
                    },
                    &Image::product_header, 0, "product count 255 is not 256"},
        SpoiledCase{"product_text_bytes_above_capacity",
                    [](Image& i) { i.product_header = word(256) + word(8193); },
                    &Image::product_header, 2, "product text bytes 8193 is above 8192"},
        SpoiledCase{"product_outside_block",
                    [](Image& i) { i.product_fixups.replace(fixup_of(9), 4, address(2, 13)); },
                    &Image::product_fixups, fixup_of(9),
                    "product code 9: address 0002:000d lies outside the 13-byte product text "
                    "block based at 0002:0000"},
        SpoiledCase{"product_into_the_middle_of_a_text",
                    [](Image& i) { i.product_fixups.replace(fixup_of(9), 4, address(2, 11)); },
                    &Image::product_fixups, fixup_of(9),
                    "product code 9: address 0002:000b points into the middle of the text at "
                    "offset 9 of the block based at 0002:0000"},
        SpoiledCase{"product_wrong_segment",
                    [](Image& i) { i.product_fixups.replace(fixup_of(255), 4, address(1, 0)); },
                    &Image::product_fixups, fixup_of(255),
                    "product code 255: address 0001:0000 has another segment part than product "
                    "code 0, 0002:0009"},
        SpoiledCase{
            "foreign_segment_mixed",
            [](Image& i) { i.product_fixups = addresses(0x3000, 0, 255) + address(0x3001, 0); },
            &Image::product_fixups, fixup_of(255),
            "product code 255: address 3001:0000 has another segment part than product "
            "code 0, 3000:0000"},
        SpoiledCase{"foreign_base_fitting_no_text_start",
                    [](Image& i) {
                        // The two addresses differ by 1, but the text starts 0, 5 and 9 lie 4, 5
                        // or 9 apart, so no base fits both. The error then measures from
                        // 3000:0100, the lowest address.
                        i.product_fixups = address(0x3000, 0x100) + address(0x3000, 0x101) +
                                           addresses(0x3000, 0x100, 254);
                    },
                    &Image::product_fixups, fixup_of(1),
                    "product code 1: address 3000:0101 points into the middle of the text at "
                    "offset 0 of the block based at 3000:0100"},
        SpoiledCase{"product_bases_that_no_text_decides",
                    [](Image& i) {
                        // The same tie as for the messages, with 128 codes on each address: the
                        // offsets are 4 and 6, 2 and 4, or 0 and 2, depending on the base.
                        i.product_header = word(256) + word(8);
                        i.product_fixups =
                            addresses(0x3000, 0x104, 128) + addresses(0x3000, 0x106, 128);
                        i.product_text = "a\0b\0c\0d\0"s;
                    },
                    &Image::product_fixups, 0,
                    "the product code addresses fit 3 bases, 3000:0100, 3000:0102 and 3000:0104, "
                    "and each leaves a text other than the first unaddressed"},
        SpoiledCase{"product_without_zero_byte", [](Image& i) { i.product_text.back() = 't'; },
                    &Image::product_text, 9,
                    "the product text at offset 9 has no zero byte before the end of the "
                    "product text block"},
        SpoiledCase{"product_address_into_empty_block",
                    [](Image& i) {
                        // Code 200 alone departs from 0002:0000. In an empty block there is no
                        // text to tell two addresses apart, so a different one is an error.
                        i.product_header = word(256) + word(0);
                        i.product_text = "";
                        i.product_fixups =
                            addresses(2, 0, 200) + address(2, 1) + addresses(2, 0, 55);
                    },
                    &Image::product_fixups, fixup_of(200),
                    "product code 200: address 0002:0001 in an empty product text block based "
                    "at 0002:0000"},
        SpoiledCase{"foreign_bases_differing_in_empty_block",
                    [](Image& i) {
                        // As above with a foreign segment: the base is the shared address
                        // 0007:0004, not offset 0, and code 3 lies one byte past it.
                        i.product_header = word(256) + word(0);
                        i.product_text = "";
                        i.product_fixups =
                            addresses(7, 4, 3) + address(7, 5) + addresses(7, 4, 252);
                    },
                    &Image::product_fixups, fixup_of(3),
                    "product code 3: address 0007:0005 in an empty product text block based at "
                    "0007:0004"},
        SpoiledCase{"ansi_byte_count_above_capacity",
                    [](Image& i) { i.ansi_header = word(2) + word(2561); }, &Image::ansi_header, 2,
                    "ANSI byte count 2561 is above 2560"},
        SpoiledCase{"ansi_lengths_short_of_byte_count",
                    [](Image& i) {
                        // The block grows along with its count, so the file does not end too soon.
                        // The two entries still take 14 bytes, and the fault is the byte left over
                        // at offset 14.
                        i.ansi_header = word(2) + word(15);
                        i.ansi_data += "\0"s;
                    },
                    &Image::ansi_data, 14, "1 byte of the ANSI map data after the last entry"},
        SpoiledCase{"ansi_length_past_byte_count", [](Image& i) { i.ansi_data[6 + 2] = 6; },
                    &Image::ansi_data, 6, "ANSI entry 1 runs past the end of the ANSI map data"},
        SpoiledCase{"ansi_entry_count_past_byte_count",
                    [](Image& i) { i.ansi_header = word(3) + word(14); }, &Image::ansi_data, 14,
                    "ANSI entry 2 starts past the end of the ANSI map data"},
        SpoiledCase{"ansi_byte_after_zero_byte", [](Image& i) { i.ansi_data.back() = 'y'; },
                    &Image::ansi_data, 6, "ANSI entry 1 has a non-zero byte after a zero byte"}),
    [](const testing::TestParamInfo<SpoiledCase>& param_info) {
        // The name becomes part of the test's name, so it must be unique and hold only letters,
        // digits and underscores.
        return std::string(param_info.param.name);
    });

// A file from another compiler: other segment parts and base offsets.
TEST(CompiledFileReader, ReadsForeignBases) {
    Image image = filled_image();
    image.message_fixups = address(0x1234, 0x0100) + address(0x1234, 0x0103);
    // The filled image's offsets 9, 0 and 5 moved up by 0x40. The base is then the lowest address,
    // since texts at offset 0 are in use.
    image.product_fixups = address(0x5678, 0x49) + addresses(0x5678, 0x40, 6) +
                           address(0x5678, 0x45) + addresses(0x5678, 0x40, 248);
    Reading reading = read(image.bytes());
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    // A base is one number with the segment in the upper 16 bits and the offset in the lower:
    // 1234:0100 is 0x12340100.
    EXPECT_EQ(reading.file.message_base, 0x12340100u);
    EXPECT_EQ(reading.file.product_base, 0x56780040u);
    EXPECT_EQ(reading.file.messages, (std::vector<std::string>{"ab", "cde"}));
    EXPECT_EQ(reading.file.products, read(filled_image().bytes()).file.products);
}

// With every code given a text of its own, no address points at the
// default text at offset 0, and the lowest address is not the base.
TEST(CompiledFileReader, FindsAForeignBaseThatNoAddressPointsAt) {
    Image image = filled_image();
    std::string block = "default\0"s;
    std::string fixups;
    for (int code = 0; code < 256; ++code) {
        // Taken before the text is added, so the block's size is the start of the new text. The
        // default takes 8 bytes, which puts code 0 at 0x2008.
        fixups += address(0x0800, static_cast<std::uint16_t>(0x2000 + block.size()));
        // Lengths run 1, 2, 3 and over again, and the uneven spacing rules out a wrong base: from
        // 0x2008, code 1 at 0x200a would fall at offset 2, inside "default". The '\0' is added as
        // a character because a literal "\0" would add nothing.
        block += std::string(static_cast<std::size_t>(1 + code % 3), 'a') + '\0';
    }
    image.product_header = word(256) + word(static_cast<std::uint16_t>(block.size()));
    image.product_fixups = fixups;
    image.product_text = block;
    Reading reading = read(image.bytes());
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    EXPECT_EQ(reading.file.product_base, 0x08002000u);
    EXPECT_EQ(reading.file.product_texts.front(), (BlockText{0, "default"}));
    EXPECT_EQ(reading.file.products[2], "aaa");
    // The block holds 257 texts with the default at index 0, so the text of code n has index n +
    // 1.
    EXPECT_EQ(reading.file.product_text_of[255], 256u);
}

TEST(CompiledFileReader, CompilerSegmentsHaveBaseOffsetZero) {
    Image image = filled_image();
    // The filled image's offsets, each raised by 1. In a foreign segment base 0001 would fit them
    // all; in segment 2 the base stays 0, and code 0 at offset 10 lands inside the text that
    // starts at 9.
    image.product_fixups =
        address(2, 10) + addresses(2, 1, 6) + address(2, 6) + addresses(2, 1, 248);
    Reading reading = read(image.bytes());
    EXPECT_EQ(reading.result, CompiledRead::refused);
    EXPECT_EQ(reading.fault.what,
              "product code 0: address 0002:000a points into the middle of the text at offset 9 "
              "of the block based at 0002:0000");
}

// Texts in any order, shared by several entries or by none: the layout of
// a file from elsewhere, read for each table by the same rule.
TEST(CompiledFileReader, ReadsTextsInAnyOrderSharedOrUnaddressed) {
    Image image = filled_image();
    image.message_header = word(4) + word(13);
    // The texts start at 0, 3, 6 and 11. Messages 0 and 2 share the last one, and no address leads
    // to "lost" at 6.
    image.message_fixups = address(1, 11) + address(1, 0) + address(1, 11) + address(1, 3);
    image.message_text = "ab\0cd\0lost\0Z\0"s;
    image.product_fixups =
        address(2, 9) + addresses(2, 5, 6) + address(2, 9) + addresses(2, 0, 248);
    Reading reading = read(image.bytes());
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    const CompiledFile& file = reading.file;
    EXPECT_EQ(file.messages, (std::vector<std::string>{"Z", "ab", "Z", "cd"}));
    // The unaddressed text is listed as well, so the indexes below count it: "Z" is number 3, not
    // 2.
    EXPECT_EQ(file.message_texts,
              (std::vector<BlockText>{{0, "ab"}, {3, "cd"}, {6, "lost"}, {11, "Z"}}));
    EXPECT_EQ(file.message_text_of, (std::vector<std::size_t>{3, 0, 3, 1}));
    EXPECT_EQ(file.products[0], "Hst");
    EXPECT_EQ(file.products[6], "Fax");
    EXPECT_EQ(file.products[7], "Hst");
    EXPECT_EQ(file.product_text_of[7], 2u);
}

// Message 0 need not lie at the start of the block: the base is the one
// that puts every address at the start of a text, as for products.
TEST(CompiledFileReader, ReadsAForeignMessageBaseThatMessageZeroDoesNotGive) {
    Image image = filled_image();
    image.message_header = word(3) + word(13);
    // The texts start at 0, 6 and 9, and message 0 is the second of them. Were its address the
    // base, message 1 at offset 0 would lie below the block.
    image.message_fixups = address(0x1234, 6) + address(0x1234, 0) + address(0x1234, 9);
    image.message_text = "Hello\0Hi\0Bye\0"s;
    Reading reading = read(image.bytes());
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    EXPECT_EQ(reading.file.message_base, 0x12340000u);
    EXPECT_EQ(reading.file.messages, (std::vector<std::string>{"Hi", "Hello", "Bye"}));
}

// Every code has a text as long as the default, which none addresses: the
// base that puts the lowest address at the first text fits too, and leaves
// the last text unaddressed, which the compiler's layout never does.
TEST(CompiledFileReader, OfTwoFittingBasesTakesTheOneThatLeavesOnlyTheFirstTextUnaddressed) {
    Image image = filled_image();
    std::string block = "dd\0"s;
    std::string fixups;
    for (int code = 0; code < 256; ++code) {
        fixups += address(0x0800, static_cast<std::uint16_t>(0x2000 + block.size()));
        // The letters come from the remainder and the quotient by 26, so no two codes have the
        // same text: code 255 is 9 * 26 + 21, which gives "vj". Being 3 bytes long like the
        // default, the texts are evenly spaced, and that is what lets a second base fit.
        block +=
            std::string{static_cast<char>('a' + code % 26), static_cast<char>('a' + code / 26)} +
            '\0';
    }
    image.product_header = word(256) + word(static_cast<std::uint16_t>(block.size()));
    image.product_fixups = fixups;
    image.product_text = block;
    Reading reading = read(image.bytes());
    ASSERT_EQ(reading.result, CompiledRead::accepted) << reading.fault.what;
    // The addresses run from 0x2003 to 0x2300. Base 0x2003 would also hit text starts, but would
    // give code 0 the text "dd" and code 255 the "uj" of code 254.
    EXPECT_EQ(reading.file.product_base, 0x08002000u);
    EXPECT_EQ(reading.file.products[0], "aa");
    EXPECT_EQ(reading.file.products[255], "vj");
}

}  // namespace
