// Where a few byte values lie within a block of 16 bytes, as a mask with a
// bit per byte: the search that the line cutter, the escape decoder and the
// source stream share. Lines and the runs of plain bytes in them are short, so a library
// search per line or per run costs more than the search itself; where the
// host has SSE2, the 16 bytes are compared at once.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

inline constexpr std::size_t mask_block_size = 16;

// Bit i is set where block[i] is one of `wanted`, a byte at a time; the
// bits above the 16th are clear. A mask is as wide as the processor's own
// comparison gives it, which spares narrowing it.
template <std::uint8_t... wanted>
std::uint32_t byte_mask_plain(const std::uint8_t* block) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i)
        mask |= static_cast<std::uint32_t>(((block[i] == wanted) || ...)) << i;
    return mask;
}

// The same mask, 16 bytes at once where the host has SSE2.
template <std::uint8_t... wanted>
std::uint32_t byte_mask(const std::uint8_t* block) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i found = _mm_setzero_si128();
    ((found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(wanted))))),
     ...);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
#else
    return byte_mask_plain<wanted...>(block);
#endif
}

// Bit i is set where block[i] lies in the upper half (128 to 255) or is one
// of `wanted`, a byte at a time.
template <std::uint8_t... wanted>
std::uint32_t upper_or_byte_mask_plain(const std::uint8_t* block) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i)
        mask |= static_cast<std::uint32_t>(block[i] >= 128 || ((block[i] == wanted) || ...)) << i;
    return mask;
}

// The same mask, 16 bytes at once where the host has SSE2, whose byte mask
// takes the upper half from the bytes' top bits.
template <std::uint8_t... wanted>
std::uint32_t upper_or_byte_mask(const std::uint8_t* block) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i found = bytes;
    ((found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(wanted))))),
     ...);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
#else
    return upper_or_byte_mask_plain<wanted...>(block);
#endif
}

// Bit i is set where block[i] is `wanted`, for the 64 bytes at block; bits
// are set in `upper` where any of them lies in the upper half, which the
// same loads tell, so that the line cutter learns it for a few instructions
// more.
template <std::uint8_t wanted>
std::uint64_t wide_byte_mask_plain(const std::uint8_t* block, std::uint32_t& upper) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        mask |= std::uint64_t{block[i] == wanted} << i;
        upper |= block[i] >> 7;
    }
    return mask;
}

template <std::uint8_t wanted>
std::uint64_t wide_byte_mask(const std::uint8_t* block, std::uint32_t& upper) {
#if defined(__SSE2__)
    const auto* blocks = reinterpret_cast<const __m128i*>(block);
    __m128i a = _mm_loadu_si128(blocks);
    __m128i b = _mm_loadu_si128(blocks + 1);
    __m128i c = _mm_loadu_si128(blocks + 2);
    __m128i d = _mm_loadu_si128(blocks + 3);
    __m128i want = _mm_set1_epi8(static_cast<char>(wanted));
    auto bits = [&want](__m128i bytes) {
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want))));
    };
    upper |= static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))));
    return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
#else
    return wide_byte_mask_plain<wanted>(block, upper);
#endif
}

// The line feeds of the 64-byte words from `first` up to `last` of `chunk`,
// a word of bits each as wide_byte_mask gives them, with `upper` told as
// there. Where the processor has AVX2, 32 bytes are compared at once: the
// marking is most of what a source of comments costs.
inline void line_feed_words_sse2(const std::uint8_t* chunk, std::uint64_t* feeds, std::size_t first,
                                 std::size_t last, std::uint32_t& upper) {
    for (std::size_t word = first; word < last; ++word)
        feeds[word] = wide_byte_mask<'\n'>(chunk + 64 * word, upper);
}

#if defined(__SSE2__)
__attribute__((target("avx2"))) inline void line_feed_words_avx2(const std::uint8_t* chunk,
                                                                 std::uint64_t* feeds,
                                                                 std::size_t first,
                                                                 std::size_t last,
                                                                 std::uint32_t& upper) {
    const __m256i feed = _mm256_set1_epi8('\n');
    __m256i any = _mm256_setzero_si256();
    for (std::size_t word = first; word < last; ++word) {
        const auto* blocks = reinterpret_cast<const __m256i*>(chunk + 64 * word);
        __m256i low = _mm256_loadu_si256(blocks);
        __m256i high = _mm256_loadu_si256(blocks + 1);
        auto low_feeds =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed)));
        auto high_feeds =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed)));
        feeds[word] = low_feeds | std::uint64_t{high_feeds} << 32;
        any = _mm256_or_si256(any, _mm256_or_si256(low, high));
    }
    upper |= static_cast<std::uint32_t>(_mm256_movemask_epi8(any));
}
#endif

inline void line_feed_words(const std::uint8_t* chunk, std::uint64_t* feeds, std::size_t first,
                            std::size_t last, std::uint32_t& upper) {
#if defined(__SSE2__)
    if (__builtin_cpu_supports("avx2")) {
        line_feed_words_avx2(chunk, feeds, first, last, upper);
        return;
    }
#endif
    line_feed_words_sse2(chunk, feeds, first, last, upper);
}

// The bytes of a block of UTF-8 by their kinds, a bit for each: the bytes
// that stop a run of plain ones, those of the upper half and Ctrl-Z (26),
// which ends the input; and among them the continuation bytes (128 to 191).
// Ctrl-Z stands with the bytes that begin characters, as one that the
// paths of many bytes at a time do not convert, so that no other search
// for it is needed.
struct Utf8Masks {
    std::uint32_t stops;
    std::uint32_t continuation;
};

inline Utf8Masks utf8_masks_plain(const std::uint8_t* block) {
    Utf8Masks masks{};
    for (std::size_t i = 0; i < mask_block_size; ++i) {
        std::uint8_t byte = block[i];
        masks.stops |= std::uint32_t{byte >= 128 || byte == 26} << i;
        masks.continuation |= std::uint32_t{byte >= 128 && byte < 192} << i;
    }
    return masks;
}

// The same, 16 bytes at once where the host has SSE2, which compares bytes
// as signed numbers: the upper half is below 0, 128 to 191 below -64.
inline Utf8Masks utf8_masks(const std::uint8_t* block) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    __m128i stops = _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(26)));
    return {
        static_cast<std::uint32_t>(_mm_movemask_epi8(stops)),
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))))};
#else
    return utf8_masks_plain(block);
#endif
}

// The characters of two bytes in UTF-8 that a text in one alphabet is
// written in lie mostly in one window of 64 code points, whose bytes in the
// code page a table gives. Where the processor has AVX2, a block of 32
// bytes of UTF-8 that holds only plain bytes and characters of the window
// goes on at once: the distance of each character from the window's first
// picks its byte from four lookups of 16, and the bytes that begin
// characters are then packed 8 at a time. A block of 32 UTF-16 units goes
// on the same way, the units' distances packed to bytes.
inline constexpr std::size_t pair_window_size = 64;
inline constexpr std::size_t pair_block_size = 32;

struct PairWindow {
    char32_t first = 0;  // between U+0080 and U+07C0, so that the window is of two bytes
    // The byte of each character by its distance from `first`; 0 for one
    // that the blocks leave to the slower paths.
    std::array<std::uint8_t, pair_window_size> bytes{};
    // The same in four rows of 16, each with the rows after it xor'ed in:
    // row k is looked up by the distance plus 112 - 16 k, which has its top
    // bit set, so that the lookup gives 0, for a distance past the row; the
    // lookups of all four xor'ed give the byte, and 0 for a distance of 64
    // or more.
    alignas(16) std::array<std::array<std::uint8_t, 16>, 4> chained{};
};

inline PairWindow make_pair_window(char32_t first, const std::uint8_t* bytes) {
    PairWindow window;
    window.first = first;
    for (std::size_t i = 0; i < pair_window_size; ++i) {
        window.bytes[i] = bytes[i];
        std::uint8_t after = i + 16 < pair_window_size ? bytes[i + 16] : 0;
        window.chained[i / 16][i % 16] = static_cast<std::uint8_t>(bytes[i] ^ after);
    }
    return window;
}

#if defined(__SSE2__)
// For each 8 bits, the places of the bits set, packed at the start.
inline constexpr std::array<std::array<std::uint8_t, 8>, 256> packed_places = [] {
    std::array<std::array<std::uint8_t, 8>, 256> places{};
    for (std::size_t bits = 0; bits < places.size(); ++bits) {
        std::size_t count = 0;
        for (std::uint8_t at = 0; at < 8; ++at)
            if ((bits >> at & 1) != 0) places[bits][count++] = at;
    }
    return places;
}();

// The rows of the window for lookups of 32 bytes at once.
__attribute__((target("avx2"))) inline void load_window_rows(const PairWindow& window,
                                                             __m256i* rows) {
    for (std::size_t at = 0; at < 4; ++at)
        rows[at] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(window.chained[at].data())));
}

// The byte of each distance below 64, and 0 for any other: one from 128
// on keeps its top bit through the saturating addition, and so through
// the subtractions of the rows after.
__attribute__((target("avx2"))) inline __m256i look_up_window(const __m256i* rows,
                                                              __m256i distance) {
    const __m256i row_step = _mm256_set1_epi8(16);
    __m256i index = _mm256_adds_epu8(distance, _mm256_set1_epi8(112));
    __m256i found = _mm256_shuffle_epi8(rows[0], index);
    for (std::size_t at = 1; at < 4; ++at) {
        index = _mm256_sub_epi8(index, row_step);
        found = _mm256_xor_si256(found, _mm256_shuffle_epi8(rows[at], index));
    }
    return found;
}

inline bool pair_blocks_supported() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

// Converts blocks while they hold only what the window gives, and while 33
// bytes can be read at `in` (a character may end one byte past its block)
// and 32 written at `to`; `in` and `to` are moved past what was converted.
// Plain bytes go on as they stand; a Ctrl-Z stops the blocks, taken as a
// byte that begins a character outside the window.
__attribute__((target("avx2,popcnt"))) inline void convert_pair_blocks(const PairWindow& window,
                                                                       const std::uint8_t*& in,
                                                                       const std::uint8_t* in_end,
                                                                       std::uint8_t*& to,
                                                                       const std::uint8_t* to_end) {
    __m256i rows[4];
    load_window_rows(window, rows);
    const __m256i lead = _mm256_set1_epi8(static_cast<char>(0xc0 | window.first >> 6));
    const __m256i offset = _mm256_set1_epi8(static_cast<char>(window.first & 0x3f));
    const __m256i below_lead = _mm256_set1_epi8(-64);
    const __m256i low_six = _mm256_set1_epi8(0x3f);
    const __m256i outside = _mm256_set1_epi8(2);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ctrl_z_bytes = _mm256_set1_epi8(26);
    // Held apart from the references, which the bytes written could alias.
    const std::uint8_t* from = in;
    std::uint8_t* out = to;
    // Each block starts 32 bytes past the one before, whatever they hold,
    // so that no block waits for the one before it to be looked at; the
    // continuation byte at the start of a block that a character of the
    // block before ends in has gone on with that one, and is checked with
    // the block it is in.
    std::uint32_t carried = 0;
    while (in_end - from > static_cast<std::ptrdiff_t>(pair_block_size) &&
           to_end - out >= static_cast<std::ptrdiff_t>(pair_block_size)) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 1));
        auto stops = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(bytes, _mm256_cmpeq_epi8(bytes, ctrl_z_bytes))));
        auto continuation =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(below_lead, bytes)));
        // The byte's step from the window's first lead: 0 or 1 for a lead
        // within it, 2 for any other byte, whose distance is then 65 or
        // more. A lead without its continuation is caught by the masks.
        __m256i step = _mm256_min_epu8(_mm256_sub_epi8(bytes, lead), outside);
        __m256i distance = _mm256_sub_epi8(
            _mm256_or_si256(_mm256_slli_epi16(step, 6), _mm256_and_si256(next, low_six)), offset);
        __m256i found = look_up_window(rows, distance);
        auto lacking =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(found, zero)));
        std::uint32_t leads = stops & ~continuation;
        // The lead of the block's last byte is checked by the next block.
        bool whole = (continuation ^ (leads << 1 | carried)) == 0 && (leads & lacking) == 0;
        if (!whole) break;
        __m256i converted = _mm256_blendv_epi8(bytes, found, bytes);
        __m128i halves[2] = {_mm256_castsi256_si128(converted),
                             _mm256_extracti128_si256(converted, 1)};
        std::uint32_t kept = ~continuation;
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            __m128i half = halves[quarter / 2];
            if (quarter % 2 != 0) half = _mm_srli_si128(half, 8);
            std::uint32_t bits = kept >> (8 * quarter) & 0xff;
            __m128i places =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(packed_places[bits].data()));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(half, places));
            out += std::popcount(bits);
        }
        carried = leads >> (pair_block_size - 1);
        from += pair_block_size;
    }
    // Where the last lead taken lacks its continuation, its character goes
    // back to the other paths.
    bool cut = carried != 0 && (*from < 0x80 || *from >= 0xc0);
    in = cut ? from - 1 : from + carried;
    to = cut ? out - 1 : out;
}
#endif

// A block of 32 bytes of UTF-16, 16 units in the byte order given: a mask
// with bit i set where unit i is not plain (128 or above, or Ctrl-Z), a
// unit at a time.
inline std::uint32_t utf16_stop_mask_plain(const std::uint8_t* block, bool big_endian) {
    std::uint32_t stops = 0;
    for (std::size_t i = 0; i < mask_block_size; ++i) {
        std::uint8_t high = block[2 * i + (big_endian ? 0 : 1)];
        std::uint8_t low = block[2 * i + (big_endian ? 1 : 0)];
        stops |= std::uint32_t{high != 0 || low >= 128 || low == 26} << i;
    }
    return stops;
}

// The low bytes of the 16 units of such a block go to `to`, a unit at a
// time.
inline void narrow_utf16_block_plain(const std::uint8_t* block, std::uint8_t* to, bool big_endian) {
    for (std::size_t i = 0; i < mask_block_size; ++i) to[i] = block[2 * i + (big_endian ? 1 : 0)];
}

#if defined(__SSE2__)
// The 8 units of 16 bytes in the order of the host.
inline __m128i utf16_units(const std::uint8_t* bytes, bool big_endian) {
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return big_endian ? _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8)) : units;
}
#endif

// The same mask, 16 units at once where the host has SSE2. Packing takes
// the units as signed: to bytes without sign, those from 256 to 32767 go to
// 255 and those above to 0; to bytes with sign, those from 128 to 32767 go
// to 127 and those above to -128. Or'ed, the units that are not plain are
// those of the upper half and Ctrl-Z, as in a block of bytes.
inline std::uint32_t utf16_stop_mask(const std::uint8_t* block, bool big_endian) {
#if defined(__SSE2__)
    __m128i first = utf16_units(block, big_endian);
    __m128i second = utf16_units(block + 16, big_endian);
    __m128i kinds = _mm_or_si128(_mm_packus_epi16(first, second), _mm_packs_epi16(first, second));
    __m128i stops = _mm_or_si128(kinds, _mm_cmpeq_epi8(kinds, _mm_set1_epi8(26)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
#else
    return utf16_stop_mask_plain(block, big_endian);
#endif
}

// The same low bytes, 16 at once where the host has SSE2: packing leaves
// those of the plain units as they are.
inline void narrow_utf16_block(const std::uint8_t* block, std::uint8_t* to, bool big_endian) {
#if defined(__SSE2__)
    __m128i bytes =
        _mm_packus_epi16(utf16_units(block, big_endian), utf16_units(block + 16, big_endian));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
#else
    narrow_utf16_block_plain(block, to, big_endian);
#endif
}

#if defined(__SSE2__)
// Converts blocks of 32 UTF-16 units in the byte order given while every
// unit that is not plain is one that the window gives, and while 64 bytes
// can be read at `in` and 32 written at `to`; `in` and `to` are moved past
// what was converted. A unit's distance from the window's first goes to a
// byte, 128 for any past the window, whose lookup gives 0; packing the
// units to bytes takes them in the order of the halves of the two blocks
// of 16, which one permutation puts right before the store. A Ctrl-Z stops
// the blocks, as a unit outside the window.
template <bool big_endian>
__attribute__((target("avx2"))) inline void convert_unit_blocks(const PairWindow& window,
                                                                const std::uint8_t*& in,
                                                                const std::uint8_t* in_end,
                                                                std::uint8_t*& to,
                                                                const std::uint8_t* to_end) {
    __m256i rows[4];
    load_window_rows(window, rows);
    const __m256i first = _mm256_set1_epi16(static_cast<short>(window.first));
    const __m256i past_window = _mm256_set1_epi16(128);
    const __m256i swapped = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                             1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m256i ctrl_z_bytes = _mm256_set1_epi8(26);
    const __m256i zero = _mm256_setzero_si256();
    const std::uint8_t* from = in;
    std::uint8_t* out = to;
    while (in_end - from >= static_cast<std::ptrdiff_t>(2 * pair_block_size) &&
           to_end - out >= static_cast<std::ptrdiff_t>(pair_block_size)) {
        __m256i units[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32))};
        __m256i distances[2];
        for (std::size_t at = 0; at < 2; ++at) {
            if constexpr (big_endian) units[at] = _mm256_shuffle_epi8(units[at], swapped);
            distances[at] = _mm256_min_epu16(_mm256_sub_epi16(units[at], first), past_window);
        }
        // As utf16_stop_mask packs them: a byte with its top bit set for a
        // unit that is not plain.
        __m256i low = _mm256_packus_epi16(units[0], units[1]);
        __m256i kinds = _mm256_or_si256(low, _mm256_packs_epi16(units[0], units[1]));
        __m256i stops = _mm256_or_si256(kinds, _mm256_cmpeq_epi8(kinds, ctrl_z_bytes));
        __m256i distance = _mm256_packus_epi16(distances[0], distances[1]);
        __m256i found = look_up_window(rows, distance);
        __m256i lacking = _mm256_and_si256(stops, _mm256_cmpeq_epi8(found, zero));
        if (_mm256_movemask_epi8(lacking) != 0) break;
        __m256i converted = _mm256_blendv_epi8(low, found, stops);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute4x64_epi64(converted, 0xd8));
        from += 2 * pair_block_size;
        out += pair_block_size;
    }
    in = from;
    to = out;
}
#endif
