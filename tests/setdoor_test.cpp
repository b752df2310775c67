// Runs setdoor as an operator would, in a fresh directory holding a bbscfg.dat
// made by the test, and checks the lines it prints, its exit status and the
// bytes it leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "process.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t config_size = 86400;
constexpr std::size_t front_door_offset = 7938;
constexpr std::size_t front_door_room = 66;

const std::string banner = "Front Door Configuration for Veskara 7.0\n";

std::string output_after_usage(const std::string& program, const std::string& rest) {
    return banner + program + " \"<new front_door>\"\n" + rest;
}

std::string output(const std::string& rest) { return output_after_usage(SETDOOR_PATH, rest); }

std::string old_line(const std::string& text) { return "Old front_door: '" + text + "'\n"; }

std::string new_line(const std::string& text) { return "New front_door: '" + text + "'\n"; }

// No opaque byte is zero and neighbours differ, so a byte moved, lost or
// zeroed anywhere shows in a comparison, and a text read past its end shows
// in the old-text line.
std::string config_with_field(const std::string& field_bytes) {
    std::string bytes(config_size, '\0');
    for (std::size_t i = 0; i < config_size; ++i) bytes[i] = static_cast<char>(1 + i % 251);
    bytes.replace(front_door_offset, field_bytes.size(), field_bytes);
    return bytes;
}

std::string config_with(const std::string& front_door) {
    return config_with_field(front_door + '\0');
}

// The bytes setdoor is expected to leave when it stores text over image.
std::string with_front_door(std::string image, const std::string& text) {
    image.replace(front_door_offset, text.size() + 1, text + '\0');
    return image;
}

std::string bytes_from(int first, int last) {
    std::string bytes;
    for (int byte = first; byte <= last; ++byte) bytes += static_cast<char>(byte);
    return bytes;
}

ProcessResult run_setdoor(const TempDir& dir, std::vector<std::string> args,
                          long file_size_limit = -1) {
    args.insert(args.begin(), SETDOOR_PATH);
    ProcessOptions options;
    options.working_directory = dir.path();
    options.file_size_limit = file_size_limit;
    return run_process(args, options);
}

// Sets the file's modification time years back, so that a rewrite shows,
// and gives that time.
fs::file_time_type age(const std::string& path) {
    const fs::file_time_type long_ago = fs::last_write_time(path) - std::chrono::hours(24 * 3650);
    fs::last_write_time(path, long_ago);
    return long_ago;
}

// Names the first differing byte instead of printing two whole files.
testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << actual.size() << " bytes, expected " << expected.size();
    auto differing = std::mismatch(actual.begin(), actual.end(), expected.begin()).first;
    if (differing == actual.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "bytes differ from offset " << (differing - actual.begin());
}

// Everything in the directory by name, to show that a run created or changed nothing.
std::map<std::string, std::string> directory_contents(const TempDir& dir) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<directory>" : read_file(entry.path().string());
    return contents;
}

TEST(Setdoor, ShowOnlyRunsLeaveTheFileUntouched) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"no argument", {}},
        {"empty argument", {""}},
        {"two arguments", {"Main", "Board"}},
        {"two arguments, the first too long", {std::string(40, 'x'), "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string before = config_with("Main Board");
        write_file(dir.file("bbscfg.dat"), before);
        const fs::file_time_type long_ago = age(dir.file("bbscfg.dat"));

        ProcessResult result = run_setdoor(dir, c.args);

        EXPECT_EQ(result.out, output(old_line("Main Board")));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
        EXPECT_EQ(fs::last_write_time(dir.file("bbscfg.dat")), long_ago);
    }
}

TEST(Setdoor, ConfigThatCannotBeOpenedIsReportedAndNothingIsCreated) {
    struct Case {
        const char* name;
        void (*prepare)(const TempDir&);
    };
    const Case cases[] = {
        {"missing", [](const TempDir&) {}},
        {"only in capitals", [](const TempDir& dir) { write_file(dir.file("BBSCFG.DAT"), "x"); }},
        {"a directory", [](const TempDir& dir) { fs::create_directory(dir.file("bbscfg.dat")); }},
    };
    for (const Case& c : cases) {
        // Windows file names ignore letter case: BBSCFG.DAT is bbscfg.dat.
        if (on_windows && std::string(c.name) == "only in capitals") continue;
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"New Door"}}) {
            SCOPED_TRACE(std::string(c.name) + (args.empty() ? ", shown" : ", new text"));
            TempDir dir;
            c.prepare(dir);
            const auto before = directory_contents(dir);

            ProcessResult result = run_setdoor(dir, args);

            EXPECT_EQ(result.out, output("Cannot find bbscfg.dat\n"));
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(directory_contents(dir), before);
        }
    }
}

TEST(Setdoor, OldTextIsShownAsStored) {
    struct Case {
        const char* name;
        std::string field_bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"empty", std::string(1, '\0'), ""},
        {"bytes 128 to 190", bytes_from(128, 190) + '\0', bytes_from(128, 190)},
        {"bytes 191 to 255", bytes_from(191, 255) + '\0', bytes_from(191, 255)},
        {"no zero byte in the header record", std::string(front_door_room, 'D'),
         std::string(front_door_room, 'D')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("bbscfg.dat"), config_with_field(c.field_bytes));

        ProcessResult result = run_setdoor(dir, {});

        EXPECT_EQ(result.out, output(old_line(c.shown)));
        EXPECT_EQ(result.status, 0);
    }
}

TEST(Setdoor, NewTextReplacesOnlyTheTextAndItsZeroByte) {
    struct Case {
        const char* name;
        std::string old_text;
        std::string new_text;
        bool characters = true;  // false: bytes that are no UTF-8 text
    };
    const Case cases[] = {
        {"shorter than the old text", "ABCDEFGH", "xy"},
        {"longer than the old text", "ab", "The Longer Door"},
        {"equal to the old text", "Same Door", "Same Door"},
        {"31 characters", "Door", "abcdefghijklmnopqrstuvwxyz01234"},
        {"UTF-8", "Door",
         "Gr\xc3\xb6\xc3\x9f"
         "e T\xc3\xbcr \xe2\x98\x8e"},
        {"bytes 128 to 158", "Door", bytes_from(128, 158), false},
        {"bytes 225 to 255", "Door", bytes_from(225, 255), false},
    };
    for (const Case& c : cases) {
        // A Windows command line carries characters, which arrive as UTF-8;
        // other bytes cannot be given there.
        if (on_windows && !c.characters) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string before = config_with(c.old_text);
        write_file(dir.file("bbscfg.dat"), before);
        const fs::file_time_type long_ago = age(dir.file("bbscfg.dat"));

        ProcessResult result = run_setdoor(dir, {c.new_text});

        EXPECT_EQ(result.out, output(old_line(c.old_text) + new_line(c.new_text)));
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, c.new_text)));
        EXPECT_NE(fs::last_write_time(dir.file("bbscfg.dat")), long_ago);
        EXPECT_EQ(run_setdoor(dir, {}).out, output(old_line(c.new_text)));
    }
}

// The refusal comes before bbscfg.dat is opened, so it is the same whether
// the file is there or not.
TEST(Setdoor, NewTextOver31CharactersIsRefusedBeforeTheFileIsRead) {
    const std::string texts[] = {std::string(32, 'x'), bytes_from(200, 231), std::string(300, 'y')};
    for (const std::string& text : texts) {
        for (bool present : {true, false}) {
            SCOPED_TRACE(std::to_string(text.size()) + " characters" +
                         (present ? ", file present" : ", file missing"));
            TempDir dir;
            const std::string before = config_with("Door");
            if (present) write_file(dir.file("bbscfg.dat"), before);
            const auto contents = directory_contents(dir);

            ProcessResult result = run_setdoor(dir, {text});

            EXPECT_EQ(result.out, output("New front_door is longer than 31 characters\n"));
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(directory_contents(dir), contents);
        }
    }
}

TEST(Setdoor, ConfigOfAnotherLengthIsShownButNotRewritten) {
    struct Case {
        const char* name;
        std::size_t size;
        std::string shown;
    };
    const Case cases[] = {
        {"empty", 0, ""},
        {"ending inside the text", front_door_offset + 3, "abc"},
        {"one byte short", config_size - 1, "abcdef"},
        {"one byte long", config_size + 1, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string before = config_with("abcdef");
        before.resize(c.size, 'z');
        write_file(dir.file("bbscfg.dat"), before);

        ProcessResult shown = run_setdoor(dir, {});
        ProcessResult refused = run_setdoor(dir, {"New Door"});

        EXPECT_EQ(shown.out, output(old_line(c.shown)));
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(refused.out, output(old_line(c.shown) +
                                      "bbscfg.dat is not 86400 bytes long, not rewritten\n"));
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
    }
}

TEST(Setdoor, UsageLineNamesThePathTheProgramWasStartedBy) {
    TempDir dir;
    make_program_alias(SETDOOR_PATH, dir.file("door-tool"));
    ProcessOptions options;
    options.working_directory = dir.path();

    ProcessResult result = run_process({"./door-tool"}, options);

    EXPECT_EQ(result.out, output_after_usage("./door-tool", "Cannot find bbscfg.dat\n"));
}

TEST(Setdoor, RewriteKeepsPermissionsAndLinks) {
    TempDir dir;
    const std::string before = config_with("Door");
    write_file(dir.file("bbscfg.dat"), before);
    fs::permissions(dir.file("bbscfg.dat"), fs::perms(0604));
    fs::create_hard_link(dir.file("bbscfg.dat"), dir.file("linked.dat"));
    // Windows keeps fewer permissions than it is given.
    const fs::perms permissions = fs::status(dir.file("bbscfg.dat")).permissions();

    ProcessResult result = run_setdoor(dir, {"New Door"});

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(same_bytes(read_file(dir.file("linked.dat")), with_front_door(before, "New Door")));
    EXPECT_EQ(fs::status(dir.file("bbscfg.dat")).permissions(), permissions);
}

TEST(Setdoor, ReadOnlyConfigIsReportedAndLeftAlone) {
    if (!write_protection_binds()) GTEST_SKIP() << "root may write to a read-only file";
    TempDir dir;
    const std::string before = config_with("Door");
    write_file(dir.file("bbscfg.dat"), before);
    fs::permissions(dir.file("bbscfg.dat"), fs::perms(0444));

    ProcessResult result = run_setdoor(dir, {"New Door"});

    EXPECT_EQ(result.out,
              output(old_line("Door") + new_line("New Door") + "Unable to rewrite bbscfg.dat\n"));
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
}

// A file size limit inside the second block makes the rewrite fail part-way,
// as a full disk would.
TEST(Setdoor, FailedRewriteKeepsEveryByteOutsideTheText) {
    if (on_windows) GTEST_SKIP() << "Windows cannot limit the size of the files a process writes";
    TempDir dir;
    const std::string before = config_with("Door");
    const std::string new_text = "New Door";
    write_file(dir.file("bbscfg.dat"), before);

    ProcessResult result = run_setdoor(dir, {new_text}, 20000);

    EXPECT_EQ(result.out,
              output(old_line("Door") + new_line(new_text) + "Unable to rewrite bbscfg.dat\n"));
    EXPECT_EQ(result.status, 255);
    std::string after = read_file(dir.file("bbscfg.dat"));
    ASSERT_EQ(after.size(), config_size);
    after.replace(front_door_offset, new_text.size() + 1, before, front_door_offset,
                  new_text.size() + 1);
    EXPECT_TRUE(same_bytes(after, before));
}

// Reading /proc/self/mem from offset 0 fails with an I/O error in whichever
// process opens it, since nothing is mapped at address 0.
TEST(Setdoor, ReadErrorIsNotTakenForAnEmptyText) {
    if (on_windows || !fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem to fail a read";
    TempDir dir;
    fs::create_symlink("/proc/self/mem", dir.file("bbscfg.dat"));

    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"New Door"}}) {
        SCOPED_TRACE(args.empty() ? "shown" : "new text");
        ProcessResult result = run_setdoor(dir, args);

        EXPECT_EQ(result.out, output("Cannot read bbscfg.dat\n"));
        EXPECT_EQ(result.status, 2);
    }
}

}  // namespace
