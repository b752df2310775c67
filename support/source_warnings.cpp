/*
 * Turns the record of a warning, note or error into the sentence that the user reads.
 * source_warning_text hands an empty text to put_words, whose switch on the event either puts a
 * fixed sentence or calls a helper that fits in numbers, bytes and quoted source. The fields of
 * the record change their meaning with the event: `number` may be a column, a code, a character or
 * a table limit, so a helper is right only for the events that the switch sends to it. Sentences
 * go into a text of fixed size and are cut off where they do not fit. No state is kept between
 * calls.
 */
#include "source_warnings.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "code_pages.h"

namespace {

// The code page that DOS boards most often show, for telling how a text
// shows that names none.
constexpr std::uint16_t usual_code_page = 437;

// The words for the pieces of a cut line of one kind: one piece alone, and
// a count of them.
struct PieceWords {
    // Stands right after "are read as", with no count before it, so it brings its own article.
    const char* alone;
    // Follows the count 1, as in "1 message line"; for skipped pieces it is the same word as the
    // plural.
    const char* singular;
    // Follows a larger count, or ", all" where the pieces are all of one kind.
    const char* plural;
};

// By LineKind.
constexpr std::array<PieceWords, line_kinds> piece_words = {{
    {"a message line of their own", "message line", "message lines"},
    {"a terminal remap line of their own", "terminal remap line", "terminal remap lines"},
    {"an unattended remap line of their own", "unattended remap line", "unattended remap lines"},
    {"a product line of their own", "product line", "product lines"},
    {"an ANSI translation line of their own", "ANSI translation line", "ANSI translation lines"},
    {"a line of their own and skipped", "skipped", "skipped"},
}};

// Catches a row left out when a line kind is added: std::array fills the rows without an
// initializer with null pointers, and one of those given to snprintf as a string would be
// undefined. It cannot tell whether the rows stand in the order of LineKind; that must be kept by
// hand.
constexpr bool every_kind_has_its_words() {
    for (const PieceWords& words : piece_words)
        if (words.alone == nullptr || words.singular == nullptr || words.plural == nullptr)
            return false;
    return true;
}
static_assert(every_kind_has_its_words(), "a line kind lacks the words for its pieces");

// Builds a text from parts; what does not fit is cut off.
struct TextBuilder {
    // The caller's text, written in place, so it must outlive the builder.
    WarningText& out;
    // Characters so far without the closing zero. It stays at or below the size of the text minus
    // 1, so that the room left is at least 1.
    std::size_t used = 0;
};

void append(TextBuilder& builder, const char* text) {
    // The room counts the closing zero, which the next append overwrites with its first character.
    std::size_t room = sizeof builder.out.text - builder.used;
    int written = std::snprintf(builder.out.text + builder.used, room, "%s", text);
    // snprintf returns the length that the whole part would have had, not what it wrote. With 10
    // bytes of room and a part of 15 characters, 9 are written and `used` grows by 9, not 15;
    // without the min the next write would begin past the end. Once the text is full the room is 1
    // and further parts add nothing.
    builder.used += std::min(static_cast<std::size_t>(written), room - 1);
}

void append(TextBuilder& builder, std::int64_t number) {
    // The longest 64-bit number, with its minus sign, takes 20 characters and the closing zero.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRId64, number);
    append(builder, digits);
}

// The sentence goes in as an argument and not as the format, so a percent sign in it would stand
// for itself. It replaces whatever the text held, unlike append.
void put(WarningText& out, const char* text) {
    std::snprintf(out.text, sizeof out.text, "%s", text);
}

// One warning for the whole line: how much was cut off, and what the
// pieces it was read as were taken as.
void put_cut(WarningText& out, const SourceWarning& w) {
    // The event comes with `pieces` set, as it is read here without a test for null; the counts
    // are indexed by LineKind, as piece_words is.
    const std::array<std::int64_t, line_kinds>& taken = w.pieces->taken_as;
    std::int64_t pieces = 0;
    std::size_t kinds = 0;
    std::size_t last_kind = 0;
    // Counts first, since the wording depends on both totals: 2 message lines and 1 product line
    // give 3 pieces of 2 kinds, and the sentence ends in "3 lines of their own, of up to 253 bytes
    // each: 2 message lines and 1 product line".
    for (std::size_t kind = 0; kind < line_kinds; ++kind) {
        if (taken[kind] == 0) continue;
        pieces += taken[kind];
        ++kinds;
        last_kind = kind;
    }
    TextBuilder text{out};
    append(text, "warning: line is longer than 253 bytes: columns ");
    append(text, w.number);
    append(text, " to ");
    append(text, w.other);
    append(text, " are read as ");
    // A single piece means a single kind, so last_kind is the kind of that piece.
    if (pieces == 1) {
        append(text, piece_words[last_kind].alone);
    } else {
        append(text, pieces);
        append(text, " lines of their own, of up to 253 bytes each");
        append(text, kinds == 1 ? ", all " : ": ");
        std::size_t listed = 0;
        for (std::size_t kind = 0; kind < line_kinds; ++kind) {
            if (taken[kind] == 0) continue;
            // The total has been given already, so a lone kind is named without its count: "4
            // lines of their own, of up to 253 bytes each, all message lines".
            if (kinds == 1) {
                append(text, piece_words[kind].plural);
                break;
            }
            // `listed` is compared after it has been raised, so it counts the kind about to be
            // written. With three kinds the first gets no separator, the second sees 2 of 3 and
            // gets a comma, and the third sees 3 of 3 and gets "and".
            if (listed++ > 0) append(text, listed == kinds ? " and " : ", ");
            append(text, taken[kind]);
            append(text, " ");
            append(text, taken[kind] == 1 ? piece_words[kind].singular : piece_words[kind].plural);
        }
    }
    append(text, "; keep lines to 252 characters");
}

// A letter that names a control byte in C and in shells names none here;
// the hint gives the byte that was most likely meant.
const char* meant_control_byte(std::uint8_t escaped) {
    // Null means that no control byte suggests itself, and put_unknown_escape goes on to its
    // plainer advice.
    switch (escaped) {
    case 'a': return "the bell as '\\x07'";
    case 'e': return "Esc as '\\x1b'";
    case 'f': return "a form feed as '\\x0c'";
    case 't': return "a tab as '\\x09'";
    case 'v': return "a vertical tab as '\\x0b'";
    default: return nullptr;
    }
}

// The order of the tests matters: digits and the letters with a hint are printable too, and would
// get only the general advice if that test came before theirs. What is left for the last case is
// control bytes, 127 and the upper half, which are given by number because they may not show as a
// character, or may make a terminal act.
void put_unknown_escape(WarningText& out, std::uint8_t escaped) {
    if (escaped == ' ')
        put(out,
            "warning: a backslash before a blank is no escape and gives the blank; drop the "
            "backslash");
    else if (escaped >= '1' && escaped <= '9')
        std::snprintf(out.text, sizeof out.text,
                      "warning: '\\%c' is no escape and gives '%c': octal escapes begin with "
                      "\\0, as in '\\033'",
                      escaped, escaped);
    else if (const char* meant = meant_control_byte(escaped))
        std::snprintf(out.text, sizeof out.text,
                      "warning: '\\%c' is no escape and gives '%c'; write %s", escaped, escaped,
                      meant);
    else if (escaped > ' ' && escaped < 127)
        std::snprintf(out.text, sizeof out.text,
                      "warning: '\\%c' is no escape and gives '%c'; drop the backslash", escaped,
                      escaped);
    else
        std::snprintf(out.text, sizeof out.text,
                      "warning: a backslash before byte %d is no escape and gives that byte; "
                      "drop the backslash",
                      escaped);
}

void put_remap_numbers(WarningText& out, const SourceWarning& w) {
    // `kind` holds the letter of the line here; any letter but that of a terminal remap is worded
    // as unattended.
    bool terminal = w.kind == kind_letter(LineKind::terminal_remap);
    // `number` tells how many of the two numbers could be read: 0 for none, anything else for one.
    std::snprintf(out.text, sizeof out.text,
                  "warning: %s remap line has %s: its entry holds 0 in place of %s; write two, "
                  "as in '%s'",
                  terminal ? "terminal" : "unattended",
                  w.number == 0 ? "no hexadecimal number that can be read"
                                : "one hexadecimal number, not two",
                  w.number == 0 ? "both" : "the second", terminal ? "T4800 4900" : "U4800 4900");
}

// `number` is the code taken, `other` the value of the number as written.
void put_product_code(WarningText& out, const SourceWarning& w) {
    // The written number is a view, which need not end in a zero byte, so it is printed with its
    // length; the precision of "%.*s" has to be an int.
    auto size = static_cast<int>(w.written.size());
    const char* written = w.written.data();
    // A wrapped code lands within -1 to 255 and is used: 65541 is taken as 5, and 65535 as -1, the
    // default text. The other event means that the line is ignored: 300 stays 300, so only the
    // number as written is named, while 66000 becomes 464 and both are given.
    if (w.event == SourceEvent::product_code_wrapped)
        std::snprintf(out.text, sizeof out.text,
                      "warning: product code %.*s is taken as %" PRId64
                      "%s, as codes are 16-bit: write one from -1 to 255",
                      size, written, w.number, w.number == -1 ? ", the default text" : "");
    else if (w.number == w.other)
        std::snprintf(out.text, sizeof out.text,
                      "warning: product code %.*s is outside -1 to 255: the line is ignored", size,
                      written);
    else
        std::snprintf(out.text, sizeof out.text,
                      "warning: product code %.*s is taken as %" PRId64
                      ", outside -1 to 255: the line is ignored",
                      size, written, w.number);
}

// A table limit, `w.number`, between the words before and after it.
void put_full_table(WarningText& out, const SourceWarning& w, const char* before,
                    const char* after) {
    // The two pieces of wording are arguments, not part of the format. The prefix is added here,
    // so `before` starts without "warning:".
    std::snprintf(out.text, sizeof out.text, "warning: %s%" PRId64 "%s", before, w.number, after);
}

// A character as a warning names it: in quotes, or by its number alone
// where it is a control, which a terminal might act on rather than show.
struct NamedCharacter {
    char text[32];
};

// At least four digits, as in U+0085; the highest code point, U+10FFFF, takes 8 of the 32 bytes.
NamedCharacter code_point(char32_t character) {
    NamedCharacter named{};
    std::snprintf(named.text, sizeof named.text, "U+%04X", static_cast<unsigned>(character));
    return named;
}

NamedCharacter shown(char32_t character) {
    // Below 0xa0 lie the two ranges of control characters and also plain ASCII, which therefore
    // comes out by its number too.
    if (character < 0xa0) return code_point(character);
    char bytes[longest_utf8_character];
    NamedCharacter named{};
    // encode_utf8 gives back the number of bytes it wrote, and that length bounds the print, as
    // nothing here puts a closing zero after them.
    std::snprintf(named.text, sizeof named.text, "'%.*s'",
                  static_cast<int>(encode_utf8(character, bytes)), bytes);
    return named;
}

// How the board shows the bytes of a character in UTF-8, each taken as a
// character of the code page.
NamedCharacter shown_byte_by_byte(char32_t character, const CodePage& page) {
    char bytes[longest_utf8_character];
    std::size_t size = encode_utf8(character, bytes);
    // The zeros set here end the text, as the code below writes only the quotes and the
    // characters. A UTF-8 character has at most 4 bytes, each shown as a character of at most 4
    // bytes again, so 16 bytes, two quotes and the closing zero fit in 32.
    NamedCharacter named{};
    std::size_t at = 0;
    named.text[at++] = '\'';
    // For U+00E9 the bytes are C3 A9; code page 437 has U+251C and U+2310 there, so one letter is
    // shown as two characters.
    for (std::size_t i = 0; i < size; ++i)
        at += encode_utf8(code_page_character(page, static_cast<std::uint8_t>(bytes[i])),
                          named.text + at);
    named.text[at] = '\'';
    return named;
}

void put_utf8_text(WarningText& out, char32_t character) {
    // The named characters are temporaries that last until the whole call has ended, so their
    // texts may be passed as pointers. The result of find_code_page is dereferenced at once:
    // usual_code_page must be a page that it knows.
    std::snprintf(out.text, sizeof out.text,
                  "warning: the source is UTF-8 text, but the board shows every byte as a "
                  "character of its DOS code page: %s shows as %s in code page %d; give the "
                  "board's code page, as in --code-page=%d, to convert the text",
                  shown(character).text,
                  shown_byte_by_byte(character, *find_code_page(usual_code_page)).text,
                  usual_code_page, usual_code_page);
}

void put_code_page_fault(WarningText& out, const SourceWarning& w) {
    // Holds a character only for not_in_code_page. For not_utf8 the same field is the column, and
    // this value goes unused.
    auto character = static_cast<char32_t>(w.number);
    // Set apart because shown() would give the number as well, and the sentence would read "U+0085
    // (U+0085)".
    if (w.event == SourceEvent::not_in_code_page && character < 0xa0)
        std::snprintf(out.text, sizeof out.text,
                      "error: %s is not in code page %" PRId64
                      ", so the board cannot show it; write it with a character of that code page",
                      code_point(character).text, w.other);
    else if (w.event == SourceEvent::not_in_code_page)
        std::snprintf(out.text, sizeof out.text,
                      "error: %s (%s) is not in code page %" PRId64
                      ", so the board cannot show it; write it with a character of that code page",
                      shown(character).text, code_point(character).text, w.other);
    else
        std::snprintf(out.text, sizeof out.text,
                      "error: byte 0x%02X in column %" PRId64
                      " is not UTF-8; save the source as UTF-8, or compile it without --code-page "
                      "if it is written in code page %" PRId64 " already",
                      w.kind, w.number, w.other);
}

// Code -1 stands for the default text and has no number that a user would look for, so it gets a
// sentence of its own here and in the note that names the earlier line.
void put_product_given_again(WarningText& out, std::int64_t code) {
    if (code == -1)
        put(out,
            "warning: the default product text (-1) is given again and replaces the earlier one; "
            "keep one line for it");
    else
        std::snprintf(out.text, sizeof out.text,
                      "warning: product code %" PRId64
                      " is given again and its earlier text is replaced; keep one line per code",
                      code);
}

void put_product_given_before(WarningText& out, std::int64_t code) {
    if (code == -1)
        put(out, "note: the default product text was given here");
    else
        std::snprintf(out.text, sizeof out.text, "note: product code %" PRId64 " was given here",
                      code);
}

void put_text_after_ctrl_z(WarningText& out, std::int64_t lines) {
    // One count steers four words: 1 gives "1 line of text after it is not read" and "to have it
    // read", 3 gives "3 lines", "are" and "them".
    std::snprintf(out.text, sizeof out.text,
                  "warning: a Ctrl-Z (byte 26) ends the source here: %" PRId64
                  " %s of text after it %s not read; delete the Ctrl-Z to have %s read",
                  lines, lines == 1 ? "line" : "lines", lines == 1 ? "is" : "are",
                  lines == 1 ? "it" : "them");
}

// `number` is the column in both cases. The lone surrogate is in `other`, and the last byte of a
// file cut short is in `kind`.
void put_utf16_fault(WarningText& out, const SourceWarning& w) {
    if (w.event == SourceEvent::unpaired_surrogate)
        std::snprintf(out.text, sizeof out.text,
                      "error: U+%04" PRIX64 " in column %" PRId64
                      " is half of a UTF-16 surrogate pair without the other half; save the "
                      "source again as UTF-16 or UTF-8",
                      w.other, w.number);
    else
        std::snprintf(out.text, sizeof out.text,
                      "error: the source ends inside a UTF-16 character: byte 0x%02X in column "
                      "%" PRId64 " has no second byte; save the source again as UTF-16 or UTF-8",
                      w.kind, w.number);
}

// The one place that gives each event its words: an event added without
// them does not build.
void put_words(WarningText& out, const SourceWarning& w) {
    // Leave out a default label: compilers point out an event without a case only where the switch
    // has none.
    switch (w.event) {
    case SourceEvent::line_cut: put_cut(out, w); break;
    case SourceEvent::empty_message:
        put(out,
            "warning: message line has no text and is skipped, so the messages after it move up "
            "by one; give it a text, or start the line with ';' to make it a comment");
        break;
    case SourceEvent::header_without_number:
        put(out,
            "warning: header line does not start with a number and is ignored: the next L line "
            "with text is taken as the header line; begin it with the message count, as in 'L6'");
        break;
    case SourceEvent::header_count_zero:
        put(out,
            "warning: header line declares 0 messages and is ignored: the next L line with text "
            "is taken as the header line; give the number of messages that follow");
        break;
    case SourceEvent::unknown_escape: put_unknown_escape(out, w.kind); break;
    case SourceEvent::remap_numbers_missing: put_remap_numbers(out, w); break;
    case SourceEvent::product_code_outside:
    case SourceEvent::product_code_wrapped: put_product_code(out, w); break;
    case SourceEvent::product_code_missing:
        put(out,
            "warning: product line has no code after the P, so it sets the text of code 0; "
            "write the code first, as in 'P0 name'");
        break;
    case SourceEvent::product_given_again: put_product_given_again(out, w.number); break;
    case SourceEvent::product_given_before: put_product_given_before(out, w.number); break;
    case SourceEvent::ansi_line_short:
        put(out,
            "warning: ANSI translation line ends before column 6 and is ignored; write the key "
            "in columns 2 to 5 and a blank before the translation, as in 'A4800 \\x1b[A'");
        break;
    case SourceEvent::ansi_column_six:
        put(out,
            "warning: column 6 of an ANSI translation line is not a blank: the line is ignored; "
            "the key takes columns 2 to 5 exactly, padded as in 'A0041 x'");
        break;
    case SourceEvent::ansi_column_seven:
        put(out,
            "warning: column 7 of an ANSI translation line is a blank: the line is ignored; "
            "begin the translation right after the one blank, and write a blank in it as \\b");
        break;
    case SourceEvent::ansi_key_unreadable:
        put(out,
            "warning: the ANSI key in columns 2 to 5 is no hexadecimal number: the translation "
            "is stored with key 0");
        break;
    case SourceEvent::messages_full:
        put_full_table(out, w, "message does not fit: there is room for ", " messages");
        break;
    case SourceEvent::message_text_full:
        put_full_table(out, w, "message does not fit: all messages together may take ",
                       " bytes, each its length plus 1");
        break;
    case SourceEvent::terminal_remaps_full:
        put_full_table(out, w, "terminal remap does not fit: the table holds ", " entries");
        break;
    case SourceEvent::unattended_remaps_full:
        put_full_table(out, w, "unattended remap does not fit: the table holds ", " entries");
        break;
    case SourceEvent::product_text_full:
        put_full_table(out, w, "product text does not fit: all product texts together may take ",
                       " bytes, each its length plus 1");
        break;
    case SourceEvent::ansi_table_full:
        put_full_table(out, w, "ANSI translation does not fit: the ANSI translate table holds ",
                       " bytes, each translation its length plus 3");
        break;
    // This and the next event are notes that go with another warning, so they only say what stands
    // at their line.
    case SourceEvent::count_declared_here:
        std::snprintf(out.text, sizeof out.text, "note: %" PRId64 " %s declared here", w.number,
                      w.number == 1 ? "message" : "messages");
        break;
    case SourceEvent::first_past_count:
        std::snprintf(out.text, sizeof out.text,
                      "note: first message past the declared count of %" PRId64, w.number);
        break;
    case SourceEvent::text_after_ctrl_z: put_text_after_ctrl_z(out, w.number); break;
    case SourceEvent::zero_byte:
        put(out,
            "warning: file holds a zero byte, so it may not be a language source; a zero byte "
            "ends its line, and the rest of that line is ignored");
        break;
    case SourceEvent::control_bytes:
        std::snprintf(out.text, sizeof out.text,
                      "warning: more than a tenth of the first %" PRId64
                      " bytes are control bytes, so this may not be a language source",
                      w.number);
        break;
    case SourceEvent::utf8_text: put_utf8_text(out, static_cast<char32_t>(w.number)); break;
    // `written` is the part of the line that the ';' turned into a comment; it is a view, printed
    // by its length.
    case SourceEvent::semicolon_after_greek:
        std::snprintf(out.text, sizeof out.text,
                      "warning: ';' ends the text here, so '%.*s' is a comment; in Greek ';' is "
                      "the question mark: write '\\;' to keep it",
                      static_cast<int>(w.written.size()), w.written.data());
        break;
    case SourceEvent::sequence_cut:
        std::snprintf(out.text, sizeof out.text,
                      "warning: ';' ends the text inside the escape sequence '%.*s': write '\\;' "
                      "to keep the sequence",
                      static_cast<int>(w.written.size()), w.written.data());
        break;
    case SourceEvent::not_utf8:
    case SourceEvent::not_in_code_page: put_code_page_fault(out, w); break;
    case SourceEvent::utf16_without_code_page:
        // The mark is compared as the stream keeps it, first byte high: 0xfffe for a file
        // beginning FF FE. Any other value is reported as FE FF.
        std::snprintf(out.text, sizeof out.text,
                      "error: the source is UTF-16 text (it begins with %s), which is read only "
                      "to be converted: give the board's code page, as in --code-page=%d",
                      w.number == 0xfffe ? "FF FE" : "FE FF", usual_code_page);
        break;
    case SourceEvent::unpaired_surrogate:
    case SourceEvent::utf16_cut_short: put_utf16_fault(out, w); break;
    }
}

}  // namespace

// Only the advice for a byte that is not UTF-8 differs for a reference, as it can be given as a
// compiled language file instead; other events get the words they have for a source. The fields
// are read as put_code_page_fault reads them: the byte in `kind`, the column in `number`, the code
// page in `other`.
WarningText reference_warning_text(const SourceWarning& warning) {
    if (warning.event != SourceEvent::not_utf8) return source_warning_text(warning);
    WarningText out{};
    std::snprintf(out.text, sizeof out.text,
                  "error: byte 0x%02X in column %" PRId64
                  " is not UTF-8; save the reference as UTF-8, or give the language file "
                  "compiled from it as the reference if it is written in code page %" PRId64
                  " already",
                  warning.kind, warning.number, warning.other);
    return out;
}

// Goes by the order of the enumerators alone, so a new warning or note must be placed before
// not_utf8 and a new error after it. The word "error:" in the text is written separately and has
// to agree with the answer given here.
bool is_source_error(SourceEvent event) {
    // The errors are the last events.
    return event >= SourceEvent::not_utf8;
}

// The text starts out zeroed and is returned by value, so the views and pointers in `warning` need
// to be valid only during the call.
WarningText source_warning_text(const SourceWarning& warning) {
    WarningText out{};
    put_words(out, warning);
    return out;
}
