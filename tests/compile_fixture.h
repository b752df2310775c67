// Runs the compiler's reader in process on a language source given as
// bytes, with fresh tables, and gives access to what it stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compile_language_source.h"
#include "language_tables.h"
#include "read_language_source.h"
#include "source_warnings.h"

// Every warning and note, as "LINE: warning: TEXT", in the order reported.
class CollectedWarnings final : public SourceWarnings {
public:
    void report(const SourceWarning& warning) override;
    std::vector<std::string> lines;
};

struct ReadOutcome {
    SourceRead result = SourceRead::read;
    std::string out;     // the reader's report lines
    std::string errors;  // and its reason lines
    std::vector<std::string> warnings;
    LanguageTables tables;
};

// `code_page` 0: the bytes are taken as they stand.
ReadOutcome read_source(const std::string& source, std::uint16_t code_page = 0);

// Reads the reader's result from a file that already exists, such as a
// device or a directory.
ReadOutcome read_source_at(const std::string& path, std::uint16_t code_page = 0);

// A compile as VORAC runs one without a reference, of a source given as
// bytes: the file written, or nothing.
struct CompileRun {
    CompileOutcome outcome = CompileOutcome::refused;
    std::string out;  // the compile's report lines
    std::vector<std::string> warnings;
    std::string file;
};

CompileRun compile_source(const std::string& source, std::uint16_t code_page = 0);

std::uint32_t message_address(const LanguageTables& tables, std::size_t index);
std::uint32_t product_address(const LanguageTables& tables, std::size_t code);
std::string product_block(const LanguageTables& tables);  // the first product text bytes

struct RemapEntry {
    std::uint16_t first_word;
    std::uint16_t second_word;
    bool operator==(const RemapEntry&) const = default;
};
RemapEntry terminal_remap(const LanguageTables& tables, std::size_t index);
RemapEntry unattended_remap(const LanguageTables& tables, std::size_t index);
std::string ansi_data(const LanguageTables& tables);  // the ANSI bytes in use

std::string repeat_lines(const std::string& line, std::size_t count);

// The text saved as UTF-16, its mark first: FF FE and each unit's low byte
// first, or FE FF and its high byte first.
std::string utf16_source(const std::u16string& text, bool big_endian = false);
