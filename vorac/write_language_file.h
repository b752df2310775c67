#pragma once

#include <cstdint>

#include "language_tables.h"
#include "output_file.h"
#include "report_streams.h"

// What a write of the language file came to.
enum class FileWritten {
    written,
    not_opened,          // the output cannot be opened, or is the language source
    table_not_written,   // a header, count or array
    text_not_written,    // a text block
    not_put_in_place,    // the file cannot be closed and put in place
    report_not_written,  // the report on out, before the file is put in place
};

// Writes the compiled language file from the tables as the reader left
// them, printing each table's size and the file's size on the `streams`'
// out, and why a failure happened on their errors.
FileWritten write_language_file(const char* path, const LanguageTables& tables,
                                const char* source_path, const ReportStreams& streams);

// The same, through an output file that is already open; abandons it on a
// failed write.
FileWritten write_language_tables(OutputFile& file, const LanguageTables& tables, const char* path,
                                  const ReportStreams& streams);
