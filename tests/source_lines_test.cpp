#include "source_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compile_fixture.h"
#include "process.h"

namespace {

using namespace std::string_literals;

struct Line {
    std::string bytes;
    std::int64_t number;  // of the physical line
    std::size_t column;   // where the line starts in it
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& line) {
    return os << line.number << ':' << line.column << ' ' << testing::PrintToString(line.bytes);
}

// The rule read one byte at a time: CR LF is LF, Ctrl-Z ends the input, and
// a line takes bytes up to and including its line feed, 253 at most. Lines
// are counted at their line feeds.
std::vector<Line> model_lines(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1a'; ++i) {
        bool dropped = raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
        if (!dropped) text.push_back(raw[i]);
    }
    std::vector<Line> lines;
    Line line{"", 1, 1};
    for (char byte : text) {
        line.bytes.push_back(byte);
        if (byte == '\n' || line.bytes.size() == max_line_bytes) {
            lines.push_back(line);
            bool feed = byte == '\n';
            line = {"", line.number + (feed ? 1 : 0), feed ? 1 : line.column + line.bytes.size()};
        }
    }
    if (!line.bytes.empty()) lines.push_back(line);
    return lines;
}

FirstBytes first_bytes(const std::string& bytes) {
    FirstBytes wanted{};
    for (char byte : bytes) wanted[static_cast<std::uint8_t>(byte)] = true;
    return wanted;
}

// The rest of a cut line is handed out whatever its first byte.
std::vector<Line> wanted_lines(const std::vector<Line>& lines, const FirstBytes& wanted) {
    std::vector<Line> kept;
    for (const Line& line : lines)
        if (wanted[static_cast<std::uint8_t>(line.bytes[0])] || line.column != 1)
            kept.push_back(line);
    return kept;
}

// What the cutter noticed of the bytes by the end.
struct Noticed {
    std::int64_t zero_byte_line = 0;
    OpeningControls opening;
    TextAfterCtrlZ after_ctrl_z;
    bool fault_left = false;  // a fault that no one took
};

Line line_of(const SourceLine& line) {
    return {std::string(reinterpret_cast<const char*>(line.bytes), line.size - 1) +
                static_cast<char>(line.last),
            line.number, line.column};
}

// How the reader takes the lines: one at a time, or many at a time where
// the cutter can hand them out so, in batches of `batch`, and one at a time
// where it cannot.
enum class Taking { one_by_one, in_batches };

// `after` receives what the cutter noticed of the bytes by the end.
std::vector<Line> cut_lines(const std::string& raw, const FirstBytes& wanted,
                            Noticed* after = nullptr, const CodePage* code_page = nullptr,
                            Taking taking = Taking::one_by_one, std::size_t batch = 64) {
    TempDir dir;
    write_file(dir.file("source"), raw);
    std::FILE* stream = std::fopen(dir.file("source").c_str(), "rb");
    SourceLines lines(stream, code_page);
    std::vector<Line> cut;
    SourceLine line;
    std::vector<PlainLine> plain(batch);
    for (;;) {
        std::size_t count =
            taking == Taking::in_batches ? lines.next_plain_lines(wanted, plain.data(), batch) : 0;
        for (std::size_t i = 0; i < count; ++i) cut.push_back(line_of(source_line(plain[i])));
        if (count > 0) continue;
        if (lines.next(wanted, line) != LineStatus::line) break;
        cut.push_back(line_of(line));
    }
    std::fclose(stream);
    if (after != nullptr) {
        SourceFault fault;
        *after = {lines.zero_byte_line(), lines.opening_controls(), lines.text_after_ctrl_z(),
                  lines.take_passed_fault(fault)};
    }
    return cut;
}

// The physical line of the first zero byte, by the model's lines; 0 with none.
std::int64_t model_zero_byte_line(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        if (line.bytes.find('\0') != std::string::npos) return line.number;
    return 0;
}

TEST(SourceLines, CutsAsTheRuleReadsByteByByte) {
    const std::string cases[] = {
        "",
        "no line feed",
        "\n\n\r\n\r\r\n\r",
        std::string(252, 'a') + "\r\n" + std::string(253, 'b') + "\r\n" + std::string(254, 'c') +
            "\n",
        std::string(506, 'd') + "\n" + std::string(507, 'e'),
        std::string("before\x1a") + "after\n",
        "a\0b\n\0\n"s,
        std::string(253, 'f') + "\r",
    };
    FirstBytes every_byte;
    every_byte.fill(true);
    for (const std::string& raw : cases)
        EXPECT_EQ(cut_lines(raw, every_byte), model_lines(raw)) << raw;
}

// A line that may end with CR LF is not cut until its 254th byte has been
// read, whatever the place of the chunk edge: a 252-byte line ended by CR LF
// is one line, not 252 bytes and a CR followed by an empty line.
TEST(SourceLines, JoinsCarriageReturnAndLineFeedOnEitherSideOfAChunkEdge) {
    FirstBytes every_byte;
    every_byte.fill(true);
    const std::string tail = std::string(252, 'a') + "\r\n" + std::string(253, 'b') + "\r\n";
    for (std::size_t before_edge = 240; before_edge <= 256; ++before_edge) {
        std::string raw = std::string(source_chunk_size - before_edge - 1, 'C') + "\n" + tail;
        EXPECT_EQ(cut_lines(raw, every_byte), model_lines(raw)) << before_edge << " bytes before";
    }
}

// Lines that are passed over take another way through the cutter than the
// lines handed out, so each round wants other first bytes: every byte, a
// rare one, the ones that end a line, and a carriage return, which starts
// a line of its own only where no line feed follows it.
TEST(SourceLines, CutsRandomSourcesAcrossChunkEdgesAsTheRuleDoes) {
    std::mt19937 random(20261222);
    const char alphabet[] = {'x', 'y', ' ', ';', '\r', '\n', '\0'};
    FirstBytes every_byte;
    every_byte.fill(true);
    const FirstBytes wanted_sets[] = {every_byte, first_bytes("y"), first_bytes("\n;"s + '\0'),
                                      first_bytes("\r")};
    for (int round = 0; round < 8; ++round) {
        const FirstBytes& wanted = wanted_sets[round % 4];
        std::string raw;
        while (raw.size() < std::size_t{700} * 1024) {
            // Lines of every length around the limits, with stray CRs and NULs.
            std::size_t length = random() % (round % 2 == 0 ? 80 : 600);
            for (std::size_t i = 0; i < length; ++i)
                raw.push_back(random() % 8 == 0 ? alphabet[random() % 7] : 'x');
            raw += random() % 3 == 0 ? "\r\n" : "\n";
        }
        std::vector<Line> all_lines = model_lines(raw);
        std::vector<Line> expected = wanted_lines(all_lines, wanted);
        for (Taking taking : {Taking::one_by_one, Taking::in_batches}) {
            Noticed after;
            std::vector<Line> cut =
                cut_lines(raw, wanted, &after, nullptr, taking, 1 + random() % 70);
            ASSERT_EQ(cut.size(), expected.size()) << "round " << round;
            for (std::size_t i = 0; i < cut.size(); ++i)
                ASSERT_EQ(cut[i], expected[i]) << "line " << i;
            EXPECT_EQ(after.zero_byte_line, model_zero_byte_line(all_lines)) << "round " << round;
        }
    }
}

// Lines handed out many at a time are cut as one at a time, at the limits
// of a line's length, with CR LF and CR alone, and across the ends of the
// chunk and of the marked bytes.
TEST(SourceLines, CutsManyAtATimeAsTheRuleDoes) {
    std::mt19937 random(20270102);
    FirstBytes every_byte;
    every_byte.fill(true);
    const FirstBytes wanted_sets[] = {every_byte, first_bytes("L"), first_bytes("L\r"),
                                      first_bytes("L\n")};
    const std::string endings[] = {"\n", "\r\n", "\r\r\n", "\r"};
    for (int round = 0; round < 8; ++round) {
        const FirstBytes& wanted = wanted_sets[round % 4];
        std::string raw;
        while (raw.size() < std::size_t{600} * 1024) {
            std::size_t length = random() % 8 == 0 ? 248 + random() % 10 : random() % 130;
            std::string line(length, 'x');
            if (length > 0) line[0] = "L;C\r"[random() % 4];
            raw += line + endings[random() % 4];
        }
        std::vector<Line> expected = wanted_lines(model_lines(raw), wanted);
        std::vector<Line> cut =
            cut_lines(raw, wanted, nullptr, nullptr, Taking::in_batches, 1 + random() % 70);
        ASSERT_EQ(cut.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < cut.size(); ++i) ASSERT_EQ(cut[i], expected[i]) << "line " << i;
    }
}

// Zero bytes are looked for in every byte read, also in the lines that are
// passed over, and not past a Ctrl-Z.
TEST(SourceLines, NotesTheLineOfTheFirstZeroByte) {
    const std::string comments = repeat_lines("; comment\r\n", 30000);  // past the first chunk
    struct Case {
        std::string raw;
        std::int64_t line;
    };
    const Case cases[] = {
        {"L1\nLa\n", 0},
        {"L1\n\0\n\0"s, 2},
        {comments + "; a\0b\r\n"s, 30001},
        {comments + std::string(300, 'c') + "\0\n"s, 30001},
        {"; a\r\n; b\x1a\0"s, 0},
    };
    for (const Case& c : cases) {
        Noticed after;
        cut_lines(c.raw, first_bytes("L"), &after);
        EXPECT_EQ(after.zero_byte_line, c.line) << c.line;
    }
}

struct AfterCtrlZ {
    std::int64_t line;        // of the first Ctrl-Z; 0 with none
    std::int64_t text_lines;  // after it that hold text
    bool operator==(const AfterCtrlZ&) const = default;
};

std::ostream& operator<<(std::ostream& os, const AfterCtrlZ& after) {
    return os << "Ctrl-Z at line " << after.line << ", " << after.text_lines << " lines of text";
}

// The rule read one byte at a time: the rest of the Ctrl-Z's line and every
// line after it count when they hold a byte other than blank, tab, CR, LF
// and Ctrl-Z.
AfterCtrlZ model_after_ctrl_z(const std::string& raw) {
    std::size_t ctrl_z = raw.find('\x1a');
    if (ctrl_z == std::string::npos) return {0, 0};
    AfterCtrlZ after{
        1 + std::count(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(ctrl_z), '\n'), 0};
    bool text = false;
    for (std::size_t i = ctrl_z + 1; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '\n') {
            after.text_lines += text ? 1 : 0;
            text = false;
        } else if (std::string(" \t\r\x1a").find(raw[i]) == std::string::npos) {
            text = true;
        }
    }
    return after;
}

// The bytes after a Ctrl-Z lie in the chunk that holds it and in any number
// of reads after it; a line of text may start in one and end in another.
TEST(SourceLines, CountsTheLinesOfTextAfterTheCtrlZAsTheRuleDoes) {
    const std::string comments = repeat_lines("; c\r\n", 60000);  // past the first chunk
    const std::string blanks(std::size_t{70} * 1024, ' ');
    std::vector<std::string> cases = {
        "L1\nLa\n",
        "L1\nLa\n\x1a",
        "L1\nLa\n\x1a\r\n \t\x1a\n",
        "L1\nLa\x1aLb\nLc",
        "\x1a\x1a\nx\x1a\n\n y \n",
        comments + "\x1a" + blanks + "x" + blanks + "\n" + blanks + "\r\ny",
        "\x1a" + blanks + blanks + blanks + "\0"s,
    };
    // The Ctrl-Z as the last byte of the first chunk and around it, text
    // right after it.
    for (std::size_t before_edge = 0; before_edge <= 2; ++before_edge)
        cases.push_back(std::string(source_chunk_size - 1 - before_edge, 'C') + "\x1a" +
                        std::string(before_edge, ' ') + "T1 2\n");
    std::mt19937 random(20261223);
    const char alphabet[] = {'x', ' ', '\t', '\r', '\n', '\x1a'};
    for (int round = 0; round < 4; ++round) {
        std::string raw;
        while (raw.size() < std::size_t{400} * 1024)
            raw.push_back(random() % 4 != 0 ? ' ' : alphabet[random() % 6]);
        cases.push_back(raw);
    }
    for (const CodePage* code_page : {static_cast<const CodePage*>(nullptr), find_code_page(437)})
        for (const std::string& raw : cases) {
            Noticed after;
            cut_lines(raw, first_bytes("L"), &after, code_page);
            EXPECT_EQ((AfterCtrlZ{after.after_ctrl_z.ctrl_z_line, after.after_ctrl_z.lines}),
                      model_after_ctrl_z(raw))
                << testing::PrintToString(raw.substr(0, 40)) << (code_page ? " in 437" : "");
        }
}

// With a code page the stream reads the file ahead of what it hands on, so
// the bytes after a Ctrl-Z lie in the chunk, in the stream's own buffer and
// in the rest of the file. All are counted as they stand: bytes that are no
// UTF-8 there give no fault.
TEST(SourceLines, CountsTheLinesAfterTheCtrlZOfAConvertedSourceAsTheyStand) {
    // Each character of two bytes before the Ctrl-Z takes one byte of the
    // chunk, so the chunk is full before the stream's buffer is used up.
    const std::string opening = "L1\nL" + repeat_lines("\xc3\xbc", 2000) + "\n";
    std::string raw = opening + std::string(source_chunk_size - 300 - (opening.size() - 2000), 'C');
    raw += "\n\x1a";
    for (int line = 0; line < 40; ++line) raw += std::string(5000, ' ') + "x\xe9\xc3\n";
    raw += "\xff";
    Noticed after;
    cut_lines(raw, first_bytes("L"), &after, find_code_page(437));
    EXPECT_EQ((AfterCtrlZ{after.after_ctrl_z.ctrl_z_line, after.after_ctrl_z.lines}),
              (AfterCtrlZ{4, 41}));
    EXPECT_FALSE(after.fault_left);
}

TEST(SourceLines, CountsTheControlBytesOfTheFirst4096) {
    struct Case {
        std::string raw;
        std::size_t bytes;
        std::size_t controls;
        std::int64_t first_line;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"L1\r\n\tLtab\xff\x80\n", 12, 0, 0},
        {"ab\ncd\x01\x7f\x1b\n", 9, 3, 2},
        {std::string(4095, 'a') + "\x02\x03", 4096, 1, 1},
        {"\n\n\x0c\x1a\x01", 3, 1, 3},
    };
    for (const Case& c : cases) {
        Noticed after;
        cut_lines(c.raw, first_bytes("L"), &after);
        EXPECT_EQ(after.opening.bytes, c.bytes) << testing::PrintToString(c.raw.substr(0, 20));
        EXPECT_EQ(after.opening.controls, c.controls);
        EXPECT_EQ(after.opening.first_line, c.first_line);
    }
}

}  // namespace
