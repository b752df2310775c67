/*
 * Checks the escape decoder and its number reader against tables of known results and against a
 * second, plain decoder that reads a byte at a time. Tabled and random texts go through one
 * helper, which decodes in place in a buffer laid out like a line, compares measuring with
 * decoding and looks for writes past the text. The plain decoder supplies the expected bytes where
 * the texts are too many to list. Other tests call the window scanners directly, or give the
 * decoder a text with live bytes right behind its limit.
 */
#include "decode_escapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "read_number.h"

namespace {

struct Decoded {
    std::string text;  // up to the decoded length, zero bytes included
    // Both counts are narrowed to 16 bits. The texts in these tests stay below 254 bytes and
    // decoding never lengthens one, so no value is lost.
    std::int16_t length = 0;
    std::int16_t before_zero = 0;
    std::uint8_t first_unknown = 0;
};

// Measuring must give all that decoding gives but the bytes.
void expect_measured_as_decoded(const DecodedText& measured, const DecodedText& decoded) {
    EXPECT_EQ(measured.length, decoded.length);
    EXPECT_EQ(measured.before_zero, decoded.before_zero);
    EXPECT_EQ(measured.first_unknown, decoded.first_unknown);
    EXPECT_EQ(measured.last, decoded.last);
    EXPECT_EQ(measured.escape_gave_esc, decoded.escape_gave_esc);
    // The end holds the count of bytes written when decoding stopped and the raw byte it stopped
    // at: for ab and a lone backslash, 2 and the backslash.
    EXPECT_EQ(measured.end.written, decoded.end.written);
    EXPECT_EQ(measured.end.byte, decoded.end.byte);
}

// Decodes as the reader does a copied line: in place, in a line buffer
// exactly as long as the decoder may use. The room past the raw text holds
// plain bytes, which would show if they were taken into the text. Measures
// it too.
Decoded decode(const std::string& raw) {
    std::vector<std::uint8_t> line(raw.begin(), raw.end());
    line.push_back(0);
    line.insert(line.end(), decoding_overrun, 'A');
    const std::vector<std::uint8_t> room_past(line.end() - decoding_overrun, line.end());
    // Measuring has to come first, because decoding overwrites the raw text. Two backslashes and
    // an n decode to a backslash and an n, length 2; measured again, those would pass for an
    // escaped line feed, length 1.
    DecodedText measured = measure_escapes({line.data(), raw.size()});
    DecodedText decoded = decode_escapes({line.data(), raw.size()}, line.data());
    expect_measured_as_decoded(measured, decoded);
    Decoded d;
    d.length = static_cast<std::int16_t>(decoded.length);
    d.before_zero = static_cast<std::int16_t>(decoded.before_zero);
    d.first_unknown = decoded.first_unknown;
    // An escape takes at least two bytes and gives one, so the decoded length is at most
    // raw.size(), and this index never goes beyond the zero byte pushed above.
    EXPECT_EQ(line[decoded.length], 0) << "decoded text is not closed";
    EXPECT_TRUE(std::equal(room_past.begin(), room_past.end(), line.end() - decoding_overrun))
        << "the room past the text was written to";
    d.text.assign(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(decoded.length));
    return d;
}

struct RuleResult {
    std::string decoded;
    // Zero means that there was none. It cannot be confused with a byte found, since a zero byte
    // after a backslash ends the text.
    std::uint8_t first_unknown = 0;
};

// The rule read a byte at a time, with its flag for a pending backslash.
RuleResult decode_byte_by_byte(const std::string& raw) {
    // The string's zero byte ends the text, as in a line buffer.
    const auto* read = reinterpret_cast<const std::uint8_t*>(raw.c_str());
    RuleResult rule;
    std::string& decoded = rule.decoded;
    bool pending = false;
    for (;;) {
        std::uint8_t byte = *read++;
        // A pending backslash keeps a semicolon in the text, but it does not hold back a line feed
        // or a zero byte.
        if (byte == 0 || byte == '\n' || (byte == ';' && !pending)) break;
        if (!pending && byte == '\\') {
            pending = true;
            continue;
        }
        // For the number escapes, read is already past the letter, so read_number starts at the
        // digits and moves read behind those it takes. The cast keeps the low byte: \x41BC reads
        // 0x41bc and gives 0xbc, \0777 reads 0x1ff and gives 0xff. Without a digit read stays put,
        // so \08 gives a zero byte and then a plain 8.
        if (pending && byte == 'b')
            byte = ' ';
        else if (pending && byte == 'n')
            byte = '\n';
        else if (pending && byte == 'r')
            byte = '\r';
        else if (pending && byte == '0')
            byte = static_cast<std::uint8_t>(read_number(read, 8, &read));
        else if (pending && (byte == 'x' || byte == 'X'))
            byte = static_cast<std::uint8_t>(read_number(read, 16, &read));
        else if (pending && byte != '\\' && byte != ';' && rule.first_unknown == 0)
            rule.first_unknown = byte;
        // A letter that starts no escape arrives here unchanged and is stored without its
        // backslash: \t gives t.
        decoded.push_back(static_cast<char>(byte));
        pending = false;
    }
    return rule;
}

std::int16_t length_before_zero(const std::string& decoded) {
    // Without a zero byte find returns npos, the largest size_t, and min falls back to the whole
    // length. For a, zero, b the result is 1.
    return static_cast<std::int16_t>(std::min(decoded.find('\0'), decoded.size()));
}

struct DecodeCase {
    const char* name;
    std::string raw;
    std::string decoded;  // up to the decoded length, zero bytes included
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeEscapes : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeEscapes, Decodes) {
    const DecodeCase& c = GetParam();
    Decoded d = decode(c.raw);
    EXPECT_EQ(d.text, c.decoded);
    EXPECT_EQ(d.length, static_cast<std::int16_t>(c.decoded.size()));
    EXPECT_EQ(d.before_zero, length_before_zero(c.decoded));
    // The table has no column for this byte, so the plain decoder supplies it.
    EXPECT_EQ(d.first_unknown, decode_byte_by_byte(c.raw).first_unknown);
}

using namespace std::string_literals;

// The names become part of the test names and may hold only letters, digits and underscores. The s
// suffix keeps text behind a zero byte, where a plain literal would be cut. The literal "\x0f"
// stands apart from "8" because the compiler would read \x0f8 as a single escape.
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

TEST(DecodeEscapes, GivesTheByteAfterTheFirstBackslashThatStartsNoEscape) {
    EXPECT_EQ(decode("a\\tb\\qc").first_unknown, 't');
    EXPECT_EQ(decode("\\x41\\0101\\b\\n\\r\\\\\\;").first_unknown, 0);
    EXPECT_EQ(decode("\\\\t\\\xe9").first_unknown, 0xe9);  // the first backslash escapes the second
    EXPECT_EQ(decode("ab\\").first_unknown, 0);
    EXPECT_EQ(decode("ab; \\t").first_unknown, 0);  // past the end of the text
}

// The decoder looks at 16 bytes at a time; every byte that ends a text or
// opens an escape is put at every place of the first three blocks, behind
// plain bytes and before more text.
TEST(DecodeEscapes, StopsAtEveryPlaceOfABlockDecodeAsTheRuleDoes) {
    const std::string stops[] = {"\0"s,  "\n",    ";",     "\\",    "\\\\", "\\;",
                                 "\\n",  "\\\n",  "\\\0"s, "\\x41", "\\x",  "\\0101",
                                 "\\08", "\\x 4", "\\x00", "\\t"};
    // This text starts with the hex digits a and f, which a hex escape before it swallows: \x41
    // reads 0x41af and gives 0xaf, while \0101 stops at the a and gives A. Its own \b shows
    // whether decoding resumes at the right byte after the stop.
    const std::string after = "after\\bthe stop; remark";
    // Stops of several bytes also fall across the edge of a block: at place 15 the backslash of
    // \x41 is the last byte of the first block and x41 opens the second.
    for (std::size_t place = 0; place < 48; ++place) {
        std::string before(place, 'p');
        for (const std::string& stop : stops) {
            std::string raw = before;
            raw += stop;
            raw += after;
            RuleResult expected = decode_byte_by_byte(raw);
            Decoded d = decode(raw);
            ASSERT_EQ(d.text, expected.decoded)
                << place << " bytes before " << testing::PrintToString(stop);
            ASSERT_EQ(d.before_zero, length_before_zero(expected.decoded)) << place;
            ASSERT_EQ(d.first_unknown, expected.first_unknown) << place;
        }
    }
}

// The stops of a window, 16 bytes at a time and, where the processor has
// AVX2, 32, against the stops read a byte at a time.
TEST(DecodeEscapes, WindowsOfStopsAsByteByByte) {
    // The standard fixes the output of this generator, so the seed gives the same windows on every
    // run and platform and a failure can be repeated.
    std::mt19937 random(20270103);
    // The bytes 0x80 and 0xff are negative when compared as signed, and [ is one below the
    // backslash, so a sloppy vector compare would show.
    const std::string alphabet = "\\;\n\0a\x80\xff[bnrx0"s;
    for (int round = 0; round < 4000; ++round) {
        std::array<std::uint8_t, escape_decoding::window_size> window;
        std::uint64_t ends = 0;
        std::uint64_t backslashes = 0;
        std::uint64_t plain_letters = 0;
        for (std::size_t i = 0; i < window.size(); ++i) {
            std::uint8_t byte = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
            window[i] = byte;
            // Bit i stands for byte i in all three masks, so a window can hold 64 bytes at most.
            ends |= std::uint64_t{byte == ';' || byte == '\n' || byte == 0} << i;
            backslashes |= std::uint64_t{byte == '\\'} << i;
            // These are the bytes that give one fixed byte after a backslash. They are marked
            // wherever they lie, with or without a backslash before them. The 0 and x of the
            // alphabet must stay unmarked, since digits may follow them.
            plain_letters |= std::uint64_t{std::string_view("bnr\\;").find(
                                               static_cast<char>(byte)) != std::string_view::npos}
                             << i;
        }
        // Called outside the #if below, so this function has to exist on every target the test is
        // built for.
        escape_decoding::StopWindow sse2 = escape_decoding::stop_window_sse2(window.data());
        EXPECT_EQ(sse2.ends, ends);
        EXPECT_EQ(sse2.backslashes, backslashes);
        EXPECT_EQ(sse2.plain_letters, plain_letters);
#if defined(__SSE2__)
        // Leaves only the rest of this round, so the 16-byte scan is still checked in all rounds
        // on a processor without AVX2, where the 32-byte one could not run.
        if (!__builtin_cpu_supports("avx2")) continue;
        escape_decoding::StopWindow avx2 = escape_decoding::stop_window_avx2(window.data());
        EXPECT_EQ(avx2.ends, ends);
        EXPECT_EQ(avx2.backslashes, backslashes);
        EXPECT_EQ(avx2.plain_letters, plain_letters);
#endif
    }
}

// What follows a text in its buffer is never taken, even where a backslash
// ends the text and the bytes after it would make an escape and an end.
TEST(DecodeEscapes, BytesPastTheTextAreNeverTaken) {
    for (const std::string past : {"x1;", "0;", "n;", "\\;", "b\n"}) {
        std::string buffer = "ab\\" + past + std::string(decoding_overrun, 'A');
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        // The limit of 3 covers ab and the backslash. If x1; behind it were taken, the length
        // would be 3 and the last byte 0x01.
        DecodedText measured = measure_escapes({bytes, 3});
        EXPECT_EQ(measured.length, 2u) << past;
        EXPECT_EQ(measured.end.written, 2u) << past;
        EXPECT_EQ(measured.end.byte, '\\') << past;
        EXPECT_EQ(measured.last, 'b') << past;
    }
}

TEST(DecodeEscapes, RandomTextsDecodeAsTheRuleReadByteByByte) {
    std::mt19937 random(19870714);
    const std::string alphabet = "\\\\\\;\n\0 xX0b7nrF9g\x80\xff"s;
    for (int round = 0; round < 20000; ++round) {
        std::string raw;
        std::size_t length = random() % 254;
        // About one byte in three comes from the alphabet, where the backslash stands three times.
        // That makes escapes frequent, yet leaves runs of plain bytes between them.
        for (std::size_t i = 0; i < length; ++i)
            raw.push_back(random() % 3 == 0 ? alphabet[random() % alphabet.size()] : 'a');
        RuleResult expected = decode_byte_by_byte(raw);
        Decoded d = decode(raw);
        ASSERT_EQ(d.text, expected.decoded) << testing::PrintToString(raw);
        ASSERT_EQ(d.before_zero, length_before_zero(expected.decoded))
            << testing::PrintToString(raw);
        ASSERT_EQ(d.first_unknown, expected.first_unknown) << testing::PrintToString(raw);
    }
}

// The reader decodes a line where it lies in the chunk, up to the byte
// before its line end, with the next line behind it: nothing behind the
// limit may be taken, whatever it holds, and the result is that of the line
// copied, with its line feed and a zero byte after it.
TEST(DecodeEscapes, TextUpToALimitDecodesAsTheSameTextCopiedWithItsLineFeed) {
    std::mt19937 random(19901003);
    // No line feed is in here, so the one added to the copy is its only one. Zero bytes and
    // semicolons are, so a text may still end before its limit.
    const std::string alphabet = "\\\\\\;\0 \r-+xX0b7nrF9g\x80\xff\x1b"s;
    // Each starts with a line end and goes on with something a number could use. Reading a number
    // skips blanks and line feeds, so after a raw text ending in \x, a reader that ignored the
    // limit would pass the line feed and take 0x41; the right result is a zero byte.
    const std::string behind[] = {"\n0x41 more", "\r\n 7\\x41", "\n\n-1", "\r\n+0x7f"};
    for (int round = 0; round < 20000; ++round) {
        std::string raw;
        std::size_t length = random() % 60;
        for (std::size_t i = 0; i < length; ++i)
            raw.push_back(random() % 2 == 0 ? alphabet[random() % alphabet.size()] : 'a');
        Decoded copied = decode(raw + "\n");
        std::string chunk = raw + behind[random() % 4];
        std::vector<std::uint8_t> lying(chunk.begin(), chunk.end());
        lying.insert(lying.end(), decoding_overrun, 'A');
        // Decoding goes to a separate buffer here, with one byte more than the raw text for the
        // closing zero. The filling of B makes a zero that was never written show up in the last
        // check.
        std::vector<std::uint8_t> out(raw.size() + 1, 'B');
        RawText text{lying.data(), raw.size()};
        DecodedText decoded = decode_escapes(text, out.data());
        expect_measured_as_decoded(measure_escapes(text), decoded);
        ASSERT_EQ(
            std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(decoded.length)),
            copied.text)
            << testing::PrintToString(chunk);
        ASSERT_EQ(decoded.before_zero, static_cast<std::size_t>(copied.before_zero));
        ASSERT_EQ(decoded.first_unknown, copied.first_unknown);
        ASSERT_EQ(out[decoded.length], 0);
    }
}

struct NumberCase {
    const char* text;
    int base;
    std::int32_t value;
    // Zero when no number was found: the next position is then the start itself, before any blanks
    // or sign that were looked at.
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

// Values are clamped to 2147483647 either way, so even -2147483648 comes out one higher, and the
// digits beyond the limit are still taken. Six blanks, a sign and two digits make the 9 of the
// second case. A hex prefix without a digit takes nothing, not even its 0, whereas 0x0x5 takes the
// prefix and one digit and stops at the second x.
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
