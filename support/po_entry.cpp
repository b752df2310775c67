/*
 * Answers questions about an entry already read, its flags and its header fields, without changing
 * the entry.
 */
#include "po_entry.h"

#include <algorithm>

namespace {

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool has_po_flag(const PoEntry& entry, std::string_view flag) {
    return std::find(entry.flags.begin(), entry.flags.end(), flag) != entry.flags.end();
}

bool po_header_field(const PoEntry& header, std::string_view name, std::string& value) {
    std::string_view rest = header.text;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // The colon must follow the name at once, so "Language" passes over "Language-Team: x".
        // The size test comes first because it keeps line[name.size()] in range. Letter case
        // counts, and the first matching line wins.
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            value = trimmed(line.substr(name.size() + 1));
            return true;
        }
    }
    return false;
}
