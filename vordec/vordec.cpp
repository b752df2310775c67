// vordec, the decompiler of Quorvane language files: reads a compiled
// language file and writes a language source from which VORAC compiles the
// same file again.
//
//   vordec [--code-page=N] [--] language_file [source_file]
//
// Exit status: 0 written, 1 wrong command line, 2 the language file cannot
// be read, 3 it is not a well-formed language file, 4 a text of it cannot
// be written back exactly, 5 the source cannot be written, 250 out of memory.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compiled_file_reader.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "input_file.h"
#include "leading_options.h"
#include "output_file.h"
#include "report_reason.h"
#include "write_language_source.h"

namespace {

constexpr int status_usage = 1;
constexpr int status_unreadable = 2;
constexpr int status_malformed = 3;
constexpr int status_unwritable_text = 4;
constexpr int status_cannot_write = 5;
constexpr int status_no_memory = 250;
constexpr const char* out_of_memory = "vordec: out of memory\n";

// With every table at its capacity the compiler writes 55984 bytes; one
// byte more is enough to know that a file is longer than any it writes.
constexpr std::size_t read_limit = 55984 + 1;

// Windows has no man: there the manual pages lie as text beside the programs.
#if defined(_WIN32)
#define VORDEC_MANUAL "manual\\vordec.txt in the folder of vordec.exe"
#else
#define VORDEC_MANUAL "man vordec"
#endif

constexpr const char* usage = "Usage: vordec language_file [source_file]\n";
constexpr const char* help =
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
    "\n"
    "The source goes to source_file, replaced only once it is complete, or to\n"
    "standard output when no source_file is given.\n"
    "\n"
    "Code pages: 437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865,\n"
    "            866, 869\n"
    "\n"
    "Exit status:\n"
    "    0  the source was written\n"
    "    1  wrong command line\n"
    "    2  language_file cannot be read\n"
    "    3  language_file is not a well-formed language file\n"
    "    4  a text of it cannot be written back exactly\n"
    "    5  source_file cannot be written\n"
    "  250  out of memory\n"
    "\n"
    "More in " VORDEC_MANUAL ".\n";

bool is_help_request(const char* argument) {
    for (const char* request : {"--help", "-h", "-?", "/?"})
        if (std::strcmp(argument, request) == 0) return true;
    return false;
}

void report(const std::string& path, const std::string& what) {
    report_reason("vordec", path.c_str(), what.c_str());
}

std::string reason(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

// Reads the file in binary mode, at most `read_limit` bytes of it.
// Returns 0, or -1 with errno set.
std::int16_t read_language_file(const char* path, std::string& bytes) {
    std::FILE* file = open_input_file(path);
    if (file == nullptr) return -1;
    bytes.resize(read_limit);
    std::size_t got = std::fread(bytes.data(), 1, read_limit, file);
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    errno = error;
    bytes.resize(got);
    return failed ? -1 : 0;
}

int write_to_standard_output(const std::string& source) {
    errno = 0;
    if (std::fwrite(source.data(), 1, source.size(), stdout) != source.size() ||
        std::fflush(stdout) != 0) {
        report("standard output", reason(errno, "cannot be written"));
        return status_cannot_write;
    }
    return 0;
}

int write_to_file(const char* path, const char* language_file, const std::string& source) {
    if (same_file(path, language_file)) {
        report(path, "is the language file itself");
        return status_cannot_write;
    }
    std::unique_ptr<OutputFile> file = open_output_file(path);
    if (file == nullptr) {
        report(path, open_failure_reason());
        return status_cannot_write;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    if (!file->write_items(bytes, 1, source.size())) {
        report(path, file->failure_reason());
        file->abandon();
        return status_cannot_write;
    }
    if (!file->commit()) {
        report(path, file->failure_reason());
        return status_cannot_write;
    }
    return 0;
}

int decompile(const char* language_file, const char* source_file, const CodePage* code_page) {
    std::string bytes;
    if (read_language_file(language_file, bytes) != 0) {
        report(language_file, reason(errno, "cannot be read"));
        return status_unreadable;
    }
    CompiledFile file;
    FileFault fault;
    if (read_compiled_file(bytes, file, fault) != 0) {
        // A source given in place of the compiled file is refused at its
        // first bytes, for a reason that does not say so.
        const char* hint = !bytes.empty() && looks_like_language_source(bytes)
                               ? " (this looks like a language source: vordec reads the "
                                 "file that VORAC compiles from one)"
                               : "";
        report(language_file, "offset " + std::to_string(fault.offset) + ": " + fault.what + hint);
        return status_malformed;
    }
    std::string source;
    std::vector<std::string> faults;
    if (write_language_source(file, language_file, code_page, source, faults) != 0) {
        for (const std::string& text_fault : faults) report(language_file, text_fault);
        return status_unwritable_text;
    }
    if (source_file == nullptr) return write_to_standard_output(source);
    return write_to_file(source_file, language_file, source);
}

}  // namespace

int main(int argc, char** argv) {
    let_writes_past_the_size_limit_fail();
    if (argc == 2 && is_help_request(argv[1])) {
        std::fputs(help, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("vordec (vorac_tools) " VORDEC_VERSION "\n", stdout);
        return 0;
    }
    if (!exceptions_have_memory()) {
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
    LeadingOption options[] = {{"--code-page"}};
    int first = take_leading_options("vordec", argc, argv, options);
    bool unknown_page = false;
    const CodePage* code_page =
        first < 0 ? nullptr : code_page_of_option("vordec", options[0].value, unknown_page);
    int operands = argc - first;
    if (first < 0 || unknown_page || (operands != 1 && operands != 2)) {
        std::fputs(usage, stderr);
        std::fputs("Try vordec --help for more.\n", stderr);
        return status_usage;
    }
    try {
        return decompile(argv[first], operands == 2 ? argv[first + 1] : nullptr, code_page);
    } catch (const std::bad_alloc&) {
        std::fputs(out_of_memory, stderr);
        return status_no_memory;
    }
}
