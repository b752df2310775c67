#pragma once

#include <cstdint>

#include "language_tables.h"
#include "output_file.h"

// Writes the compiled language file from the tables as the reader left
// them, printing each table's size and the file's size on standard output,
// and why a failure happened on standard error. Returns 0, or -1 when the
// output cannot be opened or is the language source at `source_path`, -2
// when a header, count or array fails to write, -3 when a text block fails,
// -4 when the file cannot be closed and put in place, -5 when the report on
// standard output cannot be written, before the file is put in place.
std::int16_t write_language_file(const char* path, const LanguageTables& tables,
                                 const char* source_path);

// The same, through an output file that is already open; abandons it on a
// failed write.
std::int16_t write_language_tables(OutputFile& file, const LanguageTables& tables,
                                   const char* path);
