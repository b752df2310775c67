#include "write_language_source.h"

#include <algorithm>
#include <cstdio>

#include "code_pages.h"
#include "escaped_text.h"
#include "product_lines.h"
#include "source_line.h"

namespace {

constexpr std::size_t messages_per_comment = 10;
// Room for the file name in the first comment line, well inside a line.
constexpr std::size_t name_room = 160;

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string hex_word(unsigned value) {
    constexpr const char* digits = "0123456789ABCDEF";
    return {digits[value >> 12 & 15], digits[value >> 8 & 15], digits[value >> 4 & 15],
            digits[value & 15]};
}

std::string text_address(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(address >> 16),
                  static_cast<unsigned>(address & 0xffff));
    return text;
}

// The lines of a source whose texts are in a code page, written in UTF-8:
// every byte of the upper half as its character. Each byte that the page
// leaves undefined has been escaped before.
std::string in_utf8(const CodePage* code_page, const std::string& line) {
    return code_page != nullptr ? utf8_from_code_page(*code_page, line) : line;
}

// A name in UTF-8 keeps only the characters that the code page has, as
// the compiler converts the comment too.
std::string name_in_code_page(const std::string& name, const CodePage& code_page) {
    std::string kept;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    for (std::size_t at = 0; at < name.size();) {
        char32_t character = 0;
        int length = decode_utf8(bytes + at, name.size() - at, character);
        bool has = length > 0 && code_page_byte(code_page, character) >= 0;
        if (has)
            append_utf8(kept, character);
        else
            kept += '?';
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return kept;
}

// The end of text, at most room bytes of it, from the start of a
// character: a cut inside one would leave bytes that are no UTF-8, which
// the compiler refuses in a source it converts. A byte that is no part of a
// character counts as one.
std::string last_characters(const std::string& text, std::size_t room) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t at = 0;
    while (text.size() - at > room) {
        char32_t character = 0;
        int length = decode_utf8(bytes + at, text.size() - at, character);
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return text.substr(at);
}

// A control byte in the name could end the comment line or the source, and
// a long name would be cut into pieces that are lines of their own.
std::string name_for_comment(const std::string& name, const CodePage* code_page) {
    std::string shown;
    for (char byte : name) shown += (byte >= 0 && byte < 32) || byte == 127 ? '?' : byte;
    if (code_page != nullptr) shown = name_in_code_page(shown, *code_page);
    if (shown.size() > name_room) shown = "..." + last_characters(shown, name_room);
    return shown;
}

// How the compiler's layout of the file's tables would differ from the
// file's own: it stores the messages end to end in number order, and a
// copy of each product text for each code that has one of its own.
struct LayoutDifferences {
    bool messages_shared = false;
    bool messages_reordered = false;
    bool products_shared = false;
};

LayoutDifferences layout_differences(const CompiledFile& file) {
    LayoutDifferences differences;
    std::vector<bool> used(file.message_texts.size(), false);
    std::size_t next_new = 0;
    for (std::size_t text : file.message_text_of) {
        if (used[text]) {
            differences.messages_shared = true;
            continue;
        }
        used[text] = true;
        differences.messages_reordered |= text != next_new++;
    }
    std::vector<bool> owned(file.product_texts.size(), false);
    for (std::size_t text : file.product_text_of) {
        // Every code without a text of its own addresses the first one.
        if (text == no_product_text || text == 0) continue;
        differences.products_shared |= owned[text];
        owned[text] = true;
    }
    return differences;
}

void write_head(const CompiledFile& file, const std::string& origin, const CodePage* code_page,
                std::string& out) {
    out += "; Quorvane language source, decompiled by vordec from " +
           name_for_comment(origin, code_page) + "\n";
    if (code_page != nullptr) {
        std::string page = std::to_string(code_page_number(*code_page));
        out += "; The texts are in UTF-8, from code page " + page +
               ": compile it with VORAC --code-page=" + page + "\n";
    }
    out +=
        "; " + counted(file.messages.size(), "message", "messages") + " in " +
        std::to_string(file.message_text_bytes) + " bytes, " +
        counted(file.terminal_remaps.size(), "terminal mode remap", "terminal mode remaps") + ", " +
        counted(file.unattended_remaps.size(), "unattended mode remap", "unattended mode remaps") +
        ",\n";
    out += "; " + counted(file.product_texts.size(), "product text", "product texts") + " in " +
           std::to_string(file.product_text_bytes) + " bytes, " +
           counted(file.ansi_entries.size(), "ANSI translation", "ANSI translations") + " in " +
           std::to_string(file.ansi_byte_count) + " bytes\n";
    if (file.message_base != compiler_message_base)
        out += "; The original file bases its message texts at " + text_address(file.message_base) +
               ", VORAC at " + text_address(compiler_message_base) + ".\n";
    if (file.product_base != compiler_product_base)
        out += "; The original file bases its product texts at " + text_address(file.product_base) +
               ", VORAC at " + text_address(compiler_product_base) + ".\n";
    const LayoutDifferences differences = layout_differences(file);
    if (differences.messages_shared)
        out += "; The original file stores one text for several messages.\n";
    if (differences.messages_reordered)
        out += "; The original file stores its message texts in another order than the messages.\n";
    if (differences.products_shared)
        out += "; The original file stores one text for several product codes.\n";
    if (differences.messages_shared || differences.messages_reordered ||
        differences.products_shared)
        out +=
            "; The file that VORAC compiles from this source stores each text once per use\n"
            "; and in source order, so its layout differs while its tables are the same.\n";
    else if (file.message_base != compiler_message_base ||
             file.product_base != compiler_product_base)
        out +=
            "; So the file that VORAC compiles from this source differs from the original\n"
            "; in its text addresses only.\n";
}

// The line that holds `text` after `prefix`, readable where it fits, else
// in its shortest form; it may fill all 253 bytes, its line feed after them.
// The bytes are counted as the compiler reads them, in the code page where
// there is one, before the line is written in UTF-8. Empty when neither fits.
std::string text_line(const std::string& prefix, const std::string& text, TextKind kind,
                      const CodePage* code_page) {
    const std::size_t room = max_line_bytes - prefix.size();
    std::string readable = escaped_text(text, kind, Escaping::readable, code_page);
    // Blanks at the end of a message stay in view, and in the line when an
    // editor strips trailing blanks, before a ";" that ends the text.
    const bool ends_in_blank =
        !readable.empty() && (readable.back() == ' ' || readable.back() == '\t');
    if (ends_in_blank && readable.size() + 1 <= room) return prefix + readable + ";\n";
    if (readable.size() <= room) return prefix + readable + "\n";
    std::string shortest = escaped_text(text, kind, Escaping::shortest, code_page);
    if (shortest.size() <= room)
        return shortest_source_line(prefix + shortest + line_end_after(shortest));
    return "";
}

std::string too_long(const std::string& text, TextKind kind, std::size_t room,
                     const CodePage* code_page) {
    return "the text of " + std::to_string(text.size()) + " bytes takes " +
           std::to_string(escaped_text(text, kind, Escaping::shortest, code_page).size()) +
           " once escaped, more than the " + std::to_string(room) + " a line holds";
}

void write_messages(const CompiledFile& file, const CodePage* code_page, std::string& out,
                    std::string& fault) {
    if (file.messages.empty()) return;
    out.append("L").append(counted(file.messages.size(), "message", "messages")).append("\n");
    for (std::size_t i = 0; i < file.messages.size(); ++i) {
        const std::string& text = file.messages[i];
        const std::string which = "message " + std::to_string(i);
        if (i % messages_per_comment == 0) out += "; " + which + "\n";
        std::string line = text_line("L", text, TextKind::message, code_page);
        if (text.empty())
            keep_first_fault(fault,
                             which + ": the text is empty, and an L line without text is skipped");
        else if (line.empty())
            keep_first_fault(
                fault,
                which + ": " + too_long(text, TextKind::message, max_line_bytes - 1, code_page));
        out += in_utf8(code_page, line);
    }
    // A text that several messages share takes a copy for each of them.
    std::size_t stored_bytes = 0;
    for (const std::string& text : file.messages) stored_bytes += text.size() + 1;
    if (stored_bytes > max_message_text_bytes)
        keep_first_fault(fault,
                         "the messages take " + std::to_string(stored_bytes) +
                             " bytes once each message that shares a text has a copy of its own, "
                             "more than the " +
                             std::to_string(max_message_text_bytes) + " that VORAC holds");
    std::vector<bool> addressed(file.message_texts.size(), false);
    for (std::size_t text : file.message_text_of) addressed[text] = true;
    for (std::size_t text = 0; text < addressed.size(); ++text)
        if (!addressed[text])
            keep_first_fault(fault,
                             "the message text at offset " +
                                 std::to_string(file.message_texts[text].offset) +
                                 ", which no message addresses: every text that an L line stores "
                                 "belongs to a message");
}

void write_remaps(const std::vector<CompiledRemap>& remaps, char kind, const char* title,
                  std::string& out) {
    if (remaps.empty()) return;
    out += std::string("; ") + title + "\n";
    for (const CompiledRemap& remap : remaps)
        out.append(1, kind)
            .append(hex_word(remap.first))
            .append(" ")
            .append(hex_word(remap.second))
            .append("\n");
}

void write_products(const CompiledFile& file, const CodePage* code_page, std::string& out,
                    std::string& fault) {
    std::vector<ProductLine> lines;
    plan_product_lines(file, code_page, lines, fault);
    if (lines.empty()) return;
    out += "; product texts, -1 the default for every code without a text of its own\n";
    for (const ProductLine& line : lines) {
        if (line.replaced)
            out += "; replaced by a later line for code " + std::to_string(line.code) +
                   ", kept for the exact bytes of the file\n";
        out += in_utf8(code_page, line.bytes);
    }
}

void write_ansi_map(const CompiledFile& file, const CodePage* code_page, std::string& out,
                    std::string& fault) {
    if (file.ansi_entries.empty()) return;
    out += "; ANSI translations\n";
    for (std::size_t i = 0; i < file.ansi_entries.size(); ++i) {
        const CompiledAnsiEntry& entry = file.ansi_entries[i];
        const std::string prefix = std::string("A").append(hex_word(entry.key)).append(" ");
        // An empty translation ends at a ";" rather than at a trailing blank,
        // which an editor may take away.
        std::string line = entry.translation.empty()
                               ? prefix + ";\n"
                               : text_line(prefix, entry.translation, TextKind::ansi, code_page);
        if (line.empty())
            keep_first_fault(fault, "ANSI entry " + std::to_string(i) + " (key " +
                                        hex_word(entry.key) + "): " +
                                        too_long(entry.translation, TextKind::ansi,
                                                 max_line_bytes - prefix.size(), code_page));
        out += in_utf8(code_page, line);
    }
}

bool holds_upper_half_bytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<std::uint8_t>(byte) >= 128; });
}

// Where the compiler warns that a source is UTF-8 text: the line of its
// first character of more than one byte, when the source is UTF-8 as a
// whole. Past the end when it does not warn.
std::size_t line_warned_of_utf8(const std::string& source) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    std::size_t first = std::string::npos;
    for (std::size_t at = 0; at < source.size();) {
        char32_t character = 0;
        int length = decode_utf8(bytes + at, source.size() - at, character);
        if (length <= 0) return std::string::npos;
        if (length > 1 && first == std::string::npos) first = at;
        at += static_cast<std::size_t>(length);
    }
    return first == std::string::npos ? first : source.rfind('\n', first) + 1;
}

// The compiler's warning of a source in UTF-8, told above the line that it
// names and above the comments that speak of that line, below the comment
// head that ends at `head_end`.
void announce_utf8_text(std::string& source, std::size_t head_end) {
    std::size_t line = line_warned_of_utf8(source);
    if (line == std::string::npos) return;
    const std::size_t top = line < head_end ? 0 : head_end;
    while (line > top) {
        // The line before begins after the line feed before its own.
        std::size_t before = line >= 2 ? source.rfind('\n', line - 2) + 1 : 0;
        if (source[before] != ';') break;
        line = before;
    }
    source.insert(line,
                  "; The texts are UTF-8, and the file was compiled without --code-page: the\n"
                  "; board shows each of their bytes as a character of its DOS code page.\n");
}

}  // namespace

UpperHalf upper_half_of_texts(const CompiledFile& file) {
    bool upper = false;
    bool utf8 = true;
    auto look_at = [&](const std::string& text) {
        if (!holds_upper_half_bytes(text)) return;
        upper = true;
        utf8 = utf8 && is_utf8(text);
    };
    for (const BlockText& text : file.message_texts) look_at(text.bytes);
    for (const BlockText& text : file.product_texts) look_at(text.bytes);
    for (const CompiledAnsiEntry& entry : file.ansi_entries) look_at(entry.translation);
    if (!upper) return UpperHalf::none;
    return utf8 ? UpperHalf::utf8_text : UpperHalf::bytes;
}

std::int16_t write_language_source(const CompiledFile& file, const std::string& origin,
                                   const CodePage* code_page, std::string& source,
                                   std::string& fault) {
    fault.clear();
    source.clear();
    // Most files give a source of about their own size.
    source.reserve(2 * std::size_t{file.message_text_bytes} + 12 * file.terminal_remaps.size() +
                   12 * file.unattended_remaps.size() + 2 * std::size_t{file.product_text_bytes} +
                   2 * std::size_t{file.ansi_byte_count} + 4096);
    write_head(file, origin, code_page, source);
    const std::size_t head_end = source.size();
    write_messages(file, code_page, source, fault);
    write_remaps(file.terminal_remaps, 'T', "terminal mode remaps", source);
    write_remaps(file.unattended_remaps, 'U', "unattended mode remaps", source);
    write_products(file, code_page, source, fault);
    write_ansi_map(file, code_page, source, fault);
    if (code_page == nullptr && upper_half_of_texts(file) == UpperHalf::utf8_text)
        announce_utf8_text(source, head_end);
    return fault.empty() ? 0 : -1;
}
