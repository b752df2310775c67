// The output file in process: while it is written, the target keeps its old
// bytes and a temporary file lies beside it; giving up removes that file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_file.h"
#include "process.h"

namespace {

const std::uint8_t bytes[] = {'n', 'e', 'w'};

TEST(OutputFile, AbandonedFileLeavesTheTargetAsItWasAndNothingBeside) {
    // Both starts matter: with a previous file the old bytes must survive, without one no target
    // may appear.
    for (bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "over a previous file" : "new file");
        TempDir dir;
        if (previous) write_file(dir.file("out.lng"), "old");
        std::unique_ptr<OutputFile> file = open_output_file(dir.file("out.lng").c_str());
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->write_items(bytes, 1, sizeof bytes));
        std::vector<std::string> during = entries(dir);
        // The temporary file alone, or beside the previous target, which is not moved away while
        // the new one is written.
        ASSERT_EQ(during.size(), previous ? 2u : 1u);
        for (const std::string& name : during) {
            if (name != "out.lng") {
                // rfind from position 0 can match only at the start, so this tests for a prefix:
                // the target's name between two dots.
                EXPECT_EQ(name.rfind(".out.lng.", 0), 0u) << name;
            }
        }
        file->abandon();
        EXPECT_EQ(entries(dir),
                  previous ? std::vector<std::string>{"out.lng"} : std::vector<std::string>{});
        if (previous) {
            EXPECT_EQ(read_file(dir.file("out.lng")), "old");
        }
    }
}

TEST(OutputFile, CommittedFileReplacesTheTarget) {
    TempDir dir;
    write_file(dir.file("out.lng"), "old");
    std::unique_ptr<OutputFile> file = open_output_file(dir.file("out.lng").c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->write_items(bytes, 1, sizeof bytes));
    // The write succeeded, but the target changes only at commit.
    EXPECT_EQ(read_file(dir.file("out.lng")), "old");
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_file(dir.file("out.lng")), "new");
    // The temporary file must be gone as well, having taken the target's place.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.lng"});
}

}  // namespace
