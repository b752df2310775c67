/*
 * Builds the language tables from a compiled reference file with the translations of a PO file
 * laid over it. The reference's messages and product texts are first copied into a Compiler; each
 * entry then finds its text through its context and replaces it if the translation is finished,
 * converts to the code page and fits a source line. Whatever no entry replaces keeps the
 * reference's text. Only after the last entry are the tables filled, with the remaps and ANSI
 * translations taken from the reference unchanged. Problems gather as findings on the way, and a
 * single error among them makes the result a refusal.
 */
#include "po_translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "code_pages.h"
#include "language_file_format.h"
#include "little_endian.h"
#include "product_texts.h"

namespace {

// What an entry can stand for: message N, or product N with -1 the default.
struct Target {
    bool is_message = true;
    int number = 0;
};

std::string name_of(const Target& target) {
    return (target.is_message ? "message " : "product ") + std::to_string(target.number);
}

// The state of one run. `messages` and `products` start as the reference's texts in code page
// bytes and are overwritten in place, while `reference` stays as it was read, because the layout
// of the product block is still taken from it at the end.
struct Compiler {
    const CompiledFile& reference;
    const CodePage& page;
    PoTranslation& result;
    std::vector<std::string> messages;
    std::map<int, std::string> products;  // by code, the reference's codes only
};

void add(Compiler& c, FindingKind kind, std::int64_t line, std::string text) {
    c.result.findings.push_back({kind, line, std::move(text)});
}

// The text at offset 0 is the default, so a code that addresses it has no text of its own, just
// like a code that addresses none.
bool product_code_has_own_text(const CompiledFile& file, std::size_t code) {
    std::size_t text = file.product_text_of[code];
    return text != no_product_text && file.product_texts[text].offset != 0;
}

// The reference's products in block order: the default text first.
std::vector<int> product_codes_in_block_order(const CompiledFile& file) {
    std::vector<int> codes;
    if (!file.product_texts.empty() && file.product_texts.front().offset == 0) codes.push_back(-1);
    for (std::size_t text = 0; text < file.product_texts.size(); ++text)
        for (std::size_t code = 0; code < product_code_count; ++code)
            if (file.product_text_of[code] == text && product_code_has_own_text(file, code))
                codes.push_back(static_cast<int>(code));
    return codes;
}

// Accepts "message 12" or "product -1" and nothing looser: a leading zero as in "message 007", a
// lone "-" or a minus sign on a message fails. At most four characters of number keep std::stoi
// within range. Whether the reference has such a text is left to reference_text, so "product -12"
// passes here and finds nothing there.
bool read_target(const std::string& context, Target& target) {
    for (bool is_message : {true, false}) {
        const std::string prefix = is_message ? "message " : "product ";
        if (context.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = context.substr(prefix.size());
        if (number.empty() || number.size() > 4) return false;
        std::size_t first = !is_message && number[0] == '-' ? 1 : 0;
        if (first == number.size() || (number[first] == '0' && number.size() > first + 1))
            return false;
        if (!std::all_of(number.begin() + static_cast<std::ptrdiff_t>(first), number.end(),
                         [](char d) { return d >= '0' && d <= '9'; }))
            return false;
        target = {is_message, std::stoi(number)};
        return true;
    }
    return false;
}

// The reference's text for the target; null when it has none.
std::string* reference_text(Compiler& c, const Target& target) {
    // The pointer leads into the Compiler's own copy, so writing through it is what puts a
    // translation in place. Neither container gains or loses elements while the entries are read,
    // so it stays valid.
    if (target.is_message)
        return target.number >= 0 && static_cast<std::size_t>(target.number) < c.messages.size()
                   ? &c.messages[static_cast<std::size_t>(target.number)]
                   : nullptr;
    auto found = c.products.find(target.number);
    return found == c.products.end() ? nullptr : &found->second;
}

// Why a message's bytes cannot stand in an L line; empty when they can.
std::string message_limit(const std::string& bytes) {
    // Counted with the escapes that the text needs, not by its plain length: a message full of
    // semicolons takes two bytes for each of them.
    std::size_t taken = shortest_message_line_bytes(bytes);
    if (taken > max_line_bytes - 1)
        return "takes " + std::to_string(taken) + " bytes in an L line, more than the " +
               std::to_string(max_line_bytes - 1) + " that a line holds";
    return "";
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// Whether the text, read where the code's number stands, would give one:
// blanks, a sign, then a digit.
bool starts_with_number(const std::string& text) {
    // Blanks alone give npos, which the last test turns into false. "  +5" counts as a number, "+
    // 5" does not, since the digit must follow the sign at once.
    std::size_t i = text.find_first_not_of(" \t");
    if (i != std::string::npos && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && is_digit(text[i]);
}

// The room for the text in the shortest P line that gives it: "P", the
// code and a blank before it; no blank before a text that does not start
// with a digit; and for code 0 no number either, unless the text would
// give one.
std::size_t product_line_room(const std::string& bytes, int code) {
    // For code 12 and a text starting with "7", two digits and a blank come off, which leaves
    // three bytes less than code 0 has for a text that needs no number. The default's code, -1,
    // takes two bytes as well.
    if (code == 0 && !starts_with_number(bytes)) return max_line_bytes - 1;
    const std::size_t blank = is_digit(bytes.front()) ? 1 : 0;
    return max_line_bytes - 1 - std::to_string(code).size() - blank;
}

std::string product_limit(const std::string& bytes, int code) {
    // `bytes` must not be empty, as its first and last bytes are looked at; use_entry has returned
    // before this for an entry without a translation.
    const std::size_t room = product_line_room(bytes, code);
    if (bytes.find('\n') != std::string::npos) return "holds a line feed, which ends a P line";
    if (bytes.find(static_cast<char>(ctrl_z)) != std::string::npos)
        return "holds a Ctrl-Z, which ends a source";
    if (bytes.front() == ' ') return "starts with a blank, which a P line skips";
    if (bytes.back() == ' ') return "ends with a blank, which a P line drops";
    if (bytes.size() > room)
        return "is " + std::to_string(bytes.size()) + " bytes long, more than the " +
               std::to_string(room) + " that a P line holds after its code";
    return "";
}

bool in_code_page(Compiler& c, const PoEntry& entry, std::string& bytes) {
    ConversionFault fault;
    // A result of 0 means that the whole text was converted. Otherwise `fault` holds the character
    // that stopped it, and the error is placed at the translation's line.
    if (code_page_from_utf8(c.page, entry.text, bytes, fault) == 0) return true;
    char text[128];
    std::snprintf(text, sizeof text, "the translation holds U+%04X, which code page %d lacks",
                  static_cast<unsigned>(fault.character), code_page_number(c.page));
    add(c, FindingKind::error, entry.text_line, text);
    return false;
}

void use_entry(Compiler& c, const PoEntry& entry, const Target& target, std::string& text) {
    // `text` still holds the reference's text here and is overwritten further down, so this
    // comparison has to come first. The reference is converted to UTF-8 to match the entry's. A
    // difference is only a warning: the translation is used all the same.
    if (entry.id != utf8_from_code_page(c.page, text))
        add(c, FindingKind::warning, entry.id_line,
            "the English of " + name_of(target) +
                " has changed since this translation was made: run msgmerge with a new template");
    if (entry.text.empty()) {
        ++c.result.counts.untranslated;
        return;
    }
    if (has_po_flag(entry, "fuzzy")) {
        ++c.result.counts.fuzzy;
        return;
    }
    // Counted before the checks, so a translation that is then refused with an error still counts
    // as translated. Its text stays the reference's.
    ++c.result.counts.translated;
    std::string bytes;
    if (!in_code_page(c, entry, bytes)) return;
    std::string limit =
        target.is_message ? message_limit(bytes) : product_limit(bytes, target.number);
    if (!limit.empty()) {
        add(c, FindingKind::error, entry.text_line,
            "the translation of " + name_of(target) + " " + limit);
        return;
    }
    text = bytes;
    if (target.is_message)
        c.result.message_lines[static_cast<std::size_t>(target.number)] = entry.text_line;
}

// For each text of the reference's product block, the codes that address
// it with a text of their own.
std::vector<std::vector<std::size_t>> codes_by_text(const CompiledFile& file) {
    std::vector<std::vector<std::size_t>> codes(file.product_texts.size());
    // The default text's list stays empty, because a code that addresses it has no text of its
    // own. A text shared by several codes lists them in ascending order.
    for (std::size_t code = 0; code < product_code_count; ++code)
        if (product_code_has_own_text(file, code))
            codes[file.product_text_of[code]].push_back(code);
    return codes;
}

// The reference's product block text by text. A text that no code
// addresses is one that a later line for its code replaced, which VORAC
// keeps in the block: it is stored, as it stands in the reference, for the
// code of the next text that is addressed, which replaces it in turn, or
// where none is, for a code that shows the default, set back to it after.
void fill_product_texts(const Compiler& c, LanguageTables& tables) {
    ProductTexts products;
    const std::vector<BlockText>& texts = c.reference.product_texts;
    const std::vector<std::vector<std::size_t>> codes = codes_by_text(c.reference);
    std::vector<std::size_t> replacing(texts.size(), product_code_count);
    // Walks backwards so that each text learns the first code of the nearest addressed text behind
    // it. With the default at 0, an unaddressed text at 1 and text 2 used by code 5, replacing[1]
    // becomes 5: text 1 is stored for code 5 first, then text 2 takes its place.
    // product_code_count means that no addressed text follows.
    for (std::size_t text = texts.size(), next = product_code_count; text-- > 0;) {
        replacing[text] = next;
        if (!codes[text].empty()) next = codes[text].front();
    }
    // The lowest code without a text of its own, or product_code_count when every code has one.
    std::size_t free_code = 0;
    while (free_code < product_code_count && product_code_has_own_text(c.reference, free_code))
        ++free_code;
    bool to_reset = false;
    auto store = [&](std::size_t code, const std::string& text) {
        set_product_text(products, tables, code, reinterpret_cast<const std::uint8_t*>(text.data()),
                         text.size());
    };
    for (std::size_t text = 0; text < texts.size(); ++text) {
        if (texts[text].offset == 0) {
            const std::string& bytes = c.products.at(-1);
            set_default_product_text(products, tables,
                                     reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size());
        } else if (!codes[text].empty()) {
            // Codes that share a text in the reference are separate entries of the PO file and may
            // have different translations, so each is stored by itself.
            for (std::size_t code : codes[text]) store(code, c.products.at(static_cast<int>(code)));
        } else if (replacing[text] != product_code_count) {
            // No entry can translate a text that no code addresses, so its bytes come straight
            // from the reference.
            store(replacing[text], texts[text].bytes);
        } else if (free_code != product_code_count) {
            store(free_code, texts[text].bytes);
            to_reset = true;
        }
    }
    // As a P line without text does, for a code that shows the default.
    if (to_reset) set_product_text(products, tables, free_code, nullptr, 0);
}

void fill_tables(const Compiler& c, LanguageTables& tables) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        const std::string& text = c.messages[i];
        std::memcpy(&tables.message_text[offset], text.data(), text.size() + 1);
        // Texts lie end to end with their zero bytes, so after "Hi" at offset 0 the next message
        // starts at offset 3.
        write32le(&tables.message_pointers[i * text_address_size],
                  compiler_message_base + static_cast<std::uint32_t>(offset));
        offset += text.size() + 1;
    }
    // The slot behind the last message's address holds zero.
    write32le(&tables.message_pointers[c.messages.size() * text_address_size], 0);
    tables.message_count = static_cast<std::int16_t>(c.messages.size());
    tables.message_text_bytes = static_cast<std::int16_t>(offset);
    fill_product_texts(c, tables);
    auto copy_remaps = [](const std::vector<CompiledRemap>& remaps, std::uint8_t* table,
                          std::int16_t& count) {
        for (std::size_t i = 0; i < remaps.size(); ++i) {
            // The two words change places: the table's entry holds `second` in its first two bytes
            // and `first` in the two after them.
            write16le(table + i * remap_entry_size, remaps[i].second);
            write16le(table + i * remap_entry_size + 2, remaps[i].first);
        }
        count = static_cast<std::int16_t>(remaps.size());
    };
    copy_remaps(c.reference.terminal_remaps, tables.terminal_remaps.get(),
                tables.terminal_remap_count);
    copy_remaps(c.reference.unattended_remaps, tables.unattended_remaps.get(),
                tables.unattended_remap_count);
    std::size_t at = 0;
    for (const CompiledAnsiEntry& entry : c.reference.ansi_entries) {
        // An entry is a two-byte key, one length byte and the translation without a closing zero,
        // so one with a translation of four bytes moves `at` on by seven.
        write16le(&tables.ansi_translations[at], entry.key);
        tables.ansi_translations[at + 2] = static_cast<std::uint8_t>(entry.translation.size());
        std::memcpy(&tables.ansi_translations[at + 3], entry.translation.data(),
                    entry.translation.size());
        at += 3 + entry.translation.size();
    }
    tables.ansi_entry_count = static_cast<std::int16_t>(c.reference.ansi_entries.size());
    tables.ansi_byte_count = static_cast<std::int16_t>(at);
}

}  // namespace

// Adds up the cheapest spelling of each byte. Only the digits 0 to 7 could be read as part of a
// numeric escape before them, so they alone cost more after one. Ctrl-Z followed by "A" takes 4 +
// 1 bytes, by "5" 4 + 2, and by "05" 4 + 4 + 2, because the 0 is written as a numeric escape
// itself and the 5 then follows one again.
std::size_t shortest_message_line_bytes(const std::string& text) {
    std::size_t bytes = 0;
    bool after_numeric_escape = false;
    for (char byte : text) {
        const bool runs_on = after_numeric_escape && byte >= '0' && byte <= '7';
        after_numeric_escape = false;
        // A backslash before a digit ends the numeric escape before it.
        if ((runs_on && byte != '0') || byte == '\\' || byte == ';' || byte == '\n') {
            bytes += 2;
        } else if (runs_on || byte == ctrl_z) {
            bytes += 4;  // a numeric escape
            after_numeric_escape = true;
        } else {
            bytes += 1;
        }
    }
    return bytes;
}

// Goes through all entries even after an error, so that one run reports every finding. The tables
// are filled in either case, with the reference's text where a translation was refused, so the
// return value alone tells whether they may be used.
PoCompiled tables_from_po(const std::vector<PoEntry>& entries, const CompiledFile& reference,
                          const CodePage& page, LanguageTables& tables, PoTranslation& result) {
    result = PoTranslation{};
    Compiler c{reference, page, result, reference.messages, {}};
    for (int code : product_codes_in_block_order(reference))
        c.products[code] = code < 0 ? reference.product_texts.front().bytes
                                    : reference.products[static_cast<std::size_t>(code)];
    // A line of 0 marks a message that keeps the reference's text.
    result.message_lines.assign(reference.messages.size(), 0);
    std::size_t used = 0;
    for (const PoEntry& entry : entries) {
        if (is_po_header(entry)) continue;
        Target target;
        std::string* text = nullptr;
        if (entry.has_context && read_target(entry.context, target))
            text = reference_text(c, target);
        if (text == nullptr) {
            add(c, FindingKind::warning, entry.id_line,
                "the context \"" + entry.context +
                    "\" names no message or product of the reference; the entry is not used");
            // An entry without a place in the reference still enters the counts by its state, but
            // not `used`, so it does not hide a text that lacks an entry.
            if (entry.text.empty())
                ++result.counts.untranslated;
            else if (has_po_flag(entry, "fuzzy"))
                ++result.counts.fuzzy;
            else
                ++result.counts.translated;
            continue;
        }
        ++used;
        use_entry(c, entry, target, *text);
    }
    // With 5 messages, 3 product texts and 6 entries used, 2 are missing.
    result.counts.missing = c.messages.size() + c.products.size() - used;
    fill_tables(c, tables);
    const bool refused =
        std::any_of(result.findings.begin(), result.findings.end(),
                    [](const PoFinding& f) { return f.kind == FindingKind::error; });
    return refused ? PoCompiled::refused : PoCompiled::compiled;
}
