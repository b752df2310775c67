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

// What the texts of a file hold above ASCII: nothing, bytes of a code page,
// or UTF-8 text, as a source in UTF-8 compiled without a code page gives.
enum class UpperHalf { none, bytes, utf8_text };

UpperHalf upper_half_of_texts(const CompiledFile& file);

// `origin` names the compiled file in the comment head. With a code page,
// the texts are taken to be in it and written in UTF-8, for
// `VORAC --code-page`; null: their bytes are written as they stand, and
// where they are UTF-8 text, a comment tells the compiler's warning of it
// above the line that the warning names. Returns 0, or -1 with the first
// text in the order of the file that no source line can give back exactly
// in `fault`, naming its message, code or entry; `source` is then
// incomplete.
std::int16_t write_language_source(const CompiledFile& file, const std::string& origin,
                                   const CodePage* code_page, std::string& source,
                                   std::string& fault);
