// Writes the tables of a compiled language file as a language source from
// which the compiler makes the same file again, laid out as a person writes
// one: a comment head, the header line with the message count, the
// messages, the terminal and unattended remaps, the product texts and the
// ANSI translations, with escapes only where a text needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiled_file_reader.h"

struct CodePage;

// `origin` names the compiled file in the comment head. With a code page,
// the texts are taken to be in it and written in UTF-8, for
// `VORAC --code-page`; null: their bytes are written as they stand. Returns
// 0, or -1 with one line in `faults` for each text that no source line can
// give back exactly, naming its message, code or entry; `source` is then
// incomplete.
std::int16_t write_language_source(const CompiledFile& file, const std::string& origin,
                                   const CodePage* code_page, std::string& source,
                                   std::vector<std::string>& faults);
