// vordec, the decompiler of Quorvane language files: reads a compiled
// language file and writes a language source from which VORAC compiles the
// same file again.
//
//   vordec [--code-page=N] [--] language_file [source_file]
//   vordec --code-page=N --po [--reference=FILE] [--] language_file [po_file]
//   vordec --html [--code-page=N] [--reference=FILE] [--] language_file [page_file]
//
// The options may stand anywhere before `--`, each at most once.
//
// Exit status: 0 written, 1 wrong command line, 2 the language file or the
// reference cannot be read, 3 it is not a well-formed language file or the
// reference is refused, 4 a text of it cannot be written back exactly, 5
// the output cannot be written, 250 out of memory.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "check_translation.h"
#include "code_pages.h"
#include "command_line.h"
#include "compiled_file_reader.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "html_page.h"
#include "input_file.h"
#include "output_file.h"
#include "po_entries.h"
#include "po_writer.h"
#include "read_reference.h"
#include "report_reason.h"
#include "vordec.h"
#include "write_language_source.h"

namespace {

constexpr int status_written = 0;
constexpr int status_usage = 1;
constexpr int status_unreadable = 2;
constexpr int status_malformed = 3;
constexpr int status_unwritable_text = 4;
constexpr int status_cannot_write = 5;
constexpr int status_no_memory = 250;
constexpr const char* out_of_memory = "vordec: out of memory\n";

// A later option is one more entry here.
constexpr Option options[] = {
    {"--code-page", OptionValue::required},
    {"--html", OptionValue::none},
    {"--po", OptionValue::none},
    {"--reference", OptionValue::required},
};
constexpr Program vordec{"vordec", VORDEC_VERSION, options};

constexpr const char* usage = "Usage: vordec language_file [source_file]\n";
constexpr const char* help_before_code_pages =
    "vordec decompiles a Quorvane language file: it reads the compiled file that\n"
    "VORAC writes and gives back a language source from which VORAC compiles the\n"
    "same bytes again.\n"
    "\n"
    "Usage: vordec language_file [source_file]\n"
    "       vordec --code-page=N language_file [source_file]\n"
    "                      the texts are in DOS code page N: write them in UTF-8,\n"
    "                      for VORAC --code-page=N\n"
    "       vordec -- language_file [source_file]\n"
    "                      the same, for a file name that begins with --\n"
    "       vordec --code-page=N --po language_file [po_file]\n"
    "                      write a PO file in place of the source, a template of\n"
    "                      the file's texts for translation tools, UTF-8\n"
    "       vordec --code-page=N --po --reference=FILE language_file [po_file]\n"
    "                      the file is a translation of FILE, the language file\n"
    "                      of the board's own language, compiled or its source:\n"
    "                      each entry has FILE's text and its translation, for\n"
    "                      VORAC --reference=FILE\n"
    "       vordec --html [--code-page=N] language_file [page_file]\n"
    "                      write an HTML page in place of the source, which shows\n"
    "                      each message as the board's screen does, with what is\n"
    "                      wrong with it; without --code-page the bytes above 127\n"
    "                      are shown as code page 437\n"
    "       vordec --html [--code-page=N] --reference=FILE language_file [page_file]\n"
    "                      the file is a translation of FILE, compiled or a source\n"
    "                      as for VORAC --reference: each message beside FILE's,\n"
    "                      with its status and the findings of VORAC's check; the\n"
    "                      check's summary line on standard error\n"
    "\n"
    "The options may stand anywhere before --, each at most once, also as\n"
    "--code-page N and --reference FILE.\n"
    "\n"
    "The source goes to source_file, replaced only once it is complete, or to\n"
    "standard output when no source_file is given; so does the PO file or the page.\n"
    "\n";
constexpr const char* help_after_code_pages =
    "\n"
    "Exit status:\n"
    "    0  the source, the PO file or the page was written\n"
    "    1  wrong command line\n"
    "    2  language_file or the reference cannot be read\n"
    "    3  language_file is not a well-formed language file, or the reference is\n"
    "       refused\n"
    "    4  a text of it cannot be written back exactly\n"
    "    5  the source, the PO file or the page cannot be written\n"
    "  250  out of memory\n"
    "\n";

void print_help(std::FILE* stream) {
    std::fputs(help_before_code_pages, stream);
    std::fputs(code_page_lines().c_str(), stream);
    std::fputs(help_after_code_pages, stream);
    std::fprintf(stream, "More in %s.\n", manual_hint(vordec).c_str());
}

bool answered_request(const CommandLine& line) {
    switch (line.request) {
    case CommandLineRequest::help: print_help(stdout); return true;
    case CommandLineRequest::version: std::fputs(version_line(vordec).c_str(), stdout); return true;
    case CommandLineRequest::wrong:
    case CommandLineRequest::run: return false;
    }
    return false;
}

void print_usage() {
    std::fputs(usage, stderr);
    std::fputs("Try vordec --help for more.\n", stderr);
}

void report(const std::string& path, const std::string& what) {
    report_reason("vordec", path.c_str(), what.c_str());
}

std::string reason(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

// Reads the file in binary mode, at most one byte more than the largest
// that the compiler writes, which is enough to know a longer one.
// Returns 0, or -1 with errno set.
std::int16_t read_language_file(const char* path, std::string& bytes) {
    std::FILE* file = open_input_file(path);
    if (file == nullptr) return -1;
    bool read = read_up_to(file, file_read_limit, bytes);
    int error = errno;
    std::fclose(file);
    errno = error;
    return read ? 0 : -1;
}

int write_to_standard_output(const std::string& source) {
    errno = 0;
    if (std::fwrite(source.data(), 1, source.size(), stdout) != source.size() ||
        std::fflush(stdout) != 0) {
        report("standard output", reason(errno, "cannot be written"));
        return status_cannot_write;
    }
    return status_written;
}

int write_to_file(const char* path, const char* language_file, const char* reference,
                  const std::string& text) {
    if (same_file(path, language_file)) {
        report(path, "is the language file itself");
        return status_cannot_write;
    }
    if (reference != nullptr && same_file(path, reference)) {
        report(path, "is the reference itself");
        return status_cannot_write;
    }
    std::unique_ptr<OutputFile> file = open_output_file(path);
    if (file == nullptr) {
        report(path, open_failure_reason());
        return status_cannot_write;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!file->write_items(bytes, 1, text.size())) {
        report(path, file->failure_reason());
        file->abandon();
        return status_cannot_write;
    }
    if (!file->commit()) {
        report(path, file->failure_reason());
        return status_cannot_write;
    }
    return status_written;
}

// To `path`, or to standard output when there is none.
int write_output(const char* path, const char* language_file, const char* reference,
                 const std::string& text) {
    return path == nullptr ? write_to_standard_output(text)
                           : write_to_file(path, language_file, reference, text);
}

// Without a code page the bytes of the upper half stand as they are, which
// an editor of today shows otherwise. Told once the source is written, by
// a line that needs no memory of its own.
void tell_of_upper_half(const char* language_file, UpperHalf upper_half) {
    switch (upper_half) {
    case UpperHalf::none: return;
    case UpperHalf::bytes:
        report_reason("vordec", language_file,
                      "the texts hold bytes above 127, written as they stand; give the board's "
                      "code page, as in --code-page=437, to write them in UTF-8");
        return;
    case UpperHalf::utf8_text:
        report_reason("vordec", language_file,
                      "warning: the texts are UTF-8 text, but the board shows every byte as a "
                      "character of its DOS code page; give the board's code page to VORAC, as "
                      "in VORAC --code-page=437, to convert them");
        return;
    }
}

// Reads and checks a compiled file; returns the status of a failure after
// its line, or status_written.
int read_input(const char* path, CompiledFile& file) {
    std::string bytes;
    if (read_language_file(path, bytes) != 0) {
        report(path, reason(errno, "cannot be read"));
        return status_unreadable;
    }
    FileFault fault;
    if (read_compiled_file(bytes, file, fault) != CompiledRead::accepted) {
        // A source given in place of the compiled file is refused at its
        // first bytes, for a reason that does not say so.
        const char* hint = !bytes.empty() && looks_like_language_source(bytes)
                               ? " (this looks like a language source: vordec reads the "
                                 "file that VORAC compiles from one)"
                               : "";
        report(path, "offset " + std::to_string(fault.offset) + ": " + fault.what + hint);
        return status_malformed;
    }
    return status_written;
}

int decompile(const char* language_file, const char* source_file, const CodePage* code_page) {
    CompiledFile file;
    if (int status = read_input(language_file, file); status != status_written) return status;
    std::string source;
    std::string text_fault;
    if (write_language_source(file, language_file, code_page, source, text_fault) != 0) {
        report(language_file, text_fault);
        return status_unwritable_text;
    }
    const UpperHalf upper_half = code_page == nullptr ? upper_half_of_texts(file) : UpperHalf::none;
    int status = write_output(source_file, language_file, nullptr, source);
    if (status == 0) tell_of_upper_half(language_file, upper_half);
    return status;
}

// The reader's lines go to standard error, as standard output may be the
// page or the PO file.
ReportStreams reference_streams() { return {stderr, stderr}; }

// A source reference is read in the code page given, as VORAC reads it:
// without one, its bytes as they stand. Returns the status of a failure
// after its lines, or status_written.
int read_shared_reference(const char* path, const CodePage* code_page, Reference& reference) {
    // The tables are the one allocation that does not throw.
    if (create_language_tables(reference.tables, obtain_zeroed_block, reference_streams()) ==
        TablesCreated::out_of_memory)
        throw std::bad_alloc();
    switch (read_reference("vordec", path, code_page != nullptr ? code_page_number(*code_page) : 0,
                           reference, reference_streams())) {
    case ReferenceRead::read: return status_written;
    case ReferenceRead::not_read: return status_unreadable;
    case ReferenceRead::refused: return status_malformed;
    }
    return status_malformed;
}

// The PO file of the file's texts: a template, or with a reference its
// translation of the reference's texts. What of the file a PO file cannot
// carry is told once the PO file is written.
int decompile_to_po(const char* language_file, const char* po_file, const char* reference_path,
                    const CodePage& code_page) {
    CompiledFile file;
    if (int status = read_input(language_file, file); status != status_written) return status;
    Reference reference;
    CompiledFile english;
    if (reference_path != nullptr) {
        if (int status = read_shared_reference(reference_path, &code_page, reference);
            status != status_written)
            return status;
        english = compiled_form(reference);
    }
    std::vector<PoEntry> entries;
    std::vector<std::string> faults;
    std::vector<std::string> findings;
    if (po_entries_of(file, reference_path != nullptr ? &english : nullptr, code_page, entries,
                      faults, findings) != PoEntriesMade::made) {
        for (const std::string& fault : faults) report(language_file, fault);
        return status_unwritable_text;
    }
    int status = write_output(po_file, language_file, reference_path, po_file_text(entries));
    if (status == status_written)
        for (const std::string& finding : findings) report(language_file, "warning: " + finding);
    return status;
}

// The check's findings kept for the page, each as VORAC prints it.
class KeptFindings final : public TranslationFindings {
public:
    void report_finding(CheckFinding /*kind*/, std::size_t message, const char* file,
                        std::int64_t line, const char* text) override {
        std::string shown = file;
        if (line != 0) shown.append(":").append(std::to_string(line));
        shown.append(": ").append(text);
        findings.push_back({message, std::move(shown)});
    }

    std::vector<TranslationFinding> findings;
};

std::vector<std::string> reference_texts(const Reference& reference) {
    if (reference.is_compiled) return reference.compiled.messages;
    std::vector<std::string> texts;
    for (std::size_t number = 0; number < static_cast<std::size_t>(reference.tables.message_count);
         ++number)
        texts.emplace_back(message_text(reference.tables, number));
    return texts;
}

MessageSet reference_messages(const char* path, const Reference& reference) {
    if (reference.is_compiled) return compiled_messages(path, reference.compiled.messages);
    return source_messages(path, reference.tables, reference.locations);
}

// A check that could not begin says so last, with a reference.
int unchecked(const char* language_file, const char* reference_path, RefusedFile refused,
              int status) {
    if (reference_path != nullptr)
        print_unchecked_summary(language_file, refused, standard_streams());
    return status;
}

// The page of the file; with a reference, its messages checked against the
// reference's, and the check's summary last on standard error, as VORAC
// gives it, whether or not the page could be written.
int write_page(const char* language_file, const char* page_file, const char* reference_path,
               const CodePage* code_page) {
    CompiledFile file;
    if (int status = read_input(language_file, file); status != status_written)
        return unchecked(language_file, reference_path, RefusedFile::translation, status);
    Reference reference;
    if (reference_path != nullptr) {
        if (int status = read_shared_reference(reference_path, code_page, reference);
            status != status_written)
            return unchecked(language_file, reference_path, RefusedFile::reference, status);
    }
    HtmlPageInput input;
    input.file = &file;
    input.file_name = language_file;
    input.code_page = code_page != nullptr ? code_page : find_code_page(437);
    input.code_page_given = code_page != nullptr;
    std::vector<std::string> reference_messages_shown;
    TranslationCounts counts;
    if (reference_path != nullptr) {
        reference_messages_shown = reference_texts(reference);
        input.reference = &reference_messages_shown;
        input.reference_name = reference_path;
        KeptFindings kept;
        counts = check_translation(compiled_messages(language_file, file.messages),
                                   reference_messages(reference_path, reference), kept);
        input.translation_findings = std::move(kept.findings);
    }
    std::string page;
    write_html_page(input, page);
    int status = write_output(page_file, language_file, reference_path, page);
    if (reference_path != nullptr)
        print_translation_summary(language_file, counts, standard_streams());
    return status;
}

// What vordec writes in place of the source: a later form is one more
// value here, and one more case where it is written.
enum class OutputForm : std::uint8_t { source, po, html };

OutputForm output_form(const CommandLine& line) {
    if (option_value(line, "--html") != nullptr) return OutputForm::html;
    return option_value(line, "--po") != nullptr ? OutputForm::po : OutputForm::source;
}

// One form at a time; --po needs the code page, as a PO file is UTF-8; and
// --reference is for the forms that show a translation. False after the
// line that says why.
bool options_agree(const CommandLine& line, const CodePage* code_page) {
    if (option_value(line, "--html") != nullptr && option_value(line, "--po") != nullptr) {
        std::fputs("vordec: --po and --html each write a file of their own: give one\n", stderr);
        return false;
    }
    const OutputForm form = output_form(line);
    if (form == OutputForm::po && code_page == nullptr) {
        std::fputs(
            "vordec: --po needs the board's code page, as in --code-page=437: a PO file "
            "is UTF-8\n",
            stderr);
        return false;
    }
    if (form == OutputForm::source && option_value(line, "--reference") != nullptr) {
        std::fputs("vordec: --reference is for --po and --html, the files of a translation\n",
                   stderr);
        return false;
    }
    return true;
}

int run(const CommandLine& line, const CodePage* code_page) {
    const char* language_file = line.operands[0];
    const char* output = line.operands.size() == 2 ? line.operands[1] : nullptr;
    const char* reference = option_value(line, "--reference");
    switch (output_form(line)) {
    case OutputForm::source: return decompile(language_file, output, code_page);
    case OutputForm::po: return decompile_to_po(language_file, output, reference, *code_page);
    case OutputForm::html: return write_page(language_file, output, reference, code_page);
    }
    return status_usage;
}

}  // namespace

int vordec_main(int argc, char** argv) {
    let_writes_past_the_size_limit_fail();
    // Without the memory for its exceptions the C++ library ends the program
    // at the first allocation that fails, so that is asked for first.
    if (!exceptions_have_memory()) {
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
    CommandLine line;
    try {
        line = read_command_line(vordec, argc, argv);
        if (answered_request(line)) return status_written;
    } catch (const std::bad_alloc&) {
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
    if (line.request == CommandLineRequest::wrong) {
        std::fputs(line.fault.c_str(), stderr);
        if (usage_follows_fault(line)) print_usage();
        return status_usage;
    }
    bool unknown_page = false;
    const CodePage* code_page = code_page_of_option(
        standard_streams(), "vordec", option_value(line, "--code-page"), unknown_page);
    std::size_t operands = line.operands.size();
    if (unknown_page || (operands != 1 && operands != 2)) {
        print_usage();
        return status_usage;
    }
    if (!options_agree(line, code_page)) {
        print_usage();
        return status_usage;
    }
    try {
        return run(line, code_page);
    } catch (const std::bad_alloc&) {
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
}
