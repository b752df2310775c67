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

// The bytes that may end the text or open an escape, as a bit for each of
// the window_size bytes from `start` on.
constexpr std::size_t window_size = 64;
static_assert(window_size - 1 <= decoding_overrun);

struct StopWindow {
    const std::uint8_t* start = nullptr;
    std::uint64_t stops = 0;
};

StopWindow stop_window(const std::uint8_t* start) {
    StopWindow window{start, 0};
    for (std::size_t block = 0; block < window_size; block += mask_block_size)
        window.stops |= std::uint64_t{byte_mask<'\\', ';', '\n', 0>(start + block)} << block;
    return window;
}

// The number of plain bytes at `read`, up to the first byte that may end
// the text or open an escape, or to `limit`. The stops of a whole window
// are found at once and kept over the escapes in it, so that the varying
// lengths of the runs between escapes cost no branch the processor cannot
// foresee.
std::size_t plain_run(StopWindow& window, const std::uint8_t* read, const std::uint8_t* limit) {
    const std::uint8_t* from = read;
    for (;;) {
        auto offset = static_cast<std::size_t>(read - window.start);
        if (offset >= window_size) {
            window = stop_window(read);
            offset = 0;
        }
        auto left = static_cast<std::size_t>(limit - read);
        if (std::uint64_t ahead = window.stops >> offset) {
            auto at = static_cast<std::size_t>(std::countr_zero(ahead));
            return static_cast<std::size_t>(read - from) + (at < left ? at : left);
        }
        if (window_size - offset >= left) return static_cast<std::size_t>(limit - from);
        read += window_size - offset;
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
    StopWindow window = stop_window(read);
    for (;;) {
        std::size_t run = plain_run(window, read, limit);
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
    decoded.end = {static_cast<std::size_t>(read - raw.bytes),
                   read == limit ? std::uint8_t{0} : *read};
    if constexpr (writes) out[length] = 0;
    decoded.length = length;
    decoded.before_zero = first_zero != SIZE_MAX ? first_zero : length;
    return decoded;
}

}  // namespace

DecodedText decode_escapes(RawText raw, std::uint8_t* out) { return decode<true>(raw, out); }

DecodedText measure_escapes(RawText raw) { return decode<false>(raw, nullptr); }
