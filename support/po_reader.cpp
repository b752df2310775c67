/*
 * Turns the bytes of a PO file into entries, one line at a time, and stops at the first fault.
 * Each line is skipped, adds flags, continues the current string or opens a new field, as the
 * stage in the shared Reader allows. An entry is checked and handed over only when the next one
 * starts or the bytes end, so finish_entry must run once more after the last line. Faults are
 * reported at r.line, so a check that concerns an earlier line sets it first.
 */
#include "po_reader.h"

#include <cstddef>
#include <map>
#include <utility>

#include "code_pages.h"

namespace {

// What an entry has been given so far; a string line continues the last.
enum class Stage { none, context, id, text };

// Entries go straight into the caller's vector, so after a refusal it still holds those finished
// before the fault.
struct Reader {
    Reader(std::vector<PoEntry>& read, PoFault& found) : entries(read), fault(found) {}

    std::vector<PoEntry>& entries;
    PoFault& fault;
    std::int64_t line = 0;
    Stage stage = Stage::none;
    PoEntry entry;
    // A "#," line comes while the entry before it is still open, so its flags wait here until the
    // next entry starts.
    std::vector<std::string> pending_flags;
    std::int64_t context_line = 0;
    // The bool keeps a context apart from a msgid of the same spelling; the value is the line to
    // name when a duplicate turns up.
    std::map<std::pair<bool, std::string>, std::int64_t> first_line_of;  // by context, or msgid
};

// The result is always false, so a caller can record the fault and fail in one statement.
bool refuse(Reader& r, std::string reason) {
    r.fault = {r.line, std::move(reason)};
    return false;
}

// The carriage return counts as a blank because lines are split at the line feed alone; a file
// with CR LF endings then reads the same.
bool is_blank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }
bool is_octal_digit(char byte) { return byte >= '0' && byte <= '7'; }

int hexadecimal_value(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// Zero stands for "no such escape", which is free for that use since none of these letters gives a
// zero byte.
char simple_escape(char letter) {
    switch (letter) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'b': return '\b';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'a': return '\a';
    case '\\': return '\\';
    case '"': return '"';
    default: return 0;
    }
}

// The escape after the backslash at text[at - 1]; moves `at` past it.
bool read_escape(Reader& r, std::string_view text, std::size_t& at, std::string& value) {
    if (at == text.size()) return refuse(r, "the string has no closing quote");
    const char letter = text[at];
    if (char byte = simple_escape(letter); byte != 0) {
        value += byte;
        ++at;
        return true;
    }
    unsigned number = 0;
    if (is_octal_digit(letter)) {
        // Three digits at most, as in C: \1014 is the byte 65, "A", followed by a plain 4.
        for (std::size_t digits = 0; digits < 3 && at < text.size() && is_octal_digit(text[at]);
             ++digits)
            number = number * 8 + static_cast<unsigned>(text[at++] - '0');
    } else if (letter == 'x') {
        const std::size_t first = ++at;
        // Digits are taken until the value passes 255, which also keeps a long run from
        // overflowing: \x414 reaches 0x414 and is refused below.
        while (at < text.size() && hexadecimal_value(text[at]) >= 0 && number <= 0xff)
            number = number * 16 + static_cast<unsigned>(hexadecimal_value(text[at++]));
        if (at == first) return refuse(r, "the escape \\x has no hexadecimal digit after it");
    } else {
        return refuse(r, "unknown escape \\" + std::string(1, letter) +
                             " (escapes are \\n \\t \\b \\r \\f \\v \\a \\\\ \\\", octal and \\x)");
    }
    if (number > 0xff) return refuse(r, "the escape gives a value past 255, which no byte holds");
    // gettext's texts end at their first zero byte, as the board's do.
    if (number == 0) return refuse(r, "the escape gives a zero byte, which ends a text");
    value += static_cast<char>(number);
    return true;
}

// The string that starts at the quote text[at], added to `value`; only
// blanks may follow it on the line.
bool read_string(Reader& r, std::string_view text, std::size_t at, std::string& value) {
    ++at;
    for (;;) {
        if (at == text.size()) return refuse(r, "the string has no closing quote");
        const char byte = text[at++];
        if (byte == '"') break;
        if (byte == '\\') {
            // An escaped quote is consumed here, so it never reaches the test that ends the
            // string.
            if (!read_escape(r, text, at, value)) return false;
        } else {
            value += byte;
        }
    }
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at < text.size()) return refuse(r, "text after the closing quote of the string");
    return true;
}

// Null only before the first keyword, since start_field sets a new stage right after an entry is
// finished.
std::string* current_field(Reader& r) {
    switch (r.stage) {
    case Stage::none: return nullptr;
    case Stage::context: return &r.entry.context;
    case Stage::id: return &r.entry.id;
    case Stage::text: return &r.entry.text;
    }
    return nullptr;
}

// A header that names no charset passes. The name is compared in capitals, so "utf-8" is accepted,
// and it runs to the end of the field's value.
bool check_header(Reader& r, const PoEntry& header) {
    std::string content_type;
    if (!po_header_field(header, "Content-Type", content_type)) return true;
    const std::size_t at = content_type.find("charset=");
    if (at == std::string::npos) return true;
    std::string charset = content_type.substr(at + 8);
    for (char& byte : charset)
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    if (charset == "UTF-8" || charset == "ASCII" || charset == "US-ASCII") return true;
    r.line = header.text_line;
    return refuse(r, "the header's charset is " + content_type.substr(at + 8) +
                         "; only UTF-8 (or ASCII) is read");
}

// Ends the entry read so far, if any.
bool finish_entry(Reader& r) {
    if (r.stage == Stage::none) return true;
    // Reached only at the end of the file, as start_field finishes an entry only from the stages
    // none and text.
    if (r.stage != Stage::text) return refuse(r, "the file ends before the entry's msgstr");
    r.stage = Stage::none;
    PoEntry& entry = r.entry;
    // The checks below borrow r.line to point at the entry's own lines; it is put back afterwards
    // so that the counting goes on.
    const std::int64_t line = r.line;
    struct Field {
        const std::string& value;
        std::int64_t line;
    };
    // The raw lines were checked on reading, but escapes can still build bad bytes. Only the whole
    // field can be judged, because one character may be spread over several escapes, as \xc3\xa9
    // is.
    for (Field field : {Field{entry.context, r.context_line}, Field{entry.id, entry.id_line},
                        Field{entry.text, entry.text_line}}) {
        r.line = field.line;
        if (!is_utf8(field.value))
            return refuse(r, "the string's escapes give bytes that are not UTF-8");
    }
    r.line = entry.has_context ? r.context_line : entry.id_line;
    // With a context the msgid plays no part in the key, so two entries with one context clash
    // even when their msgids differ. A second header clashes too, under the empty msgid.
    auto key =
        entry.has_context ? std::make_pair(true, entry.context) : std::make_pair(false, entry.id);
    auto [first, is_new] = r.first_line_of.emplace(key, r.line);
    if (!is_new)
        return refuse(r, std::string(entry.has_context ? "a second entry with the context \""
                                                       : "a second entry with the msgid \"") +
                             key.second + "\"; the first is at line " +
                             std::to_string(first->second));
    if (is_po_header(entry) && !check_header(r, entry)) return false;
    r.line = line;
    r.entries.push_back(std::move(entry));
    // A move leaves has_context and the line numbers as they were; without this reset they would
    // carry over into the next entry.
    entry = PoEntry{};
    return true;
}

// Flags are added to those already waiting, so several "#," lines before an entry add up. Empty
// pieces are dropped: "fuzzy,, c-format" gives two flags.
void read_flags(Reader& r, std::string_view text) {
    while (!text.empty()) {
        std::size_t end = text.find(',');
        std::string_view flag = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!flag.empty() && is_blank(flag.front())) flag.remove_prefix(1);
        while (!flag.empty() && is_blank(flag.back())) flag.remove_suffix(1);
        if (!flag.empty()) r.pending_flags.emplace_back(flag);
    }
}

// Where a keyword is allowed: a msgctxt or msgid starts an entry after a
// complete one, a msgid follows a msgctxt, a msgstr a msgid.
bool start_field(Reader& r, std::string_view keyword) {
    // Taken before the stage changes, because the flags at the end depend on where the keyword
    // found the reader.
    const bool starts_entry = r.stage == Stage::none || r.stage == Stage::text;
    if (keyword == "msgctxt" && starts_entry) {
        if (!finish_entry(r)) return false;
        r.entry.has_context = true;
        r.context_line = r.line;
        r.stage = Stage::context;
    } else if (keyword == "msgid" && (starts_entry || r.stage == Stage::context)) {
        // After a msgctxt the msgid belongs to the same entry, so there is nothing to finish.
        if (r.stage != Stage::context && !finish_entry(r)) return false;
        r.entry.id_line = r.line;
        r.stage = Stage::id;
    } else if (keyword == "msgstr" && r.stage == Stage::id) {
        r.entry.text_line = r.line;
        r.stage = Stage::text;
    } else {
        const char* wanted = r.stage == Stage::context ? "msgid"
                             : r.stage == Stage::id    ? "msgstr"
                                                       : "msgctxt or msgid";
        return refuse(r, std::string(keyword) + " out of place, where " + wanted + " should come");
    }
    // Only the keyword that opens an entry takes the flags, and only after the entry before it has
    // been handed over. A "#," line between msgid and msgstr therefore waits for the next entry.
    if (starts_entry) {
        r.entry.flags = std::move(r.pending_flags);
        r.pending_flags.clear();
    }
    return true;
}

bool read_keyword_line(Reader& r, std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) ++end;
    const std::string_view keyword = text.substr(0, end);
    // The scan stops at the bracket, so "msgstr[0]" gives the keyword "msgstr" and has to be
    // caught here, before it passes for a plain one.
    if (keyword == "msgid_plural" || (keyword == "msgstr" && end < text.size() && text[end] == '['))
        return refuse(r, "a plural entry (msgid_plural), which the board has no use for");
    if (keyword != "msgctxt" && keyword != "msgid" && keyword != "msgstr")
        return refuse(r, "a line that is no keyword, string or comment");
    while (end < text.size() && is_blank(text[end])) ++end;
    if (end == text.size() || text[end] != '"')
        return refuse(r, std::string(keyword) + " without a string after it");
    if (!start_field(r, keyword)) return false;
    // start_field has just set the stage, so the field is never null here.
    return read_string(r, text, end, *current_field(r));
}

bool read_line(Reader& r, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return refuse(r, "a zero byte in the line");
    if (!is_utf8(text)) return refuse(r, "bytes that are not UTF-8");
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at])) ++at;
    text.remove_prefix(at);
    // A blank line does not end an entry; a string after it still continues the field.
    if (text.empty()) return true;
    if (text.substr(0, 2) == "#,") {
        read_flags(r, text.substr(2));
        return true;
    }
    // Obsolete "#~" entries go here as well, each of their lines being a comment.
    if (text.front() == '#') return true;
    if (text.front() == '"') {
        std::string* field = current_field(r);
        if (field == nullptr)
            return refuse(r, "a string out of place, where msgctxt or msgid should come");
        return read_string(r, text, 0, *field);
    }
    return read_keyword_line(r, text);
}

}  // namespace

PoRead read_po_file(std::string_view bytes, std::vector<PoEntry>& entries, PoFault& fault) {
    entries.clear();
    Reader r{entries, fault};
    while (!bytes.empty()) {
        ++r.line;
        std::size_t end = bytes.find('\n');
        if (!read_line(r, bytes.substr(0, end))) return PoRead::refused;
        // A line feed at the very end leaves nothing behind it, so no extra empty line is counted.
        bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    }
    if (!finish_entry(r)) return PoRead::refused;
    return PoRead::read;
}
