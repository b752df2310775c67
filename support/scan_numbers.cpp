/*
 * Scans one number from a zero-terminated text for both entry points, which differ in base and
 * width alone. The work is done on copies of the position, and `at` and `value` are written only
 * after a digit was found. The zero byte is neither white space nor digit, so it ends each loop.
 */
#include "scan_numbers.h"

namespace {

bool is_white_space(std::uint8_t byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

int hexadecimal_digit(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

int decimal_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9' ? byte - '0' : -1; }

// Digits, sign and all, after the white space; width < 0 is no limit.
bool scan_digits(const std::uint8_t*& at, int width, int base, std::uint16_t& value) {
    const std::uint8_t* p = at;
    while (is_white_space(*p)) ++p;
    // Counts from the first byte after the white space, so with width 2 the "0x" of "0x1F" uses up
    // the room and the scan fails.
    auto room = [&](const std::uint8_t* from, int bytes) {
        return width < 0 || (from - p) + bytes <= width;
    };
    auto digit = [&](std::uint8_t byte) {
        return base == 16 ? hexadecimal_digit(byte) : decimal_digit(byte);
    };

    const std::uint8_t* q = p;
    bool negative = false;
    if ((*q == '+' || *q == '-') && room(q, 1)) negative = *q++ == '-';
    if (base == 16 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && room(q, 2)) q += 2;

    const std::uint8_t* first_digit = q;
    unsigned magnitude = 0;  // kept to its low 16 bits, which is all that is stored
    for (; room(q, 1) && digit(*q) >= 0; ++q)
        magnitude =
            (magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit(*q))) & 0xFFFFu;
    if (q == first_digit) return false;
    // Unsigned negation wraps: "-1" is stored as 65535, and "65537" as 1.
    value = static_cast<std::uint16_t>(negative ? 0u - magnitude : magnitude);
    at = q;
    return true;
}

}  // namespace

bool scan_decimal(const std::uint8_t*& at, std::uint16_t& value) {
    return scan_digits(at, unlimited_width, 10, value);
}

bool scan_hexadecimal(const std::uint8_t*& at, int width, std::uint16_t& value) {
    return scan_digits(at, width, 16, value);
}
