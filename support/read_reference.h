// The file that a translation is checked against: the language file as the
// program ships it, compiled or as its source.
#pragma once

#include <cstdint>

#include "compiled_file_reader.h"
#include "language_tables.h"
#include "message_locations.h"
#include "report_streams.h"

struct Reference {
    bool is_compiled = false;
    LanguageTables tables;       // a source's messages, read by the compiler's reader
    MessageLocations locations;  // and where they stand
    CompiledFile compiled;       // or a compiled file's
};

enum class ReferenceRead {
    read,
    not_read,  // it cannot be opened or read
    refused,   // also for having no messages
};

// Reads the reference at `path` into `reference`, whose tables are created:
// as a compiled language file when a zero byte stands in its first 4096
// bytes and they do not begin with a UTF-16 mark, else as a language
// source, in `code_page` as the translation is (0: its bytes as they
// stand); a compiled file is bytes and needs none. The file is opened and
// read once. Unless it is read, the reason line, headed by `program`, is on
// the `streams`' errors (a source's reader has also reported its own lines).
ReferenceRead read_reference(const char* program, const char* path, std::uint16_t code_page,
                             Reference& reference, const ReportStreams& streams);

// The reference as a compiled file: a compiled one as it was read, a
// source's tables as the writer would lay them out.
CompiledFile compiled_form(const Reference& reference);
