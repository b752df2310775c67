#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "language_tables.h"
#include "message_locations.h"
#include "source_warnings.h"

// Reads the language source at `path` into the tables and checks the
// messages against the declared count and every table against its capacity.
// With a `code_page` (one that code_page_numbers() lists; 0 for none) the
// source is read as UTF-8, or UTF-16 after its mark, and every character
// taken as its byte in that page; without one, UTF-16 is refused. Reports each problem on standard
// output, and tells `warnings` of each line that is read but most likely not as it was meant, and
// of each that cannot be converted; records in `locations`, where given, the
// lines of the header line and of each message stored. Returns 0, or the code of the last problem
// found:
//   -1 the source cannot be opened     -7 too many unattended remap lines
//   -2 declared count above capacity   -8 product text too long
//   -3 too many messages               -9 ANSI translate data too long
//   -4 message text too long          -10 the source could not be read
//   -5 declared count not matched     -11 lines that cannot be converted
//   -6 too many terminal remap lines  -12 UTF-16 without a code page
std::int16_t read_language_source(const char* path, std::uint16_t code_page, LanguageTables& tables,
                                  SourceWarnings& warnings, MessageLocations* locations = nullptr);

// The same, from `source`, open at `path` and unbuffered from its open on,
// whose first bytes `head` have been read from it already; the caller
// closes it. Returns no -1. The lines that say why the source is refused go
// to `report`, which is VORAC's standard output, and vordec's standard
// error, as its standard output may be the page.
std::int16_t read_open_language_source(const char* path, std::FILE* source, std::string_view head,
                                       std::uint16_t code_page, LanguageTables& tables,
                                       SourceWarnings& warnings,
                                       MessageLocations* locations = nullptr,
                                       std::FILE* report = stdout);
