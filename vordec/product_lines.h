// The P lines that give back a file's product code table. The compiler
// puts the default text (code -1) at offset 0 of the block and every
// numbered text after it in the order of its line, one copy per line; a
// code without a text of its own addresses offset 0. So the first text of
// the block becomes the P-1 line, and each later text a line for the code
// that addresses it, in block order; a text that several codes address, in
// a file from elsewhere, a line for each of them. A text that no code
// addresses was replaced by a later line for its code; it gets a line for a
// code whose own line comes later, or for a code that addresses offset 0
// followed by an empty line for that code, which sends it back to offset 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiled_file_reader.h"

struct ProductLine {
    int code = 0;           // -1 for the default text
    std::string bytes;      // the whole line, its line end included
    bool replaced = false;  // a later line for the same code replaces its text
};

struct CodePage;

// A file that cannot be written back is told by one reason, the first
// fault in the order of the file: a later fault leaves `fault` as it is.
inline void keep_first_fault(std::string& fault, const std::string& what) {
    if (fault.empty()) fault = what;
}

// With a code page, which the texts are in, a P line cannot give back a
// byte that the page leaves undefined: it has no escapes. Returns 0, or -1
// with the first text, in block order, that no P line can give back
// exactly in `fault`, naming its code or its offset.
std::int16_t plan_product_lines(const CompiledFile& file, const CodePage* code_page,
                                std::vector<ProductLine>& lines, std::string& fault);
