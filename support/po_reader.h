// Reads a PO file strictly: what gettext's msgfmt reads without complaint,
// less what the board has no use for (plural entries) and what would let
// two entries stand for one text (a second entry with the same context).
// Every comment, and every obsolete entry ("#~"), is skipped; the flags of
// a "#," line go to the entry after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "po_entry.h"

enum class PoRead { read, refused };

// The line of the file, from 1, where a refused file shows what is wrong,
// and what it is.
struct PoFault {
    std::int64_t line = 0;
    std::string reason;
};

// The entries in file order, the header among them where the file has one.
// A file is refused when a string has no closing quote or an escape that C
// does not know or that gives a zero byte, when a keyword stands out of place, when an entry is a
// plural one, when two entries share a context (or, with none, a msgid),
// when the header names a charset other than UTF-8 or ASCII, and when a
// line or a text is not UTF-8.
PoRead read_po_file(std::string_view bytes, std::vector<PoEntry>& entries, PoFault& fault);
