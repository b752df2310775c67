// VORAC, vordec and setdoor with --code-page, run as programs: each code
// page's upper half taken round through UTF-8 by each of them, the byte
// order mark, the faults, and a translation whose compiled bytes are checked
// in, so that every system is held to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "banner.h"
#include "code_pages.h"
#include "process.h"

namespace {

const std::string vorac = VORAC_PATH;
const std::string vordec = VORDEC_PATH;
const std::string setdoor = SETDOOR_PATH;
const std::string fixtures = CODE_PAGE_FIXTURES_DIR;
// VORAC writes its banner to standard error on success too, so an error text equal to the banner
// means that there was no warning.
const std::string banner = vorac_banner;
const std::string vorac_usage = "Usage : VORAC language_file_name output_file_name\n";

// The result is used without a check, so `number` must be a code page that the tools know, as
// those of code_page_numbers() are.
const CodePage& page(std::uint16_t number) { return *find_code_page(number); }

std::string option(std::uint16_t number) { return "--code-page=" + std::to_string(number); }

// The bytes from 128 to 255 that the page has a character for, and those
// that it leaves undefined.
std::string upper_bytes(const CodePage& p, bool defined) {
    std::string bytes;
    // Counted in an int, since a std::uint8_t could never reach 256 and the loop would not end. A
    // character of 0 stands for a byte that the page leaves undefined.
    for (int byte = 128; byte < 256; ++byte)
        if ((code_page_character(p, static_cast<std::uint8_t>(byte)) != 0) == defined)
            bytes += static_cast<char>(byte);
    return bytes;
}

std::string hex_escapes(const std::string& bytes) {
    std::string escapes;
    for (char byte : bytes) {
        char escape[8];
        // Without the cast, a byte from 128 up could be a negative char and print as eight digits;
        // 0xd5 must give \xd5.
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(byte));
        escapes += escape;
    }
    return escapes;
}

// A source in the page that holds every byte of its upper half: the defined
// ones as they stand in messages, product texts and an ANSI translation, the
// undefined ones as escapes.
std::string source_of_upper_half(const CodePage& p) {
    // The defined bytes are split over two lines each time; of an odd number, the second part gets
    // the one more. The ':' before the escapes keeps that message from being empty, which would
    // bring a warning, in a page that leaves no byte undefined. The header's 3 matches the three L
    // lines after it.
    std::string defined = upper_bytes(p, true);
    std::string half = defined.substr(0, defined.size() / 2);
    std::string rest = defined.substr(defined.size() / 2);
    return "; every byte of the upper half\nL3 messages\nL" + half + "\nL" + rest +
           "\nL:" + hex_escapes(upper_bytes(p, false)) + "\nP-1 " + half + "\nP7 " + rest +
           "\nA0041 " + rest + "\n";
}

std::string in_utf8(const CodePage& p, const std::string& bytes) {
    return utf8_from_code_page(p, bytes);
}

// Runs VORAC inside the temporary directory, so that the arguments, and the messages that repeat
// them, hold bare file names.
ProcessResult compile(const TempDir& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {vorac};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {dir.path()});
}

TEST(CodePagePrograms, HelpOfEachNamesTheOptionAndEveryCodePage) {
    for (const std::string& program : {vorac, vordec, setdoor}) {
        ProcessResult r = run_process({program, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("--code-page=N"), std::string::npos) << program;
        // The space before the number matters: the 437 of an example such as --code-page=437
        // follows a '=', and so does not count as the page being listed.
        for (std::uint16_t number : code_page_numbers())
            EXPECT_NE(r.out.find(" " + std::to_string(number)), std::string::npos)
                << program << " " << number;
    }
}

TEST(CodePageVorac, CompilesEveryUpperByteOfEveryPageFromUtf8AsFromThePage) {
    for (std::uint16_t number : code_page_numbers()) {
        SCOPED_TRACE(option(number));
        TempDir dir;
        std::string source = source_of_upper_half(page(number));
        write_file(dir.file("page.src"), source);
        write_file(dir.file("utf8.src"), in_utf8(page(number), source));
        // Without the option the page's bytes are compiled as they stand, which gives the result
        // that the converted UTF-8 source is held to.
        ProcessResult from_page = compile(dir, {"page.src", "page.lng"});
        ProcessResult from_utf8 = compile(dir, {option(number), "utf8.src", "utf8.lng"});
        ASSERT_EQ(from_page.status, 0) << from_page.err;
        ASSERT_EQ(from_utf8.status, 0) << from_utf8.err;
        EXPECT_EQ(from_utf8.out, from_page.out);
        EXPECT_EQ(from_utf8.err, banner);
        EXPECT_EQ(from_page.err, banner);
        // Compared inside EXPECT_TRUE, so that a difference does not print two binary files.
        EXPECT_TRUE(read_file(dir.file("utf8.lng")) == read_file(dir.file("page.lng")));
    }
}

TEST(CodePageVorac, TakesTheOptionInBothSpellings) {
    TempDir dir;
    write_file(dir.file("de.src"),
               "L1\nLGr\xc3\xbc\xc3\x9f"
               "e\n");
    ProcessResult joined = compile(dir, {"--code-page=437", "de.src", "joined.lng"});
    ProcessResult apart = compile(dir, {"--code-page", "437", "de.src", "apart.lng"});
    // The "--" ends the options, and the file names after it are taken as usual.
    ProcessResult after_end = compile(dir, {"--code-page", "437", "--", "de.src", "end.lng"});
    for (const ProcessResult& r : {joined, apart, after_end}) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, banner);
    }
    EXPECT_EQ(read_file(dir.file("apart.lng")), read_file(dir.file("joined.lng")));
    EXPECT_EQ(read_file(dir.file("end.lng")), read_file(dir.file("joined.lng")));
    // In code page 437, ü is 0x81 and ß is 0xe1. The literal is split before the e, which would
    // otherwise count as one more hexadecimal digit of \xe1.
    EXPECT_NE(read_file(dir.file("joined.lng"))
                  .find("Gr\x81\xe1"
                        "e"),
              std::string::npos);
}

TEST(CodePageVorac, UnknownCodePageIsAWrongCommandLine) {
    TempDir dir;
    write_file(dir.file("de.src"), "L1\nLa\n");
    // Only the plain decimal number of a known page will do: a leading zero, a prefix or a letter
    // after the digits is refused, and the message repeats the value as it was given.
    for (const std::string value : {"1252", "", "0437", "cp437", "437x"}) {
        ProcessResult r = compile(dir, {"--code-page=" + value, "de.src", "de.lng"});
        EXPECT_EQ(r.status, 255) << value;
        EXPECT_EQ(r.out, "");
        std::string expected = banner;
        expected.append("VORAC: --code-page=")
            .append(value)
            .append(
                ": no such code page; give one of 437, 737, 775, 850, 852, 855, 857, 860, "
                "861, 862, 863, 864, 865, 866, 869\n")
            .append(vorac_usage);
        EXPECT_EQ(r.err, expected);
    }
    // As the last argument, the option has nothing after it to take as its value, whether or not
    // the file names came before it.
    ProcessResult no_value = compile(dir, {"de.src", "de.lng", "--code-page"});
    EXPECT_EQ(no_value.status, 255);
    EXPECT_EQ(no_value.err, banner + "VORAC: --code-page needs a value\n" + vorac_usage);
    ProcessResult lacking = compile(dir, {"--code-page"});
    EXPECT_EQ(lacking.status, 255);
    EXPECT_EQ(lacking.err, banner + "VORAC: --code-page needs a value\n" + vorac_usage);
    // None of the refused runs above may have created an output file.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"de.src"});
}

TEST(CodePageVorac, SourceThatCannotBeConvertedLeavesThePreviousOutput) {
    TempDir dir;
    write_file(dir.file("de.src"),
               "L2\nLK\xc3\xb6ln\nL\xc5\x81\xc3\xb3"
               "d\xc5\xba \xe9\n");
    write_file(dir.file("de.lng"), "the previous file\n");
    ProcessResult r = compile(dir, {"--code-page=850", "de.src", "de.lng"});
    EXPECT_EQ(r.status, 240);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, banner +
                         "de.src:3: error: '\xc5\x81' (U+0141) is not in code page 850, so the "
                         "board cannot show it; write it with a character of that code page\n");
    // A refused source must not cost the user the language file of an earlier run.
    EXPECT_EQ(read_file(dir.file("de.lng")), "the previous file\n");
}

TEST(CodePageVorac, ByteOrderMarkAtTheStartIsPassedOverWithOrWithoutTheOption) {
    TempDir dir;
    const std::string source = "L2 messages\nLK\xc3\xb6ln\nLok\n";
    write_file(dir.file("plain.src"), source);
    write_file(dir.file("marked.src"), "\xef\xbb\xbf" + source);
    for (const std::vector<std::string>& with :
         {std::vector<std::string>{}, std::vector<std::string>{"--code-page=437"}}) {
        std::vector<std::string> plain = with;
        std::vector<std::string> marked = with;
        plain.insert(plain.end(), {"plain.src", "plain.lng"});
        marked.insert(marked.end(), {"marked.src", "marked.lng"});
        ProcessResult from_plain = compile(dir, plain);
        ProcessResult from_marked = compile(dir, marked);
        EXPECT_EQ(from_marked.status, 0);
        // The count shows that the header line was recognised right after the mark, and the mark
        // not taken for a part of it.
        EXPECT_EQ(from_marked.out.rfind("Pointer Table Elements: 2\n", 0), 0U) << from_marked.out;
        EXPECT_EQ(from_marked.out, from_plain.out);
        // Without the option the UTF-8 text brings a warning that names the source file, so the
        // names are made alike before the texts are compared. The loop ends because the new name
        // does not contain the old one.
        std::string err = from_marked.err;
        for (std::size_t at; (at = err.find("marked.src")) != std::string::npos;)
            err.replace(at, 10, "plain.src");
        EXPECT_EQ(err, from_plain.err);
        EXPECT_EQ(read_file(dir.file("marked.lng")), read_file(dir.file("plain.lng")));
    }
}

// The text in UTF-16, its mark first, in either order.
std::string in_utf16(const std::string& utf8, bool big_endian) {
    std::string bytes = big_endian ? "\xfe\xff" : "\xff\xfe";
    const auto* at = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t character = 0;
        // `utf8` must be valid: the loop moves on by the length returned and checks nothing.
        int length = decode_utf8(at + i, utf8.size() - i, character);
        i += static_cast<std::size_t>(length);
        std::u16string units;
        if (character < 0x10000) {
            units += static_cast<char16_t>(character);
        } else {
            // A character past U+FFFF takes a surrogate pair: for U+1F600 the rest is 0xf600,
            // whose upper ten bits give 0xd83d and whose lower ten give 0xde00.
            units += static_cast<char16_t>(0xd800 + ((character - 0x10000) >> 10));
            units += static_cast<char16_t>(0xdc00 + ((character - 0x10000) & 0x3ff));
        }
        for (char16_t unit : units) {
            auto high = static_cast<char>(unit >> 8);
            auto low = static_cast<char>(unit & 0xff);
            // Built from a list of two chars, which keeps the zero byte that each ASCII character
            // has; a C string would end there.
            bytes += big_endian ? std::string{high, low} : std::string{low, high};
        }
    }
    return bytes;
}

// Saved as UTF-16, the translation and its reference compile to the same
// bytes with the option, and are refused without it, before anything else
// is said of them.
TEST(CodePageVorac, Utf16SourceCompilesWithTheOptionAndIsRefusedWithoutIt) {
    TempDir dir;
    std::string utf8 = read_file(fixtures + "/deutsch.src");
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "FE FF" : "FF FE");
        write_file(dir.file("utf16.src"), in_utf16(utf8, big_endian));
        write_file(dir.file("de.lng"), "the previous file\n");
        ProcessResult r = compile(dir, {"utf16.src", "de.lng"});
        EXPECT_EQ(r.status, 240);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, banner + "utf16.src:1: error: the source is UTF-16 text (it begins with " +
                             (big_endian ? "FE FF" : "FF FE") +
                             "), which is read only to be converted: give the board's code page, "
                             "as in --code-page=437\n");
        EXPECT_EQ(read_file(dir.file("de.lng")), "the previous file\n");
        // Once converted, either byte order must give the very bytes that the UTF-8 form of this
        // source compiles to.
        r = compile(dir, {"--code-page=850", "utf16.src", "de.lng"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, banner);
        EXPECT_TRUE(read_file(dir.file("de.lng")) == read_file(fixtures + "/deutsch.lng"));
        write_file(dir.file("de.src"), utf8);
        // The option holds for the reference as well: here that file is UTF-16 while the
        // translation is UTF-8.
        r = compile(dir, {"--code-page=850", "--reference=utf16.src", "de.src", "de.lng"});
        EXPECT_EQ(r.status, 0) << r.err;
        // Without the option a UTF-16 reference is refused like a UTF-16 source, with its own name
        // in the message.
        r = compile(dir, {"--reference=utf16.src", "de.src", "de.lng"});
        EXPECT_EQ(r.status, 240);
        EXPECT_NE(r.err.find("utf16.src:1: error: the source is UTF-16 text"), std::string::npos)
            << r.err;
    }
}

// The checked-in file was compiled from the checked-in source on Linux; this
// holds every other system to its bytes.
TEST(CodePageVorac, TranslationInUtf8CompilesToTheBytesCheckedIn) {
    TempDir dir;
    ProcessResult r =
        run_process({vorac, "--code-page=850", fixtures + "/deutsch.src", dir.file("deutsch.lng")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, banner);
    EXPECT_TRUE(read_file(dir.file("deutsch.lng")) == read_file(fixtures + "/deutsch.lng"));
}

// The counterpart of compile() for vordec, run in the same directory so that the two can hand
// files to each other by bare names.
ProcessResult decompile(const TempDir& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {vordec};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {dir.path()});
}

// vordec --code-page=N X.LNG x.src, then VORAC --code-page=N x.src Y.LNG,
// gives Y.LNG the bytes of X.LNG.
TEST(CodePageVordec, TakesEveryUpperByteOfEveryPageRoundThroughUtf8) {
    for (std::uint16_t number : code_page_numbers()) {
        SCOPED_TRACE(option(number));
        TempDir dir;
        write_file(dir.file("page.src"), source_of_upper_half(page(number)));
        // Compiled from the page's own bytes, without the option, so that X.LNG owes nothing to
        // the conversion under test.
        ASSERT_EQ(compile(dir, {"page.src", "X.LNG"}).status, 0);
        ProcessResult decompiled = decompile(dir, {option(number), "X.LNG", "x.src"});
        ASSERT_EQ(decompiled.status, 0) << decompiled.err;
        EXPECT_EQ(decompiled.err, "");
        std::string source = read_file(dir.file("x.src"));
        std::string converted;
        ConversionFault fault;
        // Converting back with the library tells a source that is not UTF-8, or that holds a
        // character the page lacks, apart from a fault in VORAC further down.
        EXPECT_EQ(code_page_from_utf8(page(number), source, converted, fault), 0)
            << "the source is UTF-8 of characters the page has";
        std::string defined = in_utf8(page(number), upper_bytes(page(number), true));
        // These 40 bytes are at most 20 characters, so they lie within the first of the two halves
        // that the lines hold. The cut may fall inside a character, which does no harm to a search
        // for bytes.
        EXPECT_NE(source.find(defined.substr(0, 40)), std::string::npos);
        // The head tells the user the option with which the source has to be compiled again.
        EXPECT_NE(source.find("; The texts are in UTF-8, from code page " + std::to_string(number) +
                              ": compile it with VORAC " + option(number) + "\n"),
                  std::string::npos);
        ProcessResult compiled = compile(dir, {option(number), "x.src", "Y.LNG"});
        ASSERT_EQ(compiled.status, 0) << compiled.out;
        EXPECT_EQ(compiled.err, banner);
        // The round trip is judged by the compiled bytes, since the source text need not look like
        // the one it began as.
        EXPECT_TRUE(read_file(dir.file("Y.LNG")) == read_file(dir.file("X.LNG")));
    }
}

// `count` bytes, taking those of `bytes` in turn.
std::string cycled(const std::string& bytes, std::size_t count) {
    // `bytes` must not be empty, as its size is the divisor below. Of "ab", a count of 5 takes
    // "ababa".
    std::string taken;
    while (taken.size() < count) taken += bytes[taken.size() % bytes.size()];
    return taken;
}

// The texts whose lines the escape writer finds hardest, in the page: the
// longest ones, which fill all 253 bytes of a line counted in the page's
// bytes, not in the UTF-8 written.
std::string longest_texts(const CodePage& p) {
    const std::string defined = upper_bytes(p, true);
    // Each line comes to 253 bytes with what stands before its text: 1 + 252 for L, 4 + 249 for
    // "P-1 ", 5 + 248 for "P255 " and 6 + 247 for "A0041 ". In UTF-8 the same lines are far
    // longer.
    return "L1\nL" + cycled(defined, 252) + "\nP-1 " + cycled(defined, 249) + "\nP255 " +
           cycled(defined, 248) + "\nA0041 " + cycled(defined, 247) + "\n";
}

// And numeric escapes, among them those of the bytes that the page leaves
// undefined, before digits, in lines that fit only in the shortest form.
std::string escapes_before_digits(const CodePage& p) {
    const std::string defined = upper_bytes(p, true);
    const std::string undefined = upper_bytes(p, false);
    // A page that defines its whole upper half has no undefined byte to offer, so its first
    // defined one takes the place.
    const std::string odd = undefined.empty() ? defined.substr(0, 1) : undefined.substr(0, 1);
    // \x30 is the digit 0, so the compiled text has byte 26 with a digit right after it, which an
    // escape written for that byte must not take in.
    std::string source = "L4\nL" + cycled("\x1b[1m", 160) + "\\x1a\\x30 3345\n";
    // With the L and the eight characters of the two escapes this line is 249 bytes long, which
    // leaves four to spare.
    source += "L" + std::string(240, '\x01') + "\\x1a\\x30\n";
    source += "L" + cycled(defined, 230) + "\\x1a\\x30" + std::string(10, '\x01') + "\n";
    // The eight bytes in the middle are `odd` and the digit 1, four times over.
    source += "L" + cycled(defined, 210) + cycled(odd + "1", 8) + std::string(10, '\x01') + "\n";
    // Here `odd` stands before a decimal digit, before a letter that is also a hexadecimal digit,
    // and before another escape.
    source += "A0041 " + odd + "0" + odd + "a" + odd + "\\x1a" + cycled(defined, 200) + "\\x1b7\n";
    return source;
}

TEST(CodePageVordec, TakesTheHardestTextsRoundThroughUtf8) {
    for (std::uint16_t number : code_page_numbers()) {
        SCOPED_TRACE(option(number));
        for (bool longest : {true, false}) {
            TempDir dir;
            write_file(dir.file("page.src"),
                       longest ? longest_texts(page(number)) : escapes_before_digits(page(number)));
            ASSERT_EQ(compile(dir, {"page.src", "X.LNG"}).status, 0);
            ProcessResult decompiled = decompile(dir, {option(number), "X.LNG", "x.src"});
            ASSERT_EQ(decompiled.status, 0) << decompiled.err;
            std::string written = read_file(dir.file("x.src"));
            ProcessResult compiled = compile(dir, {option(number), "x.src", "Y.LNG"});
            ASSERT_EQ(compiled.status, 0) << compiled.out;
            EXPECT_TRUE(read_file(dir.file("Y.LNG")) == read_file(dir.file("X.LNG"))) << written;
            // The longest texts are written as they stand, each in one line
            // that the compiler reads without a warning.
            const bool shortest =
                written.find("; the next line is in its shortest form") != std::string::npos;
            // vordec puts this note above a line that it had to shorten, so it must be there for
            // the escapes and missing for the longest texts.
            EXPECT_EQ(shortest, !longest) << written;
            if (longest) {
                // The banner alone also shows that no line was cut, though each takes more than
                // 253 bytes in UTF-8.
                EXPECT_EQ(compiled.err, banner) << written;
            }
        }
    }
}

TEST(CodePageVordec, WritesTheCheckedInTranslationInUtf8) {
    TempDir dir;
    ProcessResult r =
        run_process({vordec, "--code-page", "850", fixtures + "/deutsch.lng", dir.file("de.src")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string source = read_file(dir.file("de.src"));
    // A message with an umlaut, one with box-drawing and shading characters, and a product text
    // must each appear as characters and not as escapes.
    for (const char* line : {"LKein Tr\xc3\xa4ger - Verbindung verloren\n",
                             "L\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94"
                             "\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90 Gr\xc3\xb6\xc3"
                             "\x9f"
                             "e: %lu Bytes, \xc2\xbd fertig \xe2\x96\x91\xe2\x96\x92\xe2"
                             "\x96\x93\xe2\x96\x88\n",
                             "P17 Telebit TrailBlazer \xc2\xabGr\xc3\xbc\xc3\x9f"
                             "e\xc2\xbb\n"})
        EXPECT_NE(source.find(line), std::string::npos) << line;
}

// A byte that the page leaves undefined stays an escape in the lines that
// have escapes; a product line has none.
TEST(CodePageVordec, ProductTextWithAByteThePageLeavesUndefinedIsNotWritten) {
    TempDir dir;
    write_file(dir.file("tr.src"),
               "L1\nLa\xd5"
               "b\nP5 Modem \xd5\nA0041 \xd5\n");
    // Compiled without the option, so that 0xd5, which code page 857 leaves undefined, reaches the
    // language file as it is.
    ASSERT_EQ(compile(dir, {"tr.src", "TR.LNG"}).status, 0);
    write_file(dir.file("tr.out"), "the previous source\n");
    ProcessResult r = decompile(dir, {"--code-page=857", "TR.LNG", "tr.out"});
    // One text that cannot be written refuses the whole file, and the source from before stays in
    // place.
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err,
              "vordec: TR.LNG: the default product text: the text holds byte 0xD5, which code "
              "page 857 leaves undefined, and a P line has no escapes\n");
    EXPECT_EQ(read_file(dir.file("tr.out")), "the previous source\n");

    // The same byte without the P line. The z after it is no hexadecimal digit, so the plain form
    // \xd5 is expected right before it.
    write_file(dir.file("tr.src"), "L1\nLa\xd5z\nA0041 \xd5\n");
    ASSERT_EQ(compile(dir, {"tr.src", "TR.LNG"}).status, 0);
    ProcessResult escaped = decompile(dir, {"--code-page=857", "TR.LNG", "tr.out"});
    EXPECT_EQ(escaped.status, 0);
    std::string source = read_file(dir.file("tr.out"));
    EXPECT_NE(source.find("La\\xd5z\n"), std::string::npos) << source;
    EXPECT_NE(source.find("A0041 \\xd5\n"), std::string::npos) << source;
    // The option is given this time, as vordec wrote UTF-8; the escape must still come back as the
    // bare byte 0xd5.
    ASSERT_EQ(compile(dir, {"--code-page=857", "tr.out", "BACK.LNG"}).status, 0);
    EXPECT_EQ(read_file(dir.file("BACK.LNG")), read_file(dir.file("TR.LNG")));
}

// The compiler converts the comment head too, so the file's name there must
// hold only characters that the code page has, and a long name is shortened
// by whole characters.
TEST(CodePageVordec, NameInTheHeadIsALineTheCompilerReads) {
    const std::string dictionary = "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x80\xd1\x8c";
    std::string folders = "\xd0\xaf" + dictionary;  // "ЯСловарь", then nine "Словарь"
    // The first folder is 2 + 14 bytes, and each of the nine others adds a slash and 14: 16 + 9 *
    // 15 = 151. With the 12 of "/ENGLISH.LNG" the path has 163.
    for (int i = 0; i < 9; ++i) folders += "/" + dictionary;
    struct Case {
        const char* name;
        std::string folders;
        std::string file;
        const char* option;
        std::string shown;
    };
    // Page 437 has ó but neither Ł nor ź, so the first name keeps the one and shows '?' for each
    // of the others. In the long path the half character at the cut is dropped whole, so the name
    // goes on with the letter after it.
    const Case cases[] = {
        {"characters the page lacks", "",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba.lng",
         "--code-page=437",
         "?\xc3\xb3"
         "d?.lng"},  // Łódź.lng
        // 163 bytes, of which the last 160 would begin inside the "С" of the
        // first folder.
        {"long Cyrillic path", folders, "ENGLISH.LNG", "--code-page=866",
         "...\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x80\xd1\x8c" + folders.substr(16) +
             "/ENGLISH.LNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("tr.src"), "L1\nLa\n");
        std::string path = c.file;
        if (!c.folders.empty()) {
            // Built from a std::u8string, so that the names are read as UTF-8 on Windows too,
            // where a plain string would be taken in the system's own code page.
            std::filesystem::create_directories(std::filesystem::path(dir.path()) /
                                                std::u8string(c.folders.begin(), c.folders.end()));
            path = c.folders + "/" + c.file;
        }
        ASSERT_EQ(compile(dir, {"tr.src", path}).status, 0);
        ProcessResult r = decompile(dir, {c.option, path, "tr.out"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string source = read_file(dir.file("tr.out"));
        // Found at 0, which means that the head is the first line of the source.
        EXPECT_EQ(source.rfind(
                      "; Quorvane language source, decompiled by vordec from " + c.shown + "\n", 0),
                  0U)
            << source;
        ProcessResult compiled = compile(dir, {c.option, "tr.out", "back.lng"});
        EXPECT_EQ(compiled.status, 0);
        // A name with a character that the page lacks would have the compiler refuse the source
        // for its comment.
        EXPECT_EQ(compiled.err, banner);
    }
}

TEST(CodePageVordec, UnknownCodePageIsAWrongCommandLine) {
    TempDir dir;
    write_file(dir.file("tr.src"), "L1\nLa\n");
    ASSERT_EQ(compile(dir, {"tr.src", "TR.LNG"}).status, 0);
    ProcessResult r = decompile(dir, {"--code-page=1251", "TR.LNG", "tr.out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "vordec: --code-page=1251: no such code page; give one of 437, 737, 775, 850, 852, "
              "855, 857, 860, 861, 862, 863, 864, 865, 866, 869\n"
              "Usage: vordec language_file [source_file]\nTry vordec --help for more.\n");
    // Neither the refused output nor anything left over from it is in the directory.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"TR.LNG", "tr.src"}));
}

constexpr std::size_t config_size = 86400;
constexpr std::size_t front_door_offset = 7938;

// The filler is not zero, so the text ends only at the zero byte put after it. That byte is
// counted in the length replaced, so the file keeps its size: "DOORWAY" replaces eight bytes by
// eight.
std::string config_with(const std::string& front_door) {
    std::string bytes(config_size, '\x5a');
    bytes.replace(front_door_offset, front_door.size() + 1, front_door + '\0');
    return bytes;
}

// Reads as far as the first zero byte after the offset, so a text stored without its own end would
// bring filler or an older text along.
std::string stored_text(const std::string& config) {
    return config.substr(front_door_offset,
                         config.find('\0', front_door_offset) - front_door_offset);
}

// What setdoor prints on standard output before anything else, the path it was started by
// included; `rest` is what the one run adds.
std::string setdoor_lines(const std::string& rest) {
    return "Front Door Configuration for Veskara 7.0\n" + setdoor + " \"<new front_door>\"\n" +
           rest;
}

TEST(CodePageSetdoor, StoresEveryUpperByteOfEveryPageFromUtf8AndShowsItBack) {
    for (std::uint16_t number : code_page_numbers()) {
        SCOPED_TRACE(option(number));
        std::string defined = upper_bytes(page(number), true);
        TempDir dir;
        std::string old_text = "DOORWAY";
        write_file(dir.file("bbscfg.dat"), config_with(old_text));
        // 31 bytes is the longest text that setdoor takes. A page with all 128 bytes defined needs
        // five runs, the last with only four, so that a short text is also stored over a longer
        // one.
        for (std::size_t at = 0; at < defined.size(); at += 31) {
            std::string text = defined.substr(at, 31);
            std::string typed = in_utf8(page(number), text);
            ProcessResult r = run_process({setdoor, option(number), typed}, {dir.path()});
            EXPECT_EQ(r.status, 0) << r.err;
            // The old text comes from the file, where the run before stored it in the page's
            // bytes, so this line tests the way back to UTF-8 as well.
            EXPECT_EQ(r.out, setdoor_lines("Old front_door: '" + in_utf8(page(number), old_text) +
                                           "'\nNew front_door: '" + typed + "'\n"));
            EXPECT_EQ(stored_text(read_file(dir.file("bbscfg.dat"))), text);
            old_text = text;
        }
    }
}

TEST(CodePageSetdoor, MeasuresTheTextInTheCodePage) {
    TempDir dir;
    write_file(dir.file("bbscfg.dat"), config_with("DOORWAY"));
    std::string thirty_one;
    for (int i = 0; i < 31; ++i) thirty_one += "\xc3\xbc";
    // These 31 characters are 62 bytes as typed but 31 once converted, each ü being 0x81 in page
    // 437, so they just fit. One more is refused.
    ProcessResult r = run_process({setdoor, "--code-page=437", thirty_one}, {dir.path()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(stored_text(read_file(dir.file("bbscfg.dat"))), std::string(31, '\x81'));
    ProcessResult longer =
        run_process({setdoor, "--code-page=437", thirty_one + "\xc3\xbc"}, {dir.path()});
    EXPECT_EQ(longer.status, 1);
    EXPECT_EQ(longer.out, setdoor_lines("New front_door is longer than 31 bytes\n"));
}

TEST(CodePageSetdoor, TextThatCannotBeConvertedIsNotStored) {
    TempDir dir;
    const std::string config = config_with("DOORWAY");
    write_file(dir.file("bbscfg.dat"), config);
    ProcessResult lacking = run_process({setdoor, "--code-page=437",
                                         "Willkommen in \xc5\x81\xc3\xb3"
                                         "d\xc5\xba"},
                                        {dir.path()});
    EXPECT_EQ(lacking.status, 1);
    EXPECT_EQ(
        lacking.out,
        setdoor_lines("New front_door holds '\xc5\x81' (U+0141), which code page 437 lacks\n"));
    // U+0085 is a control character, so the message gives its number alone and does not send it to
    // the terminal.
    ProcessResult control = run_process({setdoor, "--code-page=437", "a\xc2\x85"}, {dir.path()});
    EXPECT_EQ(control.status, 1);
    EXPECT_EQ(control.out,
              setdoor_lines("New front_door holds (U+0085), which code page 437 lacks\n"));
    if (!on_windows) {
        // Windows hands every argument over as characters.
        ProcessResult not_utf8 = run_process({setdoor, "--code-page=437", "K\xf6ln"}, {dir.path()});
        // 0xF6 occurs in no UTF-8 text, where the highest first byte of a character is 0xF4.
        EXPECT_EQ(not_utf8.status, 1);
        EXPECT_EQ(not_utf8.out, setdoor_lines("New front_door is not UTF-8 text: byte 0xF6 is no "
                                              "part of a character\n"));
    }
    // The whole file is compared after the refused runs, so that a change anywhere in it would
    // show, not only one in the text.
    EXPECT_TRUE(read_file(dir.file("bbscfg.dat")) == config);
}

TEST(CodePageSetdoor, UnknownCodePageIsAWrongCommandLine) {
    TempDir dir;
    const std::string config = config_with("DOORWAY");
    write_file(dir.file("bbscfg.dat"), config);
    ProcessResult r = run_process({setdoor, "--code-page=1250", "Hallo"}, {dir.path()});
    EXPECT_EQ(r.status, 1);
    // The two head lines stand alone: a wrong option ends the run before the old text is shown,
    // and the fault itself goes to standard error.
    EXPECT_EQ(r.out, setdoor_lines(""));
    EXPECT_EQ(r.err,
              "setdoor: --code-page=1250: no such code page; give one of 437, 737, 775, 850, "
              "852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869\n");
    EXPECT_TRUE(read_file(dir.file("bbscfg.dat")) == config);
}

TEST(CodePageSetdoor, WithoutTheOptionStoresTheBytesAsTyped) {
    TempDir dir;
    write_file(dir.file("bbscfg.dat"), config_with("DOORWAY"));
    ProcessResult r = run_process({setdoor, "K\xc3\xb6ln"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    // The text is stored although standard error has a warning, and ö stays the two bytes c3 b6.
    // In code page 437 those are the characters ├ and ╢, which the warning below shows as its
    // example.
    EXPECT_EQ(stored_text(read_file(dir.file("bbscfg.dat"))), "K\xc3\xb6ln");
    // As the compiler warns of a source in UTF-8 without the option.
    EXPECT_EQ(r.err,
              "setdoor: bytes above 127 are shown as they stand; give the board's code page, as "
              "in --code-page=437, to show them as the board does\n"
              "setdoor: warning: the new front_door is UTF-8 text, but the board shows every byte "
              "as a character of its DOS code page: '\xc3\xb6' shows as "
              "'\xe2\x94\x9c\xe2\x95\xa2' in code page 437; give the board's code page, as in "
              "--code-page=437, to convert the text\n");
}

}  // namespace
