#include "escaped_text.h"

#include <cstdint>

#include "code_pages.h"
#include "language_file_format.h"

namespace {

constexpr int no_byte = -1;

bool is_octal_digit(int byte) { return byte >= '0' && byte <= '7'; }

bool is_hexadecimal_digit(int byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') ||
           (byte >= 'A' && byte <= 'F');
}

bool is_control_but_tab(std::uint8_t byte) { return (byte < 32 && byte != '\t') || byte == 127; }

bool is_undefined(const CodePage* code_page, std::uint8_t byte) {
    return code_page != nullptr && byte >= 128 && code_page_character(*code_page, byte) == 0;
}

// A numeric escape takes every digit after it, so it is written in the base
// whose digits the next byte is not. A next byte that is an octal digit is
// a digit of both bases; it is escaped itself, which ends this escape.
std::string numeric_escape(std::uint8_t byte, int next) {
    constexpr const char* digits = "0123456789abcdef";
    bool next_is_digit_of_hexadecimal_only = is_hexadecimal_digit(next) && !is_octal_digit(next);
    if (next_is_digit_of_hexadecimal_only && byte < 64)
        return {'\\', '0', digits[byte >> 3], digits[byte & 7]};
    if (next_is_digit_of_hexadecimal_only)
        return {'\\', '0', digits[byte >> 6], digits[(byte >> 3) & 7], digits[byte & 7]};
    return {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
}

}  // namespace

std::string escaped_text(const std::string& text, TextKind kind, Escaping escaping,
                         const CodePage* code_page) {
    const bool readable = escaping == Escaping::readable;
    std::string out;
    out.reserve(text.size());
    bool after_numeric_escape = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        const int next = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : no_byte;
        // A digit that would run on the numeric escape before it is an
        // escape of its own.
        const bool runs_on_escape = after_numeric_escape && is_octal_digit(byte);
        after_numeric_escape = false;
        if (runs_on_escape && !readable && byte != '0') {
            // A backslash before a digit from 1 to 7 starts no escape and is
            // dropped, which is the shortest way to end the escape before;
            // "\0" would start an octal escape, so a 0 is named as a byte.
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\\') {
            out += "\\\\";
        } else if (byte == ';') {
            out += "\\;";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r' && readable) {
            out += "\\r";
        } else if (kind == TextKind::ansi && byte == ' ') {
            out += "\\b";
        } else if (kind == TextKind::ansi && byte == 0 && !readable) {
            // Every byte after the first zero byte of a translation is
            // stored as a zero byte, whatever it was: one byte each.
            out += "\\0";
            out.append(text.size() - i - 1, '.');
            break;
        } else if (kind == TextKind::ansi && byte == 0) {
            // Only zero bytes follow, each an escape of its own.
            out += "\\0";
            after_numeric_escape = true;
        } else if (runs_on_escape || byte == ctrl_z || (readable && is_control_but_tab(byte)) ||
                   is_undefined(code_page, byte)) {
            out += numeric_escape(byte, next);
            after_numeric_escape = true;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}
