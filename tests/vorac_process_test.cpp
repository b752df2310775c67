// VORAC as a program: its two streams, its exit status and the files it
// leaves, run as a child process in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "process.h"

namespace {

namespace fs = std::filesystem;

const std::string vorac = VORAC_PATH;
const std::string banner = "Quorvane Language File Compiler Version 2.50\n\n";
const std::string usage = "Usage : VORAC language_file_name output_file_name\n";
const std::string small_source = "L2\nLab\nLcde\nT12 34\nA0041 \\x1b[2J\n";
const std::string small_report =
    "Pointer Table Elements: 2\nTerminal Mode Remap Table Size: 1\n"
    "Unattended Mode Remap Table Size: 0\nProduct Code Table Size: 256\n"
    "ANSI Translate Table Size: 1\nSize of complete table: 1066\n";
const std::string previous_output = "the previous compiled file\n";

std::vector<std::string> entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VoracProgram, WrongArgumentCountPrintsUsageOnStandardError) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    const std::vector<std::vector<std::string>> command_lines = {
        {vorac}, {vorac, "in.src"}, {vorac, "in.src", "out.lng", "extra"}};
    for (const auto& argv : command_lines) {
        ProcessResult r = run_process(argv, {dir.path()});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, banner + usage);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"in.src"});
}

TEST(VoracProgram, UsageNamesVoracWhateverTheProgramIsCalled) {
    TempDir dir;
    fs::create_symlink(vorac, dir.file("langc"));
    ProcessResult r = run_process({dir.file("langc")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, banner + usage);
}

TEST(VoracProgram, SuccessfulRunPrintsOnlyTheBannerOnStandardError) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult r = run_process({vorac, "in.src", "out.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner);
    EXPECT_EQ(r.out, small_report);
    EXPECT_EQ(read_file(dir.file("out.lng")).size(), 1066u);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "out.lng"}))
        << "a temporary file was left";
}

TEST(VoracProgram, ShippedExampleCompiles) {
    TempDir dir;
    ProcessResult r = run_process({vorac, EXAMPLES_DIR "/english.src", dir.file("english.lng")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, banner);
}

TEST(VoracProgram, FailedReadLeavesTheOutputAlone) {
    TempDir dir;
    write_file(dir.file("old.lng"), previous_output);
    write_file(dir.file("bad.src"), "L5\nLone\n");
    struct Case {
        std::string source;
        std::string out;
    };
    const Case cases[] = {
        {"missing.src", "Can not open input file missing.src\n"},
        {".", "Can not open input file .\n"},
        {"/proc/self/mem", "Error reading input file /proc/self/mem\n"},
        {"bad.src", "Count of 5 lines does not match 1 lines actually read\n"},
    };
    for (const Case& c : cases) {
        for (const char* output : {"old.lng", "new.lng"}) {
            ProcessResult r = run_process({vorac, c.source, output}, {dir.path()});
            EXPECT_EQ(r.status, 240) << c.source;
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, banner);
        }
    }
    EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"bad.src", "old.lng"}));
}

TEST(VoracProgram, OutputThatCannotBeOpenedGivesStatus230) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    fs::create_directory(dir.file("sub"));
    for (const std::string output : {"sub", "missing/out.lng", "sub/"}) {
        ProcessResult r = run_process({vorac, "in.src", output}, {dir.path()});
        EXPECT_EQ(r.status, 230);
        EXPECT_EQ(r.out, "Can not open output file " + output + "\n");
    }
    EXPECT_TRUE(fs::is_empty(dir.file("sub")));
}

TEST(VoracProgram, WriteProtectedOutputIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    write_file(dir.file("old.lng"), previous_output);
    fs::permissions(dir.file("old.lng"), fs::perms::owner_read);
    ProcessResult r = run_process({vorac, "in.src", "old.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 230);
    EXPECT_EQ(r.out, "Can not open output file old.lng\n");
    EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
}

TEST(VoracProgram, WriteFailureKeepsThePreviousFileByteForByte) {
    TempDir dir;
    // Big enough to fill the stream's buffer, so the failure shows at a write.
    std::string source = "L900\n";
    for (int i = 0; i < 900; ++i) source += "L" + std::string(30, 'm') + "\n";
    write_file(dir.file("in.src"), source);
    write_file(dir.file("old.lng"), previous_output);
    for (long limit : {0L, 100L, 5000L, 20000L}) {
        ProcessResult r = run_process({vorac, "in.src", "old.lng"}, {dir.path(), limit});
        EXPECT_EQ(r.status, 230) << limit;
        EXPECT_NE(r.out.find("Unable to"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "old.lng"}));
    }
}

TEST(VoracProgram, FullDeviceFailsAtTheCloseAfterEveryReportLine) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult r = run_process({vorac, "in.src", "/dev/full"}, {dir.path()});
    EXPECT_EQ(r.status, 230);
    EXPECT_EQ(r.out, small_report + "Unable to properly close output file /dev/full\n");
}

TEST(VoracProgram, DeviceIsWrittenStraightThrough) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult r = run_process({vorac, "in.src", "/dev/null"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, small_report);
}

TEST(VoracProgram, StandardOutputAsThePathIsWrittenThrough) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult to_pipe = run_process({vorac, "in.src", "/dev/stdout"}, {dir.path()});
    ASSERT_EQ(to_pipe.status, 0) << to_pipe.out;
    run_process({vorac, "in.src", "out.lng"}, {dir.path()});
    // The file's stream is closed before the report lines leave their buffer.
    EXPECT_EQ(to_pipe.out, read_file(dir.file("out.lng")) + small_report);
}

TEST(VoracProgram, ReplacedFileKeepsItsLinkAndPermissions) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    fs::create_directory(dir.file("real"));
    write_file(dir.file("real/out.lng"), previous_output);
    fs::permissions(dir.file("real/out.lng"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/out.lng", dir.file("link.lng"));
    ProcessResult r = run_process({vorac, "in.src", "link.lng"}, {dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.lng")));
    EXPECT_EQ(read_file(dir.file("real/out.lng")).size(), 1066u);
    EXPECT_EQ(fs::status(dir.file("real/out.lng")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), fs::directory_iterator()), 1);
}

TEST(VoracProgram, NewFileGetsTheUsualModeLessTheUmask) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    mode_t previous = umask(027);
    ProcessResult r = run_process({vorac, "in.src", "new.lng"}, {dir.path()});
    umask(previous);
    ASSERT_EQ(r.status, 0);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("new.lng").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

}  // namespace
