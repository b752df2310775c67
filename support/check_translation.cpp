#include "check_translation.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"
#include "printf_conversions.h"

namespace {

// One line of a finding, built in place: two conversions of a 253-byte
// line, with the bytes that cannot be shown written as escapes, and the
// words around them fit.
class Words {
public:
    Words& add(const char* text) {
        std::snprintf(text_ + used_, sizeof text_ - used_, "%s", text);
        used_ += std::strlen(text_ + used_);
        return *this;
    }
    Words& add(std::size_t number) {
        std::snprintf(text_ + used_, sizeof text_ - used_, "%zu", number);
        used_ += std::strlen(text_ + used_);
        return *this;
    }
    // "no arguments", "1 argument", "2 arguments".
    Words& add_count(std::size_t count, const char* thing) {
        if (count == 0)
            add("no");
        else
            add(count);
        add(" ").add(thing);
        return count == 1 ? *this : add("s");
    }
    // The conversion as written, in single quotes.
    Words& add_conversion(std::string_view text, const PrintfConversion& conversion) {
        add("'");
        for (char byte : text.substr(conversion.start, conversion.size)) {
            auto value = static_cast<unsigned char>(byte);
            char shown[8];
            if (value >= ' ' && value < 127)
                std::snprintf(shown, sizeof shown, "%c", byte);
            else
                std::snprintf(shown, sizeof shown, "\\x%02x", value);
            add(shown);
        }
        return add("'");
    }
    // The conversion that takes the argument, or the '*' of its width or
    // precision.
    Words& add_taker(std::string_view text, const PrintfArgument& argument) {
        if (argument.role == ArgumentRole::width) add("the width of ");
        if (argument.role == ArgumentRole::precision) add("the precision of ");
        return add_conversion(text, argument.conversion);
    }
    const char* text() const { return text_; }

private:
    char text_[1024]{};
    std::size_t used_ = 0;
};

std::size_t messages_in(const MessageSet& set) { return set.texts.size(); }

// One message of the translation and its counterpart in the reference.
struct Compared {
    const MessageSet& translation;
    const MessageSet& reference;
    TranslationFindings* findings;  // null: the findings are only counted
    TranslationCounts& counts;
    std::size_t number;            // the translation's
    std::size_t reference_number;  // of the reference's message it is compared with
    std::string_view text;         // the translation's
    std::string_view reference_text;
};

Words about(const Compared& c, const char* kind) {
    Words words;
    words.add(kind).add(": message ").add(c.number);
    return words;
}

void warn(const Compared& c, const Words& words) {
    ++c.counts.warnings;
    if (c.findings != nullptr)
        c.findings->report_finding(CheckFinding::warning, c.number, c.translation.file,
                                   c.translation.lines[c.number], words.text());
}

// An error, then the note at the reference's message, which says what
// stands there in its place.
void refuse(const Compared& c, const Words& error, const Words& note) {
    ++c.counts.errors;
    if (c.findings == nullptr) return;
    c.findings->report_finding(CheckFinding::error, c.number, c.translation.file,
                               c.translation.lines[c.number], error.text());
    c.findings->report_finding(CheckFinding::note, c.number, c.reference.file,
                               c.reference.lines[c.reference_number], note.text());
}

Words reference_note(const Compared& c) {
    Words note;
    note.add("note: message ").add(c.reference_number).add(" of the reference");
    return note;
}

std::size_t conversion_count(std::string_view text) {
    std::size_t count = 0;
    std::size_t at = 0;
    PrintfConversion conversion;
    while (next_printf_conversion(text, at, conversion)) ++count;
    return count;
}

// A conversion that printf does not know prints what no one can say, and
// reads what no one can say, unless the other side has the same one at the
// same place.
struct UnknownConversion {
    std::size_t index = 0;        // from 1, among the conversions of each side
    bool in_translation = false;  // the translation's is unknown; else the reference's
    bool translation_has_one = false;
    PrintfConversion conversion;
    bool reference_has_one = false;
    PrintfConversion in_reference;
    std::size_t position = 0;  // in the translation's text: its conversion's start, or its end
};

// The first conversion, of either side, that printf does not know and the
// other side has not the same; false when there is none.
bool find_unknown_conversion(const Compared& c, UnknownConversion& unknown) {
    std::size_t at = 0;
    std::size_t reference_at = 0;
    PrintfConversion conversion;
    PrintfConversion in_reference;
    for (std::size_t index = 1;; ++index) {
        bool has = next_printf_conversion(c.text, at, conversion);
        bool reference_has = next_printf_conversion(c.reference_text, reference_at, in_reference);
        if (!has && !reference_has) return false;
        bool unknown_here = has && !conversion.known;
        bool reference_unknown = reference_has && !in_reference.known;
        if (!unknown_here && !reference_unknown) continue;
        if (unknown_here && reference_unknown &&
            same_unknown_conversion(c.text, conversion, c.reference_text, in_reference))
            continue;
        unknown = {index,
                   unknown_here,
                   has,
                   conversion,
                   reference_has,
                   in_reference,
                   has ? conversion.start : c.text.size()};
        return true;
    }
}

void refuse_unknown_conversion(const Compared& c, const UnknownConversion& unknown) {
    const PrintfConversion& conversion = unknown.conversion;
    Words error = about(c, "error");
    error.add(": conversion ").add(unknown.index).add(", ").add_conversion(c.text, conversion);
    error.add(conversion.character == 0 ? ", is cut short by the end of the text"
                                        : ", is none that printf knows");
    error.add(", where the reference has ");
    if (unknown.reference_has_one)
        error.add_conversion(c.reference_text, unknown.in_reference);
    else
        error.add("no conversion");
    error.add("; write '%%' for a percent sign");
    Words note = reference_note(c);
    if (unknown.reference_has_one)
        note.add(", with ")
            .add_conversion(c.reference_text, unknown.in_reference)
            .add(" as conversion ")
            .add(unknown.index);
    else
        note.add(", which has ").add_count(conversion_count(c.reference_text), "conversion");
    refuse(c, error, note);
}

// What such a conversion reads is not known, so only the same one is sure
// to read it alike.
void refuse_other_than_unknown(const Compared& c, const UnknownConversion& unknown) {
    const PrintfConversion& in_reference = unknown.in_reference;
    Words error = about(c, "error");
    error.add(": the reference's conversion ").add(unknown.index).add(", ");
    error.add_conversion(c.reference_text, in_reference);
    error.add(in_reference.character == 0 ? ", is cut short by the end of the text"
                                          : ", is one that the check does not know");
    error.add(", and the translation has ");
    if (unknown.translation_has_one)
        error.add_conversion(c.text, unknown.conversion).add(" there");
    else
        error.add("no conversion there");
    error.add("; only the same conversion is sure to read what it reads");
    Words note = reference_note(c);
    note.add(", with ").add_conversion(c.reference_text, in_reference).add(" as conversion ");
    note.add(unknown.index);
    refuse(c, error, note);
}

void refuse_other_kind(const Compared& c, const PrintfArgument& argument,
                       const PrintfArgument& in_reference) {
    Words error = about(c, "error");
    error.add(": argument ").add(argument.number).add(" is ");
    error.add(argument_kind_name(in_reference.kind)).add(" for ");
    error.add_taker(c.reference_text, in_reference).add(" in the reference, but ");
    error.add_taker(c.text, argument).add(" reads it as ").add(argument_kind_name(argument.kind));
    Words note = reference_note(c);
    note.add(", with ").add_taker(c.reference_text, in_reference).add(" for argument ");
    note.add(in_reference.number);
    refuse(c, error, note);
}

void refuse_more_arguments(const Compared& c, const PrintfArgument& argument,
                           std::size_t reference_count) {
    Words error = about(c, "error");
    error.add(": the reference takes ").add_count(reference_count, "argument").add(", but ");
    error.add_taker(c.text, argument).add(" reads argument ").add(argument.number);
    error.add(", which the program does not give");
    Words note = reference_note(c);
    note.add(", which takes ").add_count(reference_count, "argument");
    refuse(c, error, note);
}

void warn_of_signedness(const Compared& c, const PrintfArgument& argument,
                        const PrintfArgument& in_reference) {
    Signedness is = argument_signedness(argument);
    Signedness was = argument_signedness(in_reference);
    if (is == Signedness::neither || was == Signedness::neither || is == was) return;
    const char* reference_word = was == Signedness::is_signed ? "signed" : "unsigned";
    const char* word = is == Signedness::is_signed ? "signed" : "unsigned";
    Words warning = about(c, "warning");
    warning.add(": argument ").add(argument.number).add(" is ").add(reference_word).add(" for ");
    warning.add_taker(c.reference_text, in_reference).add(" in the reference, but ");
    warning.add_taker(c.text, argument).add(" reads it as ").add(word);
    warn(c, warning);
}

bool is_number_conversion(std::uint8_t character) {
    return character != 0 && std::strchr("dioxXu", character) != nullptr;
}

// Both read an int, so the argument is read right; but the board shows it
// as a character where the reference shows a number, or the other way round.
void warn_of_character(const Compared& c, const PrintfArgument& argument,
                       const PrintfArgument& in_reference) {
    if (argument.role != ArgumentRole::value || in_reference.role != ArgumentRole::value) return;
    std::uint8_t is = argument.conversion.character;
    std::uint8_t was = in_reference.conversion.character;
    bool character_for_number = is == 'c' && is_number_conversion(was);
    if (!character_for_number && !(was == 'c' && is_number_conversion(is))) return;
    Words warning = about(c, "warning");
    warning.add(": argument ").add(argument.number).add(" is ");
    warning.add(character_for_number ? "a number" : "a character").add(" for ");
    warning.add_taker(c.reference_text, in_reference).add(" in the reference, but ");
    warning.add_taker(c.text, argument).add(" shows it as ");
    warning.add(character_for_number ? "a character" : "a number");
    warn(c, warning);
}

void warn_of_fewer_arguments(const Compared& c, std::size_t count) {
    std::size_t reference_count = printf_argument_count(c.reference_text);
    Words warning = about(c, "warning");
    warning.add(": the reference takes ").add_count(reference_count, "argument");
    warning.add(", but the translation reads ");
    if (count == 0)
        warning.add("none");
    else
        warning.add("only ").add(count);
    if (reference_count - count == 1)
        warning.add(", so argument ").add(reference_count).add(" is not shown");
    else
        warning.add(", so arguments ")
            .add(count + 1)
            .add(" to ")
            .add(reference_count)
            .add(" are not shown");
    warn(c, warning);
}

// Argument by argument, the translation must read what the reference does,
// up to the first conversion that printf does not know: only the first
// error in reading order is told, since the arguments after it may all be
// off by one.
void check_arguments(const Compared& c) {
    UnknownConversion unknown;
    bool has_unknown = find_unknown_conversion(c, unknown);
    PrintfArguments arguments(c.text);
    PrintfArguments reference_arguments(c.reference_text);
    PrintfArgument argument;
    PrintfArgument in_reference;
    for (;;) {
        bool has_argument = next_printf_argument(arguments, argument);
        bool reference_has = next_printf_argument(reference_arguments, in_reference);
        if (has_unknown && (!has_argument || argument.conversion.start >= unknown.position)) {
            if (unknown.in_translation)
                refuse_unknown_conversion(c, unknown);
            else
                refuse_other_than_unknown(c, unknown);
            return;
        }
        if (!has_argument) {
            if (reference_has) warn_of_fewer_arguments(c, arguments.taken);
            return;
        }
        if (!reference_has) {
            refuse_more_arguments(c, argument, reference_arguments.taken);
            return;
        }
        if (argument.kind != in_reference.kind) {
            refuse_other_kind(c, argument, in_reference);
            return;
        }
        warn_of_signedness(c, argument, in_reference);
        warn_of_character(c, argument, in_reference);
    }
}

bool ends_with_line_feed(std::string_view text) { return !text.empty() && text.back() == '\n'; }

void check_line_feed(const Compared& c) {
    bool has = ends_with_line_feed(c.text);
    if (has == ends_with_line_feed(c.reference_text)) return;
    Words warning = about(c, "warning");
    warning.add(has ? " ends with a line feed, but the reference's does not"
                    : " does not end with a line feed, but the reference's does");
    warn(c, warning);
}

void check_message(const Compared& c) {
    if (c.text == c.reference_text) {
        ++c.counts.same;
        return;
    }
    ++c.counts.translated;
    check_arguments(c);
    check_line_feed(c);
}

// How well the translation's messages fit the reference's, compared one
// way or another: fewer errors first, then fewer warnings, then more
// messages alike.
struct Fit {
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t differing = 0;

    Fit& operator+=(const Fit& other) {
        errors += other.errors;
        warnings += other.warnings;
        differing += other.differing;
        return *this;
    }
    Fit operator-(const Fit& other) const {
        return {errors - other.errors, warnings - other.warnings, differing - other.differing};
    }
    bool operator<(const Fit& other) const {
        if (errors != other.errors) return errors < other.errors;
        if (warnings != other.warnings) return warnings < other.warnings;
        return differing < other.differing;
    }
};

Fit try_pair(const MessageSet& translation, const MessageSet& reference, std::size_t number,
             std::size_t reference_number) {
    TranslationCounts counts;
    check_message({translation, reference, nullptr, counts, number, reference_number,
                   translation.texts[number], reference.texts[reference_number]});
    return {counts.errors, counts.warnings, counts.translated};
}

// With `missing` messages fewer than the reference, the translation's
// messages from the returned one on are compared with the reference's
// `missing` further on, as though those between had been deleted; where no
// such gap fits better than the messages missing at the end, it is the
// translation's count.
std::size_t find_gap(const MessageSet& translation, const MessageSet& reference,
                     std::size_t missing) {
    Fit all_shifted;
    for (std::size_t number = 0; number < messages_in(translation); ++number)
        all_shifted += try_pair(translation, reference, number, number + missing);
    Fit direct_before;
    Fit shifted_before;
    std::size_t best = 0;
    Fit best_fit = all_shifted;
    for (std::size_t gap = 1; gap <= messages_in(translation); ++gap) {
        direct_before += try_pair(translation, reference, gap - 1, gap - 1);
        shifted_before += try_pair(translation, reference, gap - 1, gap - 1 + missing);
        Fit fit = direct_before;
        fit += all_shifted - shifted_before;
        if (!(best_fit < fit)) {
            best = gap;
            best_fit = fit;
        }
    }
    return best;
}

Words count_finding(const char* kind, const MessageSet& translation, const MessageSet& reference) {
    bool fewer = messages_in(translation) < messages_in(reference);
    std::size_t first = fewer ? messages_in(translation) : messages_in(reference);
    std::size_t last = (fewer ? messages_in(reference) : messages_in(translation)) - 1;
    Words words;
    words.add(kind).add(": the translation has ").add_count(messages_in(translation), "message");
    words.add(", the reference ").add(messages_in(reference));
    if (first == last)
        words.add(": message ").add(first).add(fewer ? " is missing" : " is extra");
    else
        words.add(": messages ")
            .add(first)
            .add(" to ")
            .add(last)
            .add(fewer ? " are missing" : " are extra");
    return words;
}

// "messages 3 to 4", or "message 3".
Words& add_range(Words& words, std::size_t first, std::size_t last) {
    if (first == last) return words.add("message ").add(first);
    return words.add("messages ").add(first).add(" to ").add(last);
}

Words gap_note(const MessageSet& translation, std::size_t gap, std::size_t missing) {
    Words note;
    add_range(note.add("note: "), gap, gap + missing - 1).add(" of the reference ");
    note.add(missing == 1 ? "seems" : "seem").add(" to be deleted: the translation's ");
    std::size_t last = messages_in(translation) - 1;
    add_range(note, gap, last).add(gap == last ? " reads" : " read").add(" as the reference's ");
    note.add(gap + missing);
    if (gap != last) note.add(" to ").add(last + missing);
    return note;
}

// At the translation's header line, or at the file with no header line. The
// board asks for its messages by number, so one that is missing is an
// error; one that is extra is never asked for.
void check_message_count(const MessageSet& translation, const MessageSet& reference,
                         std::size_t gap, TranslationFindings& findings,
                         TranslationCounts& counts) {
    if (messages_in(translation) == messages_in(reference)) return;
    // The first message that one has and the other has not.
    std::size_t first = std::min(messages_in(translation), messages_in(reference));
    if (messages_in(translation) > messages_in(reference)) {
        ++counts.warnings;
        findings.report_finding(CheckFinding::warning, first, translation.file,
                                translation.header_line,
                                count_finding("warning", translation, reference).text());
        return;
    }
    ++counts.errors;
    findings.report_finding(CheckFinding::error, first, translation.file, translation.header_line,
                            count_finding("error", translation, reference).text());
    if (gap < messages_in(translation))
        findings.report_finding(
            CheckFinding::note, first, reference.file, reference.lines[gap],
            gap_note(translation, gap, messages_in(reference) - messages_in(translation)).text());
}

}  // namespace

MessageSet source_messages(const char* file, const LanguageTables& tables,
                           const MessageLocations& locations) {
    MessageSet set;
    set.file = file;
    set.header_line = locations.header_line;
    for (std::size_t number = 0; number < static_cast<std::size_t>(tables.message_count);
         ++number) {
        set.texts.push_back(message_text(tables, number));
        set.lines.push_back(locations.message_lines[number]);
    }
    return set;
}

MessageSet compiled_messages(const char* file, const std::vector<std::string>& messages) {
    MessageSet set;
    set.file = file;
    set.texts.assign(messages.begin(), messages.end());
    set.lines.assign(messages.size(), 0);
    return set;
}

TranslationCounts check_translation(const MessageSet& translation, const MessageSet& reference,
                                    TranslationFindings& findings) {
    TranslationCounts counts;
    std::size_t compared = std::min(messages_in(translation), messages_in(reference));
    std::size_t missing = messages_in(reference) - compared;
    std::size_t gap = missing == 0 ? compared : find_gap(translation, reference, missing);
    check_message_count(translation, reference, gap, findings, counts);
    for (std::size_t number = 0; number < compared; ++number) {
        std::size_t reference_number = number < gap ? number : number + missing;
        check_message({translation, reference, &findings, counts, number, reference_number,
                       translation.texts[number], reference.texts[reference_number]});
    }
    counts.missing = missing;
    return counts;
}

void print_translation_summary(const char* source, const TranslationCounts& counts,
                               const ReportStreams& streams) {
    // A fixed form, even for one, so that scripts can read it.
    std::fprintf(errors_stream(streams),
                 "%s: %zu translated, %zu as in the reference, %zu missing; %zu errors, %zu "
                 "warnings\n",
                 source, counts.translated, counts.same, counts.missing, counts.errors,
                 counts.warnings);
}

void print_unchecked_summary(const char* source, RefusedFile refused,
                             const ReportStreams& streams) {
    const char* which = "";
    switch (refused) {
    case RefusedFile::source: which = "source"; break;
    case RefusedFile::translation: which = "translation"; break;
    case RefusedFile::reference: which = "reference"; break;
    }
    std::fprintf(errors_stream(streams), "%s: not checked: the %s is refused\n", source, which);
}
