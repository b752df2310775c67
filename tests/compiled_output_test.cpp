// Compiles language sources with VORAC and reads each output the way the
// communications program would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "banner.h"
#include "compiled_file_reader.h"
#include "process.h"

namespace {

using namespace std::string_literals;

struct Compiled {
    ProcessResult run;
    // Stays empty when the run leaves no output file.
    std::string bytes;
};

// The output name is fixed, so two runs in one directory write the same file. The bytes are read
// into memory before returning, which keeps an earlier result intact.
Compiled compile(const TempDir& dir, const std::string& source_path) {
    Compiled compiled;
    compiled.run = run_process({VORAC_PATH, source_path, dir.file("out.lng")});
    if (std::filesystem::exists(dir.file("out.lng")))
        compiled.bytes = read_file(dir.file("out.lng"));
    return compiled;
}

TEST(CompiledOutput, EveryExampleIsReadable) {
    int examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".src") continue;
        ++examples;
        // A new directory for each example, so that a run without output cannot be judged by the
        // file of the one before.
        TempDir dir;
        Compiled compiled = compile(dir, entry.path().string());
        ASSERT_EQ(compiled.run.status, 0) << entry.path() << "\n" << compiled.run.out;
        // The banner is the whole of the error output when there is nothing to warn of, so
        // comparing for equality catches a warning even in a run with status 0.
        EXPECT_EQ(compiled.run.err, vorac_banner) << "an example that warns: " << entry.path();
        CompiledFile file;
        FileFault fault;
        EXPECT_EQ(read_compiled_file(compiled.bytes, file, fault), CompiledRead::accepted)
            << entry.path() << ": offset " << fault.offset << ": " << fault.what;
    }
    // Without this the test would pass on a directory with no example in it.
    EXPECT_GT(examples, 0);
}

std::string example_source() { return read_file(EXAMPLES_DIR "/english.src"); }

// Two lines, the number that the Ctrl-Z warning below has to state. A change here must be carried
// over to that text.
const std::string appended = "T4700 4800\r\nP3 My modem\r\n";

// Translators copy the example and add their lines at its end.
TEST(CompiledOutput, LinesAppendedToACopyOfTheExampleAreCompiled) {
    TempDir dir;
    write_file(dir.file("de.src"), example_source() + appended);
    Compiled compiled = compile(dir, dir.file("de.src"));
    ASSERT_EQ(compiled.run.status, 0) << compiled.run.out;
    EXPECT_EQ(compiled.run.err, vorac_banner);
    CompiledFile file;
    FileFault fault;
    ASSERT_EQ(read_compiled_file(compiled.bytes, file, fault), CompiledRead::accepted)
        << fault.what;
    // Remaps keep the order of the source, so the appended line is the last entry whatever the
    // example holds.
    EXPECT_EQ(file.terminal_remaps.back(), (CompiledRemap{0x4700, 0x4800}));
    EXPECT_EQ(file.products[3], "My modem");
}

// The same lines after a Ctrl-Z, as a DOS editor leaves it at the end, are
// not read: the file is the example's, and a warning names the Ctrl-Z.
TEST(CompiledOutput, LinesAfterAFinalCtrlZAreNamedButNotRead) {
    TempDir dir;
    const std::string example = example_source();
    write_file(dir.file("en.src"), example);
    write_file(dir.file("de.src"), example + "\x1a" + appended);
    Compiled english = compile(dir, dir.file("en.src"));
    Compiled german = compile(dir, dir.file("de.src"));
    ASSERT_EQ(german.run.status, 0) << german.run.out;
    EXPECT_EQ(german.run.out, english.run.out);
    EXPECT_EQ(german.bytes, english.bytes);
    // Line breaks before the Ctrl-Z plus one give its line: if the example ends in a line break,
    // the Ctrl-Z opens the next line.
    auto ctrl_z_line = std::count(example.begin(), example.end(), '\n') + 1;
    EXPECT_EQ(german.run.err, std::string(vorac_banner) + dir.file("de.src") + ":" +
                                  std::to_string(ctrl_z_line) +
                                  ": warning: a Ctrl-Z (byte 26) ends the source here: 2 lines of "
                                  "text after it are not read; delete the Ctrl-Z to have them "
                                  "read\n");
}

TEST(CompiledOutput, HoldsWhatTheSourceSays) {
    TempDir dir;
    // Line ends are mixed on purpose of coverage, with and without a carriage return. The result
    // shows that \b stands for a blank, that a message keeps its blanks up to the semicolon while
    // a product text loses those around it, and that P-1 gives the text for codes without a line
    // of their own.
    write_file(dir.file("in.src"),
               "; every kind of line\r\n"
               "L3 messages\r\n"
               "LHello\\bworld\\n\r\n"
               "L  blanks kept   ; remark\n"
               "?DOSLTab\\x09here\n"
               "C skipped\n"
               "T4800 4900\n"
               "Tabc\n"
               "U011B 0003\n"
               "P-1 Unknown modem\n"
               "P7   Courier HST   \n"
               "P300 out of range\n"
               "A4800 \\x1b[A\n"
               "A  41 x\\0 remark\n"
               "\x1aLnot read\n");
    Compiled compiled = compile(dir, dir.file("in.src"));
    ASSERT_EQ(compiled.run.status, 0) << compiled.run.out;
    CompiledFile file;
    FileFault fault;
    ASSERT_EQ(read_compiled_file(compiled.bytes, file, fault), CompiledRead::accepted)
        << fault.what;
    EXPECT_EQ(file.messages,
              (std::vector<std::string>{"Hello world\n", "  blanks kept   ", "Tab\there"}));
    // A T line with a single value gets 0 as its second: "Tabc" becomes {0xabc, 0}.
    EXPECT_EQ(file.terminal_remaps, (std::vector<CompiledRemap>{{0x4800, 0x4900}, {0xabc, 0}}));
    EXPECT_EQ(file.unattended_remaps, (std::vector<CompiledRemap>{{0x011b, 0x0003}}));
    std::vector<std::string> products(256, "Unknown modem");
    products[7] = "Courier HST";
    EXPECT_EQ(file.products, products);
    // The default is stored once for the 255 codes that share it: 14 bytes for "Unknown modem" and
    // 12 for "Courier HST", zero bytes included, make 26.
    EXPECT_EQ(file.product_text_bytes, 26);
    EXPECT_EQ(file.ansi_entries,
              (std::vector<CompiledAnsiEntry>{{0x4800, "\x1b[A"}, {0x41, "x\0"s}}));
}

}  // namespace
