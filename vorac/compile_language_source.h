// One compile as VORAC runs it between its command line and its exit
// status: the tables created, the reference read where one is given, the
// source read and checked against it, the file written. The program, the
// fuzzers and the tests all compile through here, so that a step added to
// the compile reaches every one of them.
#pragma once

#include <cstdint>
#include <optional>

#include "language_tables.h"
#include "message_locations.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "report_streams.h"
#include "source_warnings.h"

struct CompileRequest {
    const char* source_path = nullptr;
    const char* output_path = nullptr;
    const char* reference_path = nullptr;  // null: the source is not checked
    std::uint16_t code_page = 0;           // as the reader takes it; 0: none
    ReportStreams streams{};               // the report lines; a check's summary on errors
};

enum class CompileOutcome : std::uint8_t {
    written,
    unwritable,           // the file could not be written, as reported
    refused,              // the source or the reference, as reported; nothing written
    tables_not_obtained,  // as reported
    out_of_memory,        // after the tables, and not yet reported
};

// What the compile read, for a caller that looks at it afterwards.
struct CompiledSource {
    LanguageTables tables;
    MessageLocations locations;
    std::optional<SourceRead> read;  // the reader's outcome; none where it did not read
};

// `warnings` receives the source's warnings and `findings` prints those of
// the check; the program gives one printer for both, so that one limit
// holds for all.
// Replacing the reference would lose it, as replacing the source would: an
// output that is the reference is refused, after its lines, before anything
// is read. True when it was refused.
bool refused_as_the_reference(const CompileRequest& request);

CompileOutcome compile_language_source(const CompileRequest& request, SourceWarnings& warnings,
                                       PrintedWarnings& findings, CompiledSource& compiled);
