// The tables of a language file compiled from a PO file: the reference's
// messages, products, remaps and ANSI translations, with each message and
// product text replaced by the msgstr of the entry whose context names it
// ("message N", "product N", "product -1"), taken into the code page. An
// entry with an empty msgstr, or marked fuzzy, keeps the reference's text,
// as gettext shows the English then. A text holds only what a line of a
// language source could give it, so that the file decompiles exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiled_file_reader.h"
#include "language_tables.h"
#include "po_entry.h"

struct CodePage;

enum class FindingKind { error, warning };

// One line for the driver, at a line of the PO file.
struct PoFinding {
    FindingKind kind = FindingKind::error;
    std::int64_t line = 0;
    std::string text;  // without "error: " or "warning: "
};

// Every entry but the header counted as msgfmt --statistics counts it.
struct PoEntryCounts {
    std::size_t translated = 0;    // a msgstr, not fuzzy
    std::size_t untranslated = 0;  // an empty msgstr: as in the reference
    std::size_t fuzzy = 0;         // a msgstr marked fuzzy
    std::size_t missing = 0;       // messages and products of the reference without an entry
};

struct PoTranslation {
    // The line of each message's msgstr, by message number, for the check
    // of the translation against the reference; 0 where it has no entry.
    std::vector<std::int64_t> message_lines;
    PoEntryCounts counts;
    std::vector<PoFinding> findings;
};

enum class PoCompiled { compiled, refused };

// `tables` are created; they are filled. Refused when a finding is an
// error; the tables are then not to be written.
PoCompiled tables_from_po(const std::vector<PoEntry>& entries, const CompiledFile& reference,
                          const CodePage& page, LanguageTables& tables, PoTranslation& result);

// How many bytes the text takes in an L line in the line's shortest form.
std::size_t shortest_message_line_bytes(const std::string& text);
