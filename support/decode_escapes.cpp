/*
 * Reads in full the escape numbers that quick_escape marks as unusual.
 */
#include "decode_escapes.h"

#include "read_number.h"

namespace escape_decoding {

NumberRead read_escape_number(const std::uint8_t* bytes, std::size_t size, std::size_t from,
                              unsigned base) {
    const std::uint8_t* after = nullptr;
    // Only the low eight bits are kept: 256 gives 0.
    auto number = static_cast<std::uint8_t>(
        read_number(bytes + from, bytes + size, static_cast<int>(base), &after));
    return {number, static_cast<std::size_t>(after - bytes)};
}

}  // namespace escape_decoding
