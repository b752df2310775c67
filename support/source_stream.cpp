#include "source_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "byte_masks.h"
#include "code_pages.h"
#include "language_file_format.h"
#include "little_endian.h"

namespace {

constexpr std::uint8_t byte_order_mark[] = {0xef, 0xbb, 0xbf};

// The file is read this many bytes at a time for converting, as many as
// keeps the reads from costing much beside the converting; the converted
// bytes go straight into the line cutter's chunk.
constexpr std::size_t raw_size = std::size_t{128} * 1024;

constexpr std::size_t unit_table_size = std::size_t{1} << 16;
constexpr std::size_t pair_table_size = std::size_t{1} << 16;
void fill_unit_bytes(const SourceStream& stream, std::uint16_t* unit_bytes);
void fill_pair_bytes(const SourceStream& stream, std::uint16_t* pair_bytes);

// The start of the file, where the few marks that tell its encoding stand.
// Returns how many of the bytes to pass over.
std::size_t look_at_start(SourceStream& stream, const std::uint8_t* bytes, std::size_t size) {
    stream.started = true;
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) stream.utf16_mark = 0xfffe;
    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff) stream.utf16_mark = 0xfeff;
    stream.utf16 = stream.utf16_mark != 0 && stream.code_page != nullptr;
    // Each table is filled only here, so that a source leaves the pages of
    // the one it does not use untouched.
    if (stream.utf16) {
        static std::uint16_t unit_bytes[unit_table_size];
        fill_unit_bytes(stream, unit_bytes);
        stream.unit_bytes = unit_bytes;
        return 2;
    }
    if (stream.code_page != nullptr) {
        static std::uint16_t pair_bytes[pair_table_size];
        fill_pair_bytes(stream, pair_bytes);
        stream.pair_bytes = pair_bytes;
    }
    bool marked = size >= sizeof byte_order_mark &&
                  std::memcmp(bytes, byte_order_mark, sizeof byte_order_mark) == 0;
    return marked ? sizeof byte_order_mark : 0;
}

// The length of the run of bytes below 128 other than Ctrl-Z at `bytes`,
// up to `size`.
std::size_t plain_run(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; at + mask_block_size <= size; at += mask_block_size)
        if (std::uint32_t found = upper_or_byte_mask<ctrl_z>(bytes + at))
            return at + static_cast<std::size_t>(std::countr_zero(found));
    while (at < size && bytes[at] < 128 && bytes[at] != ctrl_z) ++at;
    return at;
}

// Completes the character begun at the end of the bytes looked at before.
// Returns how many of these bytes it takes.
std::size_t complete_pending(SourceStream& stream, const std::uint8_t* bytes, std::size_t size,
                             std::ptrdiff_t& first_at) {
    std::size_t taken = std::min(size, longest_utf8_character - stream.pending_size);
    std::uint8_t joined[longest_utf8_character];
    std::memcpy(joined, stream.pending, stream.pending_size);
    std::memcpy(joined + stream.pending_size, bytes, taken);
    char32_t character = 0;
    int length = decode_utf8(joined, stream.pending_size + taken, character);
    if (length < 0) {
        std::memcpy(stream.pending + stream.pending_size, bytes, taken);
        stream.pending_size += taken;
        return taken;
    }
    std::size_t own = stream.pending_size;
    stream.pending_size = 0;
    if (length == 0) {
        stream.utf8 = false;
        return 0;
    }
    std::size_t used = static_cast<std::size_t>(length) - own;
    if (stream.first_multibyte == 0) {
        stream.first_multibyte = character;
        first_at = static_cast<std::ptrdiff_t>(used) - 1;
    }
    return used;
}

// The head first, then the file.
std::size_t read_file(SourceStream& stream, std::uint8_t* into, std::size_t room) {
    std::size_t from_head = std::min(room, stream.head.size());
    if (from_head > 0) std::memcpy(into, stream.head.data(), from_head);
    stream.head.remove_prefix(from_head);
    if (from_head == room) return from_head;
    return from_head + std::fread(into + from_head, 1, room - from_head, stream.file);
}

bool read_as_it_stands(SourceStream& stream, std::uint8_t* into, std::size_t room,
                       StreamRead& read) {
    std::size_t got = read_file(stream, into, room);
    if (got == 0 && std::ferror(stream.file)) return false;
    if (!stream.started) {
        std::size_t skipped = look_at_start(stream, into, got);
        got -= skipped;
        std::memmove(into, into + skipped, got);
    }
    read.size = got;
    return true;
}

// Reads more of the file behind the bytes not yet converted, which are at
// most the start of one character. Returns false when the read fails.
bool read_raw(SourceStream& stream) {
    std::size_t kept = stream.raw_end - stream.raw_begin;
    std::memmove(stream.raw, stream.raw + stream.raw_begin, kept);
    stream.raw_begin = 0;
    std::size_t got = read_file(stream, stream.raw + kept, raw_size - kept);
    if (got == 0 && std::ferror(stream.file)) return false;
    stream.file_ended = got == 0;
    stream.raw_end = kept + got;
    if (!stream.started) stream.raw_begin = look_at_start(stream, stream.raw, stream.raw_end);
    return true;
}

void add_fault(StreamRead& read, std::size_t at, StreamFaultKind kind, char32_t character,
               std::uint8_t byte) {
    read.faults[read.fault_count++] = {at, kind, character, byte};
}

bool has_room(const StreamRead& read) {
    return read.fault_count < stream_fault_room && read.question_mark_count < stream_fault_room;
}

// Composes a combining mark with the character that went on last in this
// read, where the page has what they compose to. The character is that of
// the byte, or the one that a fault there names, which the page lacks.
bool compose_with_last(const SourceStream& stream, std::uint8_t* into, std::size_t out,
                       StreamRead& read, char32_t mark) {
    if (out == 0 || mark < 0x300 || mark > 0x36f) return false;
    StreamFault* fault = read.fault_count > 0 ? &read.faults[read.fault_count - 1] : nullptr;
    bool on_fault = fault != nullptr && fault->at == out - 1;
    char32_t last =
        on_fault ? fault->character : code_page_character(*stream.code_page, into[out - 1]);
    char32_t composed = composed_character(last, mark);
    std::int16_t byte = composed != 0 ? code_page_byte(*stream.code_page, composed) : -1;
    if (byte < 0) return false;
    if (on_fault) --read.fault_count;
    into[out - 1] = static_cast<std::uint8_t>(byte);
    return true;
}

// A character that was read whole goes on as its byte in the page.
void put_character(const SourceStream& stream, std::uint8_t* into, std::size_t& out,
                   StreamRead& read, char32_t character, std::uint8_t first_byte) {
    if (character == greek_question_mark) {
        read.question_marks[read.question_mark_count++] = out;
        into[out++] = ';';
        return;
    }
    if (compose_with_last(stream, into, out, read, character)) return;
    std::int16_t byte = code_page_byte(*stream.code_page, character);
    if (byte < 0) add_fault(read, out, StreamFaultKind::not_in_code_page, character, first_byte);
    into[out++] = byte < 0 ? stand_in_byte : static_cast<std::uint8_t>(byte);
}

// Converts one character, or the one byte that is not UTF-8, at the start
// of the raw bytes. Returns false when the raw bytes end inside a character
// that the rest of the file may complete.
bool convert_character(SourceStream& stream, std::uint8_t* into, std::size_t& out,
                       StreamRead& read) {
    const std::uint8_t* at = stream.raw + stream.raw_begin;
    char32_t character = 0;
    int length = decode_utf8(at, stream.raw_end - stream.raw_begin, character);
    if (length < 0 && !stream.file_ended) return false;
    if (length <= 0) {
        add_fault(read, out, StreamFaultKind::not_utf8, 0, *at);
        into[out++] = stand_in_byte;
        ++stream.raw_begin;
        return true;
    }
    put_character(stream, into, out, read, character, *at);
    stream.raw_begin += static_cast<std::size_t>(length);
    return true;
}

// The table of pairs holds for the first two bytes of a character, read as
// a little-endian number, its byte in the page, or this where the fast
// paths leave the character to the character at a time.
constexpr std::uint16_t not_given = 0x100;

std::uint16_t pair_entry(const std::uint16_t* pair_bytes, const std::uint8_t* at) {
    return pair_bytes[read16le(at)];
}

// A block of 16 bytes with at most two characters of two bytes, all within
// the block, which is most blocks of a text in a Latin alphabet, without a
// branch that depends on how many there are. The block is copied whole,
// then for each character of two bytes its byte goes in and the rest of the
// block after it is copied again one place nearer: each copy writes ahead
// of the bytes given, which the next block writes over. A character that is
// not there is taken to stand just past the bytes given, so that what is
// done for it is written over. `given` receives how many bytes it gives.
// Returns false where the page lacks a character; then no byte given counts.
bool convert_sparse_block(const std::uint16_t* pair_bytes, const std::uint8_t* in, std::uint8_t* to,
                          std::uint32_t leads, std::size_t& given) {
    std::uint32_t after_first = leads & (leads - 1);
    std::size_t count = std::size_t{leads != 0} + std::size_t{after_first != 0};
    given = mask_block_size - count;
    auto first = static_cast<std::size_t>(std::countr_zero(leads | 0x10000));
    auto second = static_cast<std::size_t>(std::countr_zero(after_first | 0x20000));
    std::uint16_t first_entry = pair_entry(pair_bytes, in + first);
    std::uint16_t second_entry = pair_entry(pair_bytes, in + second);
    std::memcpy(to, in, mask_block_size);
    to[first] = static_cast<std::uint8_t>(first_entry);
    std::memcpy(to + first + 1, in + first + 2, mask_block_size);
    to[second - 1] = static_cast<std::uint8_t>(second_entry);
    std::memcpy(to + second, in + second + 2, mask_block_size);
    // Worked out rather than tested, as the processor could not predict the
    // tests of how many characters there are.
    unsigned first_found = unsigned{first_entry != not_given} | unsigned{count < 1};
    unsigned second_found = unsigned{second_entry != not_given} | unsigned{count < 2};
    return (first_found & second_found) != 0;
}

// Where a text has more characters of two bytes than that, as a text in
// Cyrillic or Greek letters has, it is converted a character at a time by
// the table of pairs, from a window of 64 bytes whose continuation bytes
// each follow the first byte of a character. The window goes in groups of 8
// bytes, which then begin 4 characters or more each, and in such a text
// seldom more than 5: a table by the group's bits of the bytes that begin
// characters gives their places, and 5 are converted whatever the count,
// the places past it repeating the last, so that their bytes are written
// over by the next group's. A character of two bytes may end one byte past
// the window.
constexpr std::size_t window_size = 4 * mask_block_size;
constexpr std::size_t group_size = 8;
constexpr std::size_t group_slots = 5;

// The places in a group of the bytes that begin characters, by the bits of
// those bytes, with how many there are.
struct StartPlaces {
    std::uint8_t count = 0;
    std::array<std::uint8_t, group_size> at{};
};

constexpr std::array<StartPlaces, 256> start_places = [] {
    std::array<StartPlaces, 256> places{};
    for (std::size_t bits = 0; bits < places.size(); ++bits) {
        StartPlaces& group = places[bits];
        for (std::uint8_t at = 0; at < group_size; ++at)
            if ((bits >> at & 1) != 0) group.at[group.count++] = at;
        for (std::size_t slot = group.count; slot < group_size; ++slot)
            group.at[slot] = group.count > 0 ? group.at[group.count - 1] : 0;
    }
    return places;
}();

struct Window {
    std::uint64_t starts;  // a bit for each byte that begins a character
    std::uint64_t leads;   // and for each of those in the upper half, and Ctrl-Z
    std::uint64_t strays;  // and for each continuation byte that follows none
};

Window window_at(const std::uint8_t* in) {
    std::uint64_t stops = 0;
    std::uint64_t continuation = 0;
    for (std::size_t i = 0; i < window_size / mask_block_size; ++i) {
        Utf8Masks masks = utf8_masks(in + i * mask_block_size);
        stops |= std::uint64_t{masks.stops} << (i * mask_block_size);
        continuation |= std::uint64_t{masks.continuation} << (i * mask_block_size);
    }
    std::uint64_t leads = stops & ~continuation;
    return {~continuation, leads, continuation & ~(leads << 1)};
}

// Where the window holds what the table does not give: converts up to the
// first such character or stray byte, which the character at a time then
// takes, and moves `in` and `to` past what it converted.
void convert_to_first_stop(const std::uint16_t* pair_bytes, const Window& window,
                           const std::uint8_t*& in, std::uint8_t*& to) {
    std::uint64_t before_stray =
        window.strays != 0 ? (window.strays & (0 - window.strays)) - 1 : ~std::uint64_t{0};
    const std::uint8_t* from = in;
    for (std::uint64_t starts = window.starts & before_stray; starts != 0; starts &= starts - 1) {
        auto at = static_cast<std::size_t>(std::countr_zero(starts));
        std::uint16_t entry = pair_entry(pair_bytes, from + at);
        if (entry == not_given) {
            in = from + at;
            return;
        }
        *to++ = static_cast<std::uint8_t>(entry);
    }
    in = from + std::countr_zero(window.strays);
}

// Converts the characters that begin in one group to `to`; returns how
// many, and or's their entries into `entries`.
std::size_t convert_group(const std::uint16_t* pair_bytes, const std::uint8_t* group, unsigned bits,
                          std::uint8_t* to, unsigned& entries) {
    const StartPlaces& places = start_places[bits];
    unsigned found = 0;
    for (std::size_t slot = 0; slot < group_slots; ++slot) {
        std::uint16_t entry = pair_entry(pair_bytes, group + places.at[slot]);
        to[slot] = static_cast<std::uint8_t>(entry);
        found |= entry;
    }
    for (std::size_t slot = group_slots; slot < places.count; ++slot) {
        std::uint16_t entry = pair_entry(pair_bytes, group + places.at[slot]);
        to[slot] = static_cast<std::uint8_t>(entry);
        found |= entry;
    }
    entries |= found;
    return places.count;
}

// Converts the window, or up to what stops the fast paths in it, and then
// returns false; `in` and `to` are moved past what was converted. Writes
// 64 bytes ahead at most, as a group begins at most at its own place.
bool convert_dense(const std::uint16_t* pair_bytes, const std::uint8_t*& in, std::uint8_t*& to) {
    Window window = window_at(in);
    if (window.strays != 0) {
        convert_to_first_stop(pair_bytes, window, in, to);
        return false;
    }
    const std::uint8_t* from = in;
    std::uint8_t* out = to;
    unsigned entries = 0;
    for (std::size_t group = 0; group < window_size; group += group_size)
        out += convert_group(pair_bytes, from + group,
                             static_cast<unsigned>(window.starts >> group) & 0xff, out, entries);
    if ((entries & not_given) != 0) {
        convert_to_first_stop(pair_bytes, window, in, to);
        return false;
    }
    to = out;
    in = from + window_size + (window.leads >> (window_size - 1));
    return true;
}

// Converts what most of a text is, plain bytes and characters of two bytes
// that the page has, while both sides have room for what a block reads and
// writes ahead.
void convert_common(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out) {
    constexpr std::ptrdiff_t read_ahead = window_size + 1;
    constexpr std::ptrdiff_t written_ahead = window_size;
    const std::uint8_t* in = stream.raw + stream.raw_begin;
    const std::uint8_t* in_end = stream.raw + stream.raw_end;
    std::uint8_t* to = into + out;
    std::uint8_t* to_end = into + room;
    auto has_room = [&] { return in_end - in >= read_ahead && to_end - to >= written_ahead; };
    while (has_room()) {
#if defined(__SSE2__)
        if (stream.pair_window != nullptr) {
            convert_pair_blocks(*stream.pair_window, in, in_end, to, to_end);
            if (!has_room()) break;
        }
#endif
        Utf8Masks masks = utf8_masks(in);
        std::uint32_t leads = masks.stops & ~masks.continuation;
        bool pairs_within = (leads & 0x8000) == 0 && masks.continuation == ((leads << 1) & 0xffff);
        std::uint32_t after_two = leads & (leads - 1);
        after_two &= after_two - 1;
        std::size_t given = 0;
        if (!pairs_within || after_two != 0) {
            if (!convert_dense(stream.pair_bytes, in, to)) break;
            continue;
        }
        if (!convert_sparse_block(stream.pair_bytes, in, to, leads, given)) break;
        in += mask_block_size;
        to += given;
    }
    stream.raw_begin = static_cast<std::size_t>(in - stream.raw);
    out = static_cast<std::size_t>(to - into);
}

// Converts raw bytes into `into` until either is used up or the faults fill
// their room. Returns false when the raw bytes end inside a character.
bool convert_raw(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out,
                 StreamRead& read) {
    while (stream.raw_begin < stream.raw_end && out < room && has_room(read)) {
        if (!stream.past_ctrl_z) convert_common(stream, into, room, out);
        std::size_t left = std::min(stream.raw_end - stream.raw_begin, room - out);
        const std::uint8_t* at = stream.raw + stream.raw_begin;
        std::size_t run = stream.past_ctrl_z ? left : plain_run(at, left);
        std::memcpy(into + out, at, run);
        out += run;
        stream.raw_begin += run;
        if (run == left) continue;
        if (at[run] == ctrl_z) {
            into[out++] = ctrl_z;
            ++stream.raw_begin;
            stream.past_ctrl_z = true;
            continue;
        }
        if (!convert_character(stream, into, out, read)) return false;
    }
    return true;
}

// The UTF-16 unit at `at`, in the order that the mark gave.
char32_t utf16_unit(const SourceStream& stream, const std::uint8_t* at) {
    return stream.utf16_mark == 0xfeff ? char32_t{at[0]} << 8 | at[1]
                                       : char32_t{at[1]} << 8 | at[0];
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xd800 && unit < 0xdc00; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xdc00 && unit < 0xe000; }

template <bool big_endian>
char32_t unit_at(const std::uint8_t* at) {
    return big_endian ? char32_t{at[0]} << 8 | at[1] : char32_t{at[1]} << 8 | at[0];
}

template <bool big_endian>
std::uint16_t unit_entry_at(const std::uint16_t* unit_bytes, const std::uint8_t* at) {
    return unit_bytes[unit_at<big_endian>(at)];
}

// A block of 16 units in which every unit is in the table of units, which
// is most blocks of a text in a Latin alphabet: its low bytes go on, then
// the table's byte in place of each unit that is not plain. The first two
// such units are looked up whatever their count, without a branch on it
// that the processor could not predict; where there are fewer, the last
// unit of the block, plain or not, stands for the missing ones. Returns
// false where a unit is not in the table; then the bytes written count for
// nothing.
template <bool big_endian>
bool narrow_short_block(const std::uint16_t* unit_bytes, const std::uint8_t* in, std::uint8_t* to) {
    std::uint32_t stops = utf16_stop_mask(in, big_endian);
    std::uint32_t after_first = stops & (stops - 1);
    auto first = static_cast<std::size_t>(std::countr_zero(stops | 0x8000));
    auto second = static_cast<std::size_t>(std::countr_zero(after_first | 0x8000));
    std::uint16_t first_entry = unit_entry_at<big_endian>(unit_bytes, in + 2 * first);
    std::uint16_t second_entry = unit_entry_at<big_endian>(unit_bytes, in + 2 * second);
    narrow_utf16_block(in, to, big_endian);
    to[first] = static_cast<std::uint8_t>(first_entry);
    to[second] = static_cast<std::uint8_t>(second_entry);
    unsigned entries = first_entry | second_entry;
    for (std::uint32_t rest = after_first & (after_first - 1); rest != 0; rest &= rest - 1) {
        auto at = static_cast<std::size_t>(std::countr_zero(rest));
        std::uint16_t entry = unit_entry_at<big_endian>(unit_bytes, in + 2 * at);
        to[at] = static_cast<std::uint8_t>(entry);
        entries |= entry;
    }
    return (entries & not_given) == 0;
}

// Converts the units of the table of units at the start of the raw bytes,
// a block of 16 at a time, which is what most of a source is, or where the
// processor can, blocks of the window's units first and a block of the
// table between them; a block with a unit that the table lacks goes on up
// to that unit.
template <bool big_endian>
void narrow_short_units(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        std::size_t& out) {
    const std::uint16_t* unit_bytes = stream.unit_bytes;
    const std::uint8_t* in = stream.raw + stream.raw_begin;
    const std::uint8_t* in_end = stream.raw + stream.raw_end;
    std::uint8_t* to = into + out;
    std::uint8_t* to_end = into + room;
    auto has_room = [&] {
        return in_end - in >= 2 * static_cast<std::ptrdiff_t>(mask_block_size) &&
               to_end - to >= static_cast<std::ptrdiff_t>(mask_block_size);
    };
    while (has_room()) {
        std::size_t blocks = 1;
#if defined(__SSE2__)
        if (stream.pair_window != nullptr) {
            convert_unit_blocks<big_endian>(*stream.pair_window, in, in_end, to, to_end);
            if (!has_room()) break;
        }
#endif
        // As many blocks as both sides have room for, counted once.
        if (stream.pair_window == nullptr)
            blocks = static_cast<std::size_t>(
                std::min((in_end - in) / static_cast<std::ptrdiff_t>(2 * mask_block_size),
                         (to_end - to) / static_cast<std::ptrdiff_t>(mask_block_size)));
        for (; blocks > 0 && narrow_short_block<big_endian>(unit_bytes, in, to); --blocks) {
            in += 2 * mask_block_size;
            to += mask_block_size;
        }
        if (blocks == 0) continue;
        // The unit that the table lacks is not plain, so the block stops
        // before its end.
        narrow_utf16_block(in, to, big_endian);
        auto plain = static_cast<std::size_t>(std::countr_zero(utf16_stop_mask(in, big_endian)));
        to += plain;
        in += 2 * plain;
        std::uint16_t entry = unit_entry_at<big_endian>(unit_bytes, in);
        if (entry == not_given) break;
        *to++ = static_cast<std::uint8_t>(entry);
        in += 2;
    }
    stream.raw_begin = static_cast<std::size_t>(in - stream.raw);
    out = static_cast<std::size_t>(to - into);
}

// The byte order chooses the code of the blocks once, rather than being
// tested in every block.
void narrow_plain_units(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        std::size_t& out) {
    if (stream.utf16_mark == 0xfeff)
        narrow_short_units<true>(stream, into, room, out);
    else
        narrow_short_units<false>(stream, into, room, out);
}

// After the Ctrl-Z a unit goes on as one byte, only for telling the lines
// that hold text.
std::uint8_t unit_past_input(char32_t unit) {
    return unit < 128 ? static_cast<std::uint8_t>(unit) : stand_in_byte;
}

// Converts one unit, or a surrogate pair, at the start of the raw bytes.
// Returns false when the raw bytes end inside it and the rest of the file
// may complete it.
bool convert_unit(SourceStream& stream, std::uint8_t* into, std::size_t& out, StreamRead& read) {
    const std::uint8_t* at = stream.raw + stream.raw_begin;
    std::size_t left = stream.raw_end - stream.raw_begin;
    if (left < 2) {
        if (!stream.file_ended) return false;
        if (!stream.past_ctrl_z) add_fault(read, out, StreamFaultKind::utf16_cut_short, 0, *at);
        into[out++] = stand_in_byte;
        ++stream.raw_begin;
        return true;
    }
    char32_t unit = utf16_unit(stream, at);
    if (stream.past_ctrl_z || unit < 128) {
        into[out++] = unit_past_input(unit);
        stream.past_ctrl_z |= unit == ctrl_z;
        stream.raw_begin += 2;
        return true;
    }
    // Most other characters of a text are of the table of those below
    // U+0800, which the page has; the marks that compose and the Greek
    // question mark are not in it.
    std::uint16_t entry = stream.unit_bytes[unit];
    if (entry != not_given) {
        into[out++] = static_cast<std::uint8_t>(entry);
        stream.raw_begin += 2;
        return true;
    }
    if (is_high_surrogate(unit) && left < 4 && !stream.file_ended) return false;
    char32_t low = is_high_surrogate(unit) && left >= 4 ? utf16_unit(stream, at + 2) : 0;
    if (is_high_surrogate(unit) && is_low_surrogate(low)) {
        put_character(stream, into, out, read, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00),
                      *at);
        stream.raw_begin += 4;
        return true;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit))
        add_fault(read, out, StreamFaultKind::unpaired_surrogate, unit, *at);
    if (is_high_surrogate(unit) || is_low_surrogate(unit))
        into[out++] = stand_in_byte;
    else
        put_character(stream, into, out, read, unit, *at);
    stream.raw_begin += 2;
    return true;
}

bool convert_utf16(SourceStream& stream, std::uint8_t* into, std::size_t room, std::size_t& out,
                   StreamRead& read) {
    while (stream.raw_begin < stream.raw_end && out < room && has_room(read)) {
        if (!stream.past_ctrl_z) narrow_plain_units(stream, into, room, out);
        if (stream.raw_begin == stream.raw_end || out == room) continue;
        if (!convert_unit(stream, into, out, read)) return false;
    }
    return true;
}

// The next character of the raw bytes, without taking it: its length, or 0
// where the raw bytes hold none whole.
std::size_t next_character(const SourceStream& stream, char32_t& character) {
    const std::uint8_t* at = stream.raw + stream.raw_begin;
    std::size_t left = stream.raw_end - stream.raw_begin;
    if (!stream.utf16) {
        int length = decode_utf8(at, left, character);
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    }
    // Every mark that composes is a unit of its own.
    if (left < 2) return 0;
    character = utf16_unit(stream, at);
    return 2;
}

// A read that ends for want of room must not part a letter from the marks
// that compose with it: they are taken into it first. Returns false when
// reading the file failed.
bool take_composing_marks(SourceStream& stream, std::uint8_t* into, std::size_t out,
                          StreamRead& read) {
    while (!stream.past_ctrl_z) {
        if (stream.raw_end - stream.raw_begin < longest_utf8_character && !stream.file_ended &&
            !read_raw(stream))
            return false;
        char32_t character = 0;
        std::size_t length = next_character(stream, character);
        if (length == 0 || !compose_with_last(stream, into, out, read, character)) return true;
        stream.raw_begin += length;
    }
    return true;
}

bool read_converted(SourceStream& stream, std::uint8_t* into, std::size_t room, StreamRead& read) {
    std::size_t out = 0;
    while (out < room && has_room(read)) {
        bool whole = stream.utf16 ? convert_utf16(stream, into, room, out, read)
                                  : convert_raw(stream, into, room, out, read);
        bool more_needed = !whole || stream.raw_begin == stream.raw_end;
        if (!more_needed) continue;
        if (stream.file_ended && stream.raw_begin == stream.raw_end) break;
        if (!read_raw(stream)) {
            read.size = out;
            return out > 0;
        }
    }
    read.size = out;
    return take_composing_marks(stream, into, out, read) || out > 0;
}

// After the Ctrl-Z, the units of a UTF-16 file go on as a byte each, in
// place; an odd last byte as one more.
std::size_t narrow_past_input(const SourceStream& stream, std::uint8_t* bytes, std::size_t size) {
    std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i)
        bytes[i] = unit_past_input(utf16_unit(stream, bytes + 2 * i));
    if (size % 2 != 0) bytes[units++] = stand_in_byte;
    return units;
}

// A combining mark may compose with the character before it, and the Greek
// question mark goes on as ';': the tables leave both to the character at a
// time, as they leave the characters that the page lacks.
bool goes_on_as_its_byte(char32_t character, std::int16_t byte) {
    bool composing_mark = character >= 0x300 && character <= 0x36f;
    return byte >= 0 && !composing_mark && character != greek_question_mark;
}

// The byte of each character below U+0800 that the tables give.
void fill_short_bytes(SourceStream& stream, const CodePage& page) {
    for (char32_t character = 0x80; character < 0x800; ++character) {
        std::int16_t byte = code_page_byte(page, character);
        bool given = goes_on_as_its_byte(character, byte);
        stream.short_bytes[character] = given ? static_cast<std::uint8_t>(byte) : 0;
    }
}

// The table of pairs: a plain byte other than 0 and Ctrl-Z stands for
// itself whatever follows it, and a character of two bytes for its byte in
// the page. Ctrl-Z ends the input, which the character at a time tells.
void fill_pair_bytes(const SourceStream& stream, std::uint16_t* pair_bytes) {
    std::fill_n(pair_bytes, pair_table_size, not_given);
    for (std::size_t first = 1; first < 128; ++first)
        for (std::size_t second = 0; second < 256; ++second)
            if (first != ctrl_z)
                pair_bytes[second << 8 | first] = static_cast<std::uint16_t>(first);
    for (char32_t character = 0x80; character < 0x800; ++character) {
        std::uint8_t byte = stream.short_bytes[character];
        std::size_t lead = 0xc0 | character >> 6;
        std::size_t continuation = 0x80 | (character & 0x3f);
        pair_bytes[continuation << 8 | lead] = byte != 0 ? byte : not_given;
    }
}

// The table of units: a plain unit stands for itself, and a character from
// U+0080 to U+07FF for its byte in the page.
void fill_unit_bytes(const SourceStream& stream, std::uint16_t* unit_bytes) {
    std::fill_n(unit_bytes, unit_table_size, not_given);
    for (char32_t unit = 0; unit < 128; ++unit)
        unit_bytes[unit] = unit != ctrl_z ? static_cast<std::uint16_t>(unit) : not_given;
    for (char32_t character = 0x80; character < 0x800; ++character) {
        std::uint8_t byte = stream.short_bytes[character];
        unit_bytes[character] = byte != 0 ? byte : not_given;
    }
}

// The window of the most characters that the blocks can give, the
// highest of those of as many.
char32_t best_window(const SourceStream& stream) {
    char32_t best = 0x80;
    std::size_t best_count = 0;
    for (char32_t first = 0x80; first + pair_window_size <= 0x800; ++first) {
        auto count = static_cast<std::size_t>(
            std::count_if(stream.short_bytes + first, stream.short_bytes + first + pair_window_size,
                          [](std::uint8_t byte) { return byte != 0; }));
        if (count < best_count) continue;
        best = first;
        best_count = count;
    }
    return best;
}

}  // namespace

void start_source_stream(SourceStream& stream, std::FILE* file, const CodePage* code_page,
                         std::string_view head) {
    stream = SourceStream{};
    stream.file = file;
    stream.head = head;
    stream.code_page = code_page;
    // Static, as the line cutter's chunk is, so that reading a source never
    // fails for want of memory.
    static std::uint8_t raw[raw_size];
    stream.raw = raw;
    if (code_page == nullptr) return;
    fill_short_bytes(stream, *code_page);
#if defined(__SSE2__)
    if (!pair_blocks_supported()) return;
    static PairWindow pair_window;
    char32_t first = best_window(stream);
    pair_window = make_pair_window(first, stream.short_bytes + first);
    stream.pair_window = &pair_window;
#endif
}

bool read_source_stream(SourceStream& stream, std::uint8_t* into, std::size_t room,
                        StreamRead& read) {
    read.size = 0;
    read.fault_count = 0;
    if (stream.code_page == nullptr) return read_as_it_stands(stream, into, room, read);
    return read_converted(stream, into, room, read);
}

std::size_t read_past_input(SourceStream& stream, const std::uint8_t*& bytes) {
    std::size_t read_ahead = stream.raw_end - stream.raw_begin;
    std::uint8_t* at = stream.raw + stream.raw_begin;
    stream.raw_begin = 0;
    stream.raw_end = 0;
    // The buffer of the bytes to convert is free once they are taken, so
    // the rest of the file goes through it.
    std::size_t got = read_ahead > 0 ? read_ahead : read_file(stream, stream.raw, raw_size);
    if (read_ahead == 0) at = stream.raw;
    bytes = at;
    return stream.utf16 ? narrow_past_input(stream, at, got) : got;
}

std::ptrdiff_t look_at_utf8(SourceStream& stream, const std::uint8_t* bytes, std::size_t size) {
    std::ptrdiff_t first_at = -1;
    std::size_t at = 0;
    if (stream.utf8 && stream.pending_size > 0)
        at = complete_pending(stream, bytes, size, first_at);
    while (stream.utf8 && at < size) {
        at += plain_run(bytes + at, size - at);
        if (at == size) break;
        char32_t character = 0;
        int length = decode_utf8(bytes + at, size - at, character);
        if (length == 0) stream.utf8 = false;
        if (length < 0) {
            stream.pending_size = size - at;
            std::memcpy(stream.pending, bytes + at, stream.pending_size);
            break;
        }
        if (length > 1 && stream.first_multibyte == 0) {
            stream.first_multibyte = character;
            first_at = static_cast<std::ptrdiff_t>(at) + length - 1;
        }
        at += static_cast<std::size_t>(std::max(length, 0));
    }
    return first_at;
}

bool stream_is_utf8_text(const SourceStream& stream) {
    return stream.utf8 && stream.pending_size == 0 && stream.first_multibyte != 0;
}
