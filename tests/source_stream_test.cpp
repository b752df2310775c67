// The source stream against the conversion read one character at a time:
// random texts of plain bytes, characters of two, three and four bytes,
// bytes that are not UTF-8 and Ctrl-Z, read in pieces of every size, so that
// characters and the blocks of the fast conversion fall across the ends of
// the reads and of the stream's own buffer.
#include "source_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "byte_masks.h"
#include "code_pages.h"
#include "compile_fixture.h"
#include "process.h"

namespace {

using namespace std::string_literals;

struct Fault {
    std::size_t at;  // in the whole of the bytes handed on
    StreamFaultKind kind;
    char32_t character;
    std::uint8_t byte;
    bool operator==(const Fault&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fault& f) {
    return os << "at " << f.at << " kind " << static_cast<int>(f.kind) << " U+" << std::hex
              << static_cast<unsigned>(f.character) << " byte " << static_cast<unsigned>(f.byte)
              << std::dec;
}

struct Converted {
    std::string bytes;
    std::vector<Fault> faults;
    std::vector<std::size_t> question_marks;
    std::uint16_t utf16_mark = 0;
};

// A character read whole, or what could not be read as one.
struct Read {
    char32_t character;
    std::size_t length;  // of the bytes it takes
    StreamFaultKind fault;
    bool whole;
};

Read read_utf8(const std::uint8_t* bytes, std::size_t left) {
    char32_t character = 0;
    int length = decode_utf8(bytes, left, character);
    if (length <= 0) return {0, 1, StreamFaultKind::not_utf8, false};
    return {character, static_cast<std::size_t>(length), StreamFaultKind::not_utf8, true};
}

char32_t unit_at(const std::uint8_t* bytes, bool big_endian) {
    return big_endian ? char32_t{bytes[0]} << 8 | bytes[1] : char32_t{bytes[1]} << 8 | bytes[0];
}

Read read_utf16(const std::uint8_t* bytes, std::size_t left, bool big_endian) {
    if (left < 2) return {0, 1, StreamFaultKind::utf16_cut_short, false};
    char32_t unit = unit_at(bytes, big_endian);
    if (unit < 0xd800 || unit >= 0xe000) return {unit, 2, StreamFaultKind::not_utf8, true};
    char32_t low = left >= 4 ? unit_at(bytes + 2, big_endian) : 0;
    if (unit < 0xdc00 && low >= 0xdc00 && low < 0xe000)
        return {0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00), 4, StreamFaultKind::not_utf8,
                true};
    return {unit, 2, StreamFaultKind::unpaired_surrogate, false};
}

// The rule: a byte order mark at the start is passed over; up to the first
// Ctrl-Z every character becomes its byte in the page, or the stand-in byte
// and a fault, a combining mark composes with the character before it where
// the page has what they give, and U+037E is a ';'; what follows the Ctrl-Z
// goes on unchanged, each UTF-16 unit as a byte.
Converted model(const std::string& source, const CodePage& page) {
    Converted c;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    if (source.size() >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) c.utf16_mark = 0xfffe;
    if (source.size() >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff) c.utf16_mark = 0xfeff;
    bool utf16 = c.utf16_mark != 0;
    bool big_endian = c.utf16_mark == 0xfeff;
    std::size_t at = utf16 ? 2 : source.rfind("\xef\xbb\xbf", 0) == 0 ? 3 : 0;
    bool ended = false;
    char32_t last = 0;  // the character whose byte went on last; 0 after a byte that is none
    while (at < source.size()) {
        Read r = utf16 ? read_utf16(bytes + at, source.size() - at, big_endian)
                       : read_utf8(bytes + at, source.size() - at);
        if (ended && utf16) {
            for (std::size_t i = 0; i < r.length; i += 2)
                c.bytes += static_cast<char>(at + i + 1 < source.size() &&
                                                     unit_at(bytes + at + i, big_endian) < 128
                                                 ? unit_at(bytes + at + i, big_endian)
                                                 : stand_in_byte);
            at += r.length;
            continue;
        }
        if (ended) {
            c.bytes += source[at++];
            continue;
        }
        at += r.length;
        ended = r.whole && r.character == 26;
        char32_t composed = r.whole && last != 0 ? composed_character(last, r.character) : 0;
        std::int16_t composed_byte = composed != 0 ? code_page_byte(page, composed) : -1;
        if (composed_byte >= 0) {
            if (!c.faults.empty() && c.faults.back().at == c.bytes.size() - 1) c.faults.pop_back();
            c.bytes.back() = static_cast<char>(composed_byte);
            last = composed;
            continue;
        }
        if (r.whole && r.character == greek_question_mark) {
            c.question_marks.push_back(c.bytes.size());
            c.bytes += ';';
            last = ';';
            continue;
        }
        std::int16_t byte = r.whole ? code_page_byte(page, r.character) : -1;
        auto kind = r.whole ? StreamFaultKind::not_in_code_page : r.fault;
        if (byte < 0)
            c.faults.push_back(
                {c.bytes.size(), kind, r.whole || utf16 ? r.character : 0, bytes[at - r.length]});
        c.bytes += static_cast<char>(byte < 0 ? stand_in_byte : byte);
        last = r.whole ? r.character : 0;
    }
    return c;
}

// The ways of the stream to convert the characters of two bytes: by blocks
// of the page's window where the processor has what that takes, and by
// the paths that every processor has.
enum class PairPath : std::uint8_t { blocks, common };

// Reads the whole stream in pieces of at most `room` bytes, or of random
// sizes up to it.
Converted read_file(const std::string& path, const CodePage* page, std::size_t room,
                    std::mt19937* sizes = nullptr, PairPath path_taken = PairPath::blocks) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    SourceStream stream;
    start_source_stream(stream, file, page);
    switch (path_taken) {
    case PairPath::blocks: break;
    case PairPath::common: stream.pair_window = nullptr; break;
    }
    Converted c;
    std::vector<std::uint8_t> into(room);
    for (;;) {
        std::size_t asked = sizes != nullptr ? 1 + (*sizes)() % room : room;
        StreamRead read;
        EXPECT_TRUE(read_source_stream(stream, into.data(), asked, read));
        EXPECT_LE(read.size, asked);
        EXPECT_LE(read.fault_count, stream_fault_room);
        for (std::size_t i = 0; i < read.fault_count; ++i)
            c.faults.push_back({c.bytes.size() + read.faults[i].at, read.faults[i].kind,
                                read.faults[i].character, read.faults[i].byte});
        for (std::size_t i = 0; i < read.question_mark_count; ++i)
            c.question_marks.push_back(c.bytes.size() + read.question_marks[i]);
        if (read.size == 0) break;
        c.bytes.append(reinterpret_cast<const char*>(into.data()), read.size);
    }
    c.utf16_mark = stream.utf16_mark;
    std::fclose(file);
    return c;
}

Converted read_all(const std::string& source, const CodePage* page, std::size_t room,
                   std::mt19937* sizes = nullptr, PairPath path_taken = PairPath::blocks) {
    TempDir dir;
    write_file(dir.file("source"), source);
    return read_file(dir.file("source"), page, room, sizes, path_taken);
}

constexpr PairPath pair_paths[] = {PairPath::blocks, PairPath::common};

void expect_same(const Converted& got, const Converted& want) {
    EXPECT_EQ(got.bytes.size(), want.bytes.size());
    EXPECT_TRUE(got.bytes == want.bytes) << "bytes differ";
    EXPECT_EQ(got.faults, want.faults);
    EXPECT_EQ(got.question_marks, want.question_marks);
    EXPECT_EQ(got.utf16_mark, want.utf16_mark);
}

const CodePage& page(std::uint16_t number) { return *find_code_page(number); }

// Pieces of text as a translator writes them, and what breaks them.
std::string random_source(std::mt19937& random, std::size_t size, bool with_faults) {
    const std::vector<std::string> pieces = {"L",
                                             "Grundeinstellung ",
                                             "\r\n",
                                             "\n",
                                             "a",
                                             " ",
                                             "\xc3\xbc",
                                             "\xc3\x9f",
                                             "\xc3\x84",
                                             "\xd0\x96",
                                             "\xce\xb1",
                                             "\xe2\x94\x80",
                                             "\xe2\x82\xac",
                                             "\xf0\x9f\x98\x80",
                                             "\xc5\x82",
                                             "\xc2\xa0",
                                             "u\xcc\x88",
                                             "\xcc\x88",
                                             "\xce\xb9\xcc\x88\xcc\x81",
                                             "\xd0\x86\xcc\x88",
                                             "\xcd\xbe",
                                             "0123456789abcdef"};
    const std::vector<std::string> faults = {"\xe9",     "\x80",         "\xc3", "\xe2\x94",
                                             "\xc0\xaf", "\xed\xa0\x80", "\xff", "\x1a"};
    std::string source;
    while (source.size() < size) {
        if (with_faults && random() % 40 == 0)
            source += faults[random() % faults.size()];
        else
            source += pieces[random() % pieces.size()];
    }
    return source;
}

TEST(SourceStream, ConvertsAsTheRuleReadOneCharacterAtATime) {
    std::mt19937 random(20240614);
    for (int round = 0; round < 60; ++round) {
        bool with_faults = round % 3 == 0;
        std::uint16_t number = code_page_numbers()[round % code_page_numbers().size()];
        std::string source = random_source(random, 1000 + random() % 3000, with_faults);
        Converted want = model(source, page(number));
        SCOPED_TRACE("code page " + std::to_string(number) + " round " + std::to_string(round));
        for (PairPath path_taken : pair_paths) {
            expect_same(read_all(source, &page(number), 1 << 18, nullptr, path_taken), want);
            expect_same(read_all(source, &page(number), 70, &random, path_taken), want);
        }
    }
}

// The stream reads the file 128 KiB at a time: characters and blocks of 16
// bytes fall across the ends of those reads at every place.
TEST(SourceStream, ConvertsAcrossTheEndsOfItsOwnReads) {
    std::mt19937 random(1871);
    for (std::size_t shift = 0; shift < 20; ++shift) {
        std::string source =
            std::string(shift, 'x') + random_source(random, 200000, shift % 4 == 0);
        expect_same(read_all(source, &page(437), 1 << 18), model(source, page(437)));
    }
}

// A text in the letters of the page itself, so that the fast paths run for
// long stretches: words of its characters of two bytes and of three (the
// box drawing of most pages), between them plain words and spaces, and now
// and then what the fast paths leave to the character at a time: combining
// marks, the Greek question mark, a zero byte, characters that the page
// lacks, and bytes that are not UTF-8, among them first bytes without their
// continuations and continuations without their first bytes.
std::string random_page_text(std::mt19937& random, const CodePage& code_page, std::size_t size,
                             bool dense) {
    std::vector<char32_t> letters;
    for (unsigned byte = 128; byte < 256; ++byte) {
        char32_t character = code_page_character(code_page, static_cast<std::uint8_t>(byte));
        bool two_bytes = character >= 0x80 && character < 0x800;
        if (character != 0 && (two_bytes || !dense || random() % 8 == 0))
            letters.push_back(character);
    }
    const std::vector<std::string> breaks = {"\xcc\x81",     "\xcc\x88",     "\xcc\x86",
                                             "\xcd\xaf",     "\xcd\xbe",     std::string(1, '\0'),
                                             "\xd4\xb1",     "\xe4\xb8\x80", "\xf0\x9f\x98\x80",
                                             "\x80",         "\xbf",         "\xd0",
                                             "\xd0 ",        "\xc0\xaf",     "\xc1\x81",
                                             "\xe0\xa0",     "\xe2\x94",     "\xf0\x9f\x98",
                                             "\xed\xa0\x80", "\xff",         "\xd0\x90\x90"};
    std::string text;
    while (text.size() < size) {
        unsigned kind = random() % 100;
        if (kind < 3) {
            text += breaks[random() % breaks.size()];
        } else if (kind < 15) {
            text += random() % 2 == 0 ? "\r\n" : "L";
        } else if (kind < 35) {
            text += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26));
            text += ' ';
        } else {
            for (std::size_t length = 1 + random() % 12; length > 0; --length)
                append_utf8(text, letters[random() % letters.size()]);
            text += random() % 4 == 0 ? "," : " ";
        }
    }
    return text;
}

// Every page, against the rule read one character at a time, in reads of
// every size up to past the fast paths' window, and with the stream's own
// reads of the file ending at every place of that window.
TEST(SourceStream, ConvertsTheLettersOfEveryPageAsTheRule) {
    std::mt19937 random(20270102);
    for (std::uint16_t number : code_page_numbers()) {
        SCOPED_TRACE("code page " + std::to_string(number));
        for (bool dense : {true, false}) {
            std::string text = random_page_text(random, page(number), 6000, dense);
            Converted want = model(text, page(number));
            TempDir dir;
            write_file(dir.file("source"), text);
            for (PairPath path_taken : pair_paths) {
                expect_same(
                    read_file(dir.file("source"), &page(number), 1 << 18, nullptr, path_taken),
                    want);
                for (std::size_t room = 1; room <= 80; ++room)
                    expect_same(
                        read_file(dir.file("source"), &page(number), room, nullptr, path_taken),
                        want);
            }
        }
    }
    auto numbers = code_page_numbers();
    for (std::size_t shift = 0; shift < 70; ++shift) {
        std::uint16_t number = numbers[shift % numbers.size()];
        std::string text = std::string(shift, 'x') +
                           random_page_text(random, page(number), 140000, shift % 3 != 0);
        SCOPED_TRACE("code page " + std::to_string(number) + " shift " + std::to_string(shift));
        for (PairPath path_taken : pair_paths)
            expect_same(read_all(text, &page(number), 1 << 18, nullptr, path_taken),
                        model(text, page(number)));
    }
}

// The paths of many bytes at a time look for the Ctrl-Z themselves: one at
// every place of their blocks and windows, in a text dense in the page's
// letters and in one of plain words with a few of them.
TEST(SourceStream, EndsTheInputAtACtrlZAtEveryPlaceOfTheBlocks) {
    std::mt19937 random(20270917);
    for (std::uint16_t number : code_page_numbers()) {
        SCOPED_TRACE("code page " + std::to_string(number));
        for (bool dense : {true, false}) {
            std::string before = random_page_text(random, page(number), 140, dense);
            std::string after = random_page_text(random, page(number), 200, dense);
            for (std::size_t at = 0; at <= before.size(); ++at) {
                std::string text = before.substr(0, at) + "\x1a" + before.substr(at) + after;
                Converted want = model(text, page(number));
                TempDir dir;
                write_file(dir.file("source"), text);
                for (PairPath path_taken : pair_paths)
                    expect_same(
                        read_file(dir.file("source"), &page(number), 1 << 18, nullptr, path_taken),
                        want);
            }
        }
    }
}

// The characters of the window that the stream converts by blocks, or none
// where the processor lacks what that takes.
std::vector<char32_t> window_letters(const CodePage& code_page) {
    SourceStream stream;
    start_source_stream(stream, nullptr, &code_page);
    std::vector<char32_t> letters;
    if (stream.pair_window == nullptr) return letters;
    for (std::size_t i = 0; i < pair_window_size; ++i)
        if (stream.pair_window->bytes[i] != 0) letters.push_back(stream.pair_window->first + i);
    return letters;
}

// A text in the letters of the page's window and plain words, which the
// blocks convert whole, with now and then what they leave to the other
// paths, and a Ctrl-Z at every place of the blocks around it.
TEST(SourceStream, ConvertsTheLettersOfThePairWindowAsTheRule) {
    std::mt19937 random(20270531);
    const std::vector<std::string> breaks = {"Ì", "Í¾", "â", "Ã", "", "Â§", "Ñ", "ÿ"};
    for (std::uint16_t number : code_page_numbers()) {
        std::vector<char32_t> letters = window_letters(page(number));
        if (letters.empty()) GTEST_SKIP() << "the processor converts no blocks of pairs";
        auto text_of = [&](std::size_t size, unsigned breaks_in) {
            std::string text;
            while (text.size() < size) {
                unsigned kind = random() % breaks_in;
                if (kind == 0)
                    text += breaks[random() % breaks.size()];
                else if (kind % 5 == 0)
                    text += std::string(1 + random() % 12, static_cast<char>('a' + random() % 26));
                else
                    append_utf8(text, letters[random() % letters.size()]);
                if (kind % 7 == 0) text += random() % 2 == 0 ? "\n" : " ";
            }
            return text;
        };
        SCOPED_TRACE("code page " + std::to_string(number));
        for (unsigned breaks_in : {20U, 400U, 100000U}) {
            std::string text = text_of(200000, breaks_in);
            expect_same(read_all(text, &page(number), 1 << 18), model(text, page(number)));
            expect_same(read_all(text, &page(number), 300, &random), model(text, page(number)));
        }
        std::string before = text_of(64, 100000);
        std::string after = text_of(200, 100000);
        for (std::size_t at = 0; at <= before.size(); ++at) {
            std::string text = before.substr(0, at) + "\x1a" + before.substr(at) + after;
            expect_same(read_all(text, &page(number), 1 << 18), model(text, page(number)));
        }
    }
}

// The same texts in UTF-16, with surrogate pairs and halves of them.
std::string random_utf16_source(std::mt19937& random, std::size_t size, bool big_endian) {
    const std::vector<std::u16string> pieces = {u"L",
                                                u"Grundeinstellung ",
                                                u"\r\n",
                                                u"\n",
                                                u"\u00fc",
                                                u"\u0416",
                                                u"\u03b1",
                                                u"\u2500",
                                                u"\U0001F600",
                                                u"u\u0308",
                                                u"\u0308",
                                                u"\u03b9\u0308\u0301",
                                                u"\u037e",
                                                u"\xd83d",
                                                u"\xde00",
                                                u"\x1a",
                                                u"0123456789abcdef"};
    std::u16string text;
    while (text.size() < size / 2) text += pieces[random() % pieces.size()];
    std::string bytes = utf16_source(text, big_endian);
    return random() % 4 == 0 ? bytes + "x" : bytes;
}

TEST(SourceStream, ConvertsUtf16AsTheRuleReadOneCharacterAtATime) {
    std::mt19937 random(20250307);
    for (int round = 0; round < 60; ++round) {
        std::uint16_t number = code_page_numbers()[round % code_page_numbers().size()];
        std::string source = random_utf16_source(random, 1000 + random() % 3000, round % 2 == 0);
        Converted want = model(source, page(number));
        SCOPED_TRACE("code page " + std::to_string(number) + " round " + std::to_string(round));
        for (PairPath path_taken : pair_paths) {
            expect_same(read_all(source, &page(number), 1 << 18, nullptr, path_taken), want);
            expect_same(read_all(source, &page(number), 70, &random, path_taken), want);
        }
    }
    for (std::size_t shift = 0; shift < 6; ++shift) {
        std::string source = random_utf16_source(random, 300000 + 2 * shift, shift % 2 == 0);
        expect_same(read_all(source, &page(437), 1 << 18), model(source, page(437)));
    }
}

// A text in the letters of the page in UTF-16, as random_page_text makes
// one in UTF-8, so that blocks of 16 units hold many letters that are not
// plain; now and then what the fast path leaves to the unit at a time:
// combining marks, the Greek question mark, a zero unit, characters that
// the page lacks below U+0800 and above, surrogate pairs and halves of them.
std::u16string random_page_units(std::mt19937& random, const CodePage& code_page, std::size_t size,
                                 bool dense) {
    std::u16string letters;
    for (unsigned byte = 128; byte < 256; ++byte) {
        char32_t character = code_page_character(code_page, static_cast<std::uint8_t>(byte));
        if (character != 0 && (character < 0x800 || !dense || random() % 8 == 0))
            letters += static_cast<char16_t>(character);
    }
    const std::vector<std::u16string> breaks = {
        u"\u0301", u"\u0308", u"\u0306", u"\u036f", u"\u037e",     std::u16string(1, u'\0'),
        u"\u0531", u"\u07ff", u"\u0800", u"\u4e00", u"\U0001F600", u"\xd83d",
        u"\xde00", u"\ufeff", u"\uffff"};
    std::u16string text;
    while (text.size() < size) {
        unsigned kind = random() % 100;
        if (kind < 3) {
            text += breaks[random() % breaks.size()];
        } else if (kind < 15) {
            text += random() % 2 == 0 ? u"\r\n" : u"L";
        } else if (kind < (dense ? 20U : 35U)) {
            text += std::u16string(1 + random() % 12, static_cast<char16_t>(u'a' + random() % 26));
            text += u' ';
        } else {
            for (std::size_t length = 1 + random() % 12; length > 0; --length)
                text += letters[random() % letters.size()];
            text += random() % 4 == 0 ? u"," : u" ";
        }
    }
    return text;
}

// Every page in both byte orders, against the rule, in reads of every size
// up to past a block of 16 units and more, and with the stream's own reads
// of the file ending at every place of a block.
TEST(SourceStream, ConvertsTheLettersOfEveryPageInUtf16AsTheRule) {
    std::mt19937 random(20260420);
    for (std::uint16_t number : code_page_numbers()) {
        for (bool big_endian : {false, true}) {
            for (bool dense : {true, false}) {
                SCOPED_TRACE("code page " + std::to_string(number) + (big_endian ? " FE FF" : "") +
                             (dense ? " dense" : ""));
                std::string source =
                    utf16_source(random_page_units(random, page(number), 3000, dense), big_endian);
                Converted want = model(source, page(number));
                TempDir dir;
                write_file(dir.file("source"), source);
                for (PairPath path_taken : pair_paths) {
                    expect_same(
                        read_file(dir.file("source"), &page(number), 1 << 18, nullptr, path_taken),
                        want);
                    for (std::size_t room = 1; room <= 40; ++room)
                        expect_same(
                            read_file(dir.file("source"), &page(number), room, nullptr, path_taken),
                            want);
                }
            }
        }
    }
    auto numbers = code_page_numbers();
    for (std::size_t shift = 0; shift < 34; ++shift) {
        std::uint16_t number = numbers[shift % numbers.size()];
        bool big_endian = shift % 2 == 1;
        std::u16string text = std::u16string(shift, u'x') +
                              random_page_units(random, page(number), 70000, shift % 3 != 0);
        std::string source = utf16_source(text, big_endian);
        SCOPED_TRACE("code page " + std::to_string(number) + " shift " + std::to_string(shift));
        for (PairPath path_taken : pair_paths)
            expect_same(read_all(source, &page(number), 1 << 18, nullptr, path_taken),
                        model(source, page(number)));
    }
}

// The same in UTF-16, in both byte orders: units of the page's window and
// plain words, with now and then what the blocks leave to the other paths
// (other letters of the page among them), and a Ctrl-Z at every place of
// the blocks around it.
TEST(SourceStream, ConvertsTheUnitsOfThePairWindowAsTheRule) {
    std::mt19937 random(20271104);
    for (std::uint16_t number : code_page_numbers()) {
        std::vector<char32_t> letters = window_letters(page(number));
        if (letters.empty()) GTEST_SKIP() << "the processor converts no blocks of units";
        std::vector<std::u16string> breaks = {u"\u0301", u"\u037e",     std::u16string(1, u'\0'),
                                              u"\u4e00", u"\U0001F600", u"\xd83d"};
        for (unsigned byte = 128; byte < 256; ++byte) {
            char32_t character = code_page_character(page(number), static_cast<std::uint8_t>(byte));
            if (std::find(letters.begin(), letters.end(), character) == letters.end())
                breaks.push_back(std::u16string(1, static_cast<char16_t>(character)));
        }
        auto text_of = [&](std::size_t size, unsigned breaks_in) {
            std::u16string text;
            while (text.size() < size) {
                unsigned kind = random() % breaks_in;
                if (kind == 0)
                    text += breaks[random() % breaks.size()];
                else if (kind % 5 == 0)
                    text += std::u16string(1 + random() % 12,
                                           static_cast<char16_t>(u'a' + random() % 26));
                else
                    text += static_cast<char16_t>(letters[random() % letters.size()]);
                if (kind % 7 == 0) text += random() % 2 == 0 ? u"\n" : u" ";
            }
            return text;
        };
        for (bool big_endian : {false, true}) {
            SCOPED_TRACE("code page " + std::to_string(number) + (big_endian ? " FE FF" : ""));
            for (unsigned breaks_in : {20U, 400U, 100000U}) {
                std::string source = utf16_source(text_of(100000, breaks_in), big_endian);
                expect_same(read_all(source, &page(number), 1 << 18), model(source, page(number)));
                expect_same(read_all(source, &page(number), 300, &random),
                            model(source, page(number)));
            }
            std::u16string before = text_of(70, 100000);
            std::u16string after = text_of(100, 100000);
            for (std::size_t at = 0; at <= before.size(); ++at) {
                std::string source = utf16_source(
                    before.substr(0, at) + u"\x1a" + before.substr(at) + after, big_endian);
                expect_same(read_all(source, &page(number), 1 << 18), model(source, page(number)));
            }
        }
    }
}

TEST(SourceStream, StopsAReadAtTheRoomForItsFaults) {
    std::string source;
    for (int i = 0; i < 300; ++i) source += "\xe9\n";
    Converted got = read_all(source, &page(850), 1 << 18);
    expect_same(got, model(source, page(850)));
    EXPECT_EQ(got.faults.size(), 300U);
}

TEST(SourceStream, PassesOverTheByteOrderMarkAtTheStartOnly) {
    expect_same(read_all("\xef\xbb\xbfL1\n\xef\xbb\xbf", &page(437), 100),
                {"L1\n\xff", {{3, StreamFaultKind::not_in_code_page, 0xfeff, 0xef}}, {}, 0});
    Converted as_they_stand = read_all("\xef\xbb\xbfL1\n\xef\xbb\xbf", nullptr, 100);
    EXPECT_EQ(as_they_stand.bytes, "L1\n\xef\xbb\xbf");
    EXPECT_EQ(read_all("\xef\xbb", nullptr, 100).bytes, "\xef\xbb");
    EXPECT_EQ(read_all(" \xef\xbb\xbf", nullptr, 100).bytes, " \xef\xbb\xbf");
}

TEST(SourceStream, TellsTheMarksOfUtf16) {
    EXPECT_EQ(read_all("\xff\xfeL\0"s, nullptr, 100).utf16_mark, 0xfffe);
    EXPECT_EQ(read_all("\xfe\xff\0L"s, nullptr, 100).utf16_mark, 0xfeff);
    EXPECT_EQ(read_all("\xff\xfeL\0"s, &page(437), 100).utf16_mark, 0xfffe);
    EXPECT_EQ(read_all("L\xff\xfe", nullptr, 100).utf16_mark, 0);
}

TEST(SourceStream, LeavesWhatFollowsTheCtrlZAsItStands) {
    expect_same(read_all("L\xc3\xbc\x1a\xc3\xbc\xe9", &page(437), 100),
                {"L\x81\x1a\xc3\xbc\xe9", {}, {}, 0});
}

// Without a code page the bytes are only looked at, in the pieces in which
// the line cutter hands them over.
struct Utf8Look {
    bool text;
    char32_t first;
    std::size_t first_at;
};

Utf8Look look(const std::string& bytes, std::size_t piece) {
    SourceStream stream;
    start_source_stream(stream, nullptr, nullptr);
    std::size_t first_at = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::size_t size = std::min(piece, bytes.size() - at);
        std::ptrdiff_t found = look_at_utf8(stream, data + at, size);
        if (found >= 0) first_at = at + static_cast<std::size_t>(found);
    }
    return {stream_is_utf8_text(stream), stream.first_multibyte, first_at};
}

TEST(LookAtUtf8, FindsUtf8TextAndItsFirstCharacterOfMoreThanOneByte) {
    for (std::size_t piece : {1, 2, 3, 5, 16, 1000}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Utf8Look text = look(
            "L1\nLGr\xc3\xbc\xc3\x9f"
            "e\n\xe2\x94\x80",
            piece);
        EXPECT_TRUE(text.text);
        EXPECT_EQ(text.first, U'\u00fc');
        EXPECT_EQ(text.first_at, 7U) << "its last byte";
        EXPECT_EQ(look("L1\n\xf0\x9f\x98\x80", piece).first, U'\U0001F600');
        EXPECT_FALSE(look("L1\nLabc\n", piece).text) << "no character of more than one byte";
        EXPECT_FALSE(look("LGr\xc3\xbc\x81", piece).text) << "a byte that is not UTF-8 after it";
        EXPECT_FALSE(look("LGr\x81\xc3\xbc", piece).text);
        EXPECT_FALSE(look("LGr\xc3\xbc\xc3", piece).text) << "a character cut short at the end";
        EXPECT_FALSE(look("LGr\xc3\xbc\xe2\x94x", piece).text);
    }
}

}  // namespace
