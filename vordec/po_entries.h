// The entries of a PO file for a compiled language file: one per message,
// with the context "message N", and one per product text, "product -1" for
// the default and "product N" for each code with a text of its own. Without
// a reference each entry's msgid is the file's text and its msgstr empty, a
// template; with one, the msgid is the reference's text and the msgstr the
// file's, left empty where it is the reference's. Texts are taken from the
// code page into UTF-8. A text that printf reads conversions in is marked
// "c-format", one with a '%' that is none "no-c-format". The header comes
// first, with the placeholders of xgettext where the file cannot tell, and
// "X-Code-Page" naming the page.
#pragma once

#include <string>
#include <vector>

#include "compiled_file_reader.h"
#include "po_entry.h"

struct CodePage;

enum class PoEntriesMade { made, undefined_bytes };

// `reference` may be null. `faults` has a line for each text with a byte
// that the page leaves undefined, naming its message or code; `entries` is
// then incomplete. `findings` has a line for each thing of the file that a
// PO file does not carry and a file compiled from it takes from the
// reference instead: remaps, ANSI translations, texts the reference lacks.
PoEntriesMade po_entries_of(const CompiledFile& file, const CompiledFile* reference,
                            const CodePage& page, std::vector<PoEntry>& entries,
                            std::vector<std::string>& faults, std::vector<std::string>& findings);
