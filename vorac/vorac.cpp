// VORAC, the Quorvane language file compiler: reads a language source of
// messages, key remaps, product names and ANSI translations and writes the
// binary language file that Quorvane loads.
//
//   VORAC [--code-page=N] [--reference=FILE] [--] language_file_name output_file_name
//   VORAC --help | -h | -? | /?
//   VORAC --version
//
// Exit status: 0 written, 230 the file could not be written, 240 the source
// could not be read or failed its checks, or the reference could not be read
// or does not match, 250 out of memory, 255 bad usage.
#include <cstdio>
#include <cstring>
#include <new>

#include "check_translation.h"
#include "code_pages.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "language_tables.h"
#include "leading_options.h"
#include "message_lines.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "read_reference.h"
#include "write_language_file.h"

namespace {

// Windows has no man: there the manual pages lie as text beside the programs.
#if defined(_WIN32)
#define VORAC_MANUAL "manual\\VORAC.txt in the folder of VORAC.exe"
#else
#define VORAC_MANUAL "man VORAC"
#endif

constexpr const char* help =
    "Quorvane Language File Compiler Version 2.50\n"
    "\n"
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
    "        VORAC --help      this help (also -h, -? or /?)\n"
    "        VORAC --version   the version\n"
    "\n"
    "The options stand before the file names, in any order; each may also be\n"
    "given as --NAME VALUE.\n"
    "\n"
    "Code pages: 437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865,\n"
    "            866, 869\n"
    "\n"
    "Exit status:\n"
    "  0    the language file was written\n"
    "  230  the language file could not be written\n"
    "  240  the source could not be read or was refused, or the reference could\n"
    "       not be read or was not matched; nothing was written\n"
    "  250  not enough memory\n"
    "  255  wrong command line\n"
    "\n"
    "The source, the reports and the statuses in full: " VORAC_MANUAL "\n";

constexpr const char* out_of_memory = "Unable to allocate memory\n";

bool asks_for_help(const char* argument) {
    for (const char* request : {"--help", "-h", "-?", "/?"})
        if (std::strcmp(argument, request) == 0) return true;
    return false;
}

MessageSet reference_messages(const char* path, const Reference& reference) {
    if (reference.is_compiled) return compiled_messages(path, reference.compiled.messages);
    return source_messages(path, reference.tables, reference.lines);
}

}  // namespace

int main(int argc, char** argv) {
    let_writes_past_the_size_limit_fail();
    // A request for help or the version is no compile: it gets its answer
    // alone, on standard output, without the banner.
    if (argc == 2 && asks_for_help(argv[1])) {
        std::fputs(help, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("VORAC (vorac_tools) " VORAC_VERSION "\n", stdout);
        return 0;
    }
    std::fputs("Quorvane Language File Compiler Version 2.50\n\n", stderr);
    if (!exceptions_have_memory()) {
        std::fputs(out_of_memory, stderr);
        return 250;
    }
    LeadingOption options[] = {{"--code-page"}, {"--reference"}};
    int first = take_leading_options("VORAC", argc, argv, options);
    bool unknown_page = false;
    const CodePage* code_page =
        first < 0 ? nullptr : code_page_of_option("VORAC", options[0].value, unknown_page);
    if (first < 0 || unknown_page || argc - first != 2) {
        std::fputs("Usage : VORAC language_file_name output_file_name\n", stderr);
        return 255;
    }
    const char* source_path = argv[first];
    const char* output_path = argv[first + 1];
    const char* reference_path = options[1].value;
    LanguageTables tables;
    if (create_language_tables(tables, obtain_zeroed_block) != 0) return 250;
    Reference reference;
    if (reference_path != nullptr &&
        create_language_tables(reference.tables, obtain_zeroed_block) != 0)
        return 250;
    PrintedWarnings warnings(source_path, stderr);
    MessageLines lines(&warnings);
    try {
        std::uint16_t page_number = code_page != nullptr ? code_page_number(*code_page) : 0;
        if (reference_path != nullptr &&
            read_reference(reference_path, page_number, reference) != 0)
            return 240;
        std::int16_t read = read_language_source(source_path, page_number, tables, lines);
        bool checked = read == 0 && reference_path != nullptr;
        TranslationCounts counts;
        if (checked)
            counts = check_translation(source_messages(source_path, tables, lines),
                                       reference_messages(reference_path, reference), warnings);
        warnings.print_hidden_count();
        if (checked) print_translation_summary(source_path, counts, stderr);
        if (read != 0 || counts.errors != 0) return 240;
        if (write_language_file(output_path, tables, source_path) != 0) return 230;
    } catch (const std::bad_alloc&) {
        // Only a compiled reference, as it is read, and the few bytes of the
        // output's path names are obtained after the tables; without them
        // nothing has been written yet.
        std::fputs(out_of_memory, stderr);
        return 250;
    }
    return 0;
}
