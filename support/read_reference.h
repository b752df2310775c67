// The file that a translation is checked against: the language file as the
// program ships it, compiled or as its source.
#pragma once

#include <cstdint>
#include <cstdio>

#include "compiled_file_reader.h"
#include "language_tables.h"
#include "message_locations.h"

struct Reference {
    bool is_compiled = false;
    LanguageTables tables;       // a source's messages, read by the compiler's reader
    MessageLocations locations;  // and where they stand
    CompiledFile compiled;       // or a compiled file's
};

// Reads the reference at `path` into `reference`, whose tables are created:
// as a compiled language file when a zero byte stands in its first 4096
// bytes and they do not begin with a UTF-16 mark, else as a language
// source, in `code_page` as the translation is (0: its bytes as they
// stand); a compiled file is bytes and needs none. The file is opened and
// read once. Returns 0; or -1 when it cannot be opened or read, and -2 when
// it is refused, also for having no messages, after its reason line on
// standard error, headed by `program` (a source's reader has also printed
// its own lines, those that say why it is refused on `report`).
std::int16_t read_reference(const char* program, const char* path, std::uint16_t code_page,
                            Reference& reference, std::FILE* report);

// The reference as a compiled file: a compiled one as it was read, a
// source's tables as the writer would lay them out.
CompiledFile compiled_form(const Reference& reference);
