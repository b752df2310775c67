// VORAC as a program: its two streams, its exit status and the files it
// leaves, run as a child process in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "address_sanitizer.h"
#include "banner.h"
#include "compile_fixture.h"
#include "process.h"
#include "short_of_memory.h"

// The tests of permission bits, signals and disturbed system calls are
// POSIX's.
#if !defined(_WIN32)
#include <sys/stat.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

const std::string vorac = VORAC_PATH;
const std::string banner = vorac_banner;
const std::string usage = "Usage : VORAC language_file_name output_file_name\n";
const std::string small_source = "L2\nLab\nLcde\nT12 34\nA0041 \\x1b[2J\n";
const std::string small_report =
    "Pointer Table Elements: 2\nTerminal Mode Remap Table Size: 1\n"
    "Unattended Mode Remap Table Size: 0\nProduct Code Table Size: 256\n"
    "ANSI Translate Table Size: 1\nSize of complete table: 1066\n";
const std::string previous_output = "the previous compiled file\n";
// The help's last line names the manual: a man page, or on Windows the text
// beside the program.
const std::string manual_line =
    std::string("The source, the reports and the statuses in full: ") +
    (on_windows ? "manual\\VORAC.txt in the folder of VORAC.exe\n" : "man VORAC\n");

#if defined(FAILING_MALLOC_PATH)
const char* const failing_malloc = FAILING_MALLOC_PATH;
#else
const char* const failing_malloc = nullptr;
#endif

// What VORAC says on standard error after a failure with `path`.
std::string reason_line(const std::string& path, const std::string& reason) {
    std::string line = "VORAC: ";
    line.append(path).append(": ").append(reason).append("\n");
    return line;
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
    make_program_alias(vorac, dir.file("langc"));
    ProcessResult r = run_process({dir.file("langc")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, banner + usage);
}

TEST(VoracProgram, HelpSaysWhatTheToolDoesItsCommandLineAndItsStatuses) {
    ProcessResult r = run_process({vorac, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Quorvane Language File Compiler Version 2.50\n", 0), 0u) << r.out;
    for (const char* part : {"language source", usage.c_str(), "--version", "-h, -? or /?", "  0 ",
                             "230", "240", "250", "255"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    EXPECT_TRUE(r.out.ends_with(manual_line)) << r.out;
}

// `--help` and `--version` are requests wherever they stand before `--`;
// the short spellings only as the one argument. Any other argument that
// begins with `--` is an unknown option.
TEST(VoracProgram, RequestsForHelpOrVersionAreAnsweredWithoutTouchingFiles) {
    TempDir dir;
    write_file(dir.file("--help"), small_source);
    const std::string help = run_process({vorac, "--help"}).out;
    const std::string version = "VORAC (vorac_tools) 2.50\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, 0, help, ""},
        {{"-h"}, 0, help, ""},
        {{"-?"}, 0, help, ""},
        {{"/?"}, 0, help, ""},
        {{"--version"}, 0, version, ""},
        {{"--HELP"}, 255, "", banner + "VORAC: unknown option '--HELP'\n"},
        {{"-help"}, 255, "", banner + usage},
        {{"--help "},
         255,
         "",
         banner + "VORAC: unknown option '--help '; did you mean '--help'?\n"},
        {{"-V"}, 255, "", banner + usage},
        {{"--help", "--help"}, 0, help, ""},
        {{"--version", "--help"}, 0, version, ""},
        {{"in.src", "out.lng", "--help"}, 0, help, ""},
        {{"in.src", "--version", "out.lng"}, 0, version, ""},
        // A request is answered whatever else is wrong with the line.
        {{"--codepage=437", "--code-page=437", "--code-page=437", "--help"}, 0, help, ""},
        {{"--code-page=1", "--version", "--code-page"}, 0, version, ""},
        {{"-h", "-?", "/?"}, 255, "", banner + usage},
        {{"--", "--help"}, 255, "", banner + usage},
        {{"--help=yes"},
         255,
         "",
         banner + "VORAC: unknown option '--help=yes'; did you mean '--help'?\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{vorac};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult r = run_process(argv, {dir.path()});
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"--help"});
    EXPECT_EQ(read_file(dir.file("--help")), small_source);
}

// Options stand anywhere before `--`, each at most once; the operands keep
// their order. A wrong command line reads and writes nothing.
TEST(VoracProgram, OptionsAreTakenWhereverTheyStandBeforeTheEndOfOptions) {
    const std::string code_page_twice = "VORAC: --code-page is given twice\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;                   // after the banner
        std::vector<std::string> written;  // besides the sources
    };
    const Case cases[] = {
        {{"in.src", "out.lng", "--code-page=437"}, 0, "", {"out.lng"}},
        {{"in.src", "--code-page", "437", "out.lng"}, 0, "", {"out.lng"}},
        {{"in.src", "--", "--out.lng"}, 0, "", {"--out.lng"}},
        {{"--code-page=437", "--", "--in.src", "out.lng"}, 0, "", {"out.lng"}},
        {{"in.src", "out.lng", "--", "--code-page=437"}, 255, usage, {}},
        {{"--codepage=437", "in.src", "out.lng"},
         255,
         "VORAC: unknown option '--codepage=437'; did you mean '--code-page'?\n",
         {}},
        {{"in.src", "out.lng", "--Code-Page", "437"},
         255,
         "VORAC: unknown option '--Code-Page'; did you mean '--code-page'?\n",
         {}},
        {{"in.src", "out.lng", "--refrence=in.src"},
         255,
         "VORAC: unknown option '--refrence=in.src'; did you mean '--reference'?\n",
         {}},
        {{"in.src", "out.lng", "--verbose"}, 255, "VORAC: unknown option '--verbose'\n", {}},
        {{"---", "in.src", "out.lng"}, 255, "VORAC: unknown option '---'\n", {}},
        {{"--code-page=437", "in.src", "out.lng", "--code-page=437"}, 255, code_page_twice, {}},
        {{"--code-page", "437", "--code-page=850", "in.src", "out.lng"}, 255, code_page_twice, {}},
        {{"--reference=in.src", "in.src", "out.lng", "--reference", "none.src"},
         255,
         "VORAC: --reference is given twice\n",
         {}},
        // The first fault in the line is the one told.
        {{"--x", "--code-page=437", "--code-page=437", "in.src", "out.lng"},
         255,
         "VORAC: unknown option '--x'\n",
         {}},
        {{"--code-page=437", "--code-page=437", "--x", "in.src", "out.lng"},
         255,
         code_page_twice,
         {}},
        // A value is the next argument, whatever it begins with.
        {{"--code-page", "--help", "in.src", "out.lng"},
         255,
         "VORAC: --code-page=--help: no such code page; give one of " +
             std::string("437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, "
                         "869\n") +
             usage,
         {}},
        {{"in.src", "out.lng", "--code-page"},
         255,
         "VORAC: --code-page needs a value\n" + usage,
         {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.src"), small_source);
        write_file(dir.file("--in.src"), small_source);
        std::vector<std::string> argv{vorac};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult r = run_process(argv, {dir.path()});
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.status == 0 ? small_report : "");
        EXPECT_EQ(r.err, banner + c.err);
        std::vector<std::string> files{"--in.src", "in.src"};
        files.insert(files.end(), c.written.begin(), c.written.end());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(entries(dir), files);
        for (const std::string& written : c.written)
            EXPECT_EQ(read_file(dir.file(written)).size(), 1066u);
    }
}

TEST(VoracProgram, SourceNamedLikeAnOptionCompilesAfterTheEndOfOptions) {
    TempDir dir;
    write_file(dir.file("--help"), small_source);
    write_file(dir.file("-h"), small_source);
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{vorac, "--", "--help", "out.lng"},
          std::vector<std::string>{vorac, "-h", "out.lng"}}) {
        ProcessResult r = run_process(argv, {dir.path()});
        EXPECT_EQ(r.status, 0) << argv[1];
        EXPECT_EQ(r.err, banner);
        EXPECT_EQ(r.out, small_report);
    }
}

// `--` ends the options: the two names after it are taken as they stand.
TEST(VoracProgram, NamesAfterTheEndOfOptionsAreTheSourceAndTheOutput) {
    TempDir dir;
    write_file(dir.file("--version"), small_source);
    ProcessResult r = run_process({vorac, "--", "--version", "--"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner);
    EXPECT_EQ(r.out, small_report);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"--", "--version"}));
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

// The sample source in the README, the indented lines after its heading,
// is one a reader can copy and compile.
TEST(VoracProgram, ReadmeSampleSourceCompilesWithoutAWarning) {
    const std::string readme = read_file(README_PATH);
    std::size_t at = readme.find("\n## The language source\n");
    ASSERT_NE(at, std::string::npos);
    at = readme.find("\n    ", at);
    ASSERT_NE(at, std::string::npos);
    std::string sample;
    while (at != std::string::npos && readme.compare(at, 5, "\n    ") == 0) {
        std::size_t end = readme.find('\n', at + 1);
        sample += readme.substr(at + 5, end - at - 5) + "\n";
        at = end;
    }
    TempDir dir;
    write_file(dir.file("sample.src"), sample);
    ProcessResult r = run_process({vorac, "sample.src", "sample.lng"}, {dir.path()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, banner);
    EXPECT_EQ(r.out.rfind("Pointer Table Elements: 3\n", 0), 0u) << r.out;
}

// Warnings go to standard error, after the banner, named by the source as
// given; the report and the file are those of the same source written
// without the lines that warn.
TEST(VoracProgram, WarningsChangeNeitherTheReportNorTheFile) {
    TempDir dir;
    fs::create_directory(dir.file("src"));
    write_file(dir.file("src/warns.src"),
               "L2\nLab\\t\nL;\nLcde\nT12 34\nP300 x\nA41 xx\nA0041 \\x1b[2J\n\x1aT1 2\n");
    write_file(dir.file("src/clean.src"), "L2\nLabt\nLcde\nT12 34\nA0041 \\x1b[2J\n");
    ProcessResult warned = run_process({vorac, "src/warns.src", "warns.lng"}, {dir.path()});
    ProcessResult clean = run_process({vorac, "src/clean.src", "clean.lng"}, {dir.path()});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(warned.out, clean.out);
    EXPECT_EQ(read_file(dir.file("warns.lng")), read_file(dir.file("clean.lng")));
    EXPECT_EQ(clean.err, banner);
    EXPECT_EQ(warned.err,
              banner +
                  "src/warns.src:2: warning: '\\t' is no escape and gives 't'; write a tab as "
                  "'\\x09'\n"
                  "src/warns.src:3: warning: message line has no text and is skipped, so the "
                  "messages after it move up by one; give it a text, or start the line with ';' "
                  "to make it a comment\n"
                  "src/warns.src:6: warning: product code 300 is outside -1 to 255: the line is "
                  "ignored\n"
                  "src/warns.src:7: warning: column 6 of an ANSI translation line is not a blank: "
                  "the line is ignored; the key takes columns 2 to 5 exactly, padded as in "
                  "'A0041 x'\n"
                  "src/warns.src:9: warning: a Ctrl-Z (byte 26) ends the source here: 1 line of "
                  "text after it is not read; delete the Ctrl-Z to have it read\n");
}

// With both streams in one file, as `VORAC x.src x.lng >log 2>&1` leaves
// them, each warning stands after the report lines printed before it.
TEST(VoracProgram, ReportLinesAndWarningsInOneFileStandInTheOrderTheyHappened) {
    const std::string too_many = "Messages in file = 1001, Pointer array size = 1000\n";
    auto outside = [](int line) {
        return "in.src:" + std::to_string(line) +
               ": warning: product code 300 is outside -1 to 255: the line is ignored\n";
    };
    std::string fifty_shown;
    for (int line = 2; line <= 51; ++line) fifty_shown += outside(line);
    const std::pair<std::string, std::string> cases[] = {
        {"P300 x\nL1001\nLa\\q\n",
         outside(1) + too_many +
             "in.src:3: warning: '\\q' is no escape and gives 'q'; drop the backslash\n"
             "Count of 1001 lines does not match 1 lines actually read\n"
             "in.src:2: note: 1001 messages declared here\n"},
        // 60 warnings and a note: the count of those not shown comes last.
        {"L1001\n" + repeat_lines("P300 x\n", 60),
         too_many + fifty_shown +
             "Count of 1001 lines does not match 0 lines actually read\n"
             "in.src: 11 more warnings not shown\n"},
    };
    for (const auto& [source, joined] : cases) {
        TempDir dir;
        write_file(dir.file("in.src"), source);
        ProcessOptions options{.working_directory = dir.path(), .streams_joined = true};
        ProcessResult r = run_process({vorac, "in.src", "out.lng"}, options);
        EXPECT_EQ(r.status, 240);
        EXPECT_EQ(r.out, banner + joined);
        EXPECT_EQ(r.err, "");
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t feed; (feed = text.find('\n', from)) != std::string::npos; from = feed + 1)
        lines.push_back(text.substr(from, feed - from));
    return lines;
}

// Notes count among the 50 as warnings do; the run still succeeds.
TEST(VoracProgram, AtMostFiftyWarningsArePrinted) {
    struct Case {
        std::string source;
        std::size_t reported;
        std::string same_without_warnings;
    };
    const Case cases[] = {
        {repeat_lines("P300 x\n", 50), 50, ""},
        {repeat_lines("P300 x\n", 51), 51, ""},
        {repeat_lines("P-1 x\n", 30), 58, "P-1 x\n"},  // a warning and a note for each but one
        {repeat_lines("P300 x\n", 70000), 70000, ""},
        // A line of 13 KB is one warning, however many pieces it is cut into.
        {"C" + std::string(13000, 'c') + "\n" + repeat_lines("P300 x\n", 49), 50, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.src"), c.source);
        write_file(dir.file("clean.src"), c.same_without_warnings);
        ProcessResult r = run_process({vorac, "in.src", "out.lng"}, {dir.path()});
        ProcessResult clean = run_process({vorac, "clean.src", "clean.lng"}, {dir.path()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, clean.out);
        EXPECT_EQ(read_file(dir.file("out.lng")), read_file(dir.file("clean.lng")));
        EXPECT_EQ(clean.err, banner);
        ASSERT_EQ(r.err.substr(0, banner.size()), banner);
        std::vector<std::string> lines = lines_of(r.err.substr(banner.size()));
        std::size_t shown = std::min<std::size_t>(c.reported, 50);
        ASSERT_EQ(lines.size(), shown + (c.reported > 50 ? 1 : 0)) << c.reported;
        for (std::size_t i = 0; i < shown; ++i) EXPECT_EQ(lines[i].rfind("in.src:", 0), 0u);
        if (c.reported > 50) {
            EXPECT_EQ(lines.back(),
                      "in.src: " + std::to_string(c.reported - 50) + " more warnings not shown");
        }
    }
}

// The warnings of line `line` of `err`, without the words of a message
// that does not fit, which depend on the lines before it.
std::vector<std::string> warnings_of_line(const std::string& err, int line) {
    std::vector<std::string> found;
    const std::string place = "in.src:" + std::to_string(line) + ": ";
    for (const std::string& text : lines_of(err))
        if (text.rfind(place, 0) == 0 && text.find("message does not fit") == std::string::npos)
            found.push_back(text.substr(place.size()));
    return found;
}

// Once no message can be stored, later messages are only measured, not
// decoded; each still gives every warning it gives when it is stored, and
// its decoded length still counts, whether the messages or their bytes
// filled the storage. Each row is put after the header, after 1000
// messages, and after messages of 32000 bytes.
TEST(VoracProgram, MessagesPastAFullStorageWarnAndCountAsStoredOnes) {
    struct Row {
        std::string line;
        std::size_t decoded;  // bytes up to the first zero byte
        bool warns;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"Lplain text", 10, false, {}},
        {"Lab\\tc\\qd", 6, true, {}},                           // two unknown escapes, one told
        {"L\\x1b[1mbold\\x1b[0m ; a comment", 13, false, {}},   // sequences closed before the ';'
        {"L\\x1b[1;31mred", 3, true, {}},                       // the ';' cuts the sequence
        {"Lthe sequence is cut here \x1b[0;1m", 28, true, {}},  // a raw ESC cut the same way
        {"L\\x1b[\\x3b", 3, false, {}},                         // an escaped ';' does not end it
        {"L\\0101\\X42\\0 tail", 2, false, {}},                 // a zero byte ends what is stored
        {"L\\b\\n\\r\\\\\\;x", 6, false, {}},
        {"?DOSLprefixed\\x41;", 9, false, {}},
        {"La\rb", 3, false, {}},                                 // a carriage return alone stays
        {"L\xce\xb1\xce\xb2; \xce\xb3\xce\xb4  ", 4, true, {}},  // Greek, then its question mark
        {"L\\xce\\xb1; more", 2, true, {}},                      // the same letter from escapes
        {"Lab; \xce\xb3", 2, false, {"--code-page=737"}},        // no Greek letter before the ';'
        {"L\xce\xb1\xce\xb2;x", 2, true, {"--code-page=737"}},   // Greek in code page 737
        {"L\xce\xb1\xce\xb2 ;x", 3, false, {"--code-page=737"}},
        {"L; only a comment", 0, true, {}},  // an empty message
        {"Lx\\", 1, false, {}},
        {"L" + std::string(300, 'z') + "\\t", 252, true, {}},  // cut at 253 bytes
    };
    const std::string count_filler = repeat_lines("Lm\n", 1000);
    const std::string byte_filler = repeat_lines("L" + std::string(199, 'b') + "\n", 160);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.line));
        std::vector<std::vector<std::string>> warnings;
        for (const std::string& filler : {std::string(), count_filler, byte_filler}) {
            TempDir dir;
            write_file(dir.file("in.src"), "L1\n" + filler + row.line + "\r\n");
            std::vector<std::string> command = {vorac};
            command.insert(command.end(), row.options.begin(), row.options.end());
            command.insert(command.end(), {"in.src", "out.lng"});
            ProcessResult r = run_process(command, {dir.path()});
            int line = 2 + static_cast<int>(std::count(filler.begin(), filler.end(), '\n'));
            warnings.push_back(warnings_of_line(r.err, line));
            std::size_t bytes = std::size_t{160} * 200 + row.decoded + 1;
            bool required = filler == byte_filler && row.decoded > 0;
            EXPECT_EQ(r.out.find("Required memory of " + std::to_string(bytes) + " bytes") !=
                          std::string::npos,
                      required)
                << r.out;
        }
        EXPECT_EQ(!warnings[0].empty(), row.warns) << testing::PrintToString(warnings[0]);
        EXPECT_EQ(warnings[1], warnings[0]);
        EXPECT_EQ(warnings[2], warnings[0]);
    }
}

// The sources of the fuzzing corpus that hold no fault compile without a
// word; each of the others gives at least one warning or note.
TEST(VoracProgram, CleanSourcesOfTheCorpusGiveNoWarning) {
    const std::vector<std::string> clean = {"ansi_table_full.src", "dos_saved_ctrl_z_at_end.src",
                                            "english.src", "no_newline_at_end.src"};
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(COMPILE_CORPUS_DIR)) {
        TempDir dir;
        std::string name = entry.path().filename().string();
        ProcessResult r = run_process({vorac, entry.path().string(), dir.file("out.lng")});
        bool is_clean = std::find(clean.begin(), clean.end(), name) != clean.end();
        seen += is_clean ? 1 : 0;
        if (is_clean) {
            EXPECT_EQ(r.err, banner) << name;
        } else {
            EXPECT_NE(r.err, banner) << name;
        }
    }
    EXPECT_EQ(seen, clean.size());
}

TEST(VoracProgram, FailedReadLeavesTheOutputAlone) {
    TempDir dir;
    write_file(dir.file("old.lng"), previous_output);
    write_file(dir.file("bad.src"), "L5\nLone\n");
    struct Case {
        std::string source;
        std::string out;
        std::string err;  // after the banner: a reason line, or a warning
    };
    const Case cases[] = {
        {"missing.src", "Can not open input file missing.src\n",
         reason_line("missing.src", "No such file or directory")},
        {"nodir/x.src", "Can not open input file nodir/x.src\n",
         reason_line("nodir/x.src", "No such file or directory")},
        // Windows finds no file there, as it finds no directory.
        {"bad.src/x.src", "Can not open input file bad.src/x.src\n",
         reason_line("bad.src/x.src",
                     on_windows ? "No such file or directory" : "Not a directory")},
        {".", "Can not open input file .\n", reason_line(".", "Is a directory")},
        {"/proc/self/mem", "Error reading input file /proc/self/mem\n",
         reason_line("/proc/self/mem", "Input/output error")},
        {"bad.src", "Count of 5 lines does not match 1 lines actually read\n",
         "bad.src:1: note: 5 messages declared here\n"},
    };
    for (const Case& c : cases) {
        // Windows has no file whose reading fails.
        if (on_windows && c.source == "/proc/self/mem") continue;
        for (const char* output : {"old.lng", "new.lng"}) {
            ProcessResult r = run_process({vorac, c.source, output}, {dir.path()});
            EXPECT_EQ(r.status, 240) << c.source;
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, banner + c.err);
        }
    }
    EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"bad.src", "old.lng"}));
}

// The temporary file beside the output must fit where the output's own
// name fits, up to the longest name the file system takes.
TEST(VoracProgram, OutputNamedAsLongAsTheFileSystemAllowsIsWritten) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    const std::string output(longest_file_name(dir.path()), 'o');
    for (const char* state : {"new", "replaced"}) {
        ProcessResult r = run_process({vorac, "in.src", output}, {dir.path()});
        EXPECT_EQ(r.status, 0) << state;
        EXPECT_EQ(r.out, small_report);
        EXPECT_EQ(read_file(dir.file(output)).size(), 1066u);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", output}));
    }
}

TEST(VoracProgram, OutputThatCannotBeOpenedGivesStatus230AndTheReason) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    fs::create_directory(dir.file("sub"));
    if (!on_windows) fs::create_symlink("loop.lng", dir.file("loop.lng"));
    const std::pair<std::string, std::string> cases[] = {
        {"sub", "Is a directory"},
        {"sub/", "Is a directory"},
        {"missing/out.lng", system_reason("No such file or directory", windows_path_not_found)},
        {"missing/", system_reason("No such file or directory", windows_path_not_found)},
        {"in.src/out.lng", system_reason("Not a directory", windows_path_not_found)},
        {"", system_reason("No such file or directory", windows_path_not_found)},
        {std::string(longest_file_name(dir.path()) + 1, 'o'),
         system_reason("File name too long", windows_name_too_long)},
        {"loop.lng", "Too many levels of symbolic links"},
    };
    for (const auto& [output, reason] : cases) {
        // Symbolic links are POSIX's.
        if (on_windows && output == "loop.lng") continue;
        ProcessResult r = run_process({vorac, "in.src", output}, {dir.path()});
        EXPECT_EQ(r.status, 230) << output;
        EXPECT_EQ(r.out, "Can not open output file " + output + "\n");
        EXPECT_EQ(r.err, banner + reason_line(output, reason));
    }
    EXPECT_TRUE(fs::is_empty(dir.file("sub")));
    EXPECT_EQ(read_file(dir.file("in.src")), small_source);
}

// Whatever way the output names the source, writing it would lose the
// source; a file with the same bytes is another file all the same.
TEST(VoracProgram, OutputThatIsTheSourceIsRefusedAndTheSourceKeepsEveryByte) {
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    fs::create_hard_link(dir.file("in.src"), dir.file("hard.src"));
    fs::create_directory(dir.file("sub"));
    // Symbolic links are POSIX's.
    if (!on_windows) {
        fs::create_symlink("in.src", dir.file("link.src"));
        fs::create_symlink("../link.src", dir.file("sub/up.src"));
    }
    const std::vector<std::string> before = entries(dir);
    const std::pair<std::string, std::string> cases[] = {
        {"in.src", "in.src"},   {"in.src", "./in.src"},     {"in.src", dir.file("in.src")},
        {"in.src", "link.src"}, {"link.src", "in.src"},     {"in.src", "hard.src"},
        {"hard.src", "in.src"}, {"hard.src", "sub/up.src"}, {"sub/up.src", "link.src"},
    };
    for (const auto& [source, output] : cases) {
        if (on_windows && (source + output).find("link") != std::string::npos) continue;
        if (on_windows && (source + output).find("up.src") != std::string::npos) continue;
        ProcessResult r = run_process({vorac, source, output}, {dir.path()});
        SCOPED_TRACE(testing::Message() << source << " " << output);
        EXPECT_EQ(r.status, 230);
        EXPECT_EQ(r.out, "Can not open output file " + output + "\n");
        EXPECT_EQ(r.err, banner + reason_line(output, "is the language source itself"));
        EXPECT_EQ(read_file(dir.file("in.src")), small_source);
        if (!on_windows) {
            EXPECT_TRUE(fs::is_symlink(dir.file("link.src")));
        }
        // The C++ library counts no links on Windows.
        if (!on_windows) {
            EXPECT_EQ(fs::hard_link_count(dir.file("in.src")), 2u);
        }
        EXPECT_EQ(entries(dir), before);
    }
    write_file(dir.file("copy.src"), small_source);
    ProcessResult r = run_process({vorac, "in.src", "copy.src"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.file("copy.src")).size(), 1066u);
    EXPECT_EQ(read_file(dir.file("in.src")), small_source);
}

TEST(VoracProgram, WriteProtectedOutputIsNotReplaced) {
    if (!permissions_can_bind_a_child()) GTEST_SKIP() << "root, and no user nobody";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    write_file(dir.file("old.lng"), previous_output);
    fs::permissions(dir.file("old.lng"), fs::perms::owner_read);
    dir.give_to_bound_child();
    ProcessOptions bound{dir.path()};
    bound.bound_by_permissions = true;
    ProcessResult r = run_process({vorac, "in.src", "old.lng"}, bound);
    EXPECT_EQ(r.status, 230);
    EXPECT_EQ(r.out, "Can not open output file old.lng\n");
    EXPECT_NE(r.err.find("VORAC: old.lng: Permission denied\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
}

// A write past the file size limit (ulimit -f) fails with EFBIG and is
// reported as the failure it is; the limit's signal, which would end VORAC
// without a word, is not ignored by the test but by VORAC itself.
TEST(VoracProgram, WriteFailureKeepsThePreviousFileByteForByte) {
    if (on_windows) GTEST_SKIP() << "Windows cannot limit the size of the files a process writes";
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
        EXPECT_EQ(r.err, banner + "VORAC: old.lng: File too large\n");
        EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "old.lng"}));
    }
}

// Memory running out at any one place ends the run with a report and a
// status of its own, never a crash, and leaves the previous file and no
// temporary file behind. The runs go on until the call to fail lies past
// the last one the compile makes.
TEST(VoracProgram, EveryFailedAllocationEndsTheRunCleanly) {
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer's own malloc cannot be replaced";
    if (failing_malloc == nullptr) GTEST_SKIP() << "malloc is made to fail with LD_PRELOAD";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    const std::string output = "compiled-language-file.lng";  // too long to be kept in place
    const std::string preload = "LD_PRELOAD=" + std::string(failing_malloc);
    std::vector<std::string> reports;
    int successes_in_a_row = 0;
    for (int call = 1; successes_in_a_row < 20; ++call) {
        ASSERT_LT(call, 1000) << "the compile never succeeded";
        write_file(dir.file(output), previous_output);
        ProcessOptions options{dir.path()};
        options.environment = {preload, "FAILING_MALLOC_CALL=" + std::to_string(call)};
        ProcessResult r = run_process({vorac, "in.src", output}, options);
        SCOPED_TRACE("malloc call " + std::to_string(call) + " fails: " + r.out + r.err);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{output, "in.src"}));
        successes_in_a_row = r.status == 0 ? successes_in_a_row + 1 : 0;
        if (r.status == 0) {
            EXPECT_EQ(r.out, small_report);
            EXPECT_EQ(read_file(dir.file(output)).size(), 1066u);
            continue;
        }
        EXPECT_TRUE(r.status == 230 || r.status == 240 || r.status == 250) << r.status;
        EXPECT_EQ(read_file(dir.file(output)), previous_output);
        if (r.status == 250) reports.push_back(r.err.substr(banner.size()));
    }
    EXPECT_NE(std::find(reports.begin(), reports.end(), "Unable to allocate memory\n"),
              reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), "Unable to allocate string memory\n"),
              reports.end());
}

// Under any limit on its address space the compiler loads, compiles or
// ends with 250, never by a signal, and a run that ends with 250 leaves the
// previous file. The system gives 127 only where it cannot load the program.
TEST(VoracProgram, EveryAddressSpaceLimitEndsTheRunWithItsStatus) {
    if (on_windows) GTEST_SKIP() << "Windows sets no limit on a process's address space";
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessOptions options{dir.path()};
    expect_only_documented_statuses_short_of_memory(
        {vorac, "in.src", "old.lng"}, options,
        [&] { write_file(dir.file("old.lng"), previous_output); }, [&] { return entries(dir); },
        {"in.src", "old.lng"},
        [&](const ProcessResult& r) {
            EXPECT_EQ(r.err.rfind(banner + "Unable to allocate ", 0), 0u);
            EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
        });
}

// The report goes out before the output file takes the previous one's
// place, so a report that cannot be written fails the run, and the previous
// file stays.
TEST(VoracProgram, ReportThatCannotBeWrittenFailsTheRunAndChangesNothing) {
    struct Case {
        const char* name;
        StandardOutput output;
        std::string reason;
    };
    const Case cases[] = {
        {"a pipe whose reader has gone", StandardOutput::reader_gone, "Broken pipe"},
        {"a full disk", StandardOutput::full_device, "No space left on device"},
    };
    for (const Case& c : cases) {
        if (on_windows && c.output == StandardOutput::full_device) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("in.src"), small_source);
        write_file(dir.file("old.lng"), previous_output);
        ProcessOptions options{dir.path()};
        options.standard_output = c.output;

        ProcessResult r = run_process({vorac, "in.src", "old.lng"}, options);

        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 230);
        EXPECT_EQ(r.err, banner + "VORAC: standard output: " + c.reason + "\n");
        EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "old.lng"}));
    }
}

// The names are given, printed and made as UTF-8 on every system; on
// Windows they reach the system in UTF-16.
TEST(VoracProgram, NamesWithCharactersBeyondAsciiAreReadAndWritten) {
    TempDir dir;
    const std::string source = "Sprache-\xc3\x9c\xe6\x97\xa5\xe6\x9c\xac.src";
    const std::string output =
        "Gr\xc3\xb6\xc3\x9f"
        "e-\xe2\x98\x8e.lng";
    write_file(dir.file(source), small_source);
    for (const char* state : {"new", "replaced"}) {
        ProcessResult r = run_process({vorac, source, output}, {dir.path()});
        EXPECT_EQ(r.status, 0) << state;
        EXPECT_EQ(r.out, small_report);
        EXPECT_EQ(read_file(dir.file(output)).size(), 1066u);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{output, source}));
    }
    const std::string missing = "fehlt-\xc3\x9c.src";
    ProcessResult r = run_process({vorac, missing, output}, {dir.path()});
    EXPECT_EQ(r.status, 240);
    EXPECT_EQ(r.out, "Can not open input file " + missing + "\n");
    EXPECT_EQ(r.err, banner + reason_line(missing, "No such file or directory"));
}

TEST(VoracProgram, NulDeviceIsWrittenStraightThrough) {
    if (!on_windows) GTEST_SKIP() << "NUL is the null device of Windows";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    for (const char* device : {"NUL", "nul"}) {
        ProcessResult r = run_process({vorac, "in.src", device}, {dir.path()});
        EXPECT_EQ(r.status, 0) << device;
        EXPECT_EQ(r.out, small_report);
        EXPECT_EQ(r.err, banner);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"in.src"});
    }
}

// Windows moves no file over one that another program holds open without
// letting it be deleted, as the C runtime's streams hold theirs. The compile
// fails at the end, and both files are as they were.
TEST(VoracProgram, OutputHeldOpenElsewhereIsNotReplaced) {
    if (!on_windows) GTEST_SKIP() << "POSIX systems replace a file that is held open";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    write_file(dir.file("old.lng"), previous_output);
    std::FILE* held = std::fopen(dir.file("old.lng").c_str(), "rb");
    ASSERT_NE(held, nullptr);
    ProcessResult r = run_process({vorac, "in.src", "old.lng"}, {dir.path()});
    std::fclose(held);
    EXPECT_EQ(r.status, 230);
    EXPECT_EQ(r.out, small_report + "Unable to properly close output file old.lng\n");
    // Windows calls it a want of access or a file in use.
    EXPECT_TRUE(
        r.err == banner + reason_line("old.lng", windows_error_text(windows_access_denied)) ||
        r.err == banner + reason_line("old.lng", windows_error_text(windows_sharing_violation)))
        << r.err;
    EXPECT_EQ(read_file(dir.file("old.lng")), previous_output);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "old.lng"}));
}

TEST(VoracProgram, FullDeviceFailsAtTheCloseAfterEveryReportLine) {
    if (on_windows || !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult r = run_process({vorac, "in.src", "/dev/full"}, {dir.path()});
    EXPECT_EQ(r.status, 230);
    EXPECT_EQ(r.out, small_report + "Unable to properly close output file /dev/full\n");
    EXPECT_EQ(r.err, banner + "VORAC: /dev/full: No space left on device\n");
}

TEST(VoracProgram, DeviceIsWrittenStraightThrough) {
    if (on_windows) GTEST_SKIP() << "Windows has no /dev/null; its NUL is tested on its own";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult r = run_process({vorac, "in.src", "/dev/null"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, small_report);
}

TEST(VoracProgram, StandardOutputAsThePathIsWrittenThrough) {
    if (on_windows) GTEST_SKIP() << "Windows has no path that names the standard output";
    TempDir dir;
    write_file(dir.file("in.src"), small_source);
    ProcessResult to_pipe = run_process({vorac, "in.src", "/dev/stdout"}, {dir.path()});
    ASSERT_EQ(to_pipe.status, 0) << to_pipe.out;
    run_process({vorac, "in.src", "out.lng"}, {dir.path()});
    // The file's stream is closed before the report lines leave their buffer.
    EXPECT_EQ(to_pipe.out, read_file(dir.file("out.lng")) + small_report);
}

TEST(VoracProgram, ReplacedFileKeepsItsLinkAndPermissions) {
    if (on_windows) GTEST_SKIP() << "symbolic links and permission bits are POSIX's";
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

#if !defined(_WIN32)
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

// Runs VORAC with the shim that disturbs one of its calls; `settings` say
// which call and how.
ProcessOptions disturbed(const TempDir& dir, const std::vector<std::string>& settings) {
    ProcessOptions options{dir.path()};
    options.environment = preload_environment(DISTURB_CALLS_PATH);
    options.environment.insert(options.environment.end(), settings.begin(), settings.end());
    return options;
}

TEST(VoracProgram, FailureAroundTheRenameGivesItsReason) {
    struct Case {
        std::vector<std::string> settings;
        std::string out;
        std::string reason;
        bool new_file_in_place;
    };
    const std::string close_failure = "Unable to properly close output file out.lng\n";
    const Case cases[] = {
        {{"DISTURB_CALL=fchmod", "DISTURB_NUMBER=1", "DISTURB_ERROR=1"},
         "Can not open output file out.lng\n",
         "Operation not permitted",
         false},
        {{"DISTURB_CALL=fsync", "DISTURB_NUMBER=1", "DISTURB_ERROR=5"},
         small_report + close_failure,
         "Input/output error",
         false},
        {{"DISTURB_CALL=renameat", "DISTURB_NUMBER=1", "DISTURB_ERROR=28"},
         small_report + close_failure,
         "No space left on device",
         false},
        {{"DISTURB_CALL=fsync", "DISTURB_NUMBER=2", "DISTURB_ERROR=5"},
         small_report + close_failure,
         "new file in place, but its directory could not be synced: Input/output error",
         true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.src"), small_source);
        write_file(dir.file("out.lng"), previous_output);
        ProcessResult r = run_process({vorac, "in.src", "out.lng"}, disturbed(dir, c.settings));
        SCOPED_TRACE(testing::Message() << c.settings[0] << " " << c.settings[1]);
        EXPECT_EQ(r.status, 230);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, banner + "VORAC: out.lng: " + c.reason + "\n");
        EXPECT_EQ(read_file(dir.file("out.lng")).size(),
                  c.new_file_in_place ? 1066u : previous_output.size());
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "out.lng"}));
    }
}

// Every signal that ends a program by default and that a program may
// catch, save the four by which the processor reports a fault in the
// program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL), and SIGXFSZ, which VORAC
// ignores.
std::vector<int> signals_that_end_a_program() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTRAP, SIGABRT,   SIGPIPE, SIGALRM,
                                SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};
#if defined(SIGPOLL)
    signals.push_back(SIGPOLL);
#endif
#if defined(SIGPWR)
    signals.push_back(SIGPWR);
#endif
#if defined(SIGSTKFLT)
    signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN)
    signals.insert(signals.end(), {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX});
#endif
    return signals;
}

std::string signal_name(int signal_number) {
#if defined(SIGRTMIN)
    if (signal_number >= SIGRTMIN)
        return "realtime signal " + std::to_string(signal_number - SIGRTMIN);
#endif
    return strsignal(signal_number);
}

// A signal that lands while the temporary file exists, just after it was
// created or once it is written, removes it, leaves any previous file as it
// was and ends VORAC by that signal.
TEST(VoracProgram, SignalDuringTheWriteRemovesTheTemporaryFile) {
    for (int signal_number : signals_that_end_a_program()) {
        for (const char* call : {"fchmod", "fsync"}) {
            for (bool previous : {true, false}) {
                TempDir dir;
                write_file(dir.file("in.src"), small_source);
                if (previous) write_file(dir.file("out.lng"), previous_output);
                ProcessOptions options =
                    disturbed(dir, {std::string("DISTURB_CALL=") + call, "DISTURB_NUMBER=1",
                                    "DISTURB_SIGNAL=" + std::to_string(signal_number)});
                ProcessResult r = run_process({vorac, "in.src", "out.lng"}, options);
                SCOPED_TRACE(signal_name(signal_number) + " in " + call +
                             (previous ? " over a previous file" : ""));
                EXPECT_EQ(r.signal, signal_number) << "exited with " << r.status;
                if (previous) {
                    EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "out.lng"}));
                    EXPECT_EQ(read_file(dir.file("out.lng")), previous_output);
                } else {
                    EXPECT_EQ(entries(dir), std::vector<std::string>{"in.src"});
                }
            }
        }
    }
}

// As nohup leaves SIGHUP, and some programs leave SIGPIPE, for the programs
// they start.
TEST(VoracProgram, SignalThatTheCallerIgnoresStaysIgnoredDuringTheWrite) {
    for (int signal_number : {SIGHUP, SIGPIPE, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDir dir;
        write_file(dir.file("in.src"), small_source);
        write_file(dir.file("out.lng"), previous_output);
        ProcessOptions options =
            disturbed(dir, {"DISTURB_CALL=fsync", "DISTURB_NUMBER=1",
                            "DISTURB_SIGNAL=" + std::to_string(signal_number)});
        options.ignored_signals = {signal_number};
        ProcessResult r = run_process({vorac, "in.src", "out.lng"}, options);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, small_report);
        EXPECT_EQ(read_file(dir.file("out.lng")).size(), 1066u);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"in.src", "out.lng"}));
    }
}
#else
TEST(VoracProgram, NewFileGetsTheUsualModeLessTheUmask) {
    GTEST_SKIP() << "Windows files have no permission bits and no umask";
}

TEST(VoracProgram, FailureAroundTheRenameGivesItsReason) {
    GTEST_SKIP() << "the calls are disturbed by a shim loaded with LD_PRELOAD";
}

// Windows deletes the temporary file itself when VORAC ends before it is in
// place, whatever ends it.
TEST(VoracProgram, SignalDuringTheWriteRemovesTheTemporaryFile) {
    GTEST_SKIP() << "Windows has no POSIX signals";
}
#endif

}  // namespace
