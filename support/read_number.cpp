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

std::int32_t read_number(const std::uint8_t* start, int base, const std::uint8_t** next) {
    const std::uint8_t* at = start;
    while (is_white_space(*at)) ++at;
    bool negative = *at == '-';
    if (*at == '+' || *at == '-') ++at;
    if (base == 16 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) at += 2;

    const std::uint8_t* first_digit = at;
    std::int64_t magnitude = 0;
    for (int count; (count = digit_count(*at)) < base; ++at)
        magnitude = std::min(magnitude * base + count, largest + 1);  // past 2^31 - 1 is all one
    if (at == first_digit) {
        *next = start;
        return 0;
    }
    *next = at;
    auto value = static_cast<std::int32_t>(std::min(magnitude, largest));
    return negative ? -value : value;
}
