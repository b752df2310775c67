#include "po_writer.h"

#include <cstddef>
#include <cstdint>

#include "code_pages.h"

namespace {

constexpr int page_width = 79;
// A continuation line is a quote, the text and a quote.
constexpr int text_width = page_width - 2;

// The line breaking classes of Unicode's line breaking rules that the
// characters of the DOS code pages, and the escapes, have; an ambiguous
// character is alphabetic outside East Asian texts.
enum class BreakClass : std::uint8_t {
    open,         // OP, as "("
    close_paren,  // CP, ")"
    close,        // CL, "}"
    quote,        // QU
    glue,         // GL, the no-break space
    exclamation,  // EX
    solidus,      // SY, "/"
    infix,        // IS, "," "." ":" ";"
    prefix,       // PR, "$" "+" "\"
    postfix,      // PO, "%"
    numeric,      // NU
    alphabetic,   // AL
    hebrew,       // HL
    after,        // BA, "|" and the soft hyphen
    hyphen,       // HY, "-"
    before,       // BB, the acute accent
    combining,    // CM, control bytes and combining marks
    space,        // SP
};

constexpr std::size_t pair_classes = 16;  // the classes up to `before`

// How a break between two classes is had: D at once, I only where blanks
// stand between them, P never. The column of a combining mark is apart.
constexpr const char* pair_table[pair_classes] = {
    // OP CP CL QU GL EX SY IS PR PO NU AL HL BA HY BB
    "PPPPPPPPPPPPPPPP",  // OP
    "DPPIIPPPIIIIIIID",  // CP
    "DPPIIPPPIIDDDIID",  // CL
    "PPPIIPPPIIIIIIII",  // QU
    "IPPIIPPPIIIIIIII",  // GL
    "DPPIIPPPDDDDDIID",  // EX
    "DPPIIPPPDDIDIIID",  // SY
    "DPPIIPPPDDIDDIID",  // IS
    "IPPIIPPPDDIIIIID",  // PR
    "IPPIIPPPDDIIIIID",  // PO
    "IPPIIPPPIIIIIIID",  // NU
    "IPPIIPPPIIIIIIID",  // AL
    "IPPIIPPPIIIIIIID",  // HL
    "DPPIDPPPDDDDDIID",  // BA
    "DPPIDPPPDDIDDIID",  // HY
    "IPPIIPPPIIIIIIII",  // BB
};

BreakClass ascii_class(char32_t c) {
    if (c < 32 || c == 127) return BreakClass::combining;
    switch (c) {
    case ' ': return BreakClass::space;
    case '(':
    case '[':
    case '{': return BreakClass::open;
    case ')':
    case ']': return BreakClass::close_paren;
    case '}': return BreakClass::close;
    case '"':
    case '\'': return BreakClass::quote;
    case '!':
    case '?': return BreakClass::exclamation;
    case '/': return BreakClass::solidus;
    case ',':
    case '.':
    case ':':
    case ';': return BreakClass::infix;
    case '$':
    case '+':
    case '\\': return BreakClass::prefix;
    case '%': return BreakClass::postfix;
    case '|': return BreakClass::after;
    case '-': return BreakClass::hyphen;
    default: return c >= '0' && c <= '9' ? BreakClass::numeric : BreakClass::alphabetic;
    }
}

BreakClass break_class(char32_t c) {
    if (c < 128) return ascii_class(c);
    if (c >= 0x5d0 && c <= 0x5ea) return BreakClass::hebrew;
    if (c >= 0x660 && c <= 0x669) return BreakClass::numeric;
    switch (c) {
    case 0xa0: return BreakClass::glue;
    case 0xa1:
    case 0xbf:
    case 0x201e: return BreakClass::open;
    case 0xa2:
    case 0xb0:
    case 0x20a7: return BreakClass::postfix;
    case 0xa3:
    case 0xa4:
    case 0xa5:
    case 0xb1:
    case 0x2116: return BreakClass::prefix;
    case 0xab:
    case 0xbb:
    case 0x2018:
    case 0x2019:
    case 0x201c:
    case 0x201d: return BreakClass::quote;
    case 0xad: return BreakClass::after;
    case 0xb4: return BreakClass::before;
    case 0x60c: return BreakClass::infix;
    case 0x61b:
    case 0x61f: return BreakClass::exclamation;
    case 0x651: return BreakClass::combining;
    default: return BreakClass::alphabetic;
    }
}

// Control characters take no column, nor does a combining mark or the
// soft hyphen, which shows only where a line breaks.
int column_width(char32_t c) {
    return break_class(c) == BreakClass::combining || c == 0xad ? 0 : 1;
}

// One character of a string as written, escapes included, and whether a
// line may break before it.
struct Written {
    std::string bytes;
    char32_t character = 0;
    bool escape_tail = false;  // the letter of an escape, where no break goes
    bool may_break = false;
    bool breaks = false;  // the break that the wrapping chose
};

const char* escape_of(char byte) {
    switch (byte) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\b': return "\\b";
    case '\a': return "\\a";
    case '\f': return "\\f";
    case '\v': return "\\v";
    case '\\': return "\\\\";
    case '"': return "\\\"";
    default: return nullptr;
    }
}

std::vector<Written> written_portion(std::string_view text) {
    std::vector<Written> out;
    const auto* at = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        if (const char* escape = escape_of(static_cast<char>(*at)); escape != nullptr) {
            out.push_back({"\\", '\\'});
            out.push_back({std::string(1, escape[1]), static_cast<char32_t>(escape[1]), true});
            ++at;
            --left;
            continue;
        }
        char32_t character = 0;
        int length = decode_utf8(at, left, character);
        if (length <= 0) {
            length = 1;
            character = 'a';
        }
        out.push_back(
            {std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(length)),
             character});
        at += length;
        left -= static_cast<std::size_t>(length);
    }
    return out;
}

// Where the rules allow a break: never at the start, before a blank or
// inside an escape; a combining mark goes with the character before it.
void mark_break_chances(std::vector<Written>& portion) {
    bool at_start = true;
    bool after_space = false;
    auto last = BreakClass::alphabetic;
    // A hyphen after a Hebrew letter binds the letter after it.
    bool after_hebrew_hyphen = false;
    for (Written& w : portion) {
        BreakClass c = break_class(w.character);
        if (c == BreakClass::space) {
            after_space = true;
            continue;
        }
        if (at_start) {
            w.may_break = false;
            at_start = false;
            after_space = false;
            last = c == BreakClass::combining ? BreakClass::alphabetic : c;
            continue;
        }
        if (c == BreakClass::combining) {
            w.may_break = after_space && last != BreakClass::before;
            if (after_space) last = BreakClass::alphabetic;
            after_space = false;
            continue;
        }
        char how = pair_table[static_cast<std::size_t>(last)][static_cast<std::size_t>(c)];
        w.may_break = (how == 'D' && !after_hebrew_hyphen) || (how == 'I' && after_space);
        after_hebrew_hyphen = last == BreakClass::hebrew && !after_space &&
                              (c == BreakClass::hyphen || c == BreakClass::after);
        last = c;
        after_space = false;
    }
    for (Written& w : portion)
        if (w.escape_tail) w.may_break = false;
}

// The greedy choice: a piece runs from one chance to the next, and where
// it would pass the width, the line breaks at its start.
bool choose_breaks(std::vector<Written>& portion, int start_column) {
    Written* last_chance = nullptr;
    int column = start_column;
    int piece = 0;
    bool broke = false;
    for (Written& w : portion) {
        w.breaks = false;
        if (w.may_break) {
            if (last_chance != nullptr && column + piece > text_width) {
                last_chance->breaks = broke = true;
                column = 0;
            }
            last_chance = &w;
            column += piece;
            piece = 0;
        }
        piece += column_width(w.character);
    }
    if (last_chance != nullptr && column + piece > text_width) last_chance->breaks = broke = true;
    return broke;
}

void write_string(std::string& out, const char* keyword, std::string_view value) {
    bool first_line = true;
    do {
        std::size_t end = value.find('\n');
        end = end == std::string_view::npos ? value.size() : end + 1;
        std::vector<Written> portion = written_portion(value.substr(0, end));
        value.remove_prefix(end);
        mark_break_chances(portion);
        // No break right before the line feed that ends the portion.
        if (end > 0 && portion.size() >= 2 && portion.back().bytes == "n" &&
            portion[portion.size() - 2].bytes == "\\")
            portion[portion.size() - 2].may_break = false;
        const int keyword_columns = static_cast<int>(std::string_view(keyword).size()) + 1;
        bool broke = choose_breaks(portion, first_line ? keyword_columns : 0);
        if (first_line && !portion.empty() && (!value.empty() || broke)) {
            out.append(keyword).append(" \"\"\n");
            first_line = false;
            choose_breaks(portion, 0);
        }
        out += first_line ? std::string(keyword) + " \"" : "\"";
        for (const Written& w : portion) {
            if (w.breaks) out += "\"\n\"";
            out += w.bytes;
        }
        out += "\"\n";
        first_line = false;
    } while (!value.empty());
}

}  // namespace

std::string po_file_text(const std::vector<PoEntry>& entries) {
    std::string out;
    for (const PoEntry& entry : entries) {
        if (!out.empty()) out += '\n';
        if (!entry.flags.empty()) {
            out += "#";
            for (const std::string& flag : entry.flags) out += ", " + flag;
            out += '\n';
        }
        if (entry.has_context) write_string(out, "msgctxt", entry.context);
        write_string(out, "msgid", entry.id);
        write_string(out, "msgstr", entry.text);
    }
    return out;
}
