#include "decode_escapes.h"

#include <gtest/gtest.h>

#include <string>

#include "read_number.h"

namespace {

struct DecodeCase {
    const char* name;
    std::string raw;
    std::string decoded;  // up to the decoded length, zero bytes included
};

std::string decode(const std::string& raw, std::int16_t& length) {
    std::string buffer = raw;
    buffer.push_back('\0');
    auto* text = reinterpret_cast<std::uint8_t*>(buffer.data());
    length = decode_escapes(text);
    EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0') << "decoded text is not closed";
    return buffer.substr(0, static_cast<std::size_t>(length));
}

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeEscapes : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeEscapes, DecodesInPlace) {
    const DecodeCase& c = GetParam();
    std::int16_t length = 0;
    EXPECT_EQ(decode(c.raw, length), c.decoded);
    EXPECT_EQ(length, static_cast<std::int16_t>(c.decoded.size()));
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeEscapes,
    testing::Values(DecodeCase{"plain", "Hello, world", "Hello, world"},
                    DecodeCase{"line_feed_ends", "Hello\n", "Hello"},
                    DecodeCase{"line_feed_drops_rest", "ab\ncd", "ab"},
                    DecodeCase{"semicolon_ends_blanks_kept", "text  ; remark", "text  "},
                    DecodeCase{"starts_with_semicolon", "; remark", ""},
                    DecodeCase{"starts_with_line_feed", "\nabc", ""},
                    DecodeCase{"escaped_semicolon", "a\\;b;c", "a;b"},
                    DecodeCase{"blank_escape", "a\\bb", "a b"},
                    DecodeCase{"new_line_and_return", "\\r\\n", "\r\n"},
                    DecodeCase{"octal_escape", "\\033[", "\033["},
                    DecodeCase{"octal_no_digit_gives_zero", "\\08",
                               "\0"s
                               "8"},
                    DecodeCase{"hex_escape", "\\x1b[", "\x1b["},
                    DecodeCase{"hex_upper_letter", "\\X41", "A"},
                    DecodeCase{"hex_greedy_low_byte", "\\x41BC", "\xbc"},
                    DecodeCase{"hex_no_digit_gives_zero", "\\xg",
                               "\0"s
                               "g"},
                    DecodeCase{"hex_skips_blank", "\\x 41", "A"},
                    DecodeCase{"hex_negative", "\\x-1", "\xff"},
                    DecodeCase{"hex_prefix_taken", "\\x0x41", "A"},
                    DecodeCase{"octal_greedy_low_byte", "\\0777", "\xff"},
                    DecodeCase{"octal_no_eight", "\\0178",
                               "\x0f"
                               "8"},
                    DecodeCase{"backslash_last", "ab\\", "ab"},
                    DecodeCase{"backslash_before_line_feed", "ab\\\nc", "ab"},
                    DecodeCase{"two_backslashes_then_n", "\\\\n", "\\n"},
                    DecodeCase{"three_backslashes_then_n", "\\\\\\n", "\\\n"},
                    DecodeCase{"other_letter_dropped_backslash", "\\t\\1", "t1"},
                    DecodeCase{"zero_byte_counted", "a\\0b", "a\0b"s},
                    DecodeCase{"high_bytes_pass", "\x80\xff\\\xe9", "\x80\xff\xe9"},
                    DecodeCase{"raw_ends_at_zero_byte", "ab\0cd"s, "ab"},
                    DecodeCase{"escaped_line_feed_letter_x_followed_by_line_feed", "\\x\n", "\0"s}),
    [](const testing::TestParamInfo<DecodeCase>& param_info) {
        return std::string(param_info.param.name);
    });

struct NumberCase {
    const char* text;
    int base;
    std::int32_t value;
    std::size_t taken;  // bytes from the start to the next position
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ReadNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, ReadsValueAndNextPosition) {
    const NumberCase& c = GetParam();
    std::string buffer = c.text;
    const auto* start = reinterpret_cast<const std::uint8_t*>(buffer.c_str());
    const std::uint8_t* next = nullptr;
    EXPECT_EQ(read_number(start, c.base, &next), c.value);
    EXPECT_EQ(static_cast<std::size_t>(next - start), c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumber,
    testing::Values(NumberCase{"123abc", 10, 123, 3}, NumberCase{" \t\n\v\f\r-42 ", 10, -42, 9},
                    NumberCase{"+7", 10, 7, 2}, NumberCase{"0x1F", 16, 31, 4},
                    NumberCase{"0X", 16, 0, 0}, NumberCase{"  - 5", 10, 0, 0},
                    NumberCase{"", 10, 0, 0}, NumberCase{"zz", 36, 35 * 36 + 35, 2},
                    NumberCase{"19", 8, 1, 1}, NumberCase{"2147483647", 10, 2147483647, 10},
                    NumberCase{"2147483648", 10, 2147483647, 10},
                    NumberCase{"-2147483648", 10, -2147483647, 11},
                    NumberCase{"99999999999999999999999999", 10, 2147483647, 26},
                    NumberCase{"-99999999999999999999999999", 10, -2147483647, 27},
                    NumberCase{"0x0x5", 16, 0, 3}, NumberCase{"fF", 16, 255, 2},
                    NumberCase{"0x", 10, 0, 1}));

}  // namespace
