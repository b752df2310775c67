// A translation checked against its reference, message by message: message
// i of the one against message i of the other, or, where messages seem to
// be deleted from the translation, against the one they were made from. The
// program passes each message the arguments that the reference's printf
// conversions name, so a translation whose conversions would read them as
// something else, or read more of them, is an error, as is one with fewer
// messages, since the board asks for each by its number; one that reads
// fewer arguments, or mixes signed and unsigned, or characters and numbers,
// or differs in its closing line feed, is warned of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "language_tables.h"
#include "message_locations.h"
#include "translation_findings.h"

// The messages of one side, as stored, and where each stands. The texts
// are views of what holds them, which outlives the check.
struct MessageSet {
    const char* file = nullptr;           // as given on the command line
    std::vector<std::string_view> texts;  // by message number
    std::vector<std::int64_t> lines;      // the line of each; 0 in a file without lines
    std::int64_t header_line = 0;         // 0: none, or a file without lines
};

// The messages of a source that was read without failure, and where they
// stand; those of a compiled file, which has no lines.
MessageSet source_messages(const char* file, const LanguageTables& tables,
                           const MessageLocations& locations);
MessageSet compiled_messages(const char* file, const std::vector<std::string>& messages);

struct TranslationCounts {
    std::size_t translated = 0;  // messages whose bytes differ from the reference's
    std::size_t same = 0;        // messages whose bytes are the reference's
    std::size_t missing = 0;     // messages of the reference past the translation's last
    std::size_t errors = 0;      // the check's error lines, shown or not
    std::size_t warnings = 0;    // and its warning lines
};

// Reports every error and warning at the translation's line, and each
// error's note at the reference's, to `findings`.
TranslationCounts check_translation(const MessageSet& translation, const MessageSet& reference,
                                    TranslationFindings& findings);

// "SOURCE: T translated, S as in the reference, M missing; E errors, W
// warnings", for scripts.
void print_translation_summary(const char* source, const TranslationCounts& counts,
                               const ReportStreams& streams);

enum class RefusedFile : std::uint8_t {
    source,       // VORAC's
    translation,  // a compiled file that vordec shows against its reference
    reference,
};

// "SOURCE: not checked: the source is refused", "... the translation is
// refused" or "... the reference is refused": the summary of a check that
// could not begin.
void print_unchecked_summary(const char* source, RefusedFile refused, const ReportStreams& streams);
