#include "decode_escapes.h"

#include <bit>
#include <cstring>

#include "byte_masks.h"
#include "read_number.h"

namespace {

// The byte that a backslash and `escaped` stand for. A numeric escape takes
// its digits from `read` on, not past `limit`, and moves it past them.
std::uint8_t unescape(std::uint8_t escaped, const std::uint8_t*& read, const std::uint8_t* limit,
                      std::uint8_t& first_unknown) {
    switch (escaped) {
    case 'b': return ' ';
    case 'n': return '\n';
    case 'r': return '\r';
    case '0': return static_cast<std::uint8_t>(read_number(read, limit, 8, &read));
    case 'x':
    case 'X': return static_cast<std::uint8_t>(read_number(read, limit, 16, &read));
    case '\\':
    case ';': return escaped;  // the backslash is dropped
    default:                   // no escape: the backslash is dropped all the same
        if (first_unknown == 0) first_unknown = escaped;
        return escaped;
    }
}

// The number of plain bytes at `read`, up to the first byte that may end
// the text or open an escape, or to `limit`.
std::size_t plain_run(const std::uint8_t* read, const std::uint8_t* limit) {
    auto left = static_cast<std::size_t>(limit - read);
    for (std::size_t run = 0;; run += mask_block_size) {
        if (run >= left) return left;
        if (std::uint32_t stops = byte_mask<'\\', ';', '\n', 0>(read + run)) {
            std::size_t at = run + static_cast<std::size_t>(std::countr_zero(stops));
            return at < left ? at : left;
        }
    }
}

// One decoder for both uses, so that measuring cannot drift from decoding;
// `out` is null when only measuring.
template <bool writes>
DecodedText decode(RawText raw, std::uint8_t* out) {
    const std::uint8_t* read = raw.bytes;
    const std::uint8_t* limit = raw.bytes + raw.size;
    std::size_t length = 0;
    std::size_t first_zero = SIZE_MAX;
    DecodedText decoded;
    for (;;) {
        std::size_t run = plain_run(read, limit);
        // Up to the first escape the decoded text is the raw text itself.
        if constexpr (writes)
            if (out + length != read) std::memmove(out + length, read, run);
        if (run > 0) decoded.last = read[run - 1];
        read += run;
        length += run;
        if (read == limit || *read != '\\') break;  // the zero byte, a line feed or ";"
        std::uint8_t escaped = read + 1 < limit ? read[1] : 0;
        if (escaped == 0 || escaped == '\n') break;
        read += 2;
        std::uint8_t byte = unescape(escaped, read, limit, decoded.first_unknown);
        if (byte == 0 && first_zero == SIZE_MAX) first_zero = length;
        decoded.escape_gave_esc |= byte == 0x1b;
        decoded.last = byte;
        if constexpr (writes) out[length] = byte;
        ++length;
    }
    decoded.end = {static_cast<std::size_t>(read - raw.bytes), read == limit ? std::uint8_t{0} : *read};
    if constexpr (writes) out[length] = 0;
    decoded.length = length;
    decoded.before_zero = first_zero != SIZE_MAX ? first_zero : length;
    return decoded;
}

}  // namespace

DecodedText decode_escapes(RawText raw, std::uint8_t* out) { return decode<true>(raw, out); }

DecodedText measure_escapes(RawText raw) { return decode<false>(raw, nullptr); }
