#include "source_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "process.h"

namespace {

using namespace std::string_literals;

// The rule read one byte at a time: CR LF is LF, Ctrl-Z ends the input, and
// a line takes bytes up to and including its line feed, 253 at most.
std::vector<std::string> model_lines(const std::string& raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1a'; ++i) {
        bool dropped = raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
        if (!dropped) text.push_back(raw[i]);
    }
    std::vector<std::string> lines;
    std::string line;
    for (char byte : text) {
        line.push_back(byte);
        if (byte == '\n' || line.size() == max_line_bytes) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

FirstBytes first_bytes(const std::string& bytes) {
    FirstBytes wanted{};
    for (char byte : bytes) wanted[static_cast<std::uint8_t>(byte)] = true;
    return wanted;
}

std::vector<std::string> wanted_lines(const std::vector<std::string>& lines,
                                      const FirstBytes& wanted) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (wanted[static_cast<std::uint8_t>(line[0])]) kept.push_back(line);
    return kept;
}

std::vector<std::string> cut_lines(const std::string& raw, const FirstBytes& wanted) {
    TempDir dir;
    write_file(dir.file("source"), raw);
    std::FILE* stream = std::fopen(dir.file("source").c_str(), "rb");
    SourceLines lines;
    start_source_lines(lines, stream);
    std::vector<std::string> cut;
    SourceLine line;
    while (next_source_line(lines, wanted, line) == LineStatus::line)
        cut.push_back(std::string(reinterpret_cast<const char*>(line.bytes), line.size - 1) +
                      static_cast<char>(line.last));
    std::fclose(stream);
    return cut;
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
        std::vector<std::string> expected = wanted_lines(model_lines(raw), wanted);
        std::vector<std::string> cut = cut_lines(raw, wanted);
        ASSERT_EQ(cut.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < cut.size(); ++i) ASSERT_EQ(cut[i], expected[i]) << "line " << i;
    }
}

}  // namespace
