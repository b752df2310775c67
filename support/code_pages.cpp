/*
 * Converts between single-byte code pages and UTF-8, and finds a page by its number or by the text
 * of an option. At compile time each source table becomes a CodePage that serves both ways: an
 * array from byte to character, and small blocks from character to byte. Callers get a pointer to
 * one of these constant pages and pass it back to the conversions, which go one character at a
 * time through the UTF-8 decoder or encoder. Bytes and characters below 128 bypass the tables,
 * being the same in every page. A character of 0 from the upper half means that the page leaves
 * that byte undefined.
 */
#include "code_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "code_page_tables.h"

namespace {

constexpr std::size_t page_count = code_page_tables.size();
constexpr char32_t replacement_character = 0xfffd;

// The characters of a page lie in a few blocks of 256 (Latin, Greek, box
// drawing, ...), so the way back is a table of those blocks alone, found by
// a character's high bits. Block 0 holds no character.
constexpr std::size_t block_count(const CodePageTable& table) {
    // One flag for each possible value of a character's bits 8 to 15, so the index stays in range
    // only for characters up to 0xffff.
    std::array<bool, 256> used{};
    std::size_t count = 0;
    for (char32_t character : table.upper) {
        if (character == 0 || used[character >> 8]) continue;
        used[character >> 8] = true;
        ++count;
    }
    return count;
}

// The largest count sizes the block array of every page, since all pages share one type; a page
// that needs fewer blocks leaves the rest zero.
constexpr std::size_t most_blocks = [] {
    std::size_t most = 0;
    for (const CodePageTable& table : code_page_tables)
        most = block_count(table) > most ? block_count(table) : most;
    return most;
}();

// Every character of the tables lies below U+10000.
static_assert([] {
    for (const CodePageTable& table : code_page_tables)
        for (char32_t character : table.upper)
            if (character > 0xffff) return false;
    return true;
}());

}  // namespace

struct CodePage {
    std::uint16_t number = 0;
    std::array<char32_t, 128> upper{};
    std::array<std::uint8_t, 256> block_of{};  // by a character's bits 8 to 15
    std::array<std::array<std::uint8_t, 256>, most_blocks + 1> bytes{};  // 0: not in the page
};

namespace {

constexpr CodePage built_page(const CodePageTable& table) {
    CodePage page;
    page.number = table.number;
    page.upper = table.upper;
    std::size_t blocks = 0;
    for (std::size_t index = 0; index < table.upper.size(); ++index) {
        char32_t character = table.upper[index];
        if (character == 0) continue;
        // Blocks are numbered from 1 in the order their first character appears, so block 0 stays
        // all zero and answers for high bits that the page does not use. With U+00E9 at index 2,
        // block_of[0x00] gets a number and bytes[block][0xe9] becomes 130. Stored bytes run from
        // 128 to 255, which leaves 0 free to mean absent.
        std::uint8_t& block = page.block_of[character >> 8];
        if (block == 0) block = static_cast<std::uint8_t>(++blocks);
        page.bytes[block][character & 0xff] = static_cast<std::uint8_t>(128 + index);
    }
    return page;
}

constexpr std::array<CodePage, page_count> pages = [] {
    std::array<CodePage, page_count> built{};
    for (std::size_t i = 0; i < page_count; ++i) built[i] = built_page(code_page_tables[i]);
    return built;
}();

// A contiguous copy of the numbers in static storage, so the span handed out stays valid for the
// whole run.
constexpr std::array<std::uint16_t, page_count> numbers = [] {
    std::array<std::uint16_t, page_count> listed{};
    for (std::size_t i = 0; i < page_count; ++i) listed[i] = code_page_tables[i].number;
    return listed;
}();

std::string listed_numbers() {
    std::string list;
    for (std::uint16_t number : numbers)
        list += (list.empty() ? "" : ", ") + std::to_string(number);
    return list;
}

bool is_continuation(std::uint8_t byte) { return (byte & 0xc0) == 0x80; }

}  // namespace

std::span<const std::uint16_t> code_page_numbers() { return numbers; }

const char* code_page_list() {
    // Built on the first call and kept, so the returned pointer stays valid afterwards.
    static const std::string list = listed_numbers();
    return list.c_str();
}

const CodePage* find_code_page(std::uint16_t number) {
    for (const CodePage& page : pages)
        if (page.number == number) return &page;
    return nullptr;
}

// The text must match the decimal form exactly: leading zeros, spaces or trailing characters find
// no page. It must not be null.
const CodePage* code_page_named(const char* text) {
    for (const CodePage& page : pages)
        if (std::to_string(page.number) == text) return &page;
    return nullptr;
}

const CodePage* code_page_of_option(const ReportStreams& streams, const char* program,
                                    const char* value, bool& unknown) {
    // Null is returned both for an option not given and for an unknown page; only this flag tells
    // the caller which, and only the second prints a message.
    unknown = false;
    if (value == nullptr) return nullptr;
    const CodePage* page = code_page_named(value);
    if (page != nullptr) return page;
    unknown = true;
    std::fprintf(errors_stream(streams), "%s: --code-page=%s: no such code page; give one of %s\n",
                 program, value, code_page_list());
    return nullptr;
}

std::uint16_t code_page_number(const CodePage& page) { return page.number; }

char32_t code_page_character(const CodePage& page, std::uint8_t byte) {
    return byte < 128 ? byte : page.upper[byte - 128];
}

// The result is wider than a byte so that 255 and the -1 for a character not in the page stay
// distinct.
std::int16_t code_page_byte(const CodePage& page, char32_t character) {
    if (character < 128) return static_cast<std::int16_t>(character);
    // Must come before the lookup, as block_of has entries for bits 8 to 15 only.
    if (character > 0xffff) return -1;
    std::uint8_t byte = page.bytes[page.block_of[character >> 8]][character & 0xff];
    return byte == 0 ? std::int16_t{-1} : std::int16_t{byte};
}

char32_t composed_character(char32_t first, char32_t mark) {
    // The binary search needs the compositions sorted by first character, then by mark, as the
    // comparison orders them. The 0 in the key is not compared. A pair that is not listed gives 0.
    const auto* found =
        std::lower_bound(compositions.begin(), compositions.end(), Composition{first, mark, 0},
                         [](const Composition& a, const Composition& b) {
                             return a.first != b.first ? a.first < b.first : a.mark < b.mark;
                         });
    bool is_it = found != compositions.end() && found->first == first && found->mark == mark;
    return is_it ? found->composed : 0;
}

// The second byte of a character has a narrower range after some lead
// bytes: that is what keeps out longer forms than needed, surrogates and
// characters above U+10FFFF.
int decode_utf8(const std::uint8_t* bytes, std::size_t available, char32_t& character) {
    // Read before any check of the length, so at least one byte must be available. The result is
    // the number of bytes used, 0 for a malformed sequence, or -1 for one cut short; the character
    // is set only on success.
    std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    int length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. For e2 82
    // ac the value goes from 2 to 0x82 to 0x20ac.
    char32_t value = lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        // Tested byte by byte, so -1 means that the bytes present were a valid beginning, while a
        // wrong byte among them gives 0.
        if (static_cast<std::size_t>(i) >= available) return -1;
        std::uint8_t byte = bytes[i];
        bool fits = i == 1 ? byte >= low && byte <= high : is_continuation(byte);
        if (!fits) return 0;
        value = value << 6 | (byte & 0x3f);
    }
    character = value;
    return length;
}

bool is_utf8(std::string_view bytes) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char32_t character = 0;
        int length = decode_utf8(at, left, character);
        // A character cut short at the end counts as invalid too; empty input is valid.
        if (length <= 0) return false;
        at += length;
        left -= static_cast<std::size_t>(length);
    }
    return true;
}

// Writes one to four bytes without a terminating zero and returns how many, so the buffer needs
// room for the longest form. The character must not exceed U+10FFFF.
std::size_t encode_utf8(char32_t character, char* bytes) {
    auto put = [bytes](std::size_t at, char32_t bits) { bytes[at] = static_cast<char>(bits); };
    if (character < 0x80) {
        put(0, character);
        return 1;
    }
    if (character < 0x800) {
        put(0, 0xc0 | character >> 6);
        put(1, 0x80 | (character & 0x3f));
        return 2;
    }
    if (character < 0x10000) {
        put(0, 0xe0 | character >> 12);
        put(1, 0x80 | (character >> 6 & 0x3f));
        put(2, 0x80 | (character & 0x3f));
        return 3;
    }
    put(0, 0xf0 | character >> 18);
    put(1, 0x80 | (character >> 12 & 0x3f));
    put(2, 0x80 | (character >> 6 & 0x3f));
    put(3, 0x80 | (character & 0x3f));
    return 4;
}

void append_utf8(std::string& text, char32_t character) {
    char bytes[longest_utf8_character];
    text.append(bytes, encode_utf8(character, bytes));
}

std::string utf8_from_code_page(const CodePage& page, std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        char32_t character = code_page_character(page, static_cast<std::uint8_t>(byte));
        // A zero byte really is character 0 and is kept; from any other byte, 0 means undefined in
        // the page and becomes U+FFFD.
        append_utf8(text, character == 0 && byte != 0 ? replacement_character : character);
    }
    return text;
}

// Returns 0 on success, -1 for malformed or cut-off UTF-8, and -2 for a character that the page
// lacks. The fault is filled only on failure, with the offset of the sequence, the character (0 if
// it could not be decoded) and its first byte. The output then holds what was converted before
// that offset.
std::int16_t code_page_from_utf8(const CodePage& page, std::string_view utf8, std::string& bytes,
                                 ConversionFault& fault) {
    bytes.clear();
    const auto* text = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t character = 0;
        int length = decode_utf8(text + at, utf8.size() - at, character);
        if (length <= 0) {
            fault = {at, 0, text[at]};
            return -1;
        }
        std::int16_t byte = code_page_byte(page, character);
        if (byte < 0) {
            fault = {at, character, text[at]};
            return -2;
        }
        bytes += static_cast<char>(byte);
        at += static_cast<std::size_t>(length);
    }
    return 0;
}
