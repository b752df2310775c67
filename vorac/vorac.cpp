// VORAC, the Quorvane language file compiler: reads a language source of
// messages, key remaps, product names and ANSI translations and writes the
// binary language file that Quorvane loads.
//
//   VORAC language_file_name output_file_name
//
// Exit status: 0 written, 230 the file could not be written, 240 the source
// could not be read or failed its checks, 250 out of memory, 255 bad usage.
#include <cstdio>
#include <new>

#include "language_tables.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "write_language_file.h"

namespace {

std::uint8_t* obtain_zeroed_block(std::size_t size) {
    return new (std::nothrow) std::uint8_t[size]();
}

}  // namespace

int main(int argc, char** argv) {
    std::fputs("Quorvane Language File Compiler Version 2.50\n\n", stderr);
    if (argc != 3) {
        std::fputs("Usage : VORAC language_file_name output_file_name\n", stderr);
        return 255;
    }
    LanguageTables tables;
    if (create_language_tables(tables, obtain_zeroed_block) != 0) return 250;
    PrintedWarnings warnings(argv[1], stderr);
    try {
        std::int16_t read = read_language_source(argv[1], tables, warnings);
        warnings.print_hidden_count();
        if (read != 0) return 240;
        if (write_language_file(argv[2], tables) != 0) return 230;
    } catch (const std::bad_alloc&) {
        // Only the few bytes of the output's path names are obtained after
        // the tables; without them nothing has been written yet.
        std::fputs("Unable to allocate memory\n", stderr);
        return 250;
    }
    return 0;
}
