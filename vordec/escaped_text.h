// How the text of a message line (L) or an ANSI translation line (A) is
// written so that the compiler's escape decoding gives back its bytes
// exactly. Decoding ends a text at a line feed or an unescaped ";", a line
// at its line feed, the source at a Ctrl-Z; a carriage return right before
// the line feed is dropped; an ANSI text also ends at its first blank, and
// numeric escapes take every digit that follows them. Every byte after the
// first zero byte of an ANSI translation is stored as a zero byte, whatever
// it was written as.
#pragma once

#include <string>

struct CodePage;

enum class TextKind { message, ansi };

enum class Escaping {
    readable,  // as a person writes it: control bytes and carriage returns as escapes
    // Escapes only for what the line cannot hold; fits the most into a line.
    // A carriage return at the end stays as it is, so the line must end with
    // a second one before its line feed (`line_end_after`).
    shortest,
};

// No escape written runs into the bytes after it: a numeric escape is never
// followed by a digit of its base, and a "\0" never stands before one but
// as the start of an octal escape. With a code page, which the source's
// texts are written in, a byte that the page leaves undefined is escaped
// too, as no character stands for it.
std::string escaped_text(const std::string& text, TextKind kind, Escaping escaping,
                         const CodePage* code_page = nullptr);
