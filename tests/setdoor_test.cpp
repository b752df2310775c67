// Runs setdoor as an operator would, in a fresh directory holding a bbscfg.dat
// made by the test, and checks the lines it prints on both streams, its exit
// status and the bytes it leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "process.h"
#include "short_of_memory.h"

#if !defined(_WIN32)
#include <csignal>
#include <cstring>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The file is a fixed-length image: the front door text starts at byte 7938 and may run to the end
// of the header record, 7938 + 66 = 8004. The four numbers must be changed together, since the
// tests use both the field's room and the record's end as edges.
constexpr std::size_t config_size = 86400;
constexpr std::size_t header_size = 8004;
constexpr std::size_t front_door_offset = 7938;
// This is how far an old text can reach when no zero byte ends it. It is wider than the 31 bytes
// accepted for a new text, so the tests may store old texts that setdoor itself would refuse to
// write.
constexpr std::size_t front_door_room = 66;

// A run prints this first unless it answers a lone help or version request, so those two outputs
// are compared without it.
const std::string banner = "Front Door Configuration for Veskara 7.0\n";
// The note goes to the error stream. It is spelled out here for the count of two, which several
// tests share; a leading `--` does not count towards it.
const std::string two_arguments_note =
    "setdoor: 2 arguments given, nothing changed; put a text with blanks in double quotes\n";

// The program name is a parameter because the usage line repeats the path setdoor was started by,
// and one test starts it under another name.
std::string output_after_usage(const std::string& program, const std::string& rest) {
    return banner + program + " \"<new front_door>\"\n" + rest;
}

// The help's last line names the manual: a man page, or on Windows the text
// beside the program.
const std::string manual_line =
    std::string("More in the manual: ") +
    (on_windows ? "manual\\setdoor.txt in the folder of setdoor.exe\n" : "man setdoor\n");

// This fits the runs made by run_setdoor, which passes the same SETDOOR_PATH as the program's own
// name.
std::string output(const std::string& rest) { return output_after_usage(SETDOOR_PATH, rest); }

// The text stands between the quotes byte for byte, so an empty text gives '' and bytes above 127
// are expected unconverted.
std::string old_line(const std::string& text) { return "Old front_door: '" + text + "'\n"; }

std::string new_line(const std::string& text) { return "New front_door: '" + text + "'\n"; }

// Most callers pass the system's own wording for an error number, such as "Permission denied", so
// the expected texts depend on the messages of the platform's C library.
std::string reason(const std::string& words) { return "setdoor: bbscfg.dat: " + words + "\n"; }

const std::string code_page_hint =
    "setdoor: bytes above 127 are shown as they stand; give the board's code page, as in "
    "--code-page=437, to show them as the board does\n";

// `character` as the warning names it, `board` as code page 437 shows its bytes.
std::string utf8_warning(const std::string& character, const std::string& board) {
    return "setdoor: warning: the new front_door is UTF-8 text, but the board shows every byte as "
           "a character of its DOS code page: " +
           character + " shows as " + board +
           " in code page 437; give the board's code page, as in --code-page=437, to convert the "
           "text\n";
}

std::string control_warning(int place, const std::string& byte) {
    return "setdoor: warning: byte " + std::to_string(place) +
           " of the new front_door is the control byte " + byte +
           ", most often a paste mistake; it is stored as given\n";
}

// No opaque byte is zero and neighbours differ, so a byte moved, lost or
// zeroed anywhere shows in a comparison, and a text read past its end shows
// in the old-text line.
std::string config_with_field(const std::string& field_bytes) {
    std::string bytes(config_size, '\0');
    // The values run from 1 to 251 and start again at 1. At offset 7938 the remainder is 157, so
    // the byte there is 158 until the field bytes cover it.
    for (std::size_t i = 0; i < config_size; ++i) bytes[i] = static_cast<char>(1 + i % 251);
    // As many bytes are taken out as are put in, so the image stays 86400 bytes long and nothing
    // behind the field moves.
    bytes.replace(front_door_offset, field_bytes.size(), field_bytes);
    return bytes;
}

std::string config_with(const std::string& front_door) {
    // Adding the character '\0' appends one real zero byte, where a string literal "\0" would
    // append nothing. "Door" thus fills offsets 7938 to 7942, and the byte after it keeps its
    // non-zero filling.
    return config_with_field(front_door + '\0');
}

// The bytes setdoor is expected to leave when it stores text over image.
std::string with_front_door(std::string image, const std::string& text) {
    // Only the text and one zero byte are replaced, so the tail of a longer old text must survive:
    // "xy" over "ABCDEFGH" gives x, y, zero, then D to H and the old zero byte. A setdoor that
    // cleared the rest of the field would fail the comparison.
    image.replace(front_door_offset, text.size() + 1, text + '\0');
    return image;
}

std::string bytes_from(int first, int last) {
    std::string bytes;
    // Both ends are included, so 128 to 158 gives 31 bytes. The counter is an int because a
    // one-byte counter could not pass 255, and the loop would not end when last is 255.
    for (int byte = first; byte <= last; ++byte) bytes += static_cast<char>(byte);
    return bytes;
}

ProcessResult run_setdoor(const TempDir& dir, std::vector<std::string> args,
                          ProcessOptions options = {}) {
    // The program's path becomes the first element, which is also what setdoor prints in its usage
    // line. Callers pass only the arguments that follow it.
    args.insert(args.begin(), SETDOOR_PATH);
    // The directory is set here whatever the caller's options hold, since setdoor looks for
    // bbscfg.dat by its bare name in the working directory.
    options.working_directory = dir.path();
    return run_process(args, options);
}

// Root can read and write a file whatever its permission bits say, so a test of those bits needs a
// child that they hold back. Such tests first ask permissions_can_bind_a_child and hand the
// directory over with give_to_bound_child.
ProcessOptions bound_by_permissions() {
    ProcessOptions options;
    options.bound_by_permissions = true;
    return options;
}

#if !defined(_WIN32)
ProcessOptions preloading(const std::string& library, std::vector<std::string> environment) {
    ProcessOptions options;
    // The entries that load the library are assigned first and the NAME=value settings, by which a
    // test steers it, are added behind them. In the other order the assignment would discard the
    // settings.
    options.environment = preload_environment(library);
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return options;
}
#endif

// Sets the file's modification time years back, so that a rewrite shows,
// and gives that time.
fs::file_time_type age(const std::string& path) {
    // 24 * 3650 hours is ten years of 365 days, far more than the coarsest file time step, so a
    // write during the test cannot leave the same time by chance.
    const fs::file_time_type long_ago = fs::last_write_time(path) - std::chrono::hours(24 * 3650);
    fs::last_write_time(path, long_ago);
    return long_ago;
}

// Names the first differing byte instead of printing two whole files.
testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    // The lengths must be compared first: std::mismatch is given no end for expected and would
    // read past it if actual were longer.
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << actual.size() << " bytes, expected " << expected.size();
    // The iterator stands at the first byte that differs, or at the end if there is none. Its
    // distance from the start is the file offset, which can be held against front_door_offset.
    auto differing = std::mismatch(actual.begin(), actual.end(), expected.begin()).first;
    if (differing == actual.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "bytes differ from offset " << (differing - actual.begin());
}

// Everything in the directory by name, to show that a run created or changed nothing.
std::map<std::string, std::string> directory_contents(const TempDir& dir) {
    // A map is ordered by name, so two snapshots compare equal even if the directory lists its
    // entries in a different order.
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        // The link test has to come first, because is_directory follows links. A link to nothing
        // or to itself is thus recorded by its target and never opened.
        std::string& content = contents[entry.path().filename().string()];
        if (entry.is_symlink())
            content = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        else if (entry.is_directory())
            content = "<directory>";
        else
            content = read_file(entry.path().string());
    }
    return contents;
}

// More than one text is most often a text with blanks typed without
// quotes: only the current text is shown, and the status says that no text
// was stored.
TEST(Setdoor, ShowOnlyRunsLeaveTheFileUntouched) {
    const auto arguments_note = [](int count) {
        return "setdoor: " + std::to_string(count) +
               " arguments given, nothing changed; put a text with blanks in double quotes\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {"no argument", {}, "", 0},
        {"empty argument", {""}, "", 0},
        {"nothing after the end of options", {"--"}, "", 0},
        {"two arguments", {"Main", "Board"}, two_arguments_note, 1},
        {"two arguments, the first too long", {std::string(40, 'x'), "y"}, two_arguments_note, 1},
        {"two empty arguments", {"", ""}, two_arguments_note, 1},
        {"a text like an option and a text", {"-x", "Door"}, two_arguments_note, 1},
        {"two texts around an option", {"Main", "--code-page=437", "Board"}, two_arguments_note, 1},
        {"a text, and one after the end of options",
         {"Main", "--", "--Board"},
         two_arguments_note,
         1},
        {"two texts after the end of options", {"--", "Main", "Board"}, two_arguments_note, 1},
        {"three arguments", {"Main", "Board", "Two"}, arguments_note(3), 1},
        {"a text with blanks typed without quotes",
         {"Welcome", "to", "the", "Board"},
         arguments_note(4),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string before = config_with("Main Board");
        write_file(dir.file("bbscfg.dat"), before);
        const fs::file_time_type long_ago = age(dir.file("bbscfg.dat"));

        ProcessResult result = run_setdoor(dir, c.args);

        EXPECT_EQ(result.out, output(old_line("Main Board")));
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
        EXPECT_EQ(fs::last_write_time(dir.file("bbscfg.dat")), long_ago);
    }
}

TEST(Setdoor, ConfigThatCannotBeOpenedIsReportedWithItsReasonAndNothingIsCreated) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer. Each one gets the directory of the current run and puts the obstacle there.
        void (*prepare)(const TempDir&);
        std::string err;
    };
    const Case cases[] = {
        {"missing", [](const TempDir&) {}, reason("No such file or directory")},
        {"only in capitals", [](const TempDir& dir) { write_file(dir.file("BBSCFG.DAT"), "x"); },
         reason("No such file or directory")},
        {"a directory", [](const TempDir& dir) { fs::create_directory(dir.file("bbscfg.dat")); },
         reason("Is a directory")},
        {"a link to nothing",
         [](const TempDir& dir) { fs::create_symlink("gone.dat", dir.file("bbscfg.dat")); },
         reason("No such file or directory")},
        {"a link to itself",
         [](const TempDir& dir) { fs::create_symlink("bbscfg.dat", dir.file("bbscfg.dat")); },
         reason("Too many levels of symbolic links")},
    };
    for (const Case& c : cases) {
        // Windows file names ignore letter case: BBSCFG.DAT is bbscfg.dat.
        // Symbolic links are POSIX's.
        if (on_windows && (std::string(c.name) == "only in capitals" ||
                           std::string(c.name).rfind("a link", 0) == 0))
            continue;
        // The first run asks for the text and the second tries to store one. Both must end alike,
        // so a new text is not echoed when there is no file to put it in.
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"New Door"}}) {
            SCOPED_TRACE(std::string(c.name) + (args.empty() ? ", shown" : ", new text"));
            TempDir dir;
            c.prepare(dir);
            // The snapshot is taken after the obstacle is in place. Comparing it later also shows
            // that setdoor did not create bbscfg.dat, or gone.dat through the dangling link.
            const auto before = directory_contents(dir);

            ProcessResult result = run_setdoor(dir, args);

            EXPECT_EQ(result.out, output("Cannot find bbscfg.dat\n"));
            EXPECT_EQ(result.err, c.err);
            // Status 2 stands for trouble with the file, apart from the 1 given for arguments that
            // store nothing.
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(directory_contents(dir), before);
        }
    }
}

TEST(Setdoor, ConfigThatMayNotBeReadIsReportedWithItsReason) {
    if (on_windows) GTEST_SKIP() << "Windows keeps no permission to read a file";
    if (!permissions_can_bind_a_child()) GTEST_SKIP() << "root, and no user nobody";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"New Door"}}) {
        SCOPED_TRACE(args.empty() ? "shown" : "new text");
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);
        // The given bits replace the old ones, so the owner loses the right to read and keeps only
        // the right to write. Opening for reading must then fail although the file exists, and the
        // output line is the same as for a missing file; only the reason tells them apart.
        fs::permissions(dir.file("bbscfg.dat"), fs::perms::owner_write);
        dir.give_to_bound_child();

        ProcessResult result = run_setdoor(dir, args, bound_by_permissions());

        EXPECT_EQ(result.out, output("Cannot find bbscfg.dat\n"));
        EXPECT_EQ(result.err, reason("Permission denied"));
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
    }
}

// A request is answered before anything else; bbscfg.dat is not looked
// for, so it is neither shown nor changed, nor created when missing.
// `--help` and `--version` are requests wherever they stand before `--`,
// the short spellings only alone.
TEST(Setdoor, HelpAndVersionRequestsAreAnsweredWithoutTouchingTheFile) {
    const std::string version = "setdoor (vorac_tools) " SETDOOR_VERSION "\n";
    const std::vector<std::vector<std::string>> requests = {
        {"--help"},
        {"-h"},
        {"-?"},
        {"/?"},
        {"--version"},
        {"--help", "Door"},
        {"Door", "--help"},
        {"--version", "--version"},
        {"--code-page=437", "New Door", "--version"},
        {"--version", "--help"},
        {"--codepage=437", "--code-page=437", "--code-page=437", "--help"},
    };
    for (const std::vector<std::string>& request : requests) {
        const bool asks_version = std::find(request.begin(), request.end(), "--version") <
                                  std::find(request.begin(), request.end(), "--help");
        for (bool present : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(request) +
                         (present ? ", file present" : ", file missing"));
            TempDir dir;
            const std::string before = config_with("Door");
            fs::file_time_type long_ago{};
            if (present) {
                write_file(dir.file("bbscfg.dat"), before);
                long_ago = age(dir.file("bbscfg.dat"));
            }
            const auto contents = directory_contents(dir);

            ProcessResult result = run_setdoor(dir, request);

            if (asks_version) {
                EXPECT_EQ(result.out, version);
            } else {
                EXPECT_EQ(result.out.find("setdoor shows the front_door text"), 0u) << result.out;
                EXPECT_NE(result.out.find("Usage: setdoor "), std::string::npos);
                EXPECT_NE(result.out.find("Exit status: 0 "), std::string::npos);
                EXPECT_TRUE(result.out.ends_with(manual_line)) << result.out;
                EXPECT_EQ(result.out, run_setdoor(dir, {"--help"}).out);
            }
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(directory_contents(dir), contents);
            if (present) {
                EXPECT_EQ(fs::last_write_time(dir.file("bbscfg.dat")), long_ago);
            }
        }
    }
}

// A lone text that begins with - or / is refused before bbscfg.dat is
// opened: stored, a near miss of an option such as /help would become the
// board's front door. Any argument that begins with -- and is no option is
// refused wherever it stands, with the nearest option's name when one is
// near.
TEST(Setdoor, UnknownOptionIsRefusedAndTheFileIsNotOpened) {
    const auto lone_text = [](const std::string& text) {
        return "setdoor: unknown option '" + text +
               "'; put -- before a text that begins with - or /\n";
    };
    const auto unknown = [](const std::string& text, const std::string& nearest) {
        return "setdoor: unknown option '" + text + "'" +
               (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") + "\n";
    };
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    std::vector<Case> cases;
    std::vector<std::string> lone_texts = {"/help", "-help", "/h",  "-H", "-V",  "-", "/",
                                           "-x",    "/?/",   "-??", "/H", "-?x", "-="};
    lone_texts.push_back("-" + std::string(40, 'x'));
    for (const std::string& text : lone_texts) {
        cases.push_back({{text}, lone_text(text)});
        cases.push_back({{"--code-page=437", text}, lone_text(text)});
    }
    cases.insert(cases.end(),
                 {
                     {{"-x", "--"}, lone_text("-x")},
                     {{"--HELP"}, unknown("--HELP", "")},
                     {{"---"}, unknown("---", "")},
                     {{"-- "}, unknown("-- ", "")},
                     {{"--help "}, unknown("--help ", "--help")},
                     {{"--version2"}, unknown("--version2", "--version")},
                     {{"--version=2"}, unknown("--version=2", "--version")},
                     {{"--helpme"}, unknown("--helpme", "--help")},
                     {{"--codepage=437", "Door"}, unknown("--codepage=437", "--code-page")},
                     {{"Door", "--code-pgae", "437"}, unknown("--code-pgae", "--code-page")},
                     {{"--Welcome--"}, unknown("--Welcome--", "")},
                     {{"--code-page=437", "Door", "--code-page=437"},
                      "setdoor: --code-page is given twice\n"},
                     {{"Door", "--code-page"}, "setdoor: --code-page needs a value\n"},
                 });
    for (const Case& c : cases) {
        for (bool present : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(c.args) +
                         (present ? ", file present" : ", file missing"));
            TempDir dir;
            fs::file_time_type long_ago{};
            if (present) {
                write_file(dir.file("bbscfg.dat"), config_with("Door"));
                long_ago = age(dir.file("bbscfg.dat"));
            }
            const auto contents = directory_contents(dir);

            ProcessResult result = run_setdoor(dir, c.args);

            EXPECT_EQ(result.out, output(""));
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(directory_contents(dir), contents);
            if (present) {
                EXPECT_EQ(fs::last_write_time(dir.file("bbscfg.dat")), long_ago);
            }
        }
    }
}

TEST(Setdoor, TextsThatOnlyLookLikeOptionsAreStored) {
    // Only the first byte decides whether a text is taken for an option. A blank, backslash or
    // plus sign in front, or a dash or slash further on, leaves an ordinary text.
    const std::string texts[] = {" -h", "help", "?", "h", "\\help", "+x", "a-b", "a/b", "x--"};
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);

        ProcessResult result = run_setdoor(dir, {text});

        EXPECT_EQ(result.out, output(old_line("Door") + new_line(text)));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, text)));
    }
}

// The option may stand before or after the text; after `--` it is a text.
TEST(Setdoor, OptionIsTakenWhereverItStandsBeforeTheEndOfOptions) {
    const std::string koeln = "K\xc3\xb6ln";
    struct Case {
        std::vector<std::string> args;
        std::string shown;   // as the new text line shows it
        std::string stored;  // in bbscfg.dat
    };
    const Case cases[] = {
        {{koeln, "--code-page=850"}, koeln, "K\x94ln"},
        {{koeln, "--code-page", "437"}, koeln, "K\x94ln"},
        {{"--code-page", "437", koeln}, koeln, "K\x94ln"},
        {{"--code-page=437", "--", "-x"}, "-x", "-x"},
        {{"--", "--code-page=437"}, "--code-page=437", "--code-page=437"},
        {{"Main", "--"}, "Main", "Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);

        ProcessResult result = run_setdoor(dir, c.args);

        EXPECT_EQ(result.out, output(old_line("Door") + new_line(c.shown)));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, c.stored)));
    }
}

// `--` ends the options, so that any text can be stored.
TEST(Setdoor, TextAfterTheEndOfOptionsIsStoredWhateverItBeginsWith) {
    // Only the first `--` is taken as the end of options: with the arguments `--` and `--`, the
    // second is stored as the text. Valid options such as --help lose their meaning behind it too.
    for (const std::string text :
         {"--", "--help", "--version", "-", "/", "-h", "/?", "/help", "-help", "/h", "--HELP"}) {
        SCOPED_TRACE("'" + text + "'");
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);

        ProcessResult result = run_setdoor(dir, {"--", text});

        EXPECT_EQ(result.out, output(old_line("Door") + new_line(text)));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, text)));
    }
}

TEST(Setdoor, OldTextIsShownAsStored) {
    struct Case {
        const char* name;
        std::string field_bytes;
        std::string shown;
        std::string err;
    };
    const Case cases[] = {
        {"empty", std::string(1, '\0'), "", ""},
        {"bytes 128 to 190", bytes_from(128, 190) + '\0', bytes_from(128, 190), code_page_hint},
        {"bytes 191 to 255", bytes_from(191, 255) + '\0', bytes_from(191, 255), code_page_hint},
        {"no zero byte in the header record", std::string(front_door_room, 'D'),
         std::string(front_door_room, 'D'), ""},
        // So that the terminal does not act on them; a backslash stands as it is.
        {"control bytes", "\x01\x08\t\n\x0b\x0c\r\x1b\x1f\x7f\\x\0"s,
         "\\x01\\x08\\t\\n\\x0b\\x0c\\r\\x1b\\x1f\\x7f\\x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("bbscfg.dat"), config_with_field(c.field_bytes));

        ProcessResult result = run_setdoor(dir, {});

        EXPECT_EQ(result.out, output(old_line(c.shown)));
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 0);
    }
}

TEST(Setdoor, NewTextReplacesOnlyTheTextAndItsZeroByte) {
    struct Case {
        const char* name;
        std::string old_text;
        std::string new_text;
        std::string err = "";
        bool characters = true;  // false: bytes that are no UTF-8 text
    };
    const Case cases[] = {
        {"shorter than the old text", "ABCDEFGH", "xy"},
        {"longer than the old text", "ab", "The Longer Door"},
        {"equal to the old text", "Same Door", "Same Door"},
        {"31 characters", "Door", "abcdefghijklmnopqrstuvwxyz01234"},
        {"15 two-byte letters and a blank: 31 bytes", "Door",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 ",
         code_page_hint + utf8_warning("'\xc3\xa9'", "'\xe2\x94\x9c\xe2\x8c\x90'")},
        // On Windows the command line is quoted and split again.
        {"quotes, blanks and backslashes", "Door", "say \"hi\"  \\\" C:\\dir\\"},
        {"letters of three and four bytes", "Door",
         "Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x98\x8e \xf0\x9f\x9a\xaa",
         code_page_hint + utf8_warning("'\xc3\xb6'", "'\xe2\x94\x9c\xe2\x95\xa2'")},
        // A control of the upper half is named by its number only.
        {"a control of the upper half", "Door", "a\xc2\x85",
         code_page_hint + utf8_warning("U+0085", "'\xe2\x94\xac\xc3\xa0'")},
        {"bytes 128 to 158", "Door", bytes_from(128, 158), code_page_hint, false},
        {"bytes 225 to 255", "Door", bytes_from(225, 255), code_page_hint, false},
        {"UTF-8 but for its last byte", "Door", "K\xc3\xb6ln\xf6", code_page_hint, false},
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
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, c.new_text)));
        EXPECT_NE(fs::last_write_time(dir.file("bbscfg.dat")), long_ago);
        EXPECT_EQ(run_setdoor(dir, {}).out, output(old_line(c.new_text)));
    }
}

// Most often a paste mistake: stored all the same, with a warning that names
// the first such byte by its place in the stored text, and shown escaped.
TEST(Setdoor, NewTextWithAControlByteIsStoredWithAWarningAndShownEscaped) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string stored;
        std::string shown;
        std::string err;
    };
    const Case cases[] = {
        {"tab", {"Main\tBoard"}, "Main\tBoard", "Main\\tBoard", control_warning(5, "\\t")},
        {"line feed and carriage return",
         {"Main\r\nBoard\n"},
         "Main\r\nBoard\n",
         "Main\\r\\nBoard\\n",
         control_warning(5, "\\r")},
        {"escape sequence",
         {"\x1b[1mBold"},
         "\x1b[1mBold",
         "\\x1b[1mBold",
         control_warning(1, "\\x1b")},
        {"delete", {"Door\x7f"}, "Door\x7f", "Door\\x7f", control_warning(5, "\\x7f")},
        {"backslash escapes as typed", {"C:\\tmp\\x1b"}, "C:\\tmp\\x1b", "C:\\tmp\\x1b", ""},
        {"in a code page, placed by the stored byte",
         {"--code-page=437", "K\xc3\xb6ln\x1b"},
         "K\x94ln\x1b",
         "K\xc3\xb6ln\\x1b",
         control_warning(5, "\\x1b")},
        {"UTF-8 text with a tab",
         {"K\xc3\xb6ln\tx"},
         "K\xc3\xb6ln\tx",
         "K\xc3\xb6ln\\tx",
         code_page_hint + utf8_warning("'\xc3\xb6'", "'\xe2\x94\x9c\xe2\x95\xa2'") +
             control_warning(6, "\\t")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);

        ProcessResult result = run_setdoor(dir, c.args);

        EXPECT_EQ(result.out, output(old_line("Door") + new_line(c.shown)));
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, c.stored)));
    }
}

// The refusal comes before bbscfg.dat is opened, so it is the same whether
// the file is there or not. The limit is in bytes, whatever letters they make.
TEST(Setdoor, NewTextOver31BytesIsRefusedBeforeTheFileIsRead) {
    std::string two_byte_letters;
    // Sixteen letters of two bytes make 32 bytes. A limit counted in letters would let this text
    // through.
    for (int i = 0; i < 16; ++i) two_byte_letters += "\xc3\xa9";
    // The first three texts are 32 bytes long, one more than is allowed; 200 to 231 is 32 values
    // with both ends included. The last one is far over the limit.
    const std::string texts[] = {std::string(32, 'x'), bytes_from(200, 231), two_byte_letters,
                                 std::string(300, 'y')};
    for (const std::string& text : texts) {
        for (bool present : {true, false}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes" +
                         (present ? ", file present" : ", file missing"));
            TempDir dir;
            const std::string before = config_with("Door");
            if (present) write_file(dir.file("bbscfg.dat"), before);
            const auto contents = directory_contents(dir);

            ProcessResult result = run_setdoor(dir, {text});

            // Neither the old text nor a missing file is mentioned, which shows that the length is
            // checked first. Here the message goes to the output stream and the error stream stays
            // empty.
            EXPECT_EQ(result.out, output("New front_door is longer than 31 bytes\n"));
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
    // The file's end also ends the text: cut at 7938 + 3 bytes, only "abc" is left and no zero
    // byte. An empty file has no text at all and shows ''. The other lengths, 86399, 86401 and
    // 172800, hold the whole text, so only the note gives them away.
    const Case cases[] = {
        {"empty", 0, ""},
        {"ending inside the text", front_door_offset + 3, "abc"},
        {"one byte short", config_size - 1, "abcdef"},
        {"one byte long", config_size + 1, "abcdef"},
        {"twice as long", 2 * config_size, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string before = config_with("abcdef");
        // A smaller size cuts the image off and a larger one fills it up with z, so the text keeps
        // its place in both cases.
        before.resize(c.size, 'z');
        write_file(dir.file("bbscfg.dat"), before);
        const std::string length_note =
            "setdoor: bbscfg.dat: " + std::to_string(c.size) + " bytes long, not 86400\n";

        ProcessResult shown = run_setdoor(dir, {});
        // Both runs use the same file, since neither may change it; the comparison at the end
        // covers them together.
        ProcessResult refused = run_setdoor(dir, {"New Door"});

        EXPECT_EQ(shown.out, output(old_line(c.shown)));
        EXPECT_EQ(shown.err, length_note);
        EXPECT_EQ(shown.status, 0);
        // There is no line for the new text, because the refusal comes before setdoor announces
        // it. A wrong length is only worth a note when showing, with status 0, but stops a rewrite
        // with status 2.
        EXPECT_EQ(refused.out, output(old_line(c.shown) +
                                      "bbscfg.dat is not 86400 bytes long, not rewritten\n"));
        EXPECT_EQ(refused.err, length_note);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
    }
}

TEST(Setdoor, UsageLineNamesThePathTheProgramWasStartedBy) {
    TempDir dir;
    make_program_alias(SETDOOR_PATH, dir.file("door-tool"));
    ProcessOptions options;
    options.working_directory = dir.path();

    // run_process is called directly because run_setdoor would put SETDOOR_PATH in front. The
    // directory holds only the alias, so the run ends at the missing file, after the usage line
    // has been printed.
    ProcessResult result = run_process({"./door-tool"}, options);

    EXPECT_EQ(result.out, output_after_usage("./door-tool", "Cannot find bbscfg.dat\n"));
}

TEST(Setdoor, RewriteKeepsPermissionsAndLinks) {
    TempDir dir;
    const std::string before = config_with("Door");
    write_file(dir.file("bbscfg.dat"), before);
    // Mode 0604 is one that a newly created file would hardly get by default, so a file made
    // afresh in place of the old one would show.
    fs::permissions(dir.file("bbscfg.dat"), fs::perms(0604));
    fs::create_hard_link(dir.file("bbscfg.dat"), dir.file("linked.dat"));
    // Windows keeps fewer permissions than it is given.
    const fs::perms permissions = fs::status(dir.file("bbscfg.dat")).permissions();

    ProcessResult result = run_setdoor(dir, {"New Door"});

    EXPECT_EQ(result.status, 0);
    // The new text is read through the other name. Had setdoor written a new file and renamed it
    // over bbscfg.dat, linked.dat would still hold the old bytes.
    EXPECT_TRUE(same_bytes(read_file(dir.file("linked.dat")), with_front_door(before, "New Door")));
    EXPECT_EQ(fs::status(dir.file("bbscfg.dat")).permissions(), permissions);
}

TEST(Setdoor, ReadOnlyConfigIsReportedAndLeftAlone) {
    if (!permissions_can_bind_a_child()) GTEST_SKIP() << "root, and no user nobody";
    TempDir dir;
    const std::string before = config_with("Door");
    write_file(dir.file("bbscfg.dat"), before);
    // Everyone may read and nobody may write, so setdoor gets as far as showing the old and the
    // new text and fails only when it opens the file for writing.
    fs::permissions(dir.file("bbscfg.dat"), fs::perms(0444));
    dir.give_to_bound_child();

    ProcessResult result = run_setdoor(dir, {"New Door"}, bound_by_permissions());

    EXPECT_EQ(result.out,
              output(old_line("Door") + new_line("New Door") + "Unable to rewrite bbscfg.dat\n"));
    EXPECT_EQ(result.err, reason("Permission denied"));
    // Status 255 marks a rewrite that was tried and failed, unlike the 2 for a file that could not
    // be read or had the wrong length.
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
}

// A file size limit (ulimit -f) where the text starts, or inside it, makes
// the rewrite fail at its start or part-way, as a full disk would. The
// limit's signal, which would end setdoor without a word, is not ignored by
// the test but by setdoor itself.
TEST(Setdoor, FailedRewriteKeepsEveryByteOutsideTheText) {
    if (on_windows) GTEST_SKIP() << "Windows cannot limit the size of the files a process writes";
    const std::string new_text = "New Door";
    struct Case {
        const char* name;
        long file_size_limit;
        std::size_t bytes_written;
    };
    // A write may not pass the limit's offset, although the file is already longer. At 7938 no
    // byte gets through; at 7940 two do, so "Door" becomes "Neor". The rest of the file must
    // remain, which a rewrite that first emptied it would not manage.
    const Case cases[] = {
        {"limit at the text", static_cast<long>(front_door_offset), 0},
        {"limit after two bytes of the text", static_cast<long>(front_door_offset) + 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);
        ProcessOptions limited;
        limited.file_size_limit = c.file_size_limit;

        ProcessResult result = run_setdoor(dir, {new_text}, limited);

        EXPECT_EQ(result.out,
                  output(old_line("Door") + new_line(new_text) + "Unable to rewrite bbscfg.dat\n"));
        EXPECT_EQ(result.err, reason("File too large"));
        EXPECT_EQ(result.status, 255);
        std::string expected = before;
        // The same count is taken out and put in, both from the start of the text: "Ne" replaces
        // "Do". With a count of 0 the image stays as it was.
        expected.replace(front_door_offset, c.bytes_written, new_text, 0, c.bytes_written);
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), expected));
    }
}

// The bytes are written, but the system cannot promise that they are on
// disk, so the rewrite is reported as failed.
#if !defined(_WIN32)
TEST(Setdoor, FailedSyncOrCloseIsReportedWithItsReason) {
    struct Case {
        const char* call;
        int error;
        std::string err;
    };
    // The error numbers are handed to the preloaded library as decimal text, and the reason
    // expected beside each is the system's wording for that number.
    const Case cases[] = {
        {"fsync", EIO, reason("Input/output error")},
        {"fclose", ENOSPC, reason("No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);
        const ProcessOptions failing =
            preloading(FAILING_FILE_CALL_PATH, {"FAILING_FILE_CALL=" + std::string(c.call),
                                                "FAILING_FILE_ERROR=" + std::to_string(c.error)});

        ProcessResult result = run_setdoor(dir, {"New Door"}, failing);

        EXPECT_EQ(result.out, output(old_line("Door") + new_line("New Door") +
                                     "Unable to rewrite bbscfg.dat\n"));
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 255);
        // The new text is expected in the file despite the failure: setdoor does not put the old
        // text back, so status 255 does not mean that the file is unchanged.
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, "New Door")));
    }
}

// Another program changes one byte of bbscfg.dat after setdoor has read it
// and before it writes: the change stays, since only the new text and its
// zero byte are written. Among the bytes changed are the old text's tail
// behind the new zero byte and the bytes on either side of what is written.
TEST(Setdoor, RewriteKeepsWhatAnotherProgramChangedMeanwhile) {
    const std::string new_text = "New Door";
    // "New Door" and its zero byte cover offsets 7938 to 7946. The offsets chosen lie just
    // outside, at 7937 and 7947, further on in the old text at 7950, at the first byte behind the
    // header record, and at both ends of the file. Writing back the whole file or the whole record
    // would undo at least one of these changes.
    const std::size_t changed_offsets[] = {0,
                                           front_door_offset - 1,
                                           front_door_offset + new_text.size() + 1,
                                           front_door_offset + 12,
                                           header_size,
                                           config_size - 1};
    for (std::size_t offset : changed_offsets) {
        SCOPED_TRACE("byte " + std::to_string(offset) + " changed");
        TempDir dir;
        const std::string before = config_with("The Old Front Door");
        write_file(dir.file("bbscfg.dat"), before);
        const ProcessOptions meanwhile = preloading(CONFIG_CHANGED_BETWEEN_OPENS_PATH,
                                                    {"CHANGED_OFFSET=" + std::to_string(offset)});

        ProcessResult result = run_setdoor(dir, {new_text}, meanwhile);

        // The old text appears unchanged even where the changed byte lies within it, as at 7947
        // and 7950, because it was read before the change.
        EXPECT_EQ(result.out, output(old_line("The Old Front Door") + new_line(new_text)));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        std::string changed = before;
        // Inverting all bits always gives a different byte. The cast is needed because ~ works on
        // an int.
        changed[offset] = static_cast<char>(~changed[offset]);
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(changed, new_text)));
    }
}

// Another program renames a short file over bbscfg.dat after setdoor has
// opened and read it: the text goes to the file that was read and measured,
// which a second link still names, and the file that took its name is never
// written.
TEST(Setdoor, FileThatReplacesTheNameAfterTheOpenIsNeverWritten) {
    TempDir dir;
    const std::string before = config_with("Door");
    write_file(dir.file("bbscfg.dat"), before);
    fs::create_hard_link(dir.file("bbscfg.dat"), dir.file("measured.dat"));
    const std::string replacement(24, 'r');
    write_file(dir.file("replacement.dat"), replacement);
    const ProcessOptions meanwhile = preloading(CONFIG_CHANGED_BETWEEN_OPENS_PATH,
                                                {"REPLACED_BY=" + dir.file("replacement.dat")});

    ProcessResult result = run_setdoor(dir, {"New Door"}, meanwhile);

    EXPECT_EQ(result.out, output(old_line("Door") + new_line("New Door")));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir.file("bbscfg.dat")), replacement);
    EXPECT_TRUE(
        same_bytes(read_file(dir.file("measured.dat")), with_front_door(before, "New Door")));
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"bbscfg.dat", "measured.dat"}));
}

// The new text goes to the file in one write, so a signal that ends setdoor
// leaves the old text or the whole new one, and no other file: here, with
// the text written but not yet synced.
TEST(Setdoor, SignalDuringTheRewriteLeavesTheWholeNewTextAndNoOtherFile) {
    for (int signal_number : {SIGINT, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDir dir;
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);
        const ProcessOptions disturbed =
            preloading(DISTURB_CALLS_PATH, {"DISTURB_CALL=fsync", "DISTURB_NUMBER=1",
                                            "DISTURB_SIGNAL=" + std::to_string(signal_number)});

        ProcessResult result = run_setdoor(dir, {"New Door"}, disturbed);

        // The process must have died of the signal itself, so setdoor may not ignore or catch
        // these three. What it printed is not compared, since a process ended by a signal can lose
        // text still in its buffers.
        EXPECT_EQ(result.signal, signal_number) << "exited with " << result.status;
        EXPECT_TRUE(
            same_bytes(read_file(dir.file("bbscfg.dat")), with_front_door(before, "New Door")));
        // A temporary or backup file left behind would show here as a second entry.
        EXPECT_EQ(entries(dir), std::vector<std::string>{"bbscfg.dat"});
    }
}
#else
// The three tests keep their names on Windows, so they are listed there as skipped, with a reason,
// instead of missing from the results.
TEST(Setdoor, FailedSyncOrCloseIsReportedWithItsReason) {
    GTEST_SKIP() << "the calls are made to fail by a shim loaded with LD_PRELOAD";
}

TEST(Setdoor, RewriteKeepsWhatAnotherProgramChangedMeanwhile) {
    GTEST_SKIP() << "the file is changed by a shim loaded with LD_PRELOAD";
}

// Windows lets no other program rename a file over bbscfg.dat while setdoor
// has it open.
TEST(Setdoor, FileThatReplacesTheNameAfterTheOpenIsNeverWritten) {
    GTEST_SKIP() << "the file is replaced by a shim loaded with LD_PRELOAD";
}

TEST(Setdoor, SignalDuringTheRewriteLeavesTheWholeNewTextAndNoOtherFile) {
    GTEST_SKIP() << "Windows has no POSIX signals";
}
#endif

// Under any limit on its address space setdoor loads, stores the text or
// ends with 250, never by a signal, and leaves bbscfg.dat as it was when it
// ends with 250. The system gives 127 only where it cannot load the program.
TEST(Setdoor, EveryAddressSpaceLimitEndsTheRunWithItsStatus) {
    if (on_windows) GTEST_SKIP() << "Windows sets no limit on a process's address space";
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
    TempDir dir;
    const std::string before = config_with("Door");
    ProcessOptions options;
    options.working_directory = dir.path();
    expect_only_documented_statuses_short_of_memory(
        {SETDOOR_PATH, "New Door"}, options, [&] { write_file(dir.file("bbscfg.dat"), before); },
        [&] { return entries(dir); }, {"bbscfg.dat"},
        [&](const ProcessResult& r) {
            EXPECT_EQ(r.err, "setdoor: out of memory\n");
            EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
        });
}

// The lines go out before the text is written, so lines that cannot be
// written fail the run while bbscfg.dat is as it was.
TEST(Setdoor, LinesThatCannotBeWrittenFailTheRunAndChangeNothing) {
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
        const std::string before = config_with("Door");
        write_file(dir.file("bbscfg.dat"), before);
        ProcessOptions options;
        options.standard_output = c.output;

        ProcessResult result = run_setdoor(dir, {"New Door"}, options);

        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err, "setdoor: standard output: " + c.reason + "\n");
        EXPECT_TRUE(same_bytes(read_file(dir.file("bbscfg.dat")), before));
        EXPECT_EQ(entries(dir), std::vector<std::string>{"bbscfg.dat"});
    }
}

// Where both streams go to one file, each note follows the line it explains.
TEST(Setdoor, NotesFollowTheirLinesWhereBothStreamsShareAFile) {
    if (on_windows) GTEST_SKIP() << "the streams are joined by a POSIX shell";
    TempDir dir;
    ProcessOptions options;
    options.working_directory = dir.path();

    // The shell takes the word after the script as $0 and the rest as $@, so exec starts setdoor
    // with the arguments a and b under the path that output expects. Both streams then lead to the
    // one pipe or file that the test reads as out.
    ProcessResult result =
        run_process({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", SETDOOR_PATH, "a", "b"}, options);

    // Text for the output stream is usually held in a buffer when it does not go to a terminal, so
    // setdoor must pass it on before each note. Otherwise the notes would stand ahead of the
    // banner.
    EXPECT_EQ(result.out, output(two_arguments_note + "Cannot find bbscfg.dat\n" +
                                 reason("No such file or directory")));
    // Two arguments alone would give status 1; the missing file outranks that.
    EXPECT_EQ(result.status, 2);
}

// Reading /proc/self/mem from offset 0 fails with an I/O error in whichever
// process opens it, since nothing is mapped at address 0.
TEST(Setdoor, ReadErrorIsNotTakenForAnEmptyText) {
    if (on_windows || !fs::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc/self/mem to fail a read";
    TempDir dir;
    // The link makes setdoor open its own memory file: the open succeeds and only the first read
    // fails. That is why "Cannot read" is expected here and not "Cannot find".
    fs::create_symlink("/proc/self/mem", dir.file("bbscfg.dat"));

    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"New Door"}}) {
        SCOPED_TRACE(args.empty() ? "shown" : "new text");
        ProcessResult result = run_setdoor(dir, args);

        // If the failed read were taken for the end of the file, the output would show an empty
        // old text and a note about 0 bytes instead.
        EXPECT_EQ(result.out, output("Cannot read bbscfg.dat\n"));
        EXPECT_EQ(result.err, reason("Input/output error"));
        EXPECT_EQ(result.status, 2);
    }
}

}  // namespace
