#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "byte_masks.h"

// The decoder looks at the text 64 bytes at a time, so the bytes that hold
// it must be readable this many bytes past its end. Those bytes are read,
// never taken into the text.
inline constexpr std::size_t decoding_overrun = 63;

// A message or ANSI translation text as written: `size` bytes, which end it
// unless a zero byte, a line feed or an unescaped ';' ends it before.
struct RawText {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// Where the text as written ended: its length up to the byte that ended it,
// and that byte (the zero byte, a line feed, ';', or a backslash before one
// of the first two; 0 where the text ran to its size).
struct DecodedEnd {
    std::size_t written = 0;
    std::uint8_t byte = 0;
};

// What decoding the backslash escapes of a text gives: its decoded length,
// zero bytes written by numeric escapes included, and the length up to the
// first zero byte, which closes the decoded text; the byte after the first
// backslash that starts no escape (the "t" of "\t"), or 0 when the text
// holds none; the last byte decoded (0 for none), and whether an escape
// gave an ESC byte, which lets a reader that only measures tell when it
// needs the decoded bytes after all.
struct DecodedText {
    std::size_t length = 0;
    std::size_t before_zero = 0;
    std::uint8_t first_unknown = 0;
    std::uint8_t last = 0;
    bool escape_gave_esc = false;
    DecodedEnd end;
};

// Decodes into `out`, which has room for the raw text and a zero byte after
// it and may be where the raw text is: every escape is at least as long as
// what it yields. Writes the zero byte after the decoded text.
inline DecodedText decode_escapes(RawText raw, std::uint8_t* out);

// The same, without writing the decoded text: for a text that is counted
// but not stored.
inline DecodedText measure_escapes(RawText raw);

// The decoder is inline, so that a reader that measures message after
// message has it without a call.
namespace escape_decoding {
// A number read in full from the raw text's byte `from` on, for the few
// escapes that the quick reading leaves: its byte, and where its digits
// end. Out of line, so that the quick reading takes the address of no
// variable of its own.
struct NumberRead {
    std::uint8_t byte = 0;
    std::size_t end = 0;
};

NumberRead read_escape_number(const std::uint8_t* bytes, std::size_t size, std::size_t from,
                              unsigned base);

// How each byte after a backslash is read: as the byte it stands for, or
// as the letter of a number in base 8 or 16 whose digits follow. A byte
// that starts no escape stands for itself. A table rather than a switch, so
// that which escape it is costs no branch.
struct EscapeEntry {
    std::uint8_t byte = 0;
    std::uint8_t base = 0;  // 0: no number follows
    bool unknown = true;
};

inline constexpr std::array<EscapeEntry, 256> escape_entries = [] {
    std::array<EscapeEntry, 256> entries{};
    for (std::size_t byte = 0; byte < entries.size(); ++byte)
        entries[byte] = {static_cast<std::uint8_t>(byte), 0, true};
    entries['b'] = {' ', 0, false};
    entries['n'] = {'\n', 0, false};
    entries['r'] = {'\r', 0, false};
    entries['\\'] = {'\\', 0, false};  // the backslash is dropped
    entries[';'] = {';', 0, false};
    entries['0'] = {0, 8, false};
    entries['x'] = {0, 16, false};
    entries['X'] = {0, 16, false};
    return entries;
}();

// The value of each byte as a digit, in any base up to 36; leads_digits for
// the blanks and signs that may stand before the digits of a number, and
// 99 for any other byte.
inline constexpr unsigned leads_digits = 98;

inline constexpr std::array<std::uint8_t, 256> digit_values = [] {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t byte = 0; byte < values.size(); ++byte) {
        if (byte >= '0' && byte <= '9')
            values[byte] = static_cast<std::uint8_t>(byte - '0');
        else if (byte >= 'a' && byte <= 'z')
            values[byte] = static_cast<std::uint8_t>(byte - 'a' + 10);
        else if (byte >= 'A' && byte <= 'Z')
            values[byte] = static_cast<std::uint8_t>(byte - 'A' + 10);
        else if (byte == ' ' || (byte >= 9 && byte <= 13) || byte == '+' || byte == '-')
            values[byte] = leads_digits;
        else
            values[byte] = 99;
    }
    return values;
}();

inline constexpr unsigned x_as_digit = 'x' - 'a' + 10;

// An escape as read at once: the byte it gives, where it ends in the raw
// text, whether its letter starts no escape, and whether its number needs
// the full reading after all.
struct QuickEscape {
    std::uint8_t byte = 0;
    std::size_t end = 0;
    bool unknown = false;
    bool unusual = false;
};

// The escape whose backslash is at `at`, with `escaped` after it. Nearly
// every number is one or two digits right after the escape's letter, as in
// \x1b and \007, or none, which are read here at once, without a branch on
// which escape it is; blanks, a sign, a "0x" or a third digit make it
// unusual. The three bytes after the letter may be read: those past the
// raw text are never taken.
inline QuickEscape quick_escape(RawText raw, std::size_t at, std::uint8_t escaped) {
    EscapeEntry entry = escape_entries[escaped];
    unsigned base = entry.base;
    std::size_t from = at + 2;
    std::size_t left = raw.size > from ? raw.size - from : 0;
    const std::uint8_t* digits = raw.bytes + from;
    unsigned first = left > 0 ? digit_values[digits[0]] : 99;
    unsigned second = left > 1 ? digit_values[digits[1]] : 99;
    unsigned third = left > 2 ? digit_values[digits[2]] : 99;
    bool one = first < base;
    bool two = one & (second < base);
    bool prefix = (base == 16) & (first == 0) & (second == x_as_digit);
    bool blank = (base != 0) & (first == leads_digits);
    unsigned number = two ? first * base + second : one ? first : 0;
    return {base != 0 ? static_cast<std::uint8_t>(number) : entry.byte,
            from + std::size_t{one} + std::size_t{two}, entry.unknown,
            (prefix | (two & (third < base)) | blank) != 0};
}

// The same, with an unusual number read in full.
inline QuickEscape read_escape(RawText raw, std::size_t at, std::uint8_t escaped) {
    QuickEscape escape = quick_escape(raw, at, escaped);
    if (escape.unusual) [[unlikely]] {
        NumberRead number =
            read_escape_number(raw.bytes, raw.size, at + 2, escape_entries[escaped].base);
        escape.byte = number.byte;
        escape.end = number.end;
    }
    return escape;
}

// The bytes that may end the text, the backslashes, and the letters of the
// escapes that give a byte, as a bit for each of the window_size bytes from
// a place in the raw text on; the end of the raw text counts as a byte that
// ends it.
inline constexpr std::size_t window_size = 64;
static_assert(window_size - 1 <= decoding_overrun);

struct StopWindow {
    std::uint64_t ends = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t plain_letters = 0;  // the letters of the escapes without a number: b n r \\ ;
};

// The stops of the 64 bytes at `bytes`, 16 at a time.
inline StopWindow stop_window_sse2(const std::uint8_t* bytes) {
    StopWindow window;
    for (std::size_t block = 0; block < window_size; block += mask_block_size) {
        window.ends |= std::uint64_t{byte_mask<';', '\n', 0>(bytes + block)} << block;
        window.backslashes |= std::uint64_t{byte_mask<'\\'>(bytes + block)} << block;
        window.plain_letters |= std::uint64_t{byte_mask<'b', 'n', 'r', '\\', ';'>(bytes + block)}
                                << block;
    }
    return window;
}

#if defined(__SSE2__)
// The same, 32 at a time, where the processor has AVX2: the window is most
// of what measuring a text costs.
__attribute__((target("avx2"))) inline StopWindow stop_window_avx2(const std::uint8_t* bytes) {
    StopWindow window;
    for (std::size_t half = 0; half < window_size; half += 32) {
        __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + half));
        __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(';')),
                                       _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n')));
        ends = _mm256_or_si256(ends, _mm256_cmpeq_epi8(block, _mm256_setzero_si256()));
        __m256i backslashes = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\\'));
        __m256i letters = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('b')),
                                          _mm256_cmpeq_epi8(block, _mm256_set1_epi8('n')));
        letters = _mm256_or_si256(letters, _mm256_cmpeq_epi8(block, _mm256_set1_epi8('r')));
        letters = _mm256_or_si256(letters, _mm256_cmpeq_epi8(block, _mm256_set1_epi8(';')));
        letters = _mm256_or_si256(letters, backslashes);
        window.ends |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(ends))}
                       << half;
        window.backslashes |=
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(backslashes))} << half;
        window.plain_letters |=
            std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(letters))} << half;
    }
    return window;
}
#endif

inline StopWindow stop_window(RawText raw, std::size_t from) {
#if defined(__SSE2__)
    StopWindow window = __builtin_cpu_supports("avx2") ? stop_window_avx2(raw.bytes + from)
                                                       : stop_window_sse2(raw.bytes + from);
#else
    StopWindow window = stop_window_sse2(raw.bytes + from);
#endif
    std::size_t left = raw.size - from;
    if (left < window_size) {
        window.ends |= std::uint64_t{1} << left;
        window.backslashes &= (std::uint64_t{1} << left) - 1;
        window.plain_letters &= (std::uint64_t{1} << left) - 1;
    }
    return window;
}

// One decoder for both uses, so that measuring cannot drift from decoding;
// `out` is null when only measuring. The ends and backslashes of a window of
// 64 bytes are found at once, and whether the text ends before the next
// backslash is told by them alone, without waiting for the bytes; each
// escape goes on from where the last left off, and what it gives is worked
// out rather than tested, so that the lengths of the runs between escapes,
// and which escapes they are, cost no branch the processor cannot foresee
// but the one that tells an escape from the end.
template <bool writes>
DecodedText decode(RawText raw, std::uint8_t* out, const StopWindow& first) {
    const std::uint8_t* bytes = raw.bytes;
    // The stops are looked for from just past the letter of the last
    // escape: the digits of a number are never stops, so the next stop
    // does not wait for the number to be read. Only what a number read in
    // full takes may be, a line feed among the blanks before its digits,
    // and then the next stop waits.
    std::size_t search = 0;
    std::size_t copied = 0;             // the raw text before it is in the decoded text
    std::size_t removed = 0;            // raw bytes that escapes took beyond the byte each gives
    std::size_t first_zero = SIZE_MAX;  // in the decoded text
    std::size_t last_escape_end = SIZE_MAX;  // in the raw text, just past the last escape
    std::uint8_t last_escape_byte = 0;
    DecodedText decoded;
    std::size_t window = 0;
    StopWindow stops = first;
    std::size_t end = 0;
    for (;;) {
        if (search - window >= window_size) {
            if (search >= raw.size) {
                end = raw.size;
                break;
            }
            window = search;
            stops = stop_window(raw, window);
        }
        std::uint64_t ahead = ~std::uint64_t{0} << (search - window);
        auto end_at = static_cast<std::size_t>(std::countr_zero(stops.ends & ahead));
        auto backslash_at = static_cast<std::size_t>(std::countr_zero(stops.backslashes & ahead));
        if (end_at < backslash_at) {  // the zero byte, a line feed, ";" or the end
            end = window + end_at;
            break;
        }
        if (backslash_at == window_size) {
            search = window + window_size;
            continue;
        }
        std::size_t at = window + backslash_at;
        // A backslash before the zero byte or a line feed ends the text there.
        std::uint8_t escaped = at + 1 < raw.size ? bytes[at + 1] : std::uint8_t{0};
        if (escaped == 0 || escaped == '\n') {
            end = at;
            break;
        }
        search = at + 2;
        // Up to the escape the decoded text is the raw text, nearer by what
        // the escapes before took.
        std::size_t place = at - removed;
        if constexpr (writes) std::memmove(out + copied - removed, bytes + copied, at - copied);
        QuickEscape escape = read_escape(raw, at, escaped);
        std::uint8_t byte = escape.byte;
        if (escape.unknown && decoded.first_unknown == 0) decoded.first_unknown = escaped;
        first_zero = byte == 0 && first_zero == SIZE_MAX ? place : first_zero;
        decoded.escape_gave_esc |= byte == 0x1b;
        if constexpr (writes) out[place] = byte;
        std::size_t escape_end = escape.end;
        if (escape.unusual) [[unlikely]]
            search = escape_end;
        copied = escape_end;
        removed += escape_end - at - 1;
        last_escape_end = escape_end;
        last_escape_byte = byte;
    }
    std::size_t length = end - removed;
    // Taken before a decoding in place moves the bytes.
    decoded.end = {end, end < raw.size ? bytes[end] : std::uint8_t{0}};
    decoded.last = end == 0                 ? std::uint8_t{0}
                   : end == last_escape_end ? last_escape_byte
                                            : bytes[end - 1];
    if constexpr (writes) {
        std::memmove(out + copied - removed, bytes + copied, end - copied);
        out[length] = 0;
    }
    decoded.length = length;
    decoded.before_zero = first_zero != SIZE_MAX ? first_zero : length;
    return decoded;
}

// The bits set in a word. A plain x86-64 processor has no instruction for
// it, and the library's count is a call; this is a dozen operations.
inline std::size_t count_bits(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
    return static_cast<std::size_t>((bits * 0x0101010101010101) >> 56);
}

// The backslashes that start an escape: the first of each run of them, and
// every other one after it, as each escape takes the byte after it.
inline std::uint64_t escape_starts(std::uint64_t backslashes) {
    constexpr std::uint64_t even_places = 0x5555555555555555;
    std::uint64_t run_starts = backslashes & ~(backslashes << 1);
    // Adding a run's first bit carries through the run and clears it; the
    // runs left are those that start at an odd place.
    std::uint64_t odd_runs = (backslashes + (run_starts & even_places)) & backslashes;
    return (backslashes & ~odd_runs & even_places) | (odd_runs & ~even_places);
}

// A text that ends within its first 64 bytes, with escapes before its end
// that give a byte or a number read at once, which is what most texts are,
// is measured from the masks of its window: where its escapes start, and
// so where it ends and how much they take, without a branch on how many
// there are, which the processor could not foresee. False for any other
// text, which the full decoder takes.
inline bool measure_from_masks(RawText raw, const StopWindow& window, DecodedText& measured) {
    std::uint64_t starts = escape_starts(window.backslashes);
    std::uint64_t escaped = starts << 1;
    // An escaped ';' ends nothing. A backslash before the zero byte, a line
    // feed or the end, which ends the text there, has no plain letter.
    auto end = static_cast<std::size_t>(std::countr_zero(window.ends & ~escaped));
    std::uint64_t before_end = (std::uint64_t{1} << (end % window_size)) - 1;
    std::uint64_t letters = escaped & before_end;
    if (end >= window_size) return false;
    // The other escapes, numbers mostly and seldom more than one in a text,
    // are read one by one: what their digits take, and what they give.
    std::size_t digits = 0;
    std::size_t first_zero = SIZE_MAX;
    bool gave_esc = false;
    std::size_t last_number_end = SIZE_MAX;
    std::uint8_t last_number = 0;
    for (std::uint64_t others = letters & ~window.plain_letters; others != 0;
         others &= others - 1) {
        std::size_t at = static_cast<std::size_t>(std::countr_zero(others)) - 1;
        std::uint8_t letter = raw.bytes[at + 1];
        QuickEscape escape = quick_escape(raw, at, letter);
        // A backslash as the last byte has its letter past the text.
        if (escape.unknown || escape.unusual || at + 1 >= raw.size) return false;
        std::size_t place = at - count_bits(starts & ((std::uint64_t{1} << at) - 1)) - digits;
        first_zero = escape.byte == 0 && first_zero == SIZE_MAX ? place : first_zero;
        gave_esc |= escape.byte == 0x1b;
        digits += escape.end - at - 2;
        last_number_end = escape.end;
        last_number = escape.byte;
    }
    std::size_t length = end - count_bits(starts & before_end) - digits;
    bool after_escape = end > 0 && (escaped >> (end - 1) & 1) != 0;
    std::uint8_t last_raw = end > 0 ? raw.bytes[end - 1] : std::uint8_t{0};
    measured.end = {end, end < raw.size ? raw.bytes[end] : std::uint8_t{0}};
    measured.last = end == last_number_end ? last_number
                    : after_escape         ? escape_entries[last_raw].byte
                                           : last_raw;
    measured.length = length;
    measured.before_zero = first_zero < length ? first_zero : length;
    measured.first_unknown = 0;
    measured.escape_gave_esc = gave_esc;
    return true;
}

}  // namespace escape_decoding

inline DecodedText decode_escapes(RawText raw, std::uint8_t* out) {
    return escape_decoding::decode<true>(raw, out, escape_decoding::stop_window(raw, 0));
}

inline DecodedText measure_escapes(RawText raw) {
    escape_decoding::StopWindow window = escape_decoding::stop_window(raw, 0);
    DecodedText measured;
    if (escape_decoding::measure_from_masks(raw, window, measured)) return measured;
    return escape_decoding::decode<false>(raw, nullptr, window);
}
