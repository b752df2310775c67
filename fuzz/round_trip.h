// The compiler and the decompiler run in process, one VORAC run and one
// vordec run each, for the fuzz targets that take files round through both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compiled_file_reader.h"
#include "language_tables.h"
#include "report_streams.h"

// Aborts the fuzzing run with the property that does not hold.
[[noreturn]] void violated(const char* property);
void require(bool holds, const char* property);

// Sets up a working directory of the fuzzing process's own, removed at exit.
void start_work_directory(const char* name);
std::string work_file(const char* name);

void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);

// The report lines of a run, held in memory, so that a check can read what
// the run would have printed.
class MemoryReport {
public:
    MemoryReport();
    ~MemoryReport();
    MemoryReport(const MemoryReport&) = delete;
    MemoryReport& operator=(const MemoryReport&) = delete;

    ReportStreams streams() const { return {out_.stream, errors_.stream}; }
    std::string out() const { return out_.text(); }
    std::string errors() const { return errors_.text(); }

private:
    struct Held {
        Held();
        ~Held();
        std::string text() const;
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* stream = nullptr;
    };
    Held out_;
    Held errors_;
};

// The size of the file written from `tables`: its counts and the fixed
// parts of every file.
std::size_t compiled_size(const LanguageTables& tables);

// The writer's report of a file written from `tables`: the size of each
// table and of the whole file.
std::string written_report(const LanguageTables& tables);

// Compiles `source` as VORAC does, with `--code-page` where `code_page` is
// not 0; true with the file's bytes when VORAC would have written it.
bool compile_in_process(const std::string& source, std::string& compiled,
                        std::uint16_t code_page = 0);

// Reads `compiled` as vordec does, with `--code-page` where `code_page` is
// not 0; true with the source when vordec would have written one.
bool decompile_in_process(const std::string& compiled, std::string& source,
                          std::uint16_t code_page = 0);

// Whether two readings hold the same tables: the same text for every
// message and product code, the same remaps and ANSI entries.
bool same_tables(const CompiledFile& one, const CompiledFile& other);

// Whether two readings lay their text blocks out alike, text for text, so
// that they can differ in their text addresses only.
bool same_layout(const CompiledFile& one, const CompiledFile& other);

// Takes `compiled` through a PO file against `reference`, as vordec --po
// --reference and then VORAC with the PO file do, in `code_page`. False
// when vordec would write no PO file, for a byte that the page leaves
// undefined; otherwise the PO file must be read and compiled, and
// `again` is the file compiled from it.
bool po_round_trip_in_process(const std::string& compiled, const std::string& reference,
                              std::uint16_t code_page, std::string& again);

// Whether a file compiled from a PO file of `translation` against
// `reference` is to be `translation` itself: its tables, save the texts,
// are the reference's.
bool has_tables_of(const CompiledFile& translation, const CompiledFile& reference);
