// VORAC, the Quorvane language file compiler: reads a language source of
// messages, key remaps, product names and ANSI translations and writes the
// binary language file that Quorvane loads.
//
//   VORAC [--] language_file_name output_file_name
//   VORAC --help | -h | -? | /?
//   VORAC --version
//
// Exit status: 0 written, 230 the file could not be written, 240 the source
// could not be read or failed its checks, 250 out of memory, 255 bad usage.
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "file_size_limit.h"
#include "language_tables.h"
#include "leading_options.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "write_language_file.h"

namespace {

std::uint8_t* obtain_zeroed_block(std::size_t size) {
    return new (std::nothrow) std::uint8_t[size]();
}

constexpr const char* help =
    "Quorvane Language File Compiler Version 2.50\n"
    "\n"
    "Compiles a Quorvane language source (messages, key remaps, product names,\n"
    "ANSI translations) into the language file that Quorvane loads. The whole\n"
    "source is checked before anything is written.\n"
    "\n"
    "Usage : VORAC language_file_name output_file_name\n"
    "        VORAC -- language_file_name output_file_name\n"
    "                          the same, for a file name that begins with --\n"
    "        VORAC --help      this help (also -h, -? or /?)\n"
    "        VORAC --version   the version\n"
    "\n"
    "Exit status:\n"
    "  0    the language file was written\n"
    "  230  the language file could not be written\n"
    "  240  the source could not be read or was refused; nothing was written\n"
    "  250  not enough memory\n"
    "  255  wrong command line\n"
    "\n"
    "The source, the reports and the statuses in full: man VORAC\n";

bool asks_for_help(const char* argument) {
    for (const char* request : {"--help", "-h", "-?", "/?"})
        if (std::strcmp(argument, request) == 0) return true;
    return false;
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
    std::span<LeadingOption> options;
    int first = take_leading_options("VORAC", argc, argv, options);
    if (first < 0 || argc - first != 2) {
        std::fputs("Usage : VORAC language_file_name output_file_name\n", stderr);
        return 255;
    }
    const char* source_path = argv[first];
    const char* output_path = argv[first + 1];
    LanguageTables tables;
    if (create_language_tables(tables, obtain_zeroed_block) != 0) return 250;
    PrintedWarnings warnings(source_path, stderr);
    try {
        std::int16_t read = read_language_source(source_path, tables, warnings);
        warnings.print_hidden_count();
        if (read != 0) return 240;
        if (write_language_file(output_path, tables, source_path) != 0) return 230;
    } catch (const std::bad_alloc&) {
        // Only the few bytes of the output's path names are obtained after
        // the tables; without them nothing has been written yet.
        std::fputs("Unable to allocate memory\n", stderr);
        return 250;
    }
    return 0;
}
