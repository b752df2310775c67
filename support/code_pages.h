// The DOS code pages in which the board shows its texts, and the way
// between each of them and UTF-8, in which people write today. A page is
// ASCII below byte 128; its upper half comes from tables that the programs
// carry, so every system gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report_streams.h"

struct CodePage;

// The numbers of the pages known, in ascending order.
std::span<const std::uint16_t> code_page_numbers();

// "437, 737, ..., 869": every page known, for a line that names them.
const char* code_page_list();

// The page with that number; null when it is none of those known.
const CodePage* find_code_page(std::uint16_t number);

// The page that a command line names: its number in decimal, written as the
// list writes it. Null for any other text.
const CodePage* code_page_named(const char* text);

// The page that a `--code-page` option gives as `value`; null when the
// option was not given (`value` null). A value that names no page is told
// on the `streams`' errors, headed by `program`, and sets `unknown`.
const CodePage* code_page_of_option(const ReportStreams& streams, const char* program,
                                    const char* value, bool& unknown);

std::uint16_t code_page_number(const CodePage& page);

// The character of a byte: the byte itself below 128; 0 for a byte that the
// page leaves undefined.
char32_t code_page_character(const CodePage& page, std::uint8_t byte);

// The byte of a character: the character itself below 128; -1 when the page
// has no byte for it.
std::int16_t code_page_byte(const CodePage& page, char32_t character);

// The character that `first` followed by the combining `mark` composes to
// canonically, as NFC composes them, where that leads to a character of one
// of the pages; 0 otherwise. Never a character that the line syntax of a
// language source reads (';', '\\').
char32_t composed_character(char32_t first, char32_t mark);

// UTF-8 as RFC 3629 has it: a character takes one to four bytes, and
// neither surrogates, characters above U+10FFFF nor longer forms than
// needed are UTF-8.
inline constexpr std::size_t longest_utf8_character = 4;

// The character that starts at bytes[0], of the `available` bytes there.
// Returns its length; 0 when the bytes are not UTF-8 there; -1 when they
// end inside a character that more bytes could complete.
int decode_utf8(const std::uint8_t* bytes, std::size_t available, char32_t& character);

// Writes the character's bytes, at most longest_utf8_character, and
// returns how many.
std::size_t encode_utf8(char32_t character, char* bytes);

// Whether the bytes are UTF-8 from end to end.
bool is_utf8(std::string_view bytes);

void append_utf8(std::string& text, char32_t character);

// Every byte as its character, in UTF-8; a byte that the page leaves
// undefined as U+FFFD, the replacement character.
std::string utf8_from_code_page(const CodePage& page, std::string_view bytes);

// Where a UTF-8 text cannot be given in a code page.
struct ConversionFault {
    std::size_t offset = 0;  // of the first byte of what cannot be converted
    char32_t character = 0;  // a character that the page lacks; 0 where the bytes are not UTF-8
    std::uint8_t byte = 0;   // the byte at the offset
};

// The bytes of a UTF-8 text in the page. Returns 0; -1 when the text is not
// UTF-8, -2 when the page lacks one of its characters, and then `fault`
// tells the first place.
std::int16_t code_page_from_utf8(const CodePage& page, std::string_view utf8, std::string& bytes,
                                 ConversionFault& fault);
