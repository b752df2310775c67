// The code page tables against the C library's own converters, and the way
// between UTF-8 and a page, character by character.
#include "code_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <iconv.h>
#endif

namespace {

using namespace std::string_literals;

// The result is a reference, so the number must be one that find_code_page knows; the tests pass
// listed numbers.
const CodePage& page(std::uint16_t number) {
    const CodePage* found = find_code_page(number);
    EXPECT_NE(found, nullptr) << number;
    return *found;
}

#if !defined(_WIN32)
// What iconv(3) gives for one byte of the page: its character, or 0 when it
// refuses the byte.
char32_t iconv_character(iconv_t converter, std::uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[16] = {};
    char* in_at = in;
    auto* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    // The call with null buffers puts the converter back in its initial state, so a byte refused
    // in an earlier call cannot affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1))
        return 0;
    // Only a single UTF-32 unit of four bytes counts as the byte's character; no output, or
    // several characters, gives 0 as a refusal does.
    if (sizeof out - out_left != 4) return 0;
    // The lowest byte comes first: fc 00 00 00 gives 0xfc. The last byte is widened before its
    // shift, since 24 places could reach the sign bit of an int.
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
}
#endif

TEST(CodePageTables, AgreeWithIconvOnEveryUpperByte) {
#if defined(_WIN32)
    GTEST_SKIP() << "the system has no iconv(3)";
#else
    int pages_checked = 0;
    for (std::uint16_t number : code_page_numbers()) {
        std::string name = "CP" + std::to_string(number);
        // Naming the byte order keeps iconv from putting a byte order mark before the character,
        // which would make eight bytes where iconv_character accepts four.
        iconv_t converter = iconv_open("UTF-32LE", name.c_str());
        // iconv_open(3) tells a failure by this value.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        if (converter == reinterpret_cast<iconv_t>(-1)) continue;
        // Pages that iconv does not know are passed over, so this counts the ones really compared.
        ++pages_checked;
        for (int byte = 128; byte < 256; ++byte)
            EXPECT_EQ(code_page_character(page(number), static_cast<std::uint8_t>(byte)),
                      iconv_character(converter, static_cast<std::uint8_t>(byte)))
                << name << " byte " << byte;
        iconv_close(converter);
    }
    // Without this the test would pass on a system where nothing was compared.
    if (pages_checked == 0) GTEST_SKIP() << "iconv(3) has none of the code pages";
#endif
}

TEST(CodePages, AreTheFifteenDosPagesInOrder) {
    std::vector<std::uint16_t> numbers(code_page_numbers().begin(), code_page_numbers().end());
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{437, 737, 775, 850, 852, 855, 857, 860, 861, 862,
                                                   863, 864, 865, 866, 869}));
    // The list as text must name the same pages in the same order as the numbers above.
    EXPECT_STREQ(code_page_list(),
                 "437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869");
}

TEST(CodePages, AreNamedByTheirNumberAlone) {
    EXPECT_EQ(code_page_named("437"), find_code_page(437));
    EXPECT_EQ(code_page_number(*code_page_named("869")), 869);
    // Only the exact decimal digits match: no sign, space, prefix or leading zero. 65973 is 65536
    // + 437, so it would pass for 437 if the number were cut to 16 bits before the range was
    // checked.
    for (const char* other : {"", "0", "0437", "437 ", " 437", "+437", "cp437", "1252", "65973"})
        EXPECT_EQ(code_page_named(other), nullptr) << '"' << other << '"';
    EXPECT_EQ(find_code_page(0), nullptr);
    EXPECT_EQ(find_code_page(1252), nullptr);
}

// Every byte that a page defines comes back from its character, and no
// character of another page finds a byte in it by chance.
TEST(CodePages, GiveEveryDefinedByteBackFromItsCharacter) {
    for (std::uint16_t number : code_page_numbers()) {
        const CodePage& p = page(number);
        for (int byte = 0; byte < 256; ++byte) {
            char32_t character = code_page_character(p, static_cast<std::uint8_t>(byte));
            // In the upper half 0 marks an undefined byte, but byte 0 itself stands for U+0000 and
            // must still come back, hence the test for 128.
            if (byte >= 128 && character == 0) continue;
            EXPECT_EQ(code_page_byte(p, character), byte) << number << " byte " << byte;
        }
        for (std::uint16_t other : code_page_numbers()) {
            for (int byte = 128; byte < 256; ++byte) {
                char32_t character =
                    code_page_character(page(other), static_cast<std::uint8_t>(byte));
                std::int16_t back = code_page_byte(p, character);
                // Two cases have nothing to check: the other page leaves the byte undefined, or
                // this page lacks the character. Otherwise the byte found must stand for that very
                // character here.
                if (character != 0 && back >= 0) {
                    EXPECT_EQ(code_page_character(p, static_cast<std::uint8_t>(back)), character);
                }
            }
        }
    }
}

TEST(CodePages, LackWhatIsNotInThem) {
    const CodePage& latin = page(437);
    EXPECT_EQ(code_page_byte(latin, U'\u00fc'), 0x81);  // ü
    EXPECT_EQ(code_page_byte(latin, U'\u2500'), 0xc4);  // ─
    EXPECT_EQ(code_page_byte(latin, U'\u0142'), -1);    // ł
    // A character from 128 up is looked up in the table, not passed through by value, so U+0080
    // does not become byte 0x80.
    EXPECT_EQ(code_page_byte(latin, U'\u0080'), -1);
    EXPECT_EQ(code_page_byte(latin, U'\U0001F600'), -1);
    EXPECT_EQ(code_page_byte(page(852), U'\u0142'), 0x88);
    EXPECT_EQ(code_page_byte(page(866), U'\u0416'), 0x86);  // Ж
    // The Arabic per cent sign of byte 37 in some tables of 864 is not
    // taken: below 128 every page is ASCII.
    EXPECT_EQ(code_page_byte(page(864), U'%'), '%');
    EXPECT_EQ(code_page_byte(page(864), U'\u066a'), -1);
    // Bytes the page leaves undefined read as 0.
    EXPECT_EQ(code_page_character(page(864), 0xff), 0U);
    EXPECT_EQ(code_page_character(page(857), 0xd5), 0U);
}

// Length and character are held together so that one EXPECT_EQ compares both and shows both on
// failure.
struct Decoded {
    int length;
    char32_t character;
    bool operator==(const Decoded&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Decoded.
void PrintTo(const Decoded& d, std::ostream* os) {
    *os << "length " << d.length << " U+" << std::hex << static_cast<unsigned>(d.character);
}

Decoded decode(const std::string& bytes) {
    char32_t character = 0;
    int length =
        decode_utf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), character);
    // The character counts only with a positive length. For 0 (not UTF-8) and -1 (cut short) it is
    // set to 0, so comparisons do not depend on what the decoder left there.
    return {length, length > 0 ? character : 0};
}

TEST(DecodeUtf8, TakesTheCharactersOfRfc3629) {
    EXPECT_EQ(decode("A"), (Decoded{1, U'A'}));
    // The s suffix keeps the NUL; as a plain literal this would be an empty string.
    EXPECT_EQ(decode("\0"s), (Decoded{1, 0}));
    EXPECT_EQ(decode("\xc2\x80"), (Decoded{2, 0x80}));
    // Only the first character is taken and the x is left: c3 bc gives 3 << 6 | 0x3c = 0xfc with
    // length 2.
    EXPECT_EQ(decode("\xc3\xbcx"), (Decoded{2, 0xfc}));
    EXPECT_EQ(decode("\xdf\xbf"), (Decoded{2, 0x7ff}));
    EXPECT_EQ(decode("\xe0\xa0\x80"), (Decoded{3, 0x800}));
    // This and the next line are the characters on either side of the surrogates, d800 to dfff.
    EXPECT_EQ(decode("\xed\x9f\xbf"), (Decoded{3, 0xd7ff}));
    EXPECT_EQ(decode("\xee\x80\x80"), (Decoded{3, 0xe000}));
    EXPECT_EQ(decode("\xef\xbb\xbf"), (Decoded{3, 0xfeff}));
    EXPECT_EQ(decode("\xef\xbf\xbf"), (Decoded{3, 0xffff}));
    EXPECT_EQ(decode("\xf0\x90\x80\x80"), (Decoded{4, 0x10000}));
    EXPECT_EQ(decode("\xf4\x8f\xbf\xbf"), (Decoded{4, 0x10ffff}));
}

// Among these are stray continuation bytes, overlong forms such as c0 80, surrogates such as ed a0
// 80, and f4 90 80 80, which would be 0x110000, one past the last character. Some literals are
// split because a following A would be read as another hex digit.
TEST(DecodeUtf8, RefusesWhatIsNotUtf8) {
    for (const std::string& bytes :
         {"\x80"s, "\xbf"s, "\xc0\x80"s, "\xc1\xbf"s,
          "\xc3"
          "A"s,
          "\xe0\x80\x80"s, "\xe0\x9f\xbf"s, "\xed\xa0\x80"s, "\xed\xbf\xbf"s,
          "\xe2\x82"
          "A"s,
          "\xf0\x80\x80\x80"s, "\xf0\x8f\xbf\xbf"s, "\xf4\x90\x80\x80"s, "\xf5\x80\x80\x80"s,
          "\xf8\x88\x80\x80\x80"s, "\xfe"s, "\xff"s, "\xc3\xc3"s})
        EXPECT_EQ(decode(bytes).length, 0) << testing::PrintToString(bytes);
}

TEST(DecodeUtf8, WaitsForTheRestOfACharacterCutShort) {
    for (const std::string& bytes : {"\xc3"s, "\xe2"s, "\xe2\x82"s, "\xf0\x9f"s, "\xf0\x9f\x98"s})
        EXPECT_EQ(decode(bytes).length, -1) << testing::PrintToString(bytes);
    // After e0 the second byte must be at least a0, so no further byte could complete this and the
    // answer is 0, not -1.
    EXPECT_EQ(decode("\xe0\x80").length, 0) << "cut short, but already no UTF-8";
}

TEST(AppendUtf8, WritesEachCharacterInItsShortestForm) {
    std::string text;
    // The values include both ends of the three-byte range, U+0800 and U+FFFF, and of the
    // four-byte one, U+10000 and U+10FFFF. All go into one string, so each call must keep what is
    // already there.
    for (char32_t character :
         {U'A', U'\u00fc', U'\u0800', U'\u2500', U'\uffff', U'\U00010000', U'\U0010FFFF'})
        append_utf8(text, character);
    EXPECT_EQ(text,
              "A\xc3\xbc\xe0\xa0\x80\xe2\x94\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
}

TEST(CodePageFromUtf8, ConvertsOrNamesTheFirstFault) {
    std::string bytes;
    ConversionFault fault;
    EXPECT_EQ(code_page_from_utf8(page(437),
                                  "Gr\xc3\xbc\xc3\x9f"
                                  "e \xe2\x94\x80",
                                  bytes, fault),
              0);
    EXPECT_EQ(bytes,
              "Gr\x81\xe1"
              "e \xc4");
    // The offset counts bytes of the UTF-8 input: a and b come first, so the fault is at 2. The é
    // after it is in page 437 and plays no part.
    EXPECT_EQ(code_page_from_utf8(page(437), "ab\xc5\x82\xc3\xa9", bytes, fault), -2);
    EXPECT_EQ(fault.offset, 2U);
    EXPECT_EQ(fault.character, U'\u0142');
    EXPECT_EQ(code_page_from_utf8(page(437), "ab\xe9\xc5\x82", bytes, fault), -1);
    EXPECT_EQ(fault.offset, 2U);
    EXPECT_EQ(fault.byte, 0xe9);
    // The same fault object still held U+0142 from the call before, so this shows that the
    // character is cleared when the bytes are not UTF-8.
    EXPECT_EQ(fault.character, 0U);
    EXPECT_EQ(code_page_from_utf8(page(437), "ab\xc3", bytes, fault), -1) << "cut short";
    EXPECT_EQ(fault.offset, 2U);
}

TEST(Utf8FromCodePage, GivesEachByteItsCharacter) {
    EXPECT_EQ(utf8_from_code_page(page(437),
                                  "Gr\x81\xe1"
                                  "e\xc4"),
              "Gr\xc3\xbc\xc3\x9f"
              "e\xe2\x94\x80");
    EXPECT_EQ(utf8_from_code_page(page(866), "\x86"), "\xd0\x96");
    // Byte 0 and the undefined byte 0xff both have character 0, yet only 0xff is replaced; the NUL
    // is kept and does not end the text.
    EXPECT_EQ(utf8_from_code_page(page(864), "a\xff"s + '\0'), "a\xef\xbf\xbd"s + '\0')
        << "an undefined byte as U+FFFD";
}

// Every upper byte that a page defines goes to UTF-8 and back unchanged.
TEST(CodePages, TakeEveryDefinedUpperByteRoundThroughUtf8) {
    for (std::uint16_t number : code_page_numbers()) {
        const CodePage& p = page(number);
        std::string upper;
        // Undefined bytes are left out because they turn into U+FFFD, from which the original byte
        // cannot be recovered.
        for (int byte = 128; byte < 256; ++byte)
            if (code_page_character(p, static_cast<std::uint8_t>(byte)) != 0)
                upper += static_cast<char>(byte);
        std::string back;
        ConversionFault fault;
        EXPECT_EQ(code_page_from_utf8(p, utf8_from_code_page(p, upper), back, fault), 0) << number;
        EXPECT_EQ(back, upper) << number;
    }
}

}  // namespace
