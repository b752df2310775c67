/*
 * Turns the texts of a compiled language file into PO entries, as a template or set against a
 * reference. po_entries_of puts the header first, then add_template or add_translation walks the
 * messages, the default product text and the product codes in rising order. Both build each entry
 * through entry_for, which picks the format flag from the raw bytes and converts them with
 * in_utf8. A Maker carries the code page and the caller's fault list down to in_utf8, which alone
 * adds faults, and the result depends on whether that list grew.
 */
#include "po_entries.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "code_pages.h"
#include "printf_conversions.h"

namespace {

// Holds references only, so the page and the fault list must outlive it.
struct Maker {
    const CodePage& page;
    std::vector<std::string>& faults;
};

// The file's product codes that address a text of their own: every code
// addressing offset 0 shows the default text.
std::vector<int> own_product_codes(const CompiledFile& file) {
    std::vector<int> codes;
    for (std::size_t code = 0; code < product_code_count; ++code) {
        std::size_t text = file.product_text_of[code];
        // The test for no_product_text comes first, as that value is no index into product_texts.
        if (text != no_product_text && file.product_texts[text].offset != 0)
            codes.push_back(static_cast<int>(code));
    }
    return codes;
}

bool has_default_product(const CompiledFile& file) {
    return !file.product_texts.empty() && file.product_texts.front().offset == 0;
}

// Code -1 stands for the default text and reads the front of product_texts unchecked, so callers
// ask has_default_product first.
const std::string& product_text(const CompiledFile& file, int code) {
    return code < 0 ? file.product_texts.front().bytes
                    : file.products[static_cast<std::size_t>(code)];
}

// Stops at the first undefined byte and returns what was converted up to there, so a text adds at
// most one fault per call.
std::string in_utf8(Maker& m, const std::string& bytes, const std::string& who) {
    std::string out;
    for (char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        const char32_t character = code_page_character(m.page, value);
        // A 0 from the page means undefined, except for byte 0 itself, which is converted like the
        // others.
        if (character == 0 && value != 0) {
            char fault[160];
            std::snprintf(fault, sizeof fault,
                          "%s: the text holds byte 0x%02X, which code page %d leaves undefined, "
                          "and a PO file is UTF-8",
                          who.c_str(), value, code_page_number(m.page));
            m.faults.emplace_back(fault);
            return out;
        }
        append_utf8(out, character);
    }
    return out;
}

// One known conversion anywhere is enough for "c-format"; a '%' counts only when none was known.
std::vector<std::string> format_flags(const std::string& text) {
    std::size_t at = 0;
    PrintfConversion conversion;
    bool known = false;
    while (next_printf_conversion(text, at, conversion)) known = known || conversion.known;
    if (known) return {"c-format"};
    if (text.find('%') != std::string::npos) return {"no-c-format"};
    return {};
}

// `text` is the file's; `english` the reference's, or null for a template.
PoEntry entry_for(Maker& m, const std::string& context, const std::string& text,
                  const std::string* english) {
    PoEntry entry;
    entry.has_context = true;
    entry.context = context;
    const std::string& id = english != nullptr ? *english : text;
    entry.flags = format_flags(id);
    entry.id = in_utf8(m, id, context);
    // The comparison is on raw bytes, before conversion; an equal text leaves msgstr empty, which
    // PO tools read as untranslated.
    if (english != nullptr && text != *english) entry.text = in_utf8(m, text, context);
    return entry;
}

// Sets neither context nor id, since the PO format knows its header by the empty msgid.
PoEntry header(const CodePage& page) {
    PoEntry entry;
    entry.text =
        "Project-Id-Version: PACKAGE VERSION\n"
        "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
        "Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
        "Language-Team: LANGUAGE <LL@li.org>\n"
        "Language: \n"
        "MIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n"
        "X-Code-Page: " +
        std::to_string(code_page_number(page)) + "\n";
    return entry;
}

void add_template(Maker& m, const CompiledFile& file, std::vector<PoEntry>& entries) {
    for (std::size_t i = 0; i < file.messages.size(); ++i)
        entries.push_back(entry_for(m, "message " + std::to_string(i), file.messages[i], nullptr));
    if (has_default_product(file))
        entries.push_back(entry_for(m, "product -1", product_text(file, -1), nullptr));
    for (int code : own_product_codes(file))
        entries.push_back(
            entry_for(m, "product " + std::to_string(code), product_text(file, code), nullptr));
}

// Only reports; the entries stay the same whatever differs here.
void compare_tables(const CompiledFile& file, const CompiledFile& reference,
                    std::vector<std::string>& findings) {
    const char* taken = ", and a file compiled from the PO file takes the reference's";
    if (file.terminal_remaps != reference.terminal_remaps)
        findings.push_back(std::string("the terminal remaps differ from the reference's") + taken);
    if (file.unattended_remaps != reference.unattended_remaps)
        findings.push_back(std::string("the unattended remaps differ from the reference's") +
                           taken);
    if (file.ansi_entries != reference.ansi_entries)
        findings.push_back(std::string("the ANSI translations differ from the reference's") +
                           taken);
}

// The file's texts against the reference's: the reference's messages and
// products make the entries, and what of the file has no counterpart there
// is not carried.
void add_translation(Maker& m, const CompiledFile& file, const CompiledFile& reference,
                     std::vector<PoEntry>& entries, std::vector<std::string>& findings) {
    for (std::size_t i = 0; i < reference.messages.size(); ++i) {
        // Past the file's end the reference stands in for the text, so entry_for finds them equal:
        // with 5 reference messages and 3 in the file, messages 3 and 4 get an empty msgstr.
        const std::string& text =
            i < file.messages.size() ? file.messages[i] : reference.messages[i];
        entries.push_back(
            entry_for(m, "message " + std::to_string(i), text, &reference.messages[i]));
    }
    // With 5 messages in the reference and 8 in the file, this names messages 5 to 7.
    if (file.messages.size() > reference.messages.size())
        findings.push_back("messages " + std::to_string(reference.messages.size()) + " to " +
                           std::to_string(file.messages.size() - 1) +
                           " are not in the reference and are left out");
    std::vector<int> codes = own_product_codes(reference);
    if (has_default_product(reference)) codes.insert(codes.begin(), -1);
    std::vector<int> file_codes = own_product_codes(file);
    if (has_default_product(file)) file_codes.insert(file_codes.begin(), -1);
    for (int code : codes) {
        const std::string& english = product_text(reference, code);
        // A code that the file points at offset 0 is not in file_codes, so the English stands in
        // and its msgstr stays empty.
        const bool in_file =
            code < 0 ? has_default_product(file)
                     : std::find(file_codes.begin(), file_codes.end(), code) != file_codes.end();
        entries.push_back(entry_for(m, "product " + std::to_string(code),
                                    in_file ? product_text(file, code) : english, &english));
    }
    for (int code : file_codes)
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            findings.push_back("the text of product " + std::to_string(code) +
                               " is not in the reference and is left out");
    compare_tables(file, reference, findings);
}

}  // namespace

PoEntriesMade po_entries_of(const CompiledFile& file, const CompiledFile* reference,
                            const CodePage& page, std::vector<PoEntry>& entries,
                            std::vector<std::string>& faults, std::vector<std::string>& findings) {
    // The caller's list may already hold faults, so only growth during this call counts as
    // failure.
    const std::size_t faults_before = faults.size();
    Maker m{page, faults};
    // Replaces whatever the caller's list held, while faults and findings are appended to.
    entries = {header(page)};
    if (reference == nullptr)
        add_template(m, file, entries);
    else
        add_translation(m, file, *reference, entries, findings);
    return faults.size() == faults_before ? PoEntriesMade::made : PoEntriesMade::undefined_bytes;
}
