#include "compiled_file_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Where the fixup of a product code starts in the product fixup array.
constexpr std::size_t fixup_of(std::size_t code) { return 4 * code; }

using namespace std::string_literals;

std::string word(std::uint16_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

std::string address(std::uint16_t segment, std::uint16_t offset) {
    return word(offset) + word(segment);
}

std::string addresses(std::uint16_t segment, std::uint16_t offset, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += address(segment, offset);
    return all;
}

// A compiled file in its blocks, so that a case can spoil one of them.
struct Image {
    std::string message_header;
    std::string message_fixups;
    std::string message_text;
    std::string terminal_remaps;
    std::string unattended_remaps;
    std::string product_header;
    std::string product_fixups;
    std::string product_text;
    std::string ansi_header;
    std::string ansi_data;
    std::string trailer;

    std::string bytes() const {
        return message_header + message_fixups + message_text + terminal_remaps +
               unattended_remaps + product_header + product_fixups + product_text + ansi_header +
               ansi_data + trailer;
    }
};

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
    image.message_text = "ab\0cde\0"s;
    image.terminal_remaps = word(1) + word(0x34) + word(0x12);
    image.unattended_remaps = word(2) + word(0x0003) + word(0x011b) + word(0xffff) + word(0);
    image.product_header = word(256) + word(13);
    image.product_fixups =
        address(2, 9) + addresses(2, 0, 6) + address(2, 5) + addresses(2, 0, 248);
    image.product_text = "Dflt\0Fax\0Hst\0"s;
    image.ansi_header = word(2) + word(14);
    image.ansi_data = word(0x4800) + "\x03\x1b[A" + word(0x41) + "\x05x\0\0\0\0"s;
    return image;
}

TEST(CompiledFileReader, AcceptsTheEmptyFile) {
    std::string bytes = empty_image().bytes();
    ASSERT_EQ(bytes.size(), 1040u);
    CompiledFileReading reading = read_compiled_file(bytes);
    ASSERT_EQ(reading.error, "");
    EXPECT_TRUE(reading.file.messages.empty());
    EXPECT_TRUE(reading.file.terminal_remaps.empty());
    EXPECT_TRUE(reading.file.unattended_remaps.empty());
    EXPECT_EQ(reading.file.products, std::vector<std::string>(256, ""));
    EXPECT_TRUE(reading.file.ansi_entries.empty());
}

TEST(CompiledFileReader, ReadsEveryTable) {
    CompiledFileReading reading = read_compiled_file(filled_image().bytes());
    ASSERT_EQ(reading.error, "");
    const CompiledFile& file = reading.file;
    EXPECT_EQ(file.messages, (std::vector<std::string>{"ab", "cde"}));
    EXPECT_EQ(file.terminal_remaps, (std::vector<CompiledRemap>{{0x12, 0x34}}));
    EXPECT_EQ(file.unattended_remaps, (std::vector<CompiledRemap>{{0x011b, 0x0003}, {0, 0xffff}}));
    std::vector<std::string> products(256, "Dflt");
    products[0] = "Hst";
    products[7] = "Fax";
    EXPECT_EQ(file.products, products);
    EXPECT_EQ(file.ansi_entries,
              (std::vector<CompiledAnsiEntry>{{0x4800, "\x1b[A"}, {0x41, "x\0\0\0\0"s}}));
}

TEST(CompiledFileReader, RejectsEveryTruncation) {
    std::string bytes = filled_image().bytes();
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_NE(read_compiled_file(bytes.substr(0, length)).error, "") << "cut at " << length;
}

struct SpoiledCase {
    const char* name;
    std::function<void(Image&)> spoil;
    const char* error;  // a part of the expected error text
};

void PrintTo(const SpoiledCase& c, std::ostream* os) { *os << c.name; }

class CompiledFileReaderRejects : public testing::TestWithParam<SpoiledCase> {};

TEST_P(CompiledFileReaderRejects, SaysWhatIsWrong) {
    Image image = filled_image();
    GetParam().spoil(image);
    CompiledFileReading reading = read_compiled_file(image.bytes());
    EXPECT_NE(reading.error.find(GetParam().error), std::string::npos) << reading.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledFileReaderRejects,
    testing::Values(
        SpoiledCase{"trailing_byte", [](Image& i) { i.trailer = "\0"s; },
                    "goes on past the ANSI map data"},
        SpoiledCase{"count_negative_as_signed", [](Image& i) { i.terminal_remaps = word(0x8000); },
                    "negative"},
        SpoiledCase{"message_outside_block",
                    [](Image& i) { i.message_fixups = address(1, 0) + address(1, 7); },
                    "message 1: offset 7 lies outside"},
        SpoiledCase{"message_wrong_segment",
                    [](Image& i) { i.message_fixups = address(1, 0) + address(2, 3); },
                    "message 1: segment word 0x0002"},
        SpoiledCase{"message_without_zero_byte", [](Image& i) { i.message_text = "ab\0cdef"s; },
                    "message 1: the text at offset 3 has no zero byte"},
        SpoiledCase{"message_not_after_the_one_before",
                    [](Image& i) { i.message_fixups = address(1, 0) + address(1, 1); },
                    "message 1 starts at offset 1, not at 3"},
        SpoiledCase{"message_bytes_left_over",
                    [](Image& i) {
                        i.message_header = word(2) + word(9);
                        i.message_text += "z\0"s;
                    },
                    "the messages fill 7 of the 9"},
        SpoiledCase{"product_outside_block",
                    [](Image& i) { i.product_fixups.replace(fixup_of(9), 4, address(2, 13)); },
                    "product code 9: offset 13 lies outside"},
        SpoiledCase{"product_wrong_segment",
                    [](Image& i) { i.product_fixups.replace(fixup_of(255), 4, address(1, 0)); },
                    "product code 255: segment word 0x0001"},
        SpoiledCase{"product_without_zero_byte", [](Image& i) { i.product_text.back() = 't'; },
                    "product code 0: the text at offset 9 has no zero byte"},
        SpoiledCase{"product_address_into_empty_block",
                    [](Image& i) {
                        i.product_header = word(256) + word(0);
                        i.product_text = "";
                        i.product_fixups =
                            addresses(2, 0, 200) + address(2, 1) + addresses(2, 0, 55);
                    },
                    "product code 200: address 0x0002:0x0001 in an empty"},
        SpoiledCase{"product_count_not_256",
                    [](Image& i) {
                        i.product_header = word(255) + word(13);
                        i.product_fixups.resize(fixup_of(255));
                    },
                    "product count 255 is not 256"},
        SpoiledCase{"ansi_lengths_short_of_byte_count",
                    [](Image& i) {
                        i.ansi_header = word(2) + word(15);
                        i.ansi_data += "\0"s;
                    },
                    "the ANSI entries fill 14 of the 15"},
        SpoiledCase{"ansi_length_past_byte_count", [](Image& i) { i.ansi_data[6 + 2] = 6; },
                    "ANSI entry 1 runs past the end"},
        SpoiledCase{"ansi_entry_count_past_byte_count",
                    [](Image& i) { i.ansi_header = word(3) + word(14); },
                    "ANSI entry 2 starts past the end"},
        SpoiledCase{"ansi_byte_after_zero_byte", [](Image& i) { i.ansi_data.back() = 'y'; },
                    "ANSI entry 1 has a non-zero byte after a zero byte"}),
    [](const testing::TestParamInfo<SpoiledCase>& param_info) {
        return std::string(param_info.param.name);
    });

}  // namespace
