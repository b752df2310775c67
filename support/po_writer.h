// Writes PO entries in the layout of GNU gettext's msgcat, so that msgcat,
// msgmerge and the translation tools leave unchanged what no one edited.
// Each entry: its "#," flags, then msgctxt, msgid and msgstr; a blank line
// between entries. A string that must be wrapped, or that holds a line feed
// before its end, starts with "" and goes on in lines of at most 79
// columns, each ending after a line feed of the text, wrapped where the
// Unicode line breaking rules allow, as msgcat wraps them.
#pragma once

#include <string>
#include <vector>

#include "po_entry.h"

// Texts are UTF-8. Escaped are \n \r \t \b \a \f \v, the backslash and the
// quote; every other byte stands as it is. The entries' lines are not used.
std::string po_file_text(const std::vector<PoEntry>& entries);
