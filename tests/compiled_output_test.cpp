// Compiles language sources with VORAC and reads each output the way the
// communications program would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "compiled_file_reader.h"
#include "process.h"

namespace {

using namespace std::string_literals;

struct Compiled {
    ProcessResult run;
    std::string bytes;
};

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
        TempDir dir;
        Compiled compiled = compile(dir, entry.path().string());
        ASSERT_EQ(compiled.run.status, 0) << entry.path() << "\n" << compiled.run.out;
        EXPECT_EQ(compiled.run.err, "Quorvane Language File Compiler Version 2.50\n\n")
            << "an example that warns: " << entry.path();
        CompiledFile file;
        FileFault fault;
        EXPECT_EQ(read_compiled_file(compiled.bytes, file, fault), 0)
            << entry.path() << ": offset " << fault.offset << ": " << fault.what;
    }
    EXPECT_GT(examples, 0);
}

TEST(CompiledOutput, HoldsWhatTheSourceSays) {
    TempDir dir;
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
    ASSERT_EQ(read_compiled_file(compiled.bytes, file, fault), 0) << fault.what;
    EXPECT_EQ(file.messages,
              (std::vector<std::string>{"Hello world\n", "  blanks kept   ", "Tab\there"}));
    EXPECT_EQ(file.terminal_remaps, (std::vector<CompiledRemap>{{0x4800, 0x4900}, {0xabc, 0}}));
    EXPECT_EQ(file.unattended_remaps, (std::vector<CompiledRemap>{{0x011b, 0x0003}}));
    std::vector<std::string> products(256, "Unknown modem");
    products[7] = "Courier HST";
    EXPECT_EQ(file.products, products);
    EXPECT_EQ(file.product_text_bytes, 26);
    EXPECT_EQ(file.ansi_entries,
              (std::vector<CompiledAnsiEntry>{{0x4800, "\x1b[A"}, {0x41, "x\0"s}}));
}

}  // namespace
