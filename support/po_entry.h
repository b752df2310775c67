// An entry of a gettext PO file as the tools keep it: a text of the board
// (msgid), its translation (msgstr), the context that tells equal texts
// apart (msgctxt) and the flags of its "#," line, with the lines where its
// msgid and msgstr stand. Texts are UTF-8. The header is the entry with an
// empty msgid and no context; its msgstr holds "Name: value" lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PoEntry {
    bool has_context = false;
    std::string context;
    std::string id;
    std::string text;
    std::vector<std::string> flags;  // as written, such as "fuzzy" or "c-format"
    std::int64_t id_line = 0;        // from 1; 0 for an entry not read from a file
    std::int64_t text_line = 0;
};

inline bool is_po_header(const PoEntry& entry) { return !entry.has_context && entry.id.empty(); }

bool has_po_flag(const PoEntry& entry, std::string_view flag);

// The value of the header's field `name` (as "Language"), without the
// blanks around it; false when the header has no such field.
bool po_header_field(const PoEntry& header, std::string_view name, std::string& value);
