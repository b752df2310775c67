#include "product_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "code_pages.h"
#include "source_line.h"

namespace {

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }
bool is_white_space(char byte) { return byte == ' ' || (byte >= 9 && byte <= 13); }

// A byte of the upper half that the code page leaves undefined has no
// character in UTF-8 to be written as.
std::string undefined_byte(const std::string& text, const CodePage* code_page) {
    if (code_page == nullptr) return "";
    for (char byte : text) {
        auto value = static_cast<std::uint8_t>(byte);
        if (value < 128 || code_page_character(*code_page, value) != 0) continue;
        char reason[128];
        std::snprintf(reason, sizeof reason,
                      "holds byte 0x%02X, which code page %d leaves undefined, and a P line has no "
                      "escapes",
                      value, code_page_number(*code_page));
        return reason;
    }
    return "";
}

// A product text is not decoded, loses the blanks after the code and the
// blanks and line feeds at its end, and its line ends at a line feed or
// the source at a Ctrl-Z. Empty when the text can stand in a P line.
std::string unwritable_because(const std::string& text, const CodePage* code_page) {
    if (!text.empty() && text.front() == ' ') return "starts with a blank, which a P line skips";
    if (!text.empty() && text.back() == ' ') return "ends with a blank, which a P line drops";
    if (text.find('\n') != std::string::npos) return "holds a line feed, which ends a P line";
    if (text.find(static_cast<char>(ctrl_z)) != std::string::npos)
        return "holds a Ctrl-Z byte, which ends the source";
    return undefined_byte(text, code_page);
}

// Bytes that no editor shows, which a P line can only hold as they are.
bool holds_control_bytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char byte) {
        return (byte >= 0 && byte < 32 && byte != '\t') || byte == 127;
    });
}

// Whether the code's number, read from the start of the text, would take
// digits: white space, a sign, then a digit.
bool starts_with_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && is_white_space(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && is_digit(text[i]);
}

// The line that sets `code` to `text`: "P<code> <text>" as a person writes
// it, or, where that is too long, without the blank, which only a text
// starting with a digit needs, or for code 0 without the number at all. A
// line may fill all 253 bytes, its line feed after them. Empty when no form
// fits.
std::string product_line(int code, const std::string& text) {
    const std::string number = std::to_string(code);
    std::vector<std::string> forms;
    if (text.empty()) {
        forms.push_back("P" + number);
    } else {
        forms.push_back("P" + number + " " + text);
        if (!is_digit(text.front())) forms.push_back("P" + number + text);
        if (code == 0 && !starts_with_number(text)) forms.push_back("P" + text);
    }
    std::string line;
    if (forms.front().size() <= max_line_bytes) {
        line = forms.front() + line_end_after(text);
    } else {
        for (const std::string& form : forms)
            if (line.empty() && form.size() <= max_line_bytes)
                line = shortest_source_line(form + line_end_after(text));
    }
    if (!line.empty() && holds_control_bytes(text))
        line =
            "; the next line holds control bytes as they are, as a P line has no escapes\n" + line;
    return line;
}

struct Planner {
    const CompiledFile& file;
    const CodePage* code_page;
    std::vector<ProductLine>& lines;
    std::string& fault;
    std::vector<std::vector<int>> owners;  // the codes that address each text of the block
    std::size_t stored_bytes = 0;          // what the lines store in the compiler's block
};

// Adds the line for a text that its code keeps; false with a fault when
// none can be written.
bool add_own_line(Planner& p, int code, const std::string& text, const std::string& who) {
    std::string reason = unwritable_because(text, p.code_page);
    std::string line = reason.empty() ? product_line(code, text) : "";
    if (reason.empty() && line.empty())
        reason = "is " + std::to_string(text.size()) + " bytes long, more than a P line holds";
    if (!reason.empty()) {
        keep_first_fault(p.fault, who + ": the text " + reason);
        return false;
    }
    p.lines.push_back({code, line, false});
    p.stored_bytes += text.size() + 1;
    return true;
}

// A text that no code addresses goes into a line that a later line for
// the same code replaces: preferably that of the code of the next text, else
// a code that addresses offset 0, sent back there by an empty line.
bool add_replaced_line(Planner& p, std::size_t index, const std::string& who) {
    const std::string& text = p.file.product_texts[index].bytes;
    std::string reason = text.empty() ? "is empty, and a P line without text stores none"
                                      : unwritable_because(text, p.code_page);
    if (!reason.empty()) {
        keep_first_fault(p.fault, who + ": the text " + reason);
        return false;
    }
    for (std::size_t later = index + 1; later < p.owners.size(); ++later) {
        if (p.owners[later].empty()) continue;
        const int code = p.owners[later].front();
        std::string line = product_line(code, text);
        if (line.empty()) continue;
        p.lines.push_back({code, line, true});
        p.stored_bytes += text.size() + 1;
        return true;
    }
    for (std::size_t code = 0; code < product_code_count; ++code) {
        if (p.file.product_text_of[code] != 0) continue;
        std::string line = product_line(static_cast<int>(code), text);
        if (line.empty()) continue;
        p.lines.push_back({static_cast<int>(code), line, true});
        p.stored_bytes += text.size() + 1;
        p.lines.push_back(
            {static_cast<int>(code), product_line(static_cast<int>(code), ""), false});
        return true;
    }
    keep_first_fault(p.fault, who + ": no code can carry it in a line that a later line replaces");
    return false;
}

// The first text of the block is the default text, or else the text of
// a code that addresses offset 0, as every code without a text of its own
// does. So it goes into the P-1 line, or, where that is too long, into the
// line of such a code, or into a line that a later one replaces.
bool add_first_line(Planner& p) {
    const std::string& text = p.file.product_texts[0].bytes;
    const std::string who = "the default product text";
    std::string line = product_line(-1, text);
    if (!line.empty() || text.empty()) return add_own_line(p, -1, text, who);
    for (std::size_t code = 0;
         code < product_code_count && unwritable_because(text, p.code_page).empty(); ++code) {
        if (p.file.product_text_of[code] != 0) continue;
        line = product_line(static_cast<int>(code), text);
        if (line.empty()) continue;
        p.lines.push_back({static_cast<int>(code), line, false});
        p.stored_bytes += text.size() + 1;
        return true;
    }
    return add_replaced_line(p, 0, who);
}

}  // namespace

std::int16_t plan_product_lines(const CompiledFile& file, const CodePage* code_page,
                                std::vector<ProductLine>& lines, std::string& fault) {
    lines.clear();
    const std::vector<BlockText>& texts = file.product_texts;
    if (texts.empty()) return 0;
    Planner p{file, code_page, lines, fault, std::vector<std::vector<int>>(texts.size())};
    for (std::size_t code = 0; code < product_code_count; ++code)
        if (file.product_text_of[code] != 0)
            p.owners[file.product_text_of[code]].push_back(static_cast<int>(code));
    bool all_written = add_first_line(p);
    for (std::size_t index = 1; index < texts.size(); ++index) {
        if (p.owners[index].empty())
            all_written &= add_replaced_line(p, index,
                                             "the product text at offset " +
                                                 std::to_string(texts[index].offset) +
                                                 ", which no code addresses");
        // A text shared by several codes is written for each of them.
        for (int code : p.owners[index]) {
            const std::string who = "product code " + std::to_string(code);
            if (texts[index].bytes.empty()) {
                keep_first_fault(
                    fault, who + ": the text is empty, and a P line without text stores none");
                all_written = false;
            } else {
                all_written &= add_own_line(p, code, texts[index].bytes, who);
            }
        }
    }
    // A text that several codes share takes a copy for each of them.
    if (p.stored_bytes > max_product_text_bytes) {
        keep_first_fault(fault,
                         "the product texts take " + std::to_string(p.stored_bytes) +
                             " bytes once each code that shares a text has a copy of its own, more "
                             "than the " +
                             std::to_string(max_product_text_bytes) + " that VORAC holds");
        all_written = false;
    }
    return all_written ? 0 : -1;
}
