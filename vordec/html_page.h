// A compiled language file as one HTML page: every message drawn as the
// PC's screen shows it when Quorvane writes it, the findings of each at the
// top with links to it, and the rest of the file after the messages. The
// page is one file that needs nothing else and runs nothing: its style is
// inline, a security policy lets the browser apply that style and nothing
// more, and every text of the file is escaped. The same file gives the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiled_file_reader.h"

struct CodePage;

// A finding of the translation check, told at its message in its words.
struct TranslationFinding {
    std::size_t message = 0;
    std::string text;
};

enum class MessageStatus : std::uint8_t {
    translated,        // its bytes differ from the reference's
    as_in_reference,   // its bytes are the reference's
    missing,           // the reference has it, the translation ends before it
    not_in_reference,  // the reference ends before it
};

struct HtmlPageInput {
    const CompiledFile* file = nullptr;
    std::string file_name;  // as given on the command line
    // The messages of the original that the file translates, or null.
    const std::vector<std::string>* reference = nullptr;
    std::string reference_name;
    const CodePage* code_page = nullptr;  // the texts' page, never null
    bool code_page_given = false;         // false: 437, the DOS default, taken for want of one
    std::vector<TranslationFinding> translation_findings;
};

// The status of each message of either file, by message number.
std::vector<MessageStatus> message_statuses(const std::vector<std::string>& messages,
                                            const std::vector<std::string>& reference);

// "translated", "as in the reference", "missing", "not in the reference"
const char* message_status_name(MessageStatus status);

// Appends the whole page to `page`.
void write_html_page(const HtmlPageInput& input, std::string& page);
