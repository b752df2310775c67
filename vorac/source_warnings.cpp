/*
 * Turns a reported event into the one line of English that describes it. source_warning_text
 * zeroes a fixed buffer, picks by event either a fixed sentence or a helper, and returns the
 * buffer by value. The helpers choose a wording from the report's fields, and the text is
 * formatted through put, straight into that buffer, with no allocation here. Nothing is kept
 * between calls. The report's line field is never read, so the position has to come from whoever
 * shows the text.
 */
#include "source_warnings.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace {

// Gives the phrase, article included, that put_cut sets after "are read as". A null result is a
// signal and not an error: the byte begins no known line type, and put_cut then words the piece as
// skipped.
const char* line_kind(std::uint8_t kind) {
    switch (kind) {
    case 'L': return "a message line";
    case 'T': return "a terminal remap line";
    case 'U': return "an unattended remap line";
    case 'P': return "a product line";
    case 'A': return "an ANSI translation line";
    default: return nullptr;
    }
}

// Only 'T' is tested, so any other byte comes out as "unattended"; callers must have made sure
// that kind is 'T' or 'U'.
const char* remap_kind(std::uint8_t kind) { return kind == 'T' ? "terminal" : "unattended"; }

// Formats from the start of the buffer, so a second call would replace the first text and not
// extend it; a message therefore has to be one call. The attribute names parameter 2 as the format
// and 3 as the first argument, which lets the compiler check every call. Even a text without
// arguments is a format, so a literal percent sign in one must be doubled.
[[gnu::format(printf, 2, 3)]] void put(WarningText& out, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    // The size bound makes vsnprintf cut an overlong text and still end it with a zero byte; the
    // `written` text of a product code is the part whose length is not fixed here.
    std::vsnprintf(out.text, sizeof out.text, format, arguments);
    va_end(arguments);
}

void put_cut(WarningText& out, const SourceWarning& w) {
    const char* kind = line_kind(w.kind);
    // Must be tested before formatting, as a null pointer may not be passed for %s.
    if (kind != nullptr)
        put(out,
            "warning: line is longer than 253 bytes: columns %" PRId64 " to %" PRId64
            " are read as %s of their own; keep lines to 252 characters",
            w.number, w.other, kind);
    else
        put(out,
            "warning: line is longer than 253 bytes: columns %" PRId64 " to %" PRId64
            " are read as a line of their own and skipped; keep lines to 252 characters",
            w.number, w.other);
}

// Prints the byte as a character only if it is visible ASCII, 33 to 126. A blank gets its own
// wording because it could not be seen between quotes, and control bytes and those from 127 up are
// given as decimal numbers: byte 200 reads "before byte 200".
void put_unknown_escape(WarningText& out, std::uint8_t escaped) {
    // The digits 1 to 9 also lie in the visible range below, so this test has to come first for
    // them to get the hint about octal: a backslash before 3 is answered with \0 and the example
    // '\033'.
    if (escaped >= '1' && escaped <= '9')
        put(out,
            "warning: '\\%c' is no escape and gives '%c': octal escapes begin with \\0, as in "
            "'\\033'",
            escaped, escaped);
    else if (escaped > ' ' && escaped < 127)
        put(out,
            "warning: '\\%c' is no escape and gives '%c'; drop the backslash, or write the byte in "
            "hexadecimal, as '\\x09' for a tab",
            escaped, escaped);
    else if (escaped == ' ')
        put(out,
            "warning: a backslash before a blank is no escape and gives the blank; drop the "
            "backslash");
    else
        put(out,
            "warning: a backslash before byte %d is no escape and gives that byte; drop the "
            "backslash",
            escaped);
}

// Here number counts the hexadecimal numbers that were read, 0 or 1. Any value but 0 is worded as
// one number, so a line with both must not be reported.
void put_remap_numbers(WarningText& out, const SourceWarning& w) {
    const char* example = w.kind == 'T' ? "T4800 4900" : "U4800 4900";
    if (w.number == 0)
        put(out,
            "warning: %s remap line has no hexadecimal number that can be read: its entry holds 0 "
            "in place of both; write two, as in '%s'",
            remap_kind(w.kind), example);
    else
        put(out,
            "warning: %s remap line has one hexadecimal number, not two: its entry holds 0 in "
            "place of the second; write two, as in '%s'",
            remap_kind(w.kind), example);
}

// `other` is the value of the number as written, `number` the code taken.
void put_product_code(WarningText& out, const SourceWarning& w) {
    // `written` is a view that need not end in a zero byte, so its length goes along as the
    // precision of %.*s, which takes an int.
    auto written_size = static_cast<int>(w.written.size());
    // Equal values mean that the code was taken as written and is simply out of range: 300 and 300
    // give "300 is outside -1 to 255". With 70000 written and 4464 taken (70000 - 65536), the next
    // branch names both. The last branch is for a changed code that is in range, such as 65541
    // taken as 5; a result of -1 also gets the words "the default text".
    if (w.event == SourceEvent::product_code_outside && w.number == w.other)
        put(out, "warning: product code %.*s is outside -1 to 255: the line is ignored",
            written_size, w.written.data());
    else if (w.event == SourceEvent::product_code_outside)
        put(out,
            "warning: product code %.*s is taken as %" PRId64
            ", outside -1 to 255: the line is ignored",
            written_size, w.written.data(), w.number);
    else
        put(out,
            "warning: product code %.*s is taken as %" PRId64
            "%s, as codes are 16-bit: write one from -1 to 255",
            written_size, w.written.data(), w.number, w.number == -1 ? ", the default text" : "");
}

void put_product_again(WarningText& out, const SourceWarning& w) {
    if (w.number == -1)
        put(out,
            "warning: the default product text (-1) is given again and replaces the earlier one; "
            "keep one line for it");
    else
        put(out,
            "warning: product code %" PRId64
            " is given again and its earlier text is replaced; keep one line per code",
            w.number);
}

// Companion to put_product_again, with the same split for -1. "Here" makes sense only if the
// receiver shows the report's line next to it.
void put_product_before(WarningText& out, const SourceWarning& w) {
    if (w.number == -1)
        put(out, "note: the default product text was given here");
    else
        put(out, "note: product code %" PRId64 " was given here", w.number);
}

// The layout behind these texts: A in column 1, the key in columns 2 to 5, one blank in column 6,
// the translation from column 7.
void put_ansi_line(WarningText& out, SourceEvent event) {
    switch (event) {
    case SourceEvent::ansi_line_short:
        put(out,
            "warning: ANSI translation line ends before column 6 and is ignored; write the key in "
            "columns 2 to 5 and a blank before the translation, as in 'A4800 \\x1b[A'");
        break;
    case SourceEvent::ansi_column_six:
        put(out,
            "warning: column 6 of an ANSI translation line is not a blank: the line is ignored; "
            "the key takes columns 2 to 5 exactly, padded as in 'A0041 x'");
        break;
    case SourceEvent::ansi_column_seven:
        put(out,
            "warning: column 7 of an ANSI translation line is a blank: the line is ignored; begin "
            "the translation right after the one blank, and write a blank in it as \\b");
        break;
    // Reached only for ansi_key_unreadable, given the cases that source_warning_text sends here.
    // Unlike the three above, this line is kept, with key 0, so its text must not say "ignored".
    default:
        put(out,
            "warning: the ANSI key in columns 2 to 5 is no hexadecimal number: the translation "
            "is stored with key 0");
        break;
    }
}

// In all these events number is a capacity, not the amount in use or the size of the entry that
// failed. Its unit depends on the event: entries for messages and remaps, bytes for the texts and
// the ANSI table.
void put_table_full(WarningText& out, const SourceWarning& w) {
    switch (w.event) {
    case SourceEvent::messages_full:
        put(out, "warning: message does not fit: there is room for %" PRId64 " messages", w.number);
        break;
    case SourceEvent::message_text_full:
        put(out,
            "warning: message does not fit: all messages together may take %" PRId64
            " bytes, each its length plus 1",
            w.number);
        break;
    case SourceEvent::terminal_remaps_full:
    case SourceEvent::unattended_remaps_full:
        // The table's name is taken from the event, so these two reports do not depend on kind
        // being set.
        put(out, "warning: %s remap does not fit: the table holds %" PRId64 " entries",
            w.event == SourceEvent::terminal_remaps_full ? "terminal" : "unattended", w.number);
        break;
    case SourceEvent::product_text_full:
        put(out,
            "warning: product text does not fit: all product texts together may take %" PRId64
            " bytes, each its length plus 1",
            w.number);
        break;
    // Stands for ansi_table_full, the one remaining event passed in. By the cost stated in the
    // text, a translation of 3 bytes takes 6 of the table.
    default:
        put(out,
            "warning: ANSI translation does not fit: the ANSI translate table holds %" PRId64
            " bytes, each translation its length plus 3",
            w.number);
        break;
    }
}

}  // namespace

// The result owns its characters, so it may be kept after the report, whereas warning.written may
// not. A new event needs a case here, and also one in the helper if it shares put_ansi_line or
// put_table_full, whose default would otherwise give it another event's words.
WarningText source_warning_text(const SourceWarning& warning) {
    // Zeroed first, so the text is an empty string until a case writes to it.
    WarningText out{};
    switch (warning.event) {
    case SourceEvent::line_cut: put_cut(out, warning); break;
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
    // For this event kind holds the byte after the backslash, not the type of a line.
    case SourceEvent::unknown_escape: put_unknown_escape(out, warning.kind); break;
    case SourceEvent::remap_numbers_missing: put_remap_numbers(out, warning); break;
    case SourceEvent::product_code_outside:
    case SourceEvent::product_code_wrapped: put_product_code(out, warning); break;
    case SourceEvent::product_code_missing:
        put(out,
            "warning: product line has no code after the P, so it sets the text of code 0; write "
            "the code first, as in 'P0 name'");
        break;
    case SourceEvent::product_given_again: put_product_again(out, warning); break;
    case SourceEvent::product_given_before: put_product_before(out, warning); break;
    case SourceEvent::ansi_line_short:
    case SourceEvent::ansi_column_six:
    case SourceEvent::ansi_column_seven:
    case SourceEvent::ansi_key_unreadable: put_ansi_line(out, warning.event); break;
    case SourceEvent::messages_full:
    case SourceEvent::message_text_full:
    case SourceEvent::terminal_remaps_full:
    case SourceEvent::unattended_remaps_full:
    case SourceEvent::product_text_full:
    case SourceEvent::ansi_table_full: put_table_full(out, warning); break;
    case SourceEvent::count_declared_here:
        put(out, "note: %" PRId64 " messages declared here", warning.number);
        break;
    // number is the declared count, not the position of the message: with 6 declared, the note
    // stands at the seventh message and says 6.
    case SourceEvent::first_past_count:
        put(out, "note: first message past the declared count of %" PRId64, warning.number);
        break;
    case SourceEvent::zero_byte:
        put(out,
            "warning: file holds a zero byte, so it may not be a language source; a zero byte "
            "ends its line, and the rest of that line is ignored");
        break;
    // number is how many bytes at the start were examined, not how many control bytes were found
    // among them.
    case SourceEvent::control_bytes:
        put(out,
            "warning: more than a tenth of the first %" PRId64
            " bytes are control bytes, so this may not be a language source",
            warning.number);
        break;
    }
    return out;
}
