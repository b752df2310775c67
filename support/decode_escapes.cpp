#include "decode_escapes.h"

#include <bit>
#include <cstring>

#include "byte_masks.h"
#include "read_number.h"

namespace {

// The byte that a backslash and `escaped` stand for. A numeric escape takes
// its digits from `read` on and moves it past them.
std::uint8_t unescape(std::uint8_t escaped, const std::uint8_t*& read,
                      std::uint8_t& first_unknown) {
    switch (escaped) {
    case 'b': return ' ';
    case 'n': return '\n';
    case 'r': return '\r';
    case '0': return static_cast<std::uint8_t>(read_number(read, 8, &read));
    case 'x':
    case 'X': return static_cast<std::uint8_t>(read_number(read, 16, &read));
    case '\\':
    case ';': return escaped;  // the backslash is dropped
    default:                   // no escape: the backslash is dropped all the same
        if (first_unknown == 0) first_unknown = escaped;
        return escaped;
    }
}

// The number of plain bytes at `read`, up to the first byte that may end
// the text or open an escape.
std::size_t plain_run(const std::uint8_t* read) {
    for (std::size_t run = 0;; run += mask_block_size)
        if (std::uint32_t stops = byte_mask<'\\', ';', '\n', 0>(read + run))
            return run + static_cast<std::size_t>(std::countr_zero(stops));
}

}  // namespace

std::int16_t decode_escapes(std::uint8_t* text, std::int16_t& before_zero,
                            std::uint8_t& first_unknown, DecodedEnd* end) {
    // Every escape is at least as long as what it yields, so writing over the
    // text never overtakes reading it.
    const std::uint8_t* read = text;
    std::uint8_t* write = text;
    const std::uint8_t* first_zero = nullptr;
    first_unknown = 0;
    for (;;) {
        std::size_t run = plain_run(read);
        // Up to the first escape the decoded text is the raw text itself.
        if (write != read) std::memmove(write, read, run);
        read += run;
        write += run;
        if (*read != '\\') break;  // the zero byte, a line feed or ";" ends the text
        std::uint8_t escaped = read[1];
        if (escaped == 0 || escaped == '\n') break;
        read += 2;
        std::uint8_t byte = unescape(escaped, read, first_unknown);
        if (byte == 0 && first_zero == nullptr) first_zero = write;
        *write++ = byte;
    }
    if (end != nullptr) *end = {static_cast<std::size_t>(read - text), *read};
    *write = 0;
    before_zero = static_cast<std::int16_t>((first_zero != nullptr ? first_zero : write) - text);
    return static_cast<std::int16_t>(write - text);
}
