// vordec as a program: its two streams, its exit status and the files it
// leaves, run as a child process in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "banner.h"
#include "process.h"
#include "short_of_memory.h"

namespace {

namespace fs = std::filesystem;

// The build passes both program paths in as macros. The tests start these executables as child
// processes and link nothing of theirs, so whatever is checked shows in a stream, an exit status
// or a file.
const std::string vordec = VORDEC_PATH;
const std::string vorac = VORAC_PATH;
// Compared byte for byte as the start of the report on a wrong command line, and searched for in
// the help, so a change of the usage text in vordec has to be made here too.
const std::string usage = "Usage: vordec language_file [source_file]\n";
const std::string previous_source = "; the previous source\n";
// The help's last line names the manual: a man page, or on Windows the text
// beside the program.
const std::string manual_line = on_windows
                                    ? "More in manual\\vordec.txt in the folder of vordec.exe.\n"
                                    : "More in man vordec.\n";

#if defined(FAILING_MALLOC_PATH)
const char* const failing_malloc = FAILING_MALLOC_PATH;
#else
// Null tells EveryFailedAllocationEndsTheRunCleanly to skip itself, while the rest of the file
// still compiles and runs.
const char* const failing_malloc = nullptr;
#endif

// english.src compiled, as english.lng in the directory.
void compile_example(const TempDir& dir) {
    ProcessResult r = run_process({vorac, EXAMPLES_DIR "/english.src", dir.file("english.lng")});
    // An ASSERT in a helper leaves only the helper: the calling test is marked as failed but goes
    // on, and its later checks then fail for want of english.lng. The compiler's output is printed
    // to show the cause.
    ASSERT_EQ(r.status, 0) << r.out;
}

TEST(VordecProgram, HelpGoesToStandardOutput) {
    // Each spelling is given as the only argument. With a second argument, -h is a file name
    // instead, as a case of the options test below shows.
    for (const char* request : {"--help", "-h", "-?", "/?"}) {
        ProcessResult r = run_process({vordec, request});
        EXPECT_EQ(r.status, 0) << request;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
        // The usage may stand anywhere in the help, but the manual line has to be the very end,
        // line feed included.
        EXPECT_TRUE(r.out.ends_with(manual_line)) << r.out;
    }
}

TEST(VordecProgram, VersionIsOneLine) {
    ProcessResult r = run_process({vordec, "--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vordec (vorac_tools) 2.50\n");
    EXPECT_EQ(r.err, "");
}

TEST(VordecProgram, WrongArgumentCountGivesStatus1) {
    TempDir dir;
    compile_example(dir);
    // No operand and three operands, each without and with `--`. The last two show that `--`
    // itself does not count as an operand: alone it still leaves the language file missing, and
    // before three names it does not hide that there is one too many.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{vordec},
          std::vector<std::string>{vordec, "english.lng", "a.src", "b.src"},
          std::vector<std::string>{vordec, "--"},
          std::vector<std::string>{vordec, "--", "english.lng", "a.src", "b.src"}}) {
        ProcessResult r = run_process(argv, {dir.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, usage + "Try vordec --help for more.\n");
        EXPECT_EQ(r.out, "");
    }
    // Neither a.src nor b.src was made, so the count is checked before anything is written.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"english.lng"});
}

// Options stand anywhere before `--`, each at most once; the operands keep
// their order, and `--help` and `--version` are requests wherever they
// stand before `--`. A wrong command line reads and writes nothing.
TEST(VordecProgram, OptionsAreTakenWhereverTheyStandBeforeTheEndOfOptions) {
    TempDir example;
    compile_example(example);
    const std::string plain = run_process({vordec, "english.lng"}, {example.path()}).out;
    const std::string in_437 =
        run_process({vordec, "--code-page=437", "english.lng"}, {example.path()}).out;
    const std::string help = run_process({vordec, "--help"}).out;
    const std::string version = "vordec (vorac_tools) 2.50\n";
    const std::string wrong = usage + "Try vordec --help for more.\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
        // When empty, the directory has to hold english.lng alone after the run, and `source` is
        // not looked at.
        std::string written;  // the source file written, if any
        std::string source;   // what it holds
    };
    // The cases come in pairs that differ by position. Before `--`, --code-page=437 changes the
    // text to in_437; after it, the same word names the output file, which then holds the plain
    // text; with out.src already given it is a third operand and gives status 1. A request for
    // help wins even over the unknown option --x. Last, -h beside another argument and --help
    // after `--` are read as language files, which do not exist, hence status 2.
    const Case cases[] = {
        {{"english.lng", "--code-page=437"}, 0, in_437, "", "", ""},
        {{"english.lng", "--code-page", "437", "out.src"}, 0, "", "", "out.src", in_437},
        {{"english.lng", "--", "--out.src"}, 0, "", "", "--out.src", plain},
        {{"english.lng", "--", "--code-page=437"}, 0, "", "", "--code-page=437", plain},
        {{"english.lng", "out.src", "--", "--code-page=437"}, 1, "", wrong, "", ""},
        {{"--codepage=437", "english.lng"},
         1,
         "",
         "vordec: unknown option '--codepage=437'; did you mean '--code-page'?\n",
         "",
         ""},
        {{"english.lng", "--reference=english.src"},
         1,
         "",
         "vordec: --reference is for --po and --html, the files of a translation\n" + wrong,
         "",
         ""},
        {{"--code-page=437", "english.lng", "out.src", "--code-page=437"},
         1,
         "",
         "vordec: --code-page is given twice\n",
         "",
         ""},
        {{"english.lng", "--code-page"},
         1,
         "",
         "vordec: --code-page needs a value\n" + wrong,
         "",
         ""},
        {{"english.lng", "out.src", "--help"}, 0, help, "", "", ""},
        {{"english.lng", "--version", "out.src"}, 0, version, "", "", ""},
        {{"--x", "english.lng", "--help"}, 0, help, "", "", ""},
        {{"--", "--help"}, 2, "", "vordec: --help: No such file or directory\n", "", ""},
        {{"-h", "english.lng"}, 2, "", "vordec: -h: No such file or directory\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TempDir dir;
        compile_example(dir);
        std::vector<std::string> argv{vordec};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult r = run_process(argv, {dir.path()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // The list is sorted because it is compared in order with what entries gives: --out.src
        // comes before english.lng, as '-' is less than 'e', but out.src comes after it.
        std::vector<std::string> files{"english.lng"};
        if (!c.written.empty()) files.push_back(c.written);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(entries(dir), files);
        if (!c.written.empty()) {
            EXPECT_EQ(read_file(dir.file(c.written)), c.source);
        }
    }
}

TEST(VordecProgram, NamesAfterTheEndOfOptionsAreTakenAsTheyStand) {
    TempDir dir;
    compile_example(dir);
    // After `--` the second operand is the output file even though it is spelled like a request,
    // so the source lands in a file called --help and standard output stays free of the help text.
    ProcessResult r = run_process({vordec, "--", "english.lng", "--help"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"--help", "english.lng"}));
}

TEST(VordecProgram, DecompilesToStandardOutput) {
    TempDir dir;
    compile_example(dir);
    ProcessResult r = run_process({vordec, "english.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // heading gives the language file's name as it stood on the command line.
    EXPECT_EQ(r.out.rfind("; Quorvane language source, decompiled by vordec from english.lng\n", 0),
              0u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"english.lng"});
}

// The whole road as a sysop takes it: the source written to a file,
// compiled again to the same bytes, no file left behind.
TEST(VordecProgram, WritesASourceThatCompilesToTheSameFile) {
    TempDir dir;
    compile_example(dir);
    ProcessResult r = run_process({vordec, "english.lng", "english.src"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "english.src"}));
    // Both ways of output have to give the same bytes. That holds because the heading names the
    // language file, which is the same in both runs, and not the file written.
    EXPECT_EQ(read_file(dir.file("english.src")),
              run_process({vordec, "english.lng"}, {dir.path()}).out);
    ProcessResult again = run_process({vorac, "english.src", "again.lng"}, {dir.path()});
    ASSERT_EQ(again.status, 0) << again.out;
    // The bytes are compared, not just the status: a text or table changed on the way through the
    // source would still compile.
    EXPECT_EQ(read_file(dir.file("again.lng")), read_file(dir.file("english.lng")));
}

TEST(VordecProgram, ReplacesAnExistingSourceAndKeepsItsPermissions) {
    TempDir dir;
    compile_example(dir);
    write_file(dir.file("english.src"), previous_source);
    // Read and write for the owner alone is narrower than what a new file gets under a common
    // umask such as 022, so a replacement that did not take over the old permissions would show
    // below.
    fs::permissions(dir.file("english.src"), fs::perms::owner_read | fs::perms::owner_write);
    // Windows keeps fewer permissions than it is given.
    const fs::perms permissions = fs::status(dir.file("english.src")).permissions();
    ProcessResult r = run_process({vordec, "english.lng", "english.src"}, {dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Makes sure that the file really was replaced; otherwise unchanged permissions would prove
    // nothing.
    EXPECT_NE(read_file(dir.file("english.src")), previous_source);
    EXPECT_EQ(fs::status(dir.file("english.src")).permissions(), permissions);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "english.src"}));
}

TEST(VordecProgram, UnreadableFileGivesStatus2) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    struct Case {
        std::string path;
        std::string err;
    };
    // A missing file and a directory fail in different ways, yet both have to give status 2. The
    // wording is expected to be the same on Windows as elsewhere.
    for (const Case& c : {Case{"missing.lng", "vordec: missing.lng: No such file or directory\n"},
                          Case{"sub", "vordec: sub: Is a directory\n"}}) {
        ProcessResult r = run_process({vordec, c.path, "out.src"}, {dir.path()});
        EXPECT_EQ(r.status, 2) << c.path;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // out.src was named in both runs and is not there: the output is not created before the
    // language file has been read.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"sub"});
}

// Paths longer than the 260 characters that the old Windows calls take, as
// a user's documents are often nested that deep, are read and written alike.
TEST(VordecProgram, FilesDeepInFoldersGoRoundAsOthers) {
    TempDir dir;
    std::string deep = dir.path();
    // Six folders, a to f, of 50 characters and a slash each add 306 characters to the temporary
    // path. Each single name stays well below the usual limit of 255 for one component, so only
    // the length of the whole path is put to the test. The levels are made one by one, as
    // create_directory does not make missing parents.
    for (char letter = 'a'; letter < 'g'; ++letter) {
        deep += "/" + std::string(50, letter);
        fs::create_directory(deep);
    }
    ASSERT_GT(deep.size(), 300u);
    write_file(deep + "/english.src", read_file(EXAMPLES_DIR "/english.src"));
    // The order matters, as each run reads what an earlier one wrote: english.lng, then back.src
    // from it, then back.lng from that. The reference in the last run makes the compiler open a
    // long path for that option as well.
    const std::vector<std::string> runs[] = {
        {vorac, deep + "/english.src", deep + "/english.lng"},
        {vordec, deep + "/english.lng", deep + "/back.src"},
        {vorac, "--reference=" + deep + "/english.lng", deep + "/back.src", deep + "/back.lng"},
    };
    for (const std::vector<std::string>& argv : runs) {
        ProcessResult r = run_process(argv);
        ASSERT_EQ(r.status, 0) << argv[1] << "\n" << r.out << r.err;
    }
    EXPECT_EQ(read_file(deep + "/back.lng"), read_file(deep + "/english.lng"));
}

// The offset and what is wrong, on one line; nothing written, an existing
// source left as it was.
TEST(VordecProgram, MalformedFileGivesStatus3AndWritesNothing) {
    using namespace std::string_literals;
    TempDir dir;
    compile_example(dir);
    // The offsets expected below belong to this very file, 1339 bytes long. Its last part, the 24
    // bytes of ANSI map data, starts at 1315, so cutting the file to 1338 bytes leaves 23 of them,
    // and one byte more puts the surplus at offset 1339. A change of the example that alters its
    // length changes these numbers.
    std::string bytes = read_file(dir.file("english.lng"));
    struct Case {
        std::string name;
        std::string bytes;
        std::string err;
    };
    // The s suffix keeps the zero bytes of two_faults.lng, which a plain literal would lose at the
    // first one. There the count and the block length take 4 bytes and each address 4 more, so
    // message 1's address stands at offset 8. For english.src the first two bytes, 'L' and '3',
    // are 0x4c and 0x33, which read as a little-endian word give 0x334c, or 13132.
    const Case cases[] = {
        {"empty.lng", "",
         "vordec: empty.lng: offset 0: the file ends inside the message count, which needs 2 "
         "bytes; 0 bytes left\n"},
        {"short.lng", bytes.substr(0, 1338),
         "vordec: short.lng: offset 1315: the file ends inside the ANSI map data, which needs "
         "24 bytes; 23 bytes left\n"},
        {"long.lng", bytes + "x",
         "vordec: long.lng: offset 1339: the file goes on after the end of the ANSI map data\n"},
        {"huge.lng", bytes + std::string(100000, 'x'),
         "vordec: huge.lng: offset 1339: the file goes on after the end of the ANSI map data\n"},
        // The segment parts of the fixup array come before the text block
        // that has no zero byte.
        {"two_faults.lng", "\2\0\3\0\0\0\1\0\0\0\5\0abc"s,
         "vordec: two_faults.lng: offset 8: message 1: address 0005:0000 has another segment "
         "part than message 0, 0001:0000\n"},
        {"english.src", "L3 messages\nLHello\n",
         "vordec: english.src: offset 0: message count 13132 is above 1000 (this looks like a "
         "language source: vordec reads the file that VORAC compiles from one)\n"},
    };
    // Written once, before all the runs, and compared after the last, so a single run that touched
    // it would show.
    write_file(dir.file("out.src"), previous_source);
    for (const Case& c : cases) {
        write_file(dir.file(c.name), c.bytes);
        // Each file is tried with an output file and without. The report has to be the same, and
        // in the second form no part of a source may reach standard output before the fault is
        // found.
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{vordec, c.name, "out.src"},
              std::vector<std::string>{vordec, c.name}}) {
            ProcessResult r = run_process(argv, {dir.path()});
            EXPECT_EQ(r.status, 3) << c.name;
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out, "");
        }
        // Removes the case's input, so that the final listing shows only english.lng and out.src
        // and would reveal a file left by vordec.
        std::remove(dir.file(c.name).c_str());
    }
    EXPECT_EQ(read_file(dir.file("out.src")), previous_source);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "out.src"}));
}

// A 16-bit value as the file stores it, low byte first: 0x1234 becomes the bytes 34 12.
std::string word(std::uint16_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

// The table of far addresses, four bytes each with the offset before the segment: offset 0x14 in
// segment 0x1234 becomes 14 00 34 12.
std::string addresses(std::uint16_t segment, const std::vector<std::uint16_t>& offsets) {
    std::string bytes;
    for (std::uint16_t offset : offsets) bytes += word(offset) + word(segment);
    return bytes;
}

// A compiled file with its messages at the offsets given, and product codes
// 254 and 255 at one offset, every other code at another.
std::string file_with_texts(std::uint16_t message_segment,
                            const std::vector<std::uint16_t>& message_offsets,
                            const std::string& message_block, std::uint16_t product_segment,
                            std::uint16_t product_offset, std::uint16_t other_offset,
                            const std::string& product_block) {
    // There are 256 codes, so the product table takes 1024 bytes whatever the texts are.
    // product_offset goes to codes 0 to 253 and other_offset to 254 and 255; the same value for
    // both makes all codes share one text.
    std::vector<std::uint16_t> codes(256, product_offset);
    codes[254] = codes[255] = other_offset;
    // Both tables have one form: count, block length, addresses, block, then two zero words. The
    // counts and lengths are cut to 16 bits, so a block has to stay below 65536 bytes. The offsets
    // in the expected reports follow from this order.
    return word(static_cast<std::uint16_t>(message_offsets.size())) +
           word(static_cast<std::uint16_t>(message_block.size())) +
           addresses(message_segment, message_offsets) + message_block + word(0) + word(0) +
           word(256) + word(static_cast<std::uint16_t>(product_block.size())) +
           addresses(product_segment, codes) + product_block + word(0) + word(0);
}

// Messages and product codes are held to one rule: texts that several of
// them share decompile, and bases that the texts cannot decide are refused
// with one line, alike for both tables.
TEST(VordecProgram, MessagesAndProductsAreHeldToOneRule) {
    using namespace std::string_literals;
    TempDir dir;
    struct Case {
        std::string name;
        std::string bytes;
        int status;
        std::string err;
    };
    // In message_bases.lng the texts start at 0, 2, 4 and 6 of the block and the addresses are
    // 0x14 and 0x16. Base 0x10 makes them texts 4 and 6, base 0x12 texts 2 and 4, base 0x14 texts
    // 0 and 2; each leaves a later text unused, so none is better. Its address table starts at
    // offset 4. In product_bases.lng it starts at 27: 4 bytes of header, 8 of addresses, 7 of
    // texts, 4 of zero words, and 4 for the next count and length.
    const Case cases[] = {
        {"messages_shared.lng", file_with_texts(1, {0, 0}, "Hi\0"s, 2, 0, 0, ""), 0, ""},
        {"products_shared.lng", file_with_texts(1, {0, 3}, "Hi\0Bye\0"s, 2, 0, 2, "d\0e\0"s), 0,
         ""},
        {"message_bases.lng", file_with_texts(0x1234, {0x14, 0x16}, "a\0b\0c\0d\0"s, 2, 0, 0, ""),
         3,
         "vordec: message_bases.lng: offset 4: the message addresses fit 3 bases, 1234:0010, "
         "1234:0012 and 1234:0014, and each leaves a text other than the first unaddressed\n"},
        {"product_bases.lng",
         file_with_texts(1, {0, 3}, "Hi\0Bye\0"s, 0x3000, 0x104, 0x106, "a\0b\0c\0d\0"s), 3,
         "vordec: product_bases.lng: offset 27: the product code addresses fit 3 bases, 3000:0100, "
         "3000:0102 and 3000:0104, and each leaves a text other than the first unaddressed\n"},
    };
    for (const Case& c : cases) {
        write_file(dir.file(c.name), c.bytes);
        ProcessResult r = run_process({vordec, c.name, "out.src"}, {dir.path()});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // A refused file gives no source to look at. An out.src in the directory would then be the
        // one from an earlier case.
        if (c.status != 0) continue;
        // With shared texts the compiler may lay the block out differently, which the source
        // itself has to say. For that reason the compiled result is not compared with the input
        // here, only required to compile.
        EXPECT_NE(read_file(dir.file("out.src"))
                      .find("so its layout differs while its tables are the same"),
                  std::string::npos);
        ProcessResult again = run_process({vorac, "out.src", "again.lng"}, {dir.path()});
        EXPECT_EQ(again.status, 0) << again.out;
        // Standard error is compared as a whole, so a warning from the compiler beside its banner
        // fails the test.
        EXPECT_EQ(again.err, vorac_banner);
    }
}

// A file from elsewhere whose texts no source line can give back: the first
// one named, status 4, nothing written.
TEST(VordecProgram, UnwritableTextsGiveStatus4AndWriteNothing) {
    TempDir dir;
    compile_example(dir);
    std::string bytes = read_file(dir.file("english.lng"));
    // "Unknown modem" at offset 0 of the product block becomes " nknown modem".
    std::size_t default_text = bytes.find("Unknown modem");
    // Without this check a missing text would make the next line write at npos, far outside the
    // string.
    ASSERT_NE(default_text, std::string::npos);
    bytes[default_text] = ' ';
    // "Hayes Smartmodem 2400", the text of product code 1, ends in a blank.
    std::size_t product = bytes.find("2400");
    // Here npos + 3 would wrap round to 2 and change the length of the message block instead of a
    // product text.
    ASSERT_NE(product, std::string::npos);
    // The last 0 of "2400" becomes the blank. Both edits replace one byte by one, so lengths and
    // offsets stay valid and the file fails for its texts alone, with status 4 rather than 3.
    bytes[product + 3] = ' ';
    write_file(dir.file("odd.lng"), bytes);
    // The file now has two texts that cannot be written. The report below names the default text
    // only, which shows that vordec stops at the first.
    ProcessResult r = run_process({vordec, "odd.lng", "odd.src"}, {dir.path()});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "vordec: odd.lng: the default product text: the text starts with a blank, which a "
              "P line skips\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "odd.lng"}));
}

// Without --code-page the texts are written as their bytes stand: one line
// on standard error says so, and where they are UTF-8 text, which the board
// shows byte by byte, warns as the compiler does of the source.
TEST(VordecProgram, TextsAboveAsciiWithoutACodePageAreToldOnStandardError) {
    TempDir dir;
    struct Case {
        std::string name;
        std::string source;
        std::string err;
    };
    // The same German letter in two forms: c3 b6 is its UTF-8 form, 94 its byte in code page 437.
    // A lone 94 is not valid UTF-8, so the two files get different reports. The plain ASCII file
    // has to give none.
    const Case cases[] = {
        {"ascii", "L1\nLHallo\n", ""},
        {"utf8", "L1\nLK\xc3\xb6ln\nP-1 Gr\xc3\xbc\xc3\x9f\n",
         "vordec: utf8.lng: warning: the texts are UTF-8 text, but the board shows every byte as "
         "a character of its DOS code page; give the board's code page to VORAC, as in VORAC "
         "--code-page=437, to convert them\n"},
        {"cp437", "L1\nLK\x94ln\n",
         "vordec: cp437.lng: the texts hold bytes above 127, written as they stand; give the "
         "board's code page, as in --code-page=437, to write them in UTF-8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file(c.name + ".src"), c.source);
        // Compiled without --code-page, so that the bytes above 127 reach the language file
        // unconverted; only then can vordec meet UTF-8 text in it.
        ASSERT_EQ(run_process({vorac, c.name + ".src", c.name + ".lng"}, {dir.path()}).status, 0);
        ProcessResult r = run_process({vordec, c.name + ".lng", "out.src"}, {dir.path()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        ProcessResult again = run_process({vorac, "out.src", "again.lng"}, {dir.path()});
        EXPECT_EQ(again.status, 0) << again.out;
        // The report is only advice: the source still has to compile back to the same bytes, again
        // without a code page.
        EXPECT_EQ(read_file(dir.file("again.lng")), read_file(dir.file(c.name + ".lng")));
        // Told to standard error as well where the source goes to standard output.
        ProcessResult to_output = run_process({vordec, c.name + ".lng"}, {dir.path()});
        EXPECT_EQ(to_output.out, read_file(dir.file("out.src")));
        EXPECT_EQ(to_output.err, c.err);
        // Once a code page is given nothing is left to tell, not even for the file whose texts
        // happen to be UTF-8.
        ProcessResult in_a_code_page =
            run_process({vordec, "--code-page=437", c.name + ".lng"}, {dir.path()});
        EXPECT_EQ(in_a_code_page.status, 0);
        EXPECT_EQ(in_a_code_page.err, "");
    }
}

TEST(VordecProgram, SourceThatCannotBeWrittenGivesStatus5) {
    TempDir dir;
    compile_example(dir);
    fs::create_directory(dir.file("sub"));
    // An existing directory, a file in a folder that does not exist, and a name with a slash at
    // its end. Only the start of each report is compared, because the system's reason after it
    // differs.
    for (const std::string output : {"sub", "missing/out.src", "sub/"}) {
        ProcessResult r = run_process({vordec, "english.lng", output}, {dir.path()});
        EXPECT_EQ(r.status, 5) << output;
        EXPECT_EQ(r.err.rfind("vordec: " + output + ": ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // No temporary file was left in the folder either.
    EXPECT_TRUE(fs::is_empty(dir.file("sub")));
}

TEST(VordecProgram, NeverWritesOverTheLanguageFile) {
    TempDir dir;
    compile_example(dir);
    const std::string bytes = read_file(dir.file("english.lng"));
    fs::create_hard_link(dir.file("english.lng"), dir.file("hard.lng"));
    // Symbolic links are POSIX's.
    if (!on_windows) fs::create_symlink("english.lng", dir.file("soft.lng"));
    // The names stand for one file reached in four ways. ./english.lng defeats a comparison of the
    // names as text, and the hard link has a path of its own that resolves to nothing else, so the
    // files themselves have to be compared.
    for (const std::string output : {"english.lng", "./english.lng", "hard.lng", "soft.lng"}) {
        if (on_windows && output == "soft.lng") continue;
        ProcessResult r = run_process({vordec, "english.lng", output}, {dir.path()});
        EXPECT_EQ(r.status, 5) << output;
        EXPECT_EQ(r.err, "vordec: " + output + ": is the language file itself\n");
        // Checked after each run, since a damaged file would make the later runs fail for another
        // reason.
        EXPECT_EQ(read_file(dir.file("english.lng")), bytes);
    }
    std::vector<std::string> expected{"english.lng", "hard.lng"};
    if (!on_windows) expected.push_back("soft.lng");
    EXPECT_EQ(entries(dir), expected);
}

// The names are given, printed and made as UTF-8 on every system; on
// Windows they reach the system in UTF-16.
TEST(VordecProgram, NamesWithCharactersBeyondAsciiAreReadAndWritten) {
    TempDir dir;
    compile_example(dir);
    const std::string compiled = "Sprache-\xc3\x9c\xe6\x97\xa5.lng";
    // The literal is split because a hex escape takes all the hex digits that follow: without the
    // break, \x9f and the letter e would be read as one number too large for a char.
    const std::string source =
        "Gr\xc3\xb6\xc3\x9f"
        "e-\xe2\x98\x8e.src";
    write_file(dir.file(compiled), read_file(dir.file("english.lng")));
    ProcessResult r = run_process({vordec, compiled, source}, {dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        read_file(dir.file(source))
            .rfind("; Quorvane language source, decompiled by vordec from " + compiled + "\n", 0),
        0u);
    // The names are expected in the order of their bytes: 'G', then 'S', then 'e', capitals before
    // small letters.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"Gr\xc3\xb6\xc3\x9f"
                                                      "e-\xe2\x98\x8e.src",
                                                      compiled, "english.lng"}));
}

TEST(VordecProgram, FullDeviceGivesStatus5) {
    // /dev/full is a Linux device that can be opened but fails each write for lack of space, which
    // tests the error of writing apart from that of opening.
    if (on_windows || !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    compile_example(dir);
    ProcessResult r = run_process({vordec, "english.lng", "/dev/full"}, {dir.path()});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "vordec: /dev/full: No space left on device\n");
}

// A write past the file size limit (ulimit -f): vordec itself ignores the
// limit's signal, so the failure is reported.
TEST(VordecProgram, WriteFailureKeepsThePreviousSource) {
    if (on_windows) GTEST_SKIP() << "Windows cannot limit the size of the files a process writes";
    TempDir dir;
    compile_example(dir);
    write_file(dir.file("out.src"), previous_source);
    // The 100 is the limit on the size of a file written, far less than the example's source
    // needs, so the write has to fail partway.
    ProcessOptions options{dir.path(), 100};
    ProcessResult r = run_process({vordec, "english.lng", "out.src"}, options);
    // By default the limit's signal would kill the process, and there would be no exit status and
    // no message. With the signal ignored, the write returns an error that vordec can report as
    // status 5.
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "vordec: out.src: File too large\n");
    EXPECT_EQ(read_file(dir.file("out.src")), previous_source);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "out.src"}));
}

// vordec writes through the compiler's output file, so a signal that lands
// while the temporary file exists removes it in the same way: Ctrl-C,
// Ctrl-\ or a closed pipe.
#if defined(DISTURB_CALLS_PATH)
TEST(VordecProgram, SignalDuringTheWriteRemovesTheTemporaryFile) {
    // Each signal is tried with and without an earlier out.src: in the one case it has to survive,
    // in the other no partial file may appear.
    for (int signal_number : {SIGINT, SIGQUIT, SIGPIPE}) {
        for (bool previous : {true, false}) {
            TempDir dir;
            compile_example(dir);
            if (previous) write_file(dir.file("out.src"), previous_source);
            ProcessOptions options{dir.path()};
            options.environment = preload_environment(DISTURB_CALLS_PATH);
            // The shim reads its orders from these variables: the chosen signal at the first
            // fsync, when the data is in the temporary file but has not yet taken the place of
            // out.src.
            options.environment.insert(options.environment.end(),
                                       {"DISTURB_CALL=fsync", "DISTURB_NUMBER=1",
                                        "DISTURB_SIGNAL=" + std::to_string(signal_number)});
            ProcessResult r = run_process({vordec, "english.lng", "out.src"}, options);
            SCOPED_TRACE(std::string(strsignal(signal_number)) +
                         (previous ? " over a previous source" : " with no previous source"));
            // After cleaning up, vordec has to end by the signal itself and not with an ordinary
            // status, so that the shell or script that started it can see the interruption.
            EXPECT_EQ(r.signal, signal_number) << "exited with " << r.status;
            if (previous) {
                EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "out.src"}));
                EXPECT_EQ(read_file(dir.file("out.src")), previous_source);
            } else {
                EXPECT_EQ(entries(dir), std::vector<std::string>{"english.lng"});
            }
        }
    }
}
#else
// The same test name in both branches lets a build without the shim report the test as skipped
// rather than not list it at all.
TEST(VordecProgram, SignalDuringTheWriteRemovesTheTemporaryFile) {
    GTEST_SKIP() << "the signal is sent by a shim loaded with LD_PRELOAD";
}
#endif

// Under any limit on its address space vordec loads, writes the source or
// ends with 250, never by a signal, and leaves the previous source when it
// ends with 250. The system gives 127 only where it cannot load the program.
TEST(VordecProgram, EveryAddressSpaceLimitEndsTheRunWithItsStatus) {
    if (on_windows) GTEST_SKIP() << "Windows sets no limit on a process's address space";
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
    TempDir dir;
    compile_example(dir);
    ProcessOptions options{dir.path()};
    // The first lambda puts the previous source back, as a run that succeeds replaces it; the
    // second lists the directory, which has to match the two names given; the last checks what a
    // run that ended for want of memory said and left behind.
    expect_only_documented_statuses_short_of_memory(
        {vordec, "english.lng", "out.src"}, options,
        [&] { write_file(dir.file("out.src"), previous_source); }, [&] { return entries(dir); },
        {"english.lng", "out.src"},
        [&](const ProcessResult& r) {
            EXPECT_EQ(r.err, "vordec: out of memory\n");
            EXPECT_EQ(read_file(dir.file("out.src")), previous_source);
        });
}

// Memory running out at any one place ends the run with a report and a
// status of its own, never a crash, and leaves the previous source and no
// temporary file behind.
TEST(VordecProgram, EveryFailedAllocationEndsTheRunCleanly) {
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer's own malloc cannot be replaced";
    if (failing_malloc == nullptr) GTEST_SKIP() << "malloc is made to fail with LD_PRELOAD";
    TempDir dir;
    compile_example(dir);
    // Taken from a run in which no allocation fails, to compare with each run that gets through.
    const std::string expected = run_process({vordec, "english.lng"}, {dir.path()}).out;
    const std::string preload = "LD_PRELOAD=" + std::string(failing_malloc);
    int successes_in_a_row = 0;
    bool out_of_memory_reported = false;
    // Run number n has its nth malloc fail. One success does not prove that the last allocation
    // has been passed, because a library may do without a buffer it could not get. Twenty in a row
    // are taken as the end, and a failure in between starts the count again.
    for (int call = 1; successes_in_a_row < 20; ++call) {
        // A bound on the loop, which would otherwise go on for ever if the runs kept failing.
        ASSERT_LT(call, 2000) << "the run never succeeded";
        // Put back before each run, since a successful one has replaced it and the check after a
        // failure needs it.
        write_file(dir.file("out.src"), previous_source);
        ProcessOptions options{dir.path()};
        options.environment = {preload, "FAILING_MALLOC_CALL=" + std::to_string(call)};
        ProcessResult r = run_process({vordec, "english.lng", "out.src"}, options);
        SCOPED_TRACE("malloc call " + std::to_string(call) + " fails: " + r.err);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"english.lng", "out.src"}));
        successes_in_a_row = r.status == 0 ? successes_in_a_row + 1 : 0;
        if (r.status == 0) {
            // A run that reports success in spite of a failed allocation has to have written the
            // whole source, not a shortened one.
            EXPECT_EQ(read_file(dir.file("out.src")), expected);
            continue;
        }
        // 250 is the status for memory running out; 2 and 5 are accepted as well, because the
        // failed allocation can show as an error of reading the language file or writing the
        // source.
        EXPECT_TRUE(r.status == 2 || r.status == 5 || r.status == 250) << r.status;
        EXPECT_EQ(read_file(dir.file("out.src")), previous_source);
        out_of_memory_reported |= r.status == 250 && r.err == "vordec: out of memory\n";
    }
    // Guards the test itself: if the preloaded malloc had no effect, the first twenty runs would
    // all succeed and the loop would end without having tested a failure.
    EXPECT_TRUE(out_of_memory_reported);
}

}  // namespace
