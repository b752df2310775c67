#pragma once

#include <cstdint>

#include "language_tables.h"
#include "source_warnings.h"

// Reads the language source at `path` into the tables and checks the
// messages against the declared count and every table against its capacity.
// Reports each problem on standard output, and tells `warnings` of each line
// that is read but most likely not as it was meant. Returns 0, or the code
// of the last problem found:
//   -1 the source cannot be opened     -6 too many terminal remap lines
//   -2 declared count above capacity   -7 too many unattended remap lines
//   -3 too many messages               -8 product text too long
//   -4 message text too long           -9 ANSI translate data too long
//   -5 declared count not matched     -10 the source could not be read
std::int16_t read_language_source(const char* path, LanguageTables& tables,
                                  SourceWarnings& warnings);
