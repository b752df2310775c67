#include "compile_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "captured_report.h"
#include "little_endian.h"
#include "process.h"

void CollectedWarnings::report(const SourceWarning& warning) {
    lines.push_back(std::to_string(warning.line) + ": " + source_warning_text(warning).text);
}

ReadOutcome read_source_at(const std::string& path, std::uint16_t code_page) {
    ReadOutcome outcome;
    CapturedReport report;
    if (create_language_tables(outcome.tables, obtain_zeroed_block, report.streams()) !=
        TablesCreated::created)
        ADD_FAILURE() << "no tables";
    CollectedWarnings warnings;
    outcome.result =
        read_language_source(path.c_str(), code_page, outcome.tables, warnings, report.streams());
    outcome.out = report.out();
    outcome.errors = report.errors();
    outcome.warnings = std::move(warnings.lines);
    return outcome;
}

ReadOutcome read_source(const std::string& source, std::uint16_t code_page) {
    TempDir dir;
    write_file(dir.file("language.src"), source);
    return read_source_at(dir.file("language.src"), code_page);
}

CompileRun compile_source(const std::string& source, std::uint16_t code_page) {
    TempDir dir;
    const std::string source_path = dir.file("language.src");
    const std::string output_path = dir.file("language.lng");
    write_file(source_path, source);
    CollectedWarnings warnings;
    CapturedReport report;
    PrintedWarnings findings(source_path.c_str(), report.streams());
    CompiledSource compiled;
    CompileRun run;
    run.outcome = compile_language_source({.source_path = source_path.c_str(),
                                           .output_path = output_path.c_str(),
                                           .code_page = code_page,
                                           .streams = report.streams()},
                                          warnings, findings, compiled);
    run.out = report.out();
    run.warnings = std::move(warnings.lines);
    if (run.outcome == CompileOutcome::written) run.file = read_file(output_path);
    return run;
}

std::uint32_t message_address(const LanguageTables& tables, std::size_t index) {
    return read32le(&tables.message_pointers[index * text_address_size]);
}

std::uint32_t product_address(const LanguageTables& tables, std::size_t code) {
    return read32le(&tables.product_pointers[code * text_address_size]);
}

// The length comes from the byte count, so NULs between the texts are kept.
std::string product_block(const LanguageTables& tables) {
    return {reinterpret_cast<const char*>(tables.product_text.get()),
            static_cast<std::size_t>(tables.product_text_bytes)};
}

namespace {

// An entry is two little-endian 16-bit values, the second two bytes after the first.
RemapEntry remap_at(const std::uint8_t* table, std::size_t index) {
    return {read16le(table + index * remap_entry_size),
            read16le(table + index * remap_entry_size + 2)};
}

}  // namespace

RemapEntry terminal_remap(const LanguageTables& tables, std::size_t index) {
    return remap_at(tables.terminal_remaps.get(), index);
}

RemapEntry unattended_remap(const LanguageTables& tables, std::size_t index) {
    return remap_at(tables.unattended_remaps.get(), index);
}

std::string ansi_data(const LanguageTables& tables) {
    return {reinterpret_cast<const char*>(tables.ansi_translations.get()),
            static_cast<std::size_t>(tables.ansi_byte_count)};
}

std::string repeat_lines(const std::string& line, std::size_t count) {
    std::string lines;
    lines.reserve(line.size() * count);
    for (std::size_t i = 0; i < count; ++i) lines += line;
    return lines;
}

std::string utf16_source(const std::u16string& text, bool big_endian) {
    std::string bytes = big_endian ? "\xfe\xff" : "\xff\xfe";
    for (char16_t unit : text) {
        auto high = static_cast<char>(unit >> 8);
        auto low = static_cast<char>(unit & 0xff);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}
