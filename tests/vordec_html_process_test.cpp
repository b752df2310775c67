// vordec --html as a program: the page on its stream or in its file, the
// check's summary with a reference, every failure's status and the files
// it leaves, run as a child process in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

const std::string vordec = VORDEC_PATH;
const std::string vorac = VORAC_PATH;
const std::string wrong =
    "Usage: vordec language_file [source_file]\nTry vordec --help for more.\n";
const std::string previous_page = "<p>the previous page</p>\n";

#if defined(FAILING_MALLOC_PATH)
const char* const failing_malloc = FAILING_MALLOC_PATH;
#else
const char* const failing_malloc = nullptr;
#endif

// A German translation of the example, in code page 437, that the check
// finds fault with: message 0 lacks the line feed that ends the
// reference's, message 1 reads an argument that the program does not give,
// and the last message is missing.
const std::string german_source =
    "L5 Meldungen\n"
    "LVerbunden mit %s mit %u Baud\n"
    "LKein Tr\xc3\xa4ger %d\n"
    "L  W\xc3\xa4hle \\x1b[1m%s\\x1b[0m ...\n"
    "LDr\xc3\xbc"
    "cken Sie \\\\ zum Abbrechen\n"
    "L\xc3\x9c"
    "bertragung von %s abgeschlossen\\007\n";

const std::string german_summary =
    "german.lng: 5 translated, 0 as in the reference, 1 missing; 2 errors, 1 warnings\n";

// english.src compiled as english.lng, a copy of the source as english.src,
// and the German translation compiled as german.lng.
void lay_out(const TempDir& dir) {
    fs::copy_file(EXAMPLES_DIR "/english.src", dir.file("english.src"));
    write_file(dir.file("german.src"), german_source);
    ProcessResult r = run_process({vorac, "english.src", "english.lng"}, {dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    r = run_process({vorac, "--code-page=437", "german.src", "german.lng"}, {dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
}

std::vector<std::string> laid_out(std::vector<std::string> more = {}) {
    std::vector<std::string> files{"english.lng", "english.src", "german.lng", "german.src"};
    files.insert(files.end(), more.begin(), more.end());
    std::sort(files.begin(), files.end());
    return files;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

ProcessResult run_in(const TempDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), vordec);
    return run_process(arguments, {dir.path()});
}

// Wherever the options stand, the page is the same; to standard output
// without a file; the summary on standard error only with a reference.
TEST(VordecHtml, WritesThePageWhereverTheOptionsStand) {
    TempDir dir;
    lay_out(dir);
    const ProcessResult plain = run_in(dir, {"--html", "english.lng"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_TRUE(plain.out.starts_with("<!DOCTYPE html>\n")) << plain.out.substr(0, 100);
    EXPECT_NE(plain.out.find("<title>english.lng \u2013 Quorvane language file</title>"),
              std::string::npos);
    const ProcessResult against = run_in(dir, {"--html", "--reference=english.lng", "german.lng"});
    EXPECT_EQ(against.status, 0);
    EXPECT_EQ(against.err, german_summary);
    struct Case {
        std::vector<std::string> arguments;
        std::string page;  // the file written, or empty for standard output
        const ProcessResult& same_as;
    };
    const Case cases[] = {
        {{"english.lng", "--html"}, "", plain},
        {{"english.lng", "page.html", "--html"}, "page.html", plain},
        {{"--html", "--", "english.lng", "--page.html"}, "--page.html", plain},
        {{"german.lng", "--reference", "english.lng", "--html", "page.html"}, "page.html", against},
        {{"--reference=english.lng", "german.lng", "--html"}, "", against},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        ProcessResult r = run_in(dir, c.arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.same_as.err);
        EXPECT_EQ(c.page.empty() ? r.out : read_file(dir.file(c.page)), c.same_as.out);
        if (!c.page.empty()) {
            EXPECT_EQ(r.out, "");
            fs::remove(dir.file(c.page));
        }
    }
    EXPECT_EQ(entries(dir), laid_out());
}

// Without --code-page the page says what it takes; a source reference is
// read as VORAC reads it, converted from UTF-8 with the code page.
TEST(VordecHtml, CodePageAndReferenceSourceAreTakenAsVoracTakesThem) {
    TempDir dir;
    lay_out(dir);
    const std::string default_sentence =
        "shown as code page 437, the DOS default: give <code>--code-page=N</code>";
    ProcessResult r = run_in(dir, {"--html", "german.lng"});
    EXPECT_NE(r.out.find(default_sentence), std::string::npos);
    EXPECT_NE(r.out.find("Tr\xc3\xa4ger"), std::string::npos);
    r = run_in(dir, {"--html", "--code-page=850", "german.lng"});
    EXPECT_EQ(r.out.find(default_sentence), std::string::npos);
    EXPECT_NE(r.out.find("Bytes above 127 are shown as code page 850."), std::string::npos);
    const std::string compiled =
        run_in(dir, {"--html", "--code-page=437", "--reference=english.lng", "german.lng"}).out;
    r = run_in(dir, {"--html", "--code-page=437", "--reference=english.src", "german.lng"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, german_summary);
    // The same page, but for the reference's name and the places of its notes.
    std::string renamed = r.out;
    for (std::size_t at = 0; (at = renamed.find("english.src", at)) != std::string::npos;)
        renamed.replace(at, 11, "english.lng");
    EXPECT_EQ(occurrences(renamed, "english.lng:"), occurrences(r.out, "english.src:"));
    EXPECT_NE(r.out.find("english.src:8: note: message 1 of the reference"), std::string::npos)
        << r.out;
    EXPECT_NE(compiled.find("english.lng: note: message 1 of the reference"), std::string::npos);
}

// The check's findings stand at their messages in VORAC's words, the page
// is written all the same, and the same files give the same bytes.
TEST(VordecHtml, ShowsTheFindingsOfTheTranslationCheck) {
    TempDir dir;
    lay_out(dir);
    ProcessResult r = run_in(dir, {"--html", "--reference=english.lng", "german.lng"});
    EXPECT_EQ(r.status, 0);
    const std::string findings[] = {
        "<a href=\"#message-1\">Message 1</a>: german.lng: error: message 1: the reference "
        "takes no arguments, but &#39;%d&#39; reads argument 1, which the program does not give",
        "<a href=\"#message-1\">Message 1</a>: english.lng: note: message 1 of the reference, "
        "which takes no arguments",
        "<a href=\"#reference-5\">Message 5</a>: german.lng: error: the translation has 5 "
        "messages, the reference 6: message 5 is missing",
        "<a href=\"#message-0\">Message 0</a>: german.lng: warning: message 0 does not end "
        "with a line feed, but the reference&#39;s does",
    };
    for (const std::string& finding : findings)
        EXPECT_NE(r.out.find("<li>" + finding + "</li>"), std::string::npos) << finding;
    EXPECT_EQ(run_in(dir, {"--html", "--reference=english.lng", "german.lng"}).out, r.out);
}

// Every failure leaves the previous page, gives its status, and with a
// reference ends with the summary of a check that could not begin.
TEST(VordecHtml, EveryFailureKeepsThePreviousPage) {
    TempDir dir;
    lay_out(dir);
    write_file(dir.file("empty.src"), "; nothing\n");
    write_file(dir.file("broken.src"), "L2 messages\nLone\n");
    write_file(dir.file("broken.lng"), std::string("\x01\x02\0\0", 4));
    fs::create_directory(dir.file("sub"));
    const std::string not_checked_reference = "german.lng: not checked: the reference is refused\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;    // empty: only its start is known, which is `start`
        std::string start;  // of the error line
    };
    const Case cases[] = {
        {{"--reference=english.lng", "german.lng", "page.html"},
         1,
         "vordec: --reference is for --po and --html, the files of a translation\n" + wrong,
         ""},
        {{"--html", "--code-page=999", "german.lng", "page.html"}, 1, "", "vordec: "},
        {{"--html", "--po", "--code-page=437", "german.lng", "page.html"},
         1,
         "vordec: --po and --html each write a file of their own: give one\n" + wrong,
         ""},
        {{"--html", "german.lng", "page.html", "more.html"}, 1, wrong, ""},
        {{"--html", "--reference", "german.lng"}, 1, wrong, ""},
        {{"--html", "missing.lng", "page.html"}, 2, "", "vordec: missing.lng: "},
        {{"--html", "--reference=english.lng", "missing.lng", "page.html"},
         2,
         "",
         "vordec: missing.lng: "},
        {{"--html", "--reference=missing.lng", "german.lng", "page.html"},
         2,
         "",
         "vordec: missing.lng: "},
        {{"--html", "german.src", "page.html"}, 3, "", "vordec: german.src: offset 0: "},
        {{"--html", "--reference=english.lng", "broken.lng", "page.html"},
         3,
         "",
         "vordec: broken.lng: offset "},
        {{"--html", "--reference=broken.lng", "german.lng", "page.html"},
         3,
         "",
         "vordec: broken.lng: refused as a reference: offset "},
        {{"--html", "--reference=empty.src", "german.lng", "page.html"},
         3,
         "vordec: empty.src: refused as a reference: it has no messages\n" + not_checked_reference,
         ""},
        // The compiler's line of why, on standard error: standard output may
        // be the page.
        {{"--html", "--reference=broken.src", "german.lng", "page.html"},
         3,
         "Count of 2 lines does not match 1 lines actually read\n"
         "vordec: broken.src: refused as a reference: it does not compile\n" +
             not_checked_reference,
         ""},
        {{"--html", "german.lng", "german.lng"},
         5,
         "vordec: german.lng: is the language file itself\n",
         ""},
        {{"--html", "--reference=english.lng", "german.lng", "english.lng"},
         5,
         "vordec: english.lng: is the reference itself\n" + german_summary,
         ""},
        {{"--html", "--reference=english.src", "german.lng", "./english.src"},
         5,
         "vordec: ./english.src: is the reference itself\n" + german_summary,
         ""},
        {{"--html", "german.lng", "sub"}, 5, "", "vordec: sub: "},
        {{"--html", "german.lng", "missing/page.html"}, 5, "", "vordec: missing/page.html: "},
    };
    const std::vector<std::string> files =
        laid_out({"broken.lng", "broken.src", "empty.src", "page.html", "sub"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        write_file(dir.file("page.html"), previous_page);
        const std::string english = read_file(dir.file("english.lng"));
        ProcessResult r = run_in(dir, c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_TRUE(r.err.starts_with(c.start)) << r.err;
        // The language file is read first, then the reference.
        bool with_reference = c.arguments[1].starts_with("--reference=");
        if (with_reference && (c.status == 2 || c.status == 3)) {
            const std::string& language_file = c.arguments[2];
            bool refused = language_file == "german.lng";
            EXPECT_TRUE(r.err.ends_with(language_file + ": not checked: the " +
                                        (refused ? "reference" : "translation") + " is refused\n"))
                << r.err;
        }
        EXPECT_EQ(read_file(dir.file("page.html")), previous_page);
        EXPECT_EQ(read_file(dir.file("english.lng")), english);
        EXPECT_EQ(entries(dir), files);
        EXPECT_TRUE(fs::is_empty(dir.file("sub")));
    }
}

// The page is held to bytes written on Linux, so that every system writes
// the same page: a change of the page is a change of this file too.
TEST(VordecHtml, GivesTheKnownPageOnEverySystem) {
    TempDir dir;
    lay_out(dir);
    ProcessResult r = run_in(
        dir, {"--html", "--code-page=437", "--reference=english.src", "german.lng", "german.html"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, german_summary);
    EXPECT_EQ(read_file(dir.file("german.html")), read_file(KNOWN_PAGES_DIR "/german.html"));
}

// Memory running out at any one place ends the run with its status, never
// a crash, and leaves the previous page.
TEST(VordecHtml, EveryFailedAllocationEndsTheRunCleanly) {
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer's own malloc cannot be replaced";
    if (failing_malloc == nullptr) GTEST_SKIP() << "malloc is made to fail with LD_PRELOAD";
    TempDir dir;
    lay_out(dir);
    const std::vector<std::string> argv{vordec, "--html", "--reference=english.src", "german.lng",
                                        "page.html"};
    const std::string expected =
        run_in(dir, {"--html", "--reference=english.src", "german.lng"}).out;
    const std::string preload = "LD_PRELOAD=" + std::string(failing_malloc);
    int successes_in_a_row = 0;
    bool out_of_memory_reported = false;
    for (int call = 1; successes_in_a_row < 20; ++call) {
        ASSERT_LT(call, 5000) << "the run never succeeded";
        write_file(dir.file("page.html"), previous_page);
        ProcessOptions options{dir.path()};
        options.environment = {preload, "FAILING_MALLOC_CALL=" + std::to_string(call)};
        ProcessResult r = run_process(argv, options);
        SCOPED_TRACE("malloc call " + std::to_string(call) + " fails: " + r.err);
        EXPECT_EQ(entries(dir), laid_out({"page.html"}));
        successes_in_a_row = r.status == 0 ? successes_in_a_row + 1 : 0;
        if (r.status == 0) {
            EXPECT_EQ(read_file(dir.file("page.html")), expected);
            continue;
        }
        EXPECT_TRUE(r.status == 2 || r.status == 5 || r.status == 250) << r.status;
        EXPECT_EQ(read_file(dir.file("page.html")), previous_page);
        out_of_memory_reported |= r.status == 250 && r.err == "vordec: out of memory\n";
    }
    EXPECT_TRUE(out_of_memory_reported);
}

}  // namespace
