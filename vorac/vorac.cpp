// VORAC, the Quorvane language file compiler: reads a language source of
// messages, key remaps, product names and ANSI translations and writes the
// binary language file that Quorvane loads.
//
//   VORAC [--code-page=N] [--reference=FILE] [--] language_file_name output_file_name
//   VORAC --reference=FILE [--code-page=N] [--po] [--] file.po output_file_name
//   VORAC --help | -h | -? | /?
//   VORAC --version
//
// The options may stand anywhere before `--`, each at most once.
//
// Exit status: 0 written, 230 the file could not be written, 240 the source
// could not be read or failed its checks, or the reference could not be read
// or does not match, 250 out of memory, 255 bad usage.
#include <cstdio>
#include <new>
#include <string_view>

#include "banner.h"
#include "code_pages.h"
#include "command_line.h"
#include "compile_language_source.h"
#include "compile_po_file.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "printed_warnings.h"
#include "report_streams.h"
#include "vorac.h"

namespace {

constexpr int status_written = 0;
constexpr int status_unwritable = 230;
constexpr int status_refused = 240;
constexpr int status_no_memory = 250;
constexpr int status_wrong_command_line = 255;

// A later option is one more entry here.
constexpr Option options[] = {
    {"--code-page", OptionValue::required},
    {"--reference", OptionValue::required},
    {"--po", OptionValue::none},
};
constexpr Program vorac{"VORAC", VORAC_VERSION, options};

constexpr const char* out_of_memory = "Unable to allocate memory\n";
constexpr const char* usage = "Usage : VORAC language_file_name output_file_name\n";

constexpr const char* help_before_code_pages =
    "Compiles a Quorvane language source (messages, key remaps, product names,\n"
    "ANSI translations) into the language file that Quorvane loads. The whole\n"
    "source is checked before anything is written.\n"
    "\n"
    "Usage : VORAC language_file_name output_file_name\n"
    "        VORAC --code-page=N language_file_name output_file_name\n"
    "                          the source is UTF-8: convert it to DOS code page N,\n"
    "                          the one the board shows: 437 in the USA and much of\n"
    "                          Western Europe, 850, 852, 866 and others elsewhere\n"
    "        VORAC -- language_file_name output_file_name\n"
    "                          the same, for a file name that begins with --\n"
    "        VORAC --reference=FILE language_file_name output_file_name\n"
    "                          the same, and checks the source, a translation,\n"
    "                          against FILE, the language file it translates\n"
    "                          (compiled or its source): printf conversions that\n"
    "                          would misread the arguments are errors, and a line\n"
    "                          on standard error counts the messages translated;\n"
    "                          with --code-page=N a source FILE is converted too\n"
    "        VORAC --reference=FILE file.po output_file_name\n"
    "                          compiles a PO file, the translation of FILE made\n"
    "                          with a translation tool from vordec --po: FILE's\n"
    "                          tables with each text that the PO file translates;\n"
    "                          the texts are converted to the code page of its\n"
    "                          header's X-Code-Page, or of --code-page, which must\n"
    "                          agree; --po takes a file of another name as one\n"
    "        VORAC --help      this help (also -h, -? or /? alone)\n"
    "        VORAC --version   the version\n"
    "\n"
    "The options may stand anywhere before --, in any order, each at most once;\n"
    "each may also be given as --NAME VALUE.\n"
    "\n";

constexpr const char* help_after_code_pages =
    "\n"
    "Exit status:\n"
    "  0    the language file was written\n"
    "  230  the language file could not be written\n"
    "  240  the source could not be read or was refused, or the reference could\n"
    "       not be read or was not matched; nothing was written\n"
    "  250  not enough memory\n"
    "  255  wrong command line\n"
    "\n";

void print_help(std::FILE* stream) {
    std::fputs(vorac_banner, stream);
    std::fputs(help_before_code_pages, stream);
    std::fputs(code_page_lines().c_str(), stream);
    std::fputs(help_after_code_pages, stream);
    std::fprintf(stream, "The source, the reports and the statuses in full: %s\n",
                 manual_hint(vorac).c_str());
}

// A request for help or the version is no compile: it gets its answer
// alone, on standard output, without the banner.
bool answered_request(const CommandLine& line) {
    switch (line.request) {
    case CommandLineRequest::help: print_help(stdout); return true;
    case CommandLineRequest::version: std::fputs(version_line(vorac).c_str(), stdout); return true;
    case CommandLineRequest::wrong:
    case CommandLineRequest::run: return false;
    }
    return false;
}

bool is_po_source(const CommandLine& line, std::string_view source_path) {
    return option_value(line, "--po") != nullptr || source_path.ends_with(".po");
}

}  // namespace

int vorac_main(int argc, char** argv) {
    let_writes_past_the_size_limit_fail();
    // Without the memory for its exceptions the C++ library ends the program
    // at the first allocation that fails, so that is asked for first.
    if (!exceptions_have_memory()) {
        std::fputs(vorac_banner, stderr);
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
    CommandLine line;
    try {
        line = read_command_line(vorac, argc, argv);
        if (answered_request(line)) return status_written;
    } catch (const std::bad_alloc&) {
        std::fputs(vorac_banner, stderr);
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
    std::fputs(vorac_banner, stderr);
    if (line.request == CommandLineRequest::wrong) {
        std::fputs(line.fault.c_str(), stderr);
        if (usage_follows_fault(line)) std::fputs(usage, stderr);
        return status_wrong_command_line;
    }
    bool unknown_page = false;
    const CodePage* code_page = code_page_of_option(
        standard_streams(), "VORAC", option_value(line, "--code-page"), unknown_page);
    if (unknown_page || line.operands.size() != 2) {
        std::fputs(usage, stderr);
        return status_wrong_command_line;
    }
    const ReportStreams streams = standard_streams();
    CompileRequest request{
        .source_path = line.operands[0],
        .output_path = line.operands[1],
        .reference_path = option_value(line, "--reference"),
        .code_page = code_page != nullptr ? code_page_number(*code_page) : std::uint16_t{0},
        .streams = streams};
    const bool po = is_po_source(line, request.source_path);
    if (po && request.reference_path == nullptr) {
        std::fprintf(stderr,
                     "VORAC: %s: a PO file needs --reference=FILE, the language file that it "
                     "translates\n",
                     request.source_path);
        std::fputs(usage, stderr);
        return status_wrong_command_line;
    }
    PrintedWarnings warnings(request.source_path, streams);
    CompiledSource compiled;
    const CompileOutcome outcome =
        po ? compile_po_file(request, code_page, warnings)
           : compile_language_source(request, warnings, warnings, compiled);
    switch (outcome) {
    case CompileOutcome::written: return status_written;
    case CompileOutcome::unwritable: return status_unwritable;
    case CompileOutcome::refused: return status_refused;
    case CompileOutcome::tables_not_obtained: return status_no_memory;
    case CompileOutcome::out_of_memory: std::fputs(out_of_memory, stderr); return status_no_memory;
    }
    return status_no_memory;
}
