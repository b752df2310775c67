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
#include "check_translation.h"
#include "code_pages.h"
#include "command_line.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "input_file.h"
#include "language_tables.h"
#include "message_lines.h"
#include "output_file.h"
#include "po_source.h"
#include "po_translation.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "read_reference.h"
#include "report_reason.h"
#include "write_language_file.h"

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

MessageSet reference_messages(const char* path, const Reference& reference) {
    if (reference.is_compiled) return compiled_messages(path, reference.compiled.messages);
    return source_messages(path, reference.tables, reference.lines);
}

bool is_po_source(const CommandLine& line, std::string_view source_path) {
    return option_value(line, "--po") != nullptr || source_path.ends_with(".po");
}

// Every entry counted, as msgfmt --statistics counts them, for scripts.
void print_po_summary(const char* source, const PoEntryCounts& entries, std::size_t errors,
                      std::size_t warnings) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%s: %zu translated, %zu as in the reference, %zu missing, %zu fuzzy; %zu "
                 "errors, %zu warnings\n",
                 source, entries.translated, entries.untranslated, entries.missing, entries.fuzzy,
                 errors, warnings);
}

// The PO file is read whole before the reference, whose source is read in
// the code page that the PO file names.
bool read_po(const char* path, const CodePage* given, PoSource& source, PrintedWarnings& findings) {
    PoFault fault;
    switch (read_po_source(path, given, source, fault)) {
    case PoSourceRead::read: return true;
    case PoSourceRead::unopened: {
        const char* reason = input_failure_reason();
        std::printf("Can not open input file %s\n", path);
        report_reason("VORAC", path, reason);
        return false;
    }
    case PoSourceRead::unreadable: {
        const char* reason = input_failure_reason();
        std::printf("Error reading input file %s\n", path);
        report_reason("VORAC", path, reason);
        return false;
    }
    case PoSourceRead::refused:
        findings.report_error_at(path, fault.line, ("error: " + fault.reason).c_str());
        return false;
    }
    return false;
}

// Reports the findings of the PO file's entries and counts them into
// `counts`.
void report_po_findings(const char* path, const std::vector<PoFinding>& findings,
                        PrintedWarnings& printed, TranslationCounts& counts) {
    for (const PoFinding& finding : findings) {
        switch (finding.kind) {
        case FindingKind::error:
            ++counts.errors;
            printed.report_error_at(path, finding.line, ("error: " + finding.text).c_str());
            break;
        case FindingKind::warning:
            ++counts.warnings;
            printed.report_at(path, finding.line, ("warning: " + finding.text).c_str());
            break;
        }
    }
}

// The tables of the PO file, checked message by message against the
// reference as a translation source is, and written unless an error
// was found; the summary comes last.
int compile_po(const char* po_path, const char* output_path, const char* reference_path,
               const CodePage* given) {
    LanguageTables tables;
    Reference reference;
    if (create_language_tables(tables, obtain_zeroed_block) != 0 ||
        create_language_tables(reference.tables, obtain_zeroed_block) != 0)
        return status_no_memory;
    PrintedWarnings printed(po_path, stderr);
    PoSource source;
    if (!read_po(po_path, given, source, printed)) {
        print_unchecked_summary(po_path, RefusedFile::source, stderr);
        return status_refused;
    }
    if (read_reference(reference_path, code_page_number(*source.page), reference) != 0) {
        print_unchecked_summary(po_path, RefusedFile::reference, stderr);
        return status_refused;
    }
    PoTranslation translation;
    const PoCompiled compiled =
        tables_from_po(source.entries, compiled_form(reference), *source.page, tables, translation);
    TranslationCounts found;
    report_po_findings(po_path, translation.findings, printed, found);
    MessageLines lines(nullptr);
    for (std::size_t i = 0; i < translation.message_lines.size(); ++i)
        lines.message_read(static_cast<std::int64_t>(i), translation.message_lines[i]);
    TranslationCounts checked =
        check_translation(source_messages(po_path, tables, lines),
                          reference_messages(reference_path, reference), printed);
    printed.print_hidden_count();
    const std::size_t errors = found.errors + checked.errors;
    int status = status_written;
    if (compiled == PoCompiled::refused || errors != 0)
        status = status_refused;
    else if (write_language_file(output_path, tables, po_path) != 0)
        status = status_unwritable;
    print_po_summary(po_path, translation.counts, errors, found.warnings + checked.warnings);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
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
    const CodePage* code_page =
        code_page_of_option("VORAC", option_value(line, "--code-page"), unknown_page);
    if (unknown_page || line.operands.size() != 2) {
        std::fputs(usage, stderr);
        return status_wrong_command_line;
    }
    const char* source_path = line.operands[0];
    const char* output_path = line.operands[1];
    const char* reference_path = option_value(line, "--reference");
    const bool po = is_po_source(line, source_path);
    if (po && reference_path == nullptr) {
        std::fprintf(stderr,
                     "VORAC: %s: a PO file needs --reference=FILE, the language file that it "
                     "translates\n",
                     source_path);
        std::fputs(usage, stderr);
        return status_wrong_command_line;
    }
    // Replacing the reference would lose it, as replacing the source would.
    if (reference_path != nullptr && same_file(output_path, reference_path)) {
        std::printf("Can not open output file %s\n", output_path);
        report_reason("VORAC", output_path, "is the reference itself");
        return status_unwritable;
    }
    if (po) {
        try {
            return compile_po(source_path, output_path, reference_path, code_page);
        } catch (const std::bad_alloc&) {
            std::fputs(out_of_memory, stderr);
            return status_no_memory;
        }
    }
    LanguageTables tables;
    if (create_language_tables(tables, obtain_zeroed_block) != 0) return status_no_memory;
    Reference reference;
    if (reference_path != nullptr &&
        create_language_tables(reference.tables, obtain_zeroed_block) != 0)
        return status_no_memory;
    PrintedWarnings warnings(source_path, stderr);
    MessageLines lines(&warnings);
    try {
        std::uint16_t page_number = code_page != nullptr ? code_page_number(*code_page) : 0;
        if (reference_path != nullptr &&
            read_reference(reference_path, page_number, reference) != 0) {
            print_unchecked_summary(source_path, RefusedFile::reference, stderr);
            return status_refused;
        }
        std::int16_t read = read_language_source(source_path, page_number, tables, lines);
        bool checked = read == 0 && reference_path != nullptr;
        TranslationCounts counts;
        if (checked)
            counts = check_translation(source_messages(source_path, tables, lines),
                                       reference_messages(reference_path, reference), warnings);
        warnings.print_hidden_count();
        int status = status_written;
        if (read != 0 || counts.errors != 0)
            status = status_refused;
        else if (write_language_file(output_path, tables, source_path) != 0)
            status = status_unwritable;
        // Last, so that scripts find it at the end of every run that checks.
        if (checked)
            print_translation_summary(source_path, counts, stderr);
        else if (reference_path != nullptr)
            print_unchecked_summary(source_path, RefusedFile::source, stderr);
        return status;
    } catch (const std::bad_alloc&) {
        // Only a compiled reference, as it is read, and the few bytes of the
        // output's path names are obtained after the tables; without them
        // nothing has been written yet.
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
}
