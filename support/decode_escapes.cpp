#include "decode_escapes.h"

#include "read_number.h"

namespace escape_decoding {

std::uint8_t read_escape_number(const std::uint8_t*& read, const std::uint8_t* limit,
                                unsigned base) {
    const std::uint8_t* after = read;
    auto number =
        static_cast<std::uint8_t>(read_number(read, limit, static_cast<int>(base), &after));
    read = after;
    return number;
}

}  // namespace escape_decoding
