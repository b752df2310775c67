#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "language_tables.h"
#include "message_locations.h"
#include "report_streams.h"
#include "source_warnings.h"

// What a read of a language source came to: the source read and every
// check passed, or the last problem found.
enum class SourceRead {
    read,
    not_opened,
    declared_count_above_capacity,
    too_many_messages,
    message_text_too_long,
    declared_count_not_matched,
    too_many_terminal_remaps,
    too_many_unattended_remaps,
    product_text_too_long,
    ansi_translations_too_long,
    not_read,  // a failure of the input after it was opened
    lines_not_converted,
    utf16_without_code_page,
};

// True when the file could not be opened or read, so that nothing is known
// of what it holds.
bool is_input_failure(SourceRead read);

// Reads the language source at `path` into the tables and checks the
// messages against the declared count and every table against its capacity.
// With a `code_page` (one that code_page_numbers() lists; 0 for none) the
// source is read as UTF-8, or UTF-16 after its mark, and every character
// taken as its byte in that page; without one, UTF-16 is refused. Reports
// each problem on the `streams`' out, the reason of an input failure on
// their errors, and tells `warnings` of each line that is read but most
// likely not as it was meant, and of each that cannot be converted; records
// in `locations`, where given, the lines of the header line and of each
// message stored.
SourceRead read_language_source(const char* path, std::uint16_t code_page, LanguageTables& tables,
                                SourceWarnings& warnings, const ReportStreams& streams,
                                MessageLocations* locations = nullptr);

// The same, from `source`, open at `path` and unbuffered from its open on,
// whose first bytes `head` have been read from it already; the caller
// closes it. Never gives SourceRead::not_opened.
SourceRead read_open_language_source(const char* path, std::FILE* source, std::string_view head,
                                     std::uint16_t code_page, LanguageTables& tables,
                                     SourceWarnings& warnings, const ReportStreams& streams,
                                     MessageLocations* locations = nullptr);
