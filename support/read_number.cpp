/*
 * Turns the digits at the head of a text into a 32-bit number that is clamped, not wrapped. Every
 * byte is fetched through one lambda that gives zero at the limit, so a bounded text and a
 * zero-terminated one share the same loops. White space, sign and prefix are taken in that order
 * before the digits.
 */
#include "read_number.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int64_t largest = INT32_MAX;

int digit_count(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'z') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
    return 99;  // above every base
}

bool is_white_space(std::uint8_t byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

}  // namespace

std::int32_t read_number(const std::uint8_t* start, const std::uint8_t* limit, int base,
                         const std::uint8_t** next) {
    // Null as the limit: only the zero byte ends the text, which no test
    // below takes.
    auto byte_at = [limit](const std::uint8_t* at) -> std::uint8_t {
        return at == limit ? 0 : *at;
    };
    const std::uint8_t* at = start;
    while (is_white_space(byte_at(at))) ++at;
    bool negative = byte_at(at) == '-';
    if (byte_at(at) == '+' || byte_at(at) == '-') ++at;
    // After a "0x" with no digit behind it, first_digit equals at, so the result is 0 and *next
    // goes back to start.
    if (base == 16 && byte_at(at) == '0' && (byte_at(at + 1) == 'x' || byte_at(at + 1) == 'X'))
        at += 2;

    const std::uint8_t* first_digit = at;
    std::int64_t magnitude = 0;
    for (int count; (count = digit_count(byte_at(at))) < base; ++at)
        magnitude = std::min(magnitude * base + count, largest + 1);  // past 2^31 - 1 is all one
    if (at == first_digit) {
        *next = start;
        return 0;
    }
    *next = at;
    // The loop holds the magnitude at 2^31 at most; this brings it to 2^31 - 1, which can be
    // negated without overflow.
    auto value = static_cast<std::int32_t>(std::min(magnitude, largest));
    return negative ? -value : value;
}

std::int32_t read_number(const std::uint8_t* start, int base, const std::uint8_t** next) {
    return read_number(start, nullptr, base, next);
}
