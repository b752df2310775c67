// The decompiler in process: sources compiled, decompiled and compiled
// again give the same bytes; files from elsewhere decompile to sources that
// differ only in their text bases; texts that no source line can give back
// are named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compile_fixture.h"
#include "compiled_file_reader.h"
#include "escaped_text.h"
#include "little_endian.h"
#include "process.h"
#include "source_line.h"
#include "write_language_file.h"
#include "write_language_source.h"

namespace {

using namespace std::string_literals;

// `code_page` 0: the bytes are taken as they stand.
std::string compile(const std::string& source, std::vector<std::string>* warnings = nullptr,
                    std::uint16_t code_page = 0) {
    CompileRun run = compile_source(source, code_page);
    EXPECT_EQ(run.outcome, CompileOutcome::written) << run.out;
    if (warnings != nullptr) *warnings = run.warnings;
    return run.file;
}

struct Decompiled {
    std::int16_t result = 0;
    std::string source;
    std::string fault;
};

Decompiled decompile(const std::string& bytes) {
    CompiledFile file;
    FileFault fault;
    Decompiled decompiled;
    if (read_compiled_file(bytes, file, fault) != CompiledRead::accepted) {
        ADD_FAILURE() << "refused at offset " << fault.offset << ": " << fault.what;
        decompiled.result = -1;
        return decompiled;
    }
    decompiled.result =
        write_language_source(file, "in.lng", nullptr, decompiled.source, decompiled.fault);
    return decompiled;
}

// Line n of the source is element n - 1. std::getline drops the line feed but keeps a carriage
// return before it, and a line feed at the very end adds no empty last element, so an empty source
// gives no lines.
std::vector<std::string> lines_of(const std::string& source) {
    std::vector<std::string> lines;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string repeated(const std::string& text, std::size_t count) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i) all += text;
    return all;
}

// Writes two digits for a byte from 0 to 255, so 7 becomes \x07. That is four characters and the
// closing zero, within the 8 bytes of the buffer.
std::string hex_escape(int byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

// Every byte from 1 to 255 in messages, written as escapes, each once
// before an octal digit, once before a digit that only hexadecimal has and
// once at the end of a message after a plain byte.
std::string every_byte_source() {
    // The messages are collected first because the L line with their count has to stand before
    // them. Three for each of 255 bytes make 765 messages.
    std::string messages;
    int count = 0;
    for (int byte = 1; byte < 256; ++byte) {
        // The digit after the byte is written as an escape too. A plain 7 behind \x1b would be
        // taken into the escape, and the message would not hold the two bytes meant here.
        messages += "L" + hex_escape(byte) + "\\x37\n";
        messages += "L" + hex_escape(byte) + "\\x61\n";
        messages += "Lz" + hex_escape(byte) + "\n";
        count += 3;
    }
    return "L" + std::to_string(count) + "\n" + messages;
}

// Every table filled to its capacity: 1000 messages in 32000 bytes, 1024
// remaps of each mode, 8192 bytes of product text, 2560 of ANSI data.
std::string full_size_source() {
    // The text of each message is 31 bytes and its closing zero makes 32, so 1000 of them take
    // exactly 32000 bytes. A change to the wording or to the %04d breaks that sum and with it the
    // tests at the limit.
    std::string source = "L1000\n";
    for (int i = 0; i < 1000; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "Lmessage %04d %s\n", i, "in a full-size one");
        source += text;
    }
    // The largest value of 3 * i is 3069, or 0BFD, so no number here needs more than the four
    // digits printed. One T and one U line with their line feeds take 22 characters of the 40 in
    // the buffer.
    for (int i = 0; i < 1024; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "T%04X %04X\nU%04X %04X\n", i, 0xffff - i, 3 * i,
                      i ^ 0x5a5a);
        source += text;
    }
    // The default text and those of codes 0 to 254 are 31 bytes and a closing zero each: 256 texts
    // of 32 bytes fill 8192. Code 255 gets no line, as a text of its own would go past the
    // capacity.
    source += "P-1 " + std::string(31, 'd') + "\n";
    for (int code = 0; code < 255; ++code)
        source += "P" + std::to_string(code) + " " + std::string(31, 'a' + code % 26) + "\n";
    for (int i = 0; i < 10; ++i)
        source += "A00" + std::to_string(40 + i) + " " + std::string(247, 'x') + "\n";
    // An ANSI entry takes two bytes of key, one of length and then its text. The ten entries above
    // use 10 * 250 = 2500 bytes, and this one adds 3 + 57 = 60 to reach 2560.
    source += "A0050 " + std::string(57, 'y') + "\n";
    return source;
}

// A warning on a decompiled source is one that vordec saw coming and said
// so in a comment before the line: a line in its shortest form, or a product
// text kept for the exact bytes in a line for its code, announced where it
// stands and warned of where the code's later line replaces it.
bool is_announced(const std::string& warning, const std::vector<std::string>& lines) {
    // std::stoul reads the number at the front of the warning and stops at the first other
    // character; a warning without a number there would make it throw.
    std::size_t line = std::stoul(warning);
    // Warnings count lines from 1 and the vector from 0, so the line before line n is lines[n -
    // 2]. The bounds keep that index in range: 2 gives the first element, and a warning one past
    // the last line still finds the last element.
    if (line >= 2 && line <= lines.size() + 1 && lines[line - 2].rfind("; ", 0) == 0) return true;
    const std::string given = "product code ";
    std::size_t code_at = warning.find(given);
    if (warning.find("is given again") == std::string::npos || code_at == std::string::npos)
        return false;
    code_at += given.size();
    // The comma after the code makes the match exact. Without it the prefix for code 1 would also
    // accept a comment about code 17.
    const std::string replaced = "; replaced by a later line for code " +
                                 warning.substr(code_at, warning.find(' ', code_at) - code_at) +
                                 ",";
    // The search stops before the line that is warned of, so a comment further down cannot count
    // as an announcement. The smaller of the two numbers keeps the end of the range inside the
    // vector.
    const auto before_line = static_cast<std::ptrdiff_t>(std::min(line - 1, lines.size()));
    return std::any_of(lines.begin(), lines.begin() + before_line,
                       [&](const std::string& before) { return before.rfind(replaced, 0) == 0; });
}

// A source that the compiler accepts, under the name its test gets. The bytes to reproduce are
// made from it by compile, so no compiled file is kept with the tests.
struct RoundTripCase {
    const char* name;
    std::string source;
};

// Googletest finds this through the type of its argument and shows the name when a case is listed
// or fails. Without it a struct like this is printed as a dump of its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class VordecRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(VordecRoundTrip, CompilesBackToTheSameBytes) {
    const std::string compiled = compile(GetParam().source);
    Decompiled decompiled = decompile(compiled);
    ASSERT_EQ(decompiled.result, 0) << decompiled.fault;
    std::vector<std::string> warnings;
    EXPECT_EQ(compile(decompiled.source, &warnings), compiled) << decompiled.source;
    std::vector<std::string> lines = lines_of(decompiled.source);
    for (const std::string& warning : warnings)
        EXPECT_TRUE(is_announced(warning, lines)) << warning << "\n" << decompiled.source;
    // A line may fill all 253 bytes that the compiler reads at a time, its
    // line feed after them, and no more; the second of two carriage returns
    // before the line feed is dropped.
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_LE(line.size(), 253u) << line;
    }
}

// Opened in binary mode so that no line end is translated on the way in. EXAMPLES_DIR is a string
// macro that has to be defined for this file to build. A file that cannot be opened yields an
// empty string.
std::string example_source() {
    std::ifstream in(EXAMPLES_DIR "/english.src", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cases at the limit spend the 253 bytes on prefix and text together: "P" leaves 252 for text, "P7
// " leaves 250, "A0041 " leaves 247. In the last message of messages_filling_253_bytes, 126
// backslashes take 252 characters because each is written twice.
INSTANTIATE_TEST_SUITE_P(
    Sources, VordecRoundTrip,
    testing::Values(
        RoundTripCase{"english_example", example_source()}, RoundTripCase{"nothing", ""},
        RoundTripCase{"no_default_product", "P3 first\nP4 second\n"},
        RoundTripCase{"empty_default_product", "P-1\nP3 x\nP4\n"},
        RoundTripCase{"product_replaced", "P-1 d\nP5 old\nP7 seven\nP5 new\n"},
        RoundTripCase{"product_replaced_then_emptied", "P-1 d\nP9 gone\nP9\nP4 four\n"},
        RoundTripCase{"last_product_replaced_without_default", "P9 one\nP9 two\nP9\n"},
        RoundTripCase{"every_code_replaced", repeated("P0 x\n", 3) + "P-1 late\nP-1 later\n"},
        RoundTripCase{"product_texts_of_every_length",
                      "P-1 " + std::string(248, 'd') + "\nP1 " + std::string(249, 'e') + "\n"},
        RoundTripCase{"product_lines_of_253_bytes",
                      "P" + std::string(252, 'f') + "\nP255" + std::string(249, 'g') + "\nP-1" +
                          std::string(250, 'h') + "\nP7 " + std::string(250, '7') + "\nP0 " +
                          std::string(250, '0') + "\n"},
        RoundTripCase{"first_text_too_long_for_the_default_line",
                      "P" + std::string(252, 'f') + "\nP4 x\n"},
        RoundTripCase{"product_texts_with_odd_bytes",
                      "P-1 \tTab first\nP5 cr at end\r\r\nP6 \\x41; no escape\nP7 +5\nP" +
                          std::string(250, '-') + "\n"},
        RoundTripCase{"ansi_texts_with_zero_bytes",
                      "A0041 x\\0\\0\\0\nA0042 \\0\nA0043 y\\0abcdef\nA0044 \\0" +
                          std::string(240, 'z') + "\n"},
        RoundTripCase{"ansi_texts_with_escapes",
                      "A4800 \\x1b[A\nA0000 \\b\\b;x\nA  41 \\\\\\;\\n\\r\nAffff \nA0001 \\x1a7\n"},
        RoundTripCase{"ansi_texts_filling_253_bytes",
                      "A0041 " + std::string(247, 'b') + "\nA0042 " + std::string(246, 'c') +
                          "\r\nA0043 " + std::string(246, 'd') + "\r" + "\n"},
        RoundTripCase{"remap_entries_of_zeros", "T\nU\nTzz 5\nT 1b\nU0 0\nTffff ffff\n"},
        RoundTripCase{"messages_with_every_byte", every_byte_source()},
        RoundTripCase{
            "messages_with_bytes_that_need_escapes",
            "L6\nL\\;\\;\\\\\\n\\r\nL  \\x1a\\x1a7\\x1aa\\x1a\nL\\r\\rx\\r\nLtrailing   \n"
            "L\t\nL\\x7f\\x1b[0m\n"},
        RoundTripCase{"messages_filling_253_bytes", "L3\nL" + std::string(252, 'a') + "\nL" +
                                                        std::string(251, 'b') + "\rX\nL" +
                                                        repeated("\\\\", 126) + "\n"},
        RoundTripCase{"full_size_file_at_every_limit", full_size_source()}),
    [](const testing::TestParamInfo<RoundTripCase>& param_info) {
        // Googletest builds the test name from this, so `name` must be unique within the suite and
        // hold only letters, digits and underscores.
        return std::string(param_info.param.name);
    });

TEST(Vordec, FullSizeFileIsTheLargestTheCompilerWrites) {
    // The sum is 4 + 4 * 1000 + 32000 for the messages, twice 2 + 4 * 1024 for the remaps, 4 + 4 *
    // 256 + 8192 for the product texts and 4 + 2560 for the ANSI data. It proves that
    // full_size_source really reaches every limit at once.
    EXPECT_EQ(compile(full_size_source()).size(), 55984u);
}

TEST(Vordec, SourceReadsAsAPersonWritesIt) {
    // The byte counts in the head include the closing zeros and the entry headers. The messages
    // take 9 * 4 + 28 + 7 = 71, the product texts 14 + 20 = 34, and each ANSI entry is 3 bytes of
    // header and 3 of text.
    Decompiled decompiled =
        decompile(compile("L11\n" + repeated("Lmsg\n", 9) +
                          "L  Dialing \\x1b[1m%s\\x1b[0m ...   \nLa\\;b\\\\c\\n\n"
                          "T4800 4900\nU011B 0003\nP-1 Unknown modem\nP17 Telebit TrailBlazer\n"
                          "A4800 \\x1b[A\nA0041 x\\0\\0\n"));
    ASSERT_EQ(decompiled.result, 0);
    // The comparison is of the whole text, so any change to the wording, the order of the sections
    // or the numbering comments has to be repeated here. The semicolon that closes the Dialing
    // line starts an empty comment, which makes the three blanks before it visible.
    EXPECT_EQ(decompiled.source,
              "; Quorvane language source, decompiled by vordec from in.lng\n"
              "; 11 messages in 71 bytes, 1 terminal mode remap, 1 unattended mode remap,\n"
              "; 2 product texts in 34 bytes, 2 ANSI translations in 12 bytes\n"
              "L11 messages\n"
              "; message 0\n" +
                  repeated("Lmsg\n", 9) +
                  "L  Dialing \\x1b[1m%s\\x1b[0m ...   ;\n"
                  "; message 10\n"
                  "La\\;b\\\\c\\n\n"
                  "; terminal mode remaps\n"
                  "T4800 4900\n"
                  "; unattended mode remaps\n"
                  "U011B 0003\n"
                  "; product texts, -1 the default for every code without a text of its own\n"
                  "P-1 Unknown modem\n"
                  "P17 Telebit TrailBlazer\n"
                  "; ANSI translations\n"
                  "A4800 \\x1b[A\n"
                  "A0041 x\\0\\0\n");
}

// A numeric escape takes every digit after it, so the byte after one is
// never a digit of its base.
TEST(Vordec, NumericEscapesEndBeforeTheNextByte) {
    // The four texts cover the choices in turn. The letter a is a digit in hexadecimal only, so
    // the escape before it becomes octal \033; 7 is a digit in both bases, so it is escaped as
    // well; a bracket is a digit in neither and hexadecimal stays; 8 is no octal digit, so \032
    // may stand before it.
    Decompiled decompiled =
        decompile(compile("L3\nL\\x1b\\x61\nL\\x1b\\x37\nL\\x1a[\nA0041 \\x1a\\x38\n"));
    ASSERT_EQ(decompiled.result, 0);
    std::vector<std::string> lines = lines_of(decompiled.source);
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("L\\033a"));
    EXPECT_TRUE(has("L\\x1b\\x37"));
    EXPECT_TRUE(has("L\\x1a["));
    EXPECT_TRUE(has("A0041 \\0328"));
}

// The compiled file of english.src with other segment parts and base
// offsets, as another compiler may have written it.
std::string with_foreign_bases(std::string bytes) {
    // The parameter is a copy, so it can be patched in place while the caller keeps its bytes. An
    // address is four bytes, the offset part in the low half and the segment part in the high
    // half.
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::size_t messages = read16le(data);
    // Taking off the compiler's base leaves the offset in the text block, to which the new base is
    // added: 00010005 becomes 12340105. Message offsets stay below 32000, so adding 0100 never
    // carries into the segment part.
    for (std::size_t i = 0; i < messages; ++i)
        write32le(data + 4 + 4 * i, read32le(data + 4 + 4 * i) - 0x00010000 + 0x12340100);
    // Skips the two header words, the message addresses and the message block, whose size is the
    // second word of the file. This lands on the count of the first remap table.
    std::size_t at = 4 + 4 * messages + read16le(data + 2);
    // Each remap table is a count and four bytes per entry. The two steps must run in this order,
    // since the second count can be read only once the first table is passed; afterwards `at`
    // stands on the header of the product table.
    at += 2 + 4 * read16le(data + at);
    at += 2 + 4 * read16le(data + at);
    for (std::size_t code = 0; code < 256; ++code)
        write32le(data + at + 4 + 4 * code,
                  read32le(data + at + 4 + 4 * code) - 0x00020000 + 0x08002000);
    return bytes;
}

// The addresses are the only thing changed, so the source must compile to the file as it was
// before the patch. The patched bytes cannot come back, because the compiler sets bases of its
// own.
TEST(Vordec, ForeignBasesDecompileToTheSameTables) {
    const std::string compiled = compile(example_source());
    const std::string foreign = with_foreign_bases(compiled);
    // Guards against a patch that changes nothing, which would let the comparison below pass
    // without testing foreign bases.
    ASSERT_NE(foreign, compiled);
    Decompiled decompiled = decompile(foreign);
    ASSERT_EQ(decompiled.result, 0);
    EXPECT_EQ(compile(decompiled.source), compiled);
    EXPECT_NE(decompiled.source.find(
                  "; The original file bases its message texts at 1234:0100, VORAC at 0001:0000.\n"
                  "; The original file bases its product texts at 0800:2000, VORAC at 0002:0000.\n"
                  "; So the file that VORAC compiles from this source differs from the original\n"
                  "; in its text addresses only.\n"),
              std::string::npos)
        << decompiled.source;
}

// Low byte first, as the file stores its numbers. The braces build the string from two characters,
// so zero bytes are kept and word(0) is two bytes long.
std::string word(std::uint16_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

// A text block and the offset parts of the addresses of its entries.
struct TableImage {
    // One segment part serves every entry of the table.
    std::uint16_t segment;
    // The texts with their closing zeros, whose bytes are all counted in the size written to the
    // header.
    std::string block;
    // One for each message or product code, in that order. They include the base: with a base
    // offset of 0010, the first text is at 0010 and not at 0. A product table needs 256 of them,
    // as file_of writes that count whatever the length of this vector.
    std::vector<std::uint16_t> offsets;
};

std::string addressed_block(const TableImage& table) {
    // All the addresses come before the texts. The offset part goes first, so 0800:2000 is stored
    // as 00 20 00 08.
    std::string bytes;
    for (std::uint16_t offset : table.offsets) bytes += word(offset) + word(table.segment);
    return bytes + table.block;
}

// A compiled file with nothing but the message and product tables given.
std::string file_of(const TableImage& messages, const TableImage& products) {
    // The order is count and size of the messages, their table, two empty remap tables, count and
    // size of the product texts, their table, and an ANSI table with no entries and no bytes.
    // Sizes are cut to 16 bits, so a block must stay below 65536 bytes.
    return word(static_cast<std::uint16_t>(messages.offsets.size())) +
           word(static_cast<std::uint16_t>(messages.block.size())) + addressed_block(messages) +
           word(0) + word(0) + word(256) + word(static_cast<std::uint16_t>(products.block.size())) +
           addressed_block(products) + word(0) + word(0);
}

// A compiled file with nothing but a product block and fixups of its own.
std::string file_with_products(const std::string& block,
                               const std::vector<std::uint16_t>& offsets) {
    // Segments 1 and 2 with offsets from 0 are the compiler's own bases, so these files cause no
    // remark about foreign bases and a test sees the effect of its texts alone.
    return file_of({1, "", {}}, {2, block, offsets});
}

struct UnwritableCase {
    const char* name;
    std::string bytes;
    std::string fault;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class VordecRefusesToGuess : public testing::TestWithParam<UnwritableCase> {};

// A file with several such texts is told by the first.
TEST_P(VordecRefusesToGuess, NamesTheFirstTextThatCannotBeWrittenBack) {
    Decompiled decompiled = decompile(GetParam().bytes);
    EXPECT_EQ(decompiled.result, -1);
    EXPECT_EQ(decompiled.fault, GetParam().fault);
}

// With offset 0 every code points at the first text of the block, which is how a file looks when
// no code has a text of its own.
std::vector<std::uint16_t> codes_at(std::uint16_t offset) {
    return std::vector<std::uint16_t>(256, offset);
}

// Takes and returns the vector by value, so calls can be nested to change several codes:
// with(with(codes_at(0), 1, 2), 2, 6) sends code 1 to offset 2 and code 2 to offset 6. `code` must
// be below 256 for a vector from codes_at.
std::vector<std::uint16_t> with(std::vector<std::uint16_t> offsets, std::size_t code,
                                std::uint16_t offset) {
    offsets[code] = offset;
    return offsets;
}

// The empty file with one message in place of none.
std::string file_with_message(const std::string& text) {
    // The first four bytes of the empty file are its message count and size, replaced here by a
    // count of 1, the size with the closing zero, and the address 0001:0000. An empty text
    // therefore still has a size of 1.
    return word(1) + word(static_cast<std::uint16_t>(text.size() + 1)) + word(0) + word(1) + text +
           '\0' + compile("").substr(4);
}

// The empty file with one ANSI entry for key 0041 in place of none.
std::string file_with_translation(const std::string& translation) {
    std::string bytes = compile("");
    // The last four bytes of the empty file are the ANSI count and size, both zero; they are cut
    // off and written anew.
    bytes.resize(bytes.size() - 4);
    // The length is a single byte, so a translation can be at most 255 bytes long here. The 248
    // used below fits the file format and is still one more than a source line can carry.
    std::string entry = word(0x41) + static_cast<char>(translation.size()) + translation;
    return bytes + word(1) + word(static_cast<std::uint16_t>(entry.size())) + entry;
}

// An empty message 0, and 200 after it that share a text of 200 bytes.
std::vector<std::uint16_t> messages_sharing_a_text() {
    std::vector<std::uint16_t> offsets(201, 1);
    offsets[0] = 0;
    return offsets;
}

// `bytes`, a file without ANSI entries, with one for key 0041 in place of
// none, too long for its line.
std::string with_long_translation(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    std::string entry = word(0x41) + static_cast<char>(248) + std::string(248, 'x');
    return bytes + word(1) + word(static_cast<std::uint16_t>(entry.size())) + entry;
}

// 256 codes with texts of their own before one that no code addresses.
std::string every_code_before_an_unaddressed_text() {
    // The s suffix keeps the zero byte; as a plain literal the text would end before it. This
    // first text takes the role of the default, so it may go without an address.
    std::string block = "d\0"s;
    std::vector<std::uint16_t> offsets;
    for (int code = 0; code < 256; ++code) {
        offsets.push_back(static_cast<std::uint16_t>(block.size()));
        // Each text is two bytes, which puts code 0 at offset 2 and code 255 at 512. The text
        // added after the loop therefore starts at 514, the offset named in the expected fault.
        block += "c\0"s;
    }
    return file_with_products(block + "lost\0"s, offsets);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VordecRefusesToGuess,
    testing::Values(
        UnwritableCase{"product_with_leading_blank",
                       file_with_products("d\0 x\0"s, with(codes_at(0), 7, 2)),
                       {"product code 7: the text starts with a blank, which a P line skips"}},
        UnwritableCase{"product_with_trailing_blank",
                       file_with_products("d \0x\0"s, with(codes_at(0), 7, 3)),
                       {"the default product text: the text ends with a blank, which a P line "
                        "drops"}},
        UnwritableCase{"product_with_line_feed_and_ctrl_z",
                       file_with_products("d\0a\nb\0c\x1a\0"s, with(with(codes_at(0), 1, 2), 2, 6)),
                       "product code 1: the text holds a line feed, which ends a P line"},
        UnwritableCase{
            "product_text_too_long",
            file_with_products("d\0"s + std::string(252, 'e') + '\0', with(codes_at(0), 100, 2)),
            {"product code 100: the text is 252 bytes long, more than a P line "
             "holds"}},
        UnwritableCase{"empty_product_text_after_the_first",
                       file_with_products("d\0\0"s, with(codes_at(0), 4, 2)),
                       {"product code 4: the text is empty, and a P line without text stores "
                        "none"}},
        UnwritableCase{"unaddressed_text_nothing_can_carry",
                       every_code_before_an_unaddressed_text(),
                       {"the product text at offset 514, which no code addresses: no code can "
                        "carry it in a line that a later line replaces"}},
        UnwritableCase{"message_text_that_no_message_addresses",
                       file_of({1, "Hi\0lost\0Bye\0"s, {0, 8}}, {2, "", codes_at(0)}),
                       {"the message text at offset 3, which no message addresses: every text "
                        "that an L line stores belongs to a message"}},
        UnwritableCase{"empty_message",
                       file_with_message(""),
                       {"message 0: the text is empty, and an L line without text is skipped"}},
        UnwritableCase{"message_too_long_once_escaped",
                       file_with_message(std::string(127, ';')),
                       {"message 0: the text of 127 bytes takes 254 once escaped, more than the "
                        "252 a line holds"}},
        UnwritableCase{
            "messages_sharing_a_text_past_the_message_capacity",
            file_of({1, std::string(200, 'm') + '\0', std::vector<std::uint16_t>(200, 0)},
                    {2, "", codes_at(0)}),
            {"the messages take 40200 bytes once each message that shares a text has "
             "a copy of its own, more than the 32000 that VORAC holds"}},
        UnwritableCase{"product_codes_sharing_a_text_past_the_product_capacity",
                       file_with_products("d\0"s + std::string(200, 'p') + '\0', codes_at(2)),
                       {"the product texts take 51458 bytes once each code that shares a text "
                        "has a copy of its own, more than the 8192 that VORAC holds"}},
        UnwritableCase{"a_fault_in_every_table",
                       with_long_translation(file_of({1, "\0"s, {0}},
                                                     {2, "d\0 x\0"s, with(codes_at(0), 7, 2)})),
                       "message 0: the text is empty, and an L line without text is skipped"},
        UnwritableCase{"faults_in_products_and_translations",
                       with_long_translation(file_of({1, "Hi\0"s, {0}},
                                                     {2, "d\0 x\0"s, with(codes_at(0), 7, 2)})),
                       "product code 7: the text starts with a blank, which a P line skips"},
        UnwritableCase{"messages_before_their_capacity",
                       file_of({1, "\0"s + std::string(200, 'm') + '\0', messages_sharing_a_text()},
                               {2, "", codes_at(0)}),
                       "message 0: the text is empty, and an L line without text is skipped"},
        UnwritableCase{"translation_too_long",
                       file_with_translation(std::string(248, 'x')),
                       {"ANSI entry 0 (key 0041): the text of 248 bytes takes 248 once "
                        "escaped, more than the 247 a line holds"}}),
    [](const testing::TestParamInfo<UnwritableCase>& param_info) {
        return std::string(param_info.param.name);
    });

CompiledFile read_back(const std::string& bytes) {
    CompiledFile file;
    FileFault fault;
    EXPECT_EQ(read_compiled_file(bytes, file, fault), CompiledRead::accepted)
        << "offset " << fault.offset << ": " << fault.what;
    return file;
}

// What Quorvane looks up: the text of every message and product code, the
// remaps and the ANSI entries, however the blocks lay the texts out.
void expect_same_tables(const CompiledFile& one, const CompiledFile& other) {
    EXPECT_EQ(one.messages, other.messages);
    EXPECT_EQ(one.terminal_remaps, other.terminal_remaps);
    EXPECT_EQ(one.unattended_remaps, other.unattended_remaps);
    EXPECT_EQ(one.products, other.products);
    EXPECT_EQ(one.ansi_entries, other.ansi_entries);
}

// Looks at the four fields that expect_same_tables passes over. It returns a bool instead of
// checking, because the tests that use it need the answer to be no.
bool same_layout(const CompiledFile& one, const CompiledFile& other) {
    return one.message_texts == other.message_texts &&
           one.message_text_of == other.message_text_of &&
           one.product_texts == other.product_texts && one.product_text_of == other.product_text_of;
}

// A file decompiled, the source compiled again by VORAC with no warning
// that vordec did not announce, and the new file read back by the
// compiled-file reader; returns the source and the new file.
struct RoundTrip {
    std::string source;
    std::string compiled;
    // Read from the bytes given to round_trip.
    CompiledFile original;
    // Read from `compiled`, so the two can be compared table by table.
    CompiledFile again;
};

RoundTrip round_trip(const std::string& bytes) {
    RoundTrip trip;
    Decompiled decompiled = decompile(bytes);
    EXPECT_EQ(decompiled.result, 0) << decompiled.fault;
    trip.source = decompiled.source;
    std::vector<std::string> warnings;
    trip.compiled = compile(trip.source, &warnings);
    std::vector<std::string> lines = lines_of(trip.source);
    for (const std::string& warning : warnings)
        EXPECT_TRUE(is_announced(warning, lines)) << warning << "\n" << trip.source;
    trip.original = read_back(bytes);
    trip.again = read_back(trip.compiled);
    expect_same_tables(trip.original, trip.again);
    return trip;
}

const std::string utf8_comment =
    "; The texts are UTF-8, and the file was compiled without --code-page: the\n"
    "; board shows each of their bytes as a character of its DOS code page.\n";

struct Utf8Case {
    const char* name;
    std::string source;  // compiled without a code page
    std::string after_comment;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class VordecUtf8Text : public testing::TestWithParam<Utf8Case> {};

// The line number of the compiler's warning that the source is UTF-8 text;
// 0 without one.
std::size_t utf8_warning_line(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings)
        if (warning.find(": warning: the source is UTF-8 text") != std::string::npos)
            return std::stoul(warning);
    return 0;
}

// The compiler warns of the source, at the line of its first character of
// more than one byte; vordec tells it once, above that line and above the
// comments that speak of it.
TEST_P(VordecUtf8Text, IsToldAboveTheLineThatTheCompilerWarnsOf) {
    const Utf8Case& c = GetParam();
    RoundTrip trip = round_trip(compile(c.source));
    EXPECT_EQ(trip.compiled, compile(c.source));
    const std::size_t at = trip.source.find(utf8_comment + c.after_comment);
    ASSERT_NE(at, std::string::npos) << trip.source;
    EXPECT_EQ(trip.source.find(utf8_comment, at + 1), std::string::npos) << trip.source;
    std::vector<std::string> warnings;
    compile(trip.source, &warnings);
    const std::size_t warned = utf8_warning_line(warnings);
    const auto comment_line = static_cast<std::size_t>(
        std::count(trip.source.begin(), trip.source.begin() + static_cast<std::ptrdiff_t>(at),
                   '\n') +
        1);
    const std::vector<std::string> lines = lines_of(trip.source);
    ASSERT_GT(warned, comment_line + 1) << testing::PrintToString(warnings);
    for (std::size_t line = comment_line + 2; line < warned; ++line)
        EXPECT_EQ(lines[line - 1].front(), ';') << lines[line - 1];
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VordecUtf8Text,
    testing::Values(
        Utf8Case{"message_after_others", "L2\nLHallo\nLK\xc3\xb6ln\nP-1 Gr\xc3\xbc\xc3\x9f\n",
                 "LK\xc3\xb6ln\n"},
        Utf8Case{"first_message", "L1\nLK\xc3\xb6ln\n", "; message 0\nLK\xc3\xb6ln\n"},
        Utf8Case{"message_in_its_shortest_form", "L1\nL" + std::string(64, '\x1b') + "\xc3\xb6\n",
                 "; message 0\n; the next line is in its shortest form"},
        Utf8Case{"default_product", "L1\nLHi\nP-1 Gr\xc3\xbc\xc3\x9f\n",
                 "; product texts, -1 the default for every code without a text of its own\n"
                 "P-1 Gr\xc3\xbc\xc3\x9f\n"},
        Utf8Case{"translation", "A0041 \xe2\x86\x91\n",
                 "; ANSI translations\nA0041 \xe2\x86\x91\n"}),
    [](const testing::TestParamInfo<Utf8Case>& param_info) {
        return std::string(param_info.param.name);
    });

// Bytes of a code page are almost never UTF-8 text: the source they give
// gets no warning, and nothing is told of it in the source.
TEST(Vordec, TextsOfACodePageAreNotToldAsUtf8) {
    for (const std::string& source : {"L2\nLK\xf6ln\nLK\xc3\xb6ln\n"s,
                                      "L1\nLGr\x81\xe1"
                                      "e\n"s,
                                      "L1\nLHallo\n"s}) {
        RoundTrip trip = round_trip(compile(source));
        EXPECT_EQ(trip.source.find("; The texts are UTF-8"), std::string::npos) << trip.source;
        std::vector<std::string> warnings;
        compile(trip.source, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{}) << trip.source;
    }
}

// Messages that fit one line only in the shortest form, in which a numeric
// escape stands before digits and blanks.
TEST(Vordec, ShortestFormEndsANumericEscapeBeforeTheDigitsAfterIt) {
    // The control bytes stand in these sources as they are, one byte each. Written as \x1b, the 40
    // sequences alone would take 280 characters and the 240 bytes of 01 would take 960, both
    // beyond the 252 a line holds. The Ctrl-Z byte needs an escape even so, and the 0 after it
    // must not run into that escape.
    for (const std::string& source : {"L1\nL" + repeated("\x1b[1m", 40) + "\\x1a\\x30 3345\n",
                                      "L1\nL" + std::string(240, '\x01') + "\\x1a\\x30\n"}) {
        const std::string compiled = compile(source);
        RoundTrip trip = round_trip(compiled);
        EXPECT_EQ(trip.compiled, compiled) << trip.source;
        EXPECT_NE(trip.source.find("\\x1a\\x30"), std::string::npos) << trip.source;
    }
}

// Every product code has a text of its own, as long as the default text,
// which no code addresses: code n has "000" to "255", its number. The base
// that puts the lowest address at the first text fits as well, but leaves
// the last text unaddressed.
std::string every_code_own_text_as_long_as_the_default(std::uint16_t segment,
                                                       std::uint16_t base_offset) {
    // The default text takes offsets 0 to 3, and each code's text four bytes more. With a base
    // offset of 2000 the addresses run from 2004 for code 0 to 2400 for code 255. Read against a
    // base of 2004, code 0 would have "def" and code 255 would have "254".
    std::string block = "def\0"s;
    std::vector<std::uint16_t> offsets;
    for (int code = 0; code < 256; ++code) {
        offsets.push_back(static_cast<std::uint16_t>(base_offset + block.size()));
        char name[8];
        std::snprintf(name, sizeof name, "%03d", code);
        block += name + "\0"s;
    }
    return file_of({1, "", {}}, {segment, block, offsets});
}

TEST(Vordec, ForeignProductBaseIsTheOneThatLeavesOnlyTheFirstTextUnaddressed) {
    // The base is 0800:2000 though no address in the file has that value, as the lowest one is
    // 0800:2004.
    RoundTrip trip = round_trip(every_code_own_text_as_long_as_the_default(0x0800, 0x2000));
    EXPECT_EQ(trip.original.product_base, 0x08002000u);
    // Tells the two possible bases apart: with the higher one, code 1 would have the text "000".
    EXPECT_EQ(trip.original.products[1], "001");
    std::vector<std::string> lines = lines_of(trip.source);
    for (const char* line : {"P-1 def", "P0 000", "P1 001", "P255 255"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // With the other base the text "255" would belong to no code, and such a text is kept in a
    // line that a later line replaces. The absence of that comment shows that no text was left
    // over.
    EXPECT_EQ(trip.source.find("; replaced by"), std::string::npos) << trip.source;
    EXPECT_NE(trip.source.find(
                  "; The original file bases its product texts at 0800:2000, VORAC at 0002:0000.\n"
                  "; So the file that VORAC compiles from this source differs from the original\n"
                  "; in its text addresses only.\n"),
              std::string::npos)
        << trip.source;
    // Built again with the compiler's own base, the same block is the exact file to expect, so the
    // layout survives as well as the texts.
    EXPECT_EQ(trip.compiled, every_code_own_text_as_long_as_the_default(2, 0));
}

// Stands after the remarks on what is shared or out of order and before the first table. The cases
// below join it into their expected sources, so it has to match the writer's wording to the
// letter.
const std::string layout_differs =
    "; The file that VORAC compiles from this source stores each text once per use\n"
    "; and in source order, so its layout differs while its tables are the same.\n";

// `source` is the whole expected text with its head, not a part to search for.
struct LayoutCase {
    const char* name;
    std::string bytes;
    std::string source;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class VordecLayout : public testing::TestWithParam<LayoutCase> {};

// Texts in another order than the messages, or shared by several messages
// or product codes, decompile alike: each text is written where it is used,
// and the head says what differs.
TEST_P(VordecLayout, DecompilesToTheSameTablesAndSaysTheLayoutDiffers) {
    // round_trip has already checked that the tables agree and that every warning is announced,
    // which leaves the wording and the layout for this test.
    RoundTrip trip = round_trip(GetParam().bytes);
    EXPECT_EQ(trip.source, GetParam().source);
    // Confirms that the statement in the head is true of the file: a case whose layout came back
    // unchanged would make layout_differs a false remark.
    EXPECT_FALSE(same_layout(trip.original, trip.again));
}

const std::string no_products_head =
    "; 0 product texts in 0 bytes, 0 ANSI translations in 0 bytes\n";

// The head gives the sizes of the file that was read. Two messages sharing "Hi" beside "Bye" are 7
// bytes there, while the compiled source stores "Hi" twice and takes 10. The base is the lowest
// address in use: offsets 14, 10 and 14 in hexadecimal give 0500:0010, and the text at 14 is "Hi",
// four bytes after "Bye".
INSTANTIATE_TEST_SUITE_P(
    Files, VordecLayout,
    testing::Values(
        // Message 2 lies at offset 0: not outside the block, as a base taken
        // from message 0 would have it.
        LayoutCase{"messages_in_another_order",
                   file_of({0x1234, "Hello\0Hi\0Bye\0"s, {6, 0, 9}}, {2, "", codes_at(0)}),
                   "; Quorvane language source, decompiled by vordec from in.lng\n"
                   "; 3 messages in 13 bytes, 0 terminal mode remaps, 0 unattended mode remaps,\n" +
                       no_products_head +
                       "; The original file bases its message texts at 1234:0000, VORAC at "
                       "0001:0000.\n"
                       "; The original file stores its message texts in another order than the "
                       "messages.\n" +
                       layout_differs + "L3 messages\n; message 0\nLHi\nLHello\nLBye\n"},
        LayoutCase{
            "messages_sharing_a_text", file_of({1, "Hi\0Bye\0"s, {0, 3, 0}}, {2, "", codes_at(0)}),
            "; Quorvane language source, decompiled by vordec from in.lng\n"
            "; 3 messages in 7 bytes, 0 terminal mode remaps, 0 unattended mode remaps,\n" +
                no_products_head + "; The original file stores one text for several messages.\n" +
                layout_differs + "L3 messages\n; message 0\nLHi\nLBye\nLHi\n"},
        LayoutCase{"product_codes_sharing_a_text",
                   file_with_products("d\0e\0"s, with(with(codes_at(0), 3, 2), 9, 2)),
                   "; Quorvane language source, decompiled by vordec from in.lng\n"
                   "; 0 messages in 0 bytes, 0 terminal mode remaps, 0 unattended mode remaps,\n"
                   "; 2 product texts in 4 bytes, 0 ANSI translations in 0 bytes\n"
                   "; The original file stores one text for several product codes.\n" +
                       layout_differs +
                       "; product texts, -1 the default for every code without a text of its "
                       "own\n"
                       "P-1 d\nP3 e\nP9 e\n"},
        LayoutCase{
            "everything_shared_under_foreign_bases",
            file_of({0x0500, "Bye\0Hi\0"s, {0x14, 0x10, 0x14}},
                    {0x0600, "d\0e\0"s, with(with(codes_at(0x30), 200, 0x32), 100, 0x32)}),
            "; Quorvane language source, decompiled by vordec from in.lng\n"
            "; 3 messages in 7 bytes, 0 terminal mode remaps, 0 unattended mode remaps,\n"
            "; 2 product texts in 4 bytes, 0 ANSI translations in 0 bytes\n"
            "; The original file bases its message texts at 0500:0010, VORAC at 0001:0000.\n"
            "; The original file bases its product texts at 0600:0030, VORAC at 0002:0000.\n"
            "; The original file stores one text for several messages.\n"
            "; The original file stores its message texts in another order than the messages.\n"
            "; The original file stores one text for several product codes.\n" +
                layout_differs +
                "L3 messages\n; message 0\nLHi\nLBye\nLHi\n"
                "; product texts, -1 the default for every code without a text of its own\n"
                "P-1 d\nP100 e\nP200 e\n"}),
    [](const testing::TestParamInfo<LayoutCase>& param_info) {
        return std::string(param_info.param.name);
    });

// The longest message, ANSI text and product lines fill all 253 bytes, the
// line feed after them read as an empty line: no warning, no comment.
TEST(Vordec, LongestTextsFillOneLineAndCompileWithoutAWarning) {
    // Each of the four lines has a prefix and text that add up to 253: 1 + 252, 4 + 249, 5 + 248
    // and 6 + 247. The longer the prefix, the shorter the text it leaves room for.
    const std::string message = "L" + std::string(252, 'm');
    const std::string product_lines[] = {"P-1 " + std::string(249, 'd'),
                                         "P255 " + std::string(248, 'p')};
    const std::string translation = "A0041 " + std::string(247, 't');
    const std::string compiled = compile("L1\n" + message + "\n" + product_lines[0] + "\n" +
                                         product_lines[1] + "\n" + translation + "\n");
    Decompiled decompiled = decompile(compiled);
    ASSERT_EQ(decompiled.result, 0);
    std::vector<std::string> warnings;
    EXPECT_EQ(compile(decompiled.source, &warnings), compiled);
    EXPECT_EQ(warnings, std::vector<std::string>{}) << decompiled.source;
    // The line feeds on both sides make this a match of a whole line, so a text that was split or
    // had something added would not be found.
    for (const std::string& line : {message, product_lines[0], product_lines[1], translation})
        EXPECT_NE(decompiled.source.find("\n" + line + "\n"), std::string::npos) << line;
    EXPECT_EQ(decompiled.source.find("; the next line"), std::string::npos) << decompiled.source;
}

// Each kind of escape that vordec writes, made by the bytes of `before`,
// and the bytes that can follow it in a text of its kind.
struct EscapeCase {
    const char* name;
    // Decides the line prefix and whether a zero byte may follow: a message ends at its first
    // zero, while an ANSI text has a stored length and may hold one.
    TextKind kind;
    // The bytes as the compiled file holds them, not their escaped form.
    std::string before;
    // What a translation holds after its first zero byte is zero bytes.
    bool only_zero_bytes_follow = false;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class VordecEscapes : public testing::TestWithParam<EscapeCase> {};

// The text followed by every byte, and by none, written as lines of its
// kind in both forms and compiled: each gives back its bytes, so no escape
// runs into the byte after it. So also in UTF-8 from a code page that
// leaves bytes undefined, which are escapes there.
TEST_P(VordecEscapes, NeverRunIntoTheByteAfterThem) {
    const EscapeCase& c = GetParam();
    std::vector<std::string> texts{c.before};
    // A message case gets 256 texts, `before` alone and with each byte from 1 to 255. An ANSI case
    // gets 257, or just two when only zero bytes may follow.
    for (int next = c.kind == TextKind::message ? 1 : 0; next < 256; ++next)
        if (!c.only_zero_bytes_follow || next == 0)
            texts.push_back(c.before + static_cast<char>(next));
    for (std::uint16_t page_number : {std::uint16_t{0}, std::uint16_t{857}})
        for (Escaping escaping : {Escaping::readable, Escaping::shortest}) {
            SCOPED_TRACE(escaping == Escaping::readable ? "readable" : "shortest");
            SCOPED_TRACE(page_number);
            // A null page means that the line is written out byte for byte. The same number is
            // passed to compile below, so that writing and reading agree on the encoding.
            const CodePage* page = find_code_page(page_number);
            std::string source =
                c.kind == TextKind::message ? "L" + std::to_string(texts.size()) + "\n" : "";
            for (const std::string& text : texts) {
                // All texts of a case go into one source, which is compiled once for each pair of
                // page and form. The ANSI lines share the key 0041; the entries are kept apart and
                // in order, so they can be compared by index.
                std::string escaped = escaped_text(text, c.kind, escaping, page);
                // The line end is chosen from the escaped text and not fixed to a line feed,
                // because some endings, such as trailing blanks, need more than that to survive.
                std::string line = (c.kind == TextKind::message ? "L" : "A0041 ") + escaped +
                                   line_end_after(escaped);
                source += page != nullptr ? utf8_from_code_page(*page, line) : line;
            }
            std::vector<std::string> warnings;
            CompiledFile file = read_back(compile(source, &warnings, page_number));
            // Only the shortest form has escapes that the compiler warns of,
            // such as "\7" for a 7 after a numeric escape.
            if (escaping == Escaping::readable) {
                EXPECT_EQ(warnings, std::vector<std::string>{});
            }
            if (c.kind == TextKind::message) {
                EXPECT_EQ(file.messages, texts) << source;
                // Moves on to the next form; the ANSI checks below do not apply to messages.
                continue;
            }
            // Stops the test on a wrong count, since the loop below would otherwise read past the
            // end of the entries.
            ASSERT_EQ(file.ansi_entries.size(), texts.size());
            for (std::size_t i = 0; i < texts.size(); ++i)
                EXPECT_EQ(file.ansi_entries[i].translation, texts[i])
                    << testing::PrintToString(texts[i]);
        }
}

// The literals with a digit after the control byte are split in two because C++ takes every
// hexadecimal digit after \x into one escape: "\x1a0" in one piece would not be the bytes 1a and
// 30. Those with zero bytes need the s suffix, or they would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VordecEscapes,
    testing::Values(
        EscapeCase{"message_backslash", TextKind::message, "\\"},
        EscapeCase{"message_semicolon", TextKind::message, ";"},
        EscapeCase{"message_line_feed", TextKind::message, "\n"},
        EscapeCase{"message_carriage_return", TextKind::message, "\r"},
        EscapeCase{"message_control_byte", TextKind::message, "\x1b"},
        EscapeCase{"message_control_byte_in_octal_with_three_digits", TextKind::message, "\x7f"},
        EscapeCase{"message_ctrl_z", TextKind::message, "\x1a"},
        EscapeCase{"message_0_after_a_numeric_escape", TextKind::message,
                   "\x1a"
                   "0"},
        EscapeCase{"message_7_after_a_numeric_escape", TextKind::message,
                   "\x1a"
                   "7"},
        EscapeCase{"ansi_blank", TextKind::ansi, " "},
        EscapeCase{"ansi_backslash", TextKind::ansi, "\\"},
        EscapeCase{"ansi_semicolon", TextKind::ansi, ";"},
        EscapeCase{"ansi_line_feed", TextKind::ansi, "\n"},
        EscapeCase{"ansi_carriage_return", TextKind::ansi, "\r"},
        EscapeCase{"ansi_control_byte", TextKind::ansi, "\x01"},
        EscapeCase{"ansi_ctrl_z", TextKind::ansi, "\x1a"},
        EscapeCase{"ansi_0_after_a_numeric_escape", TextKind::ansi,
                   "\x1b"
                   "0"},
        EscapeCase{"ansi_1_after_a_numeric_escape", TextKind::ansi,
                   "\x1b"
                   "1"},
        EscapeCase{"message_byte_undefined_in_code_page_857", TextKind::message, "\xd5"},
        EscapeCase{"ansi_byte_undefined_in_code_page_857", TextKind::ansi, "\xe7"},
        EscapeCase{"ansi_zero_byte", TextKind::ansi, "x\0"s, true},
        EscapeCase{"ansi_zero_bytes", TextKind::ansi, "\0\0"s, true}),
    [](const testing::TestParamInfo<EscapeCase>& param_info) {
        return std::string(param_info.param.name);
    });

}  // namespace
