// Compiles every input as a language source, in process and with fresh
// tables, the way one VORAC run does, and checks what any compile must give:
// a documented result, counts within their capacities after a good read,
// warnings that are one line of text each at a line of the input, a
// compiled file of the size its counts give that Quorvane's way of reading
// accepts with the same counts, and that vordec decompiles to a source
// from which the compiler makes the same bytes again. Its mutator gives the
// messages and translations long runs of escapes. Each source is also
// checked against a reference and as one, compiled or as a source alike.
// Each input is also read as UTF-8 in a code page that its size picks, and
// a file compiled so goes round through vordec and the compiler with the
// same code page; and so are its bytes taken as UTF-16 units after that
// one's mark. Both go round through a PO file too, against the file as it
// stands: the file itself, and the one in the code page wherever its
// tables are the other's, come back to the same bytes. And its lines must
// warn as they do when they come after a full storage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "check_translation.h"
#include "code_pages.h"
#include "compile_language_source.h"
#include "compiled_file_reader.h"
#include "language_file_format.h"
#include "language_tables.h"
#include "little_endian.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "round_trip.h"
#include "source_warnings.h"

namespace {

// One directory per fuzzing process, so that parallel jobs do not share files.
std::string source_path;
std::string output_path;

// Every result but the input failures, for a source that can be opened and
// read; a failed conversion only in a code page, UTF-16 refused only without
// one. A failed check is the one kind that says so on the report's out; a
// good read says nothing, so that the out of its compile is the writer's.
void check_read_result(const CompiledSource& read, std::uint16_t code_page,
                       const MemoryReport& report) {
    require(read.read.has_value(), "the source is not read");
    require(report.errors().empty(), "the reader gives a reason line for a file it can read");
    switch (*read.read) {
    case SourceRead::read:
        require(report.out() == written_report(read.tables),
                "a compile that succeeds reports other lines than the sizes of its tables");
        return;
    case SourceRead::not_opened:
    case SourceRead::not_read: violated("an input failure for a file that can be read");
    case SourceRead::declared_count_above_capacity:
    case SourceRead::too_many_messages:
    case SourceRead::message_text_too_long:
    case SourceRead::declared_count_not_matched:
    case SourceRead::too_many_terminal_remaps:
    case SourceRead::too_many_unattended_remaps:
    case SourceRead::product_text_too_long:
    case SourceRead::ansi_translations_too_long:
        require(!report.out().empty(), "a failed check without its line");
        return;
    case SourceRead::lines_not_converted:
        require(code_page != 0, "lines not converted without a code page");
        return;
    case SourceRead::utf16_without_code_page:
        require(code_page == 0, "UTF-16 refused in a code page");
        require(report.out().empty(), "UTF-16 refused with a report line");
        return;
    }
}

bool within(std::int16_t count, std::size_t capacity) {
    return count >= 0 && static_cast<std::size_t>(count) <= capacity;
}

void check_counts_within_capacities(const LanguageTables& tables) {
    require(within(tables.message_count, max_messages), "message count above its capacity");
    require(within(tables.message_text_bytes, max_message_text_bytes),
            "message text bytes above their capacity");
    require(within(tables.terminal_remap_count, max_remaps),
            "terminal remap count above its capacity");
    require(within(tables.unattended_remap_count, max_remaps),
            "unattended remap count above its capacity");
    require(within(tables.product_text_bytes, max_product_text_bytes),
            "product text bytes above their capacity");
    require(within(tables.ansi_byte_count, max_ansi_bytes), "ANSI byte count above its capacity");
    require(tables.ansi_entry_count >= 0 &&
                ansi_entry_least_size * static_cast<std::size_t>(tables.ansi_entry_count) <=
                    static_cast<std::size_t>(tables.ansi_byte_count),
            "ANSI entry count above what the ANSI bytes can hold");
    require(tables.product_count == static_cast<std::int16_t>(product_code_count),
            "product count is not one for every code");
}

void check_closing_null_entry(const LanguageTables& tables) {
    std::size_t slot = static_cast<std::size_t>(tables.message_count) * text_address_size;
    require(read32le(&tables.message_pointers[slot]) == 0,
            "the slot after the last message is not the null text address");
}

void check_compiled_file(const std::string& bytes, const LanguageTables& tables) {
    require(bytes.size() == compiled_size(tables), "file size differs from its counts");
    CompiledFile file;
    FileFault fault;
    if (read_compiled_file(bytes, file, fault) != CompiledRead::accepted) {
        std::fprintf(stderr, "compile_fuzzer: compiled file refused at offset %zu: %s\n",
                     fault.offset, fault.what.c_str());
        std::abort();
    }
    require(file.messages.size() == static_cast<std::size_t>(tables.message_count) &&
                file.message_text_bytes == tables.message_text_bytes,
            "messages read back differ from the tables");
    require(file.terminal_remaps.size() == static_cast<std::size_t>(tables.terminal_remap_count) &&
                file.unattended_remaps.size() ==
                    static_cast<std::size_t>(tables.unattended_remap_count),
            "remaps read back differ from the tables");
    require(file.product_text_bytes == tables.product_text_bytes,
            "product text bytes read back differ from the tables");
    require(file.ansi_entries.size() == static_cast<std::size_t>(tables.ansi_entry_count) &&
                file.ansi_byte_count == tables.ansi_byte_count,
            "ANSI map read back differs from the tables");
}

// Every warning's words are built, and must make one line of printable
// text, in UTF-8, about a line that the input has.
class CheckedWarnings final : public SourceWarnings {
public:
    explicit CheckedWarnings(std::size_t input_size) : input_size_(input_size) {}
    void report(const SourceWarning& warning) override {
        require(warning.line >= 1 && static_cast<std::size_t>(warning.line) <= input_size_ + 1,
                "warning at a line the input does not have");
        WarningText words = source_warning_text(warning);
        std::string text = words.text;
        require(text.rfind("warning: ", 0) == 0 || text.rfind("note: ", 0) == 0 ||
                    text.rfind("error: ", 0) == 0,
                "warning text is neither a warning, a note nor an error");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        for (std::size_t at = 0; at < text.size();) {
            char32_t character = 0;
            int length = decode_utf8(bytes + at, text.size() - at, character);
            require(length > 0, "warning text is not UTF-8");
            require(character >= ' ' && character != 127 && (character < 0x80 || character >= 0xa0),
                    "warning text holds a character that is not printable");
            at += static_cast<std::size_t>(length);
        }
    }

private:
    std::size_t input_size_;
};

// The compiler's file, taken round through vordec and the compiler again.
void check_round_trip(const std::string& compiled) {
    std::string source;
    require(decompile_in_process(compiled, source), "vordec refuses a file that VORAC wrote");
    std::string again;
    require(compile_in_process(source, again), "the decompiled source does not compile");
    require(again == compiled, "the round trip through vordec changes the file");
}

// The same round through UTF-8 in a code page: only a product text with a
// byte that the page leaves undefined may keep vordec from writing it.
void check_round_trip_in(const std::string& compiled, std::uint16_t code_page) {
    std::string source;
    if (!decompile_in_process(compiled, source, code_page)) return;
    std::string again;
    require(compile_in_process(source, again, code_page),
            "the source decompiled in a code page does not compile in it");
    require(again == compiled, "the round trip through UTF-8 changes the file");
}

// Compiles the input, in the code page or, with 0, as its bytes stand, into
// `read`, as VORAC does without a reference. Returns the compiled file, or
// an empty text when none is written.
std::string compile_input(std::uint16_t code_page, SourceWarnings& warnings, CompiledSource& read) {
    MemoryReport report;
    // Without a reference there is nothing to check, so nothing to print.
    PrintedWarnings findings(source_path.c_str(), report.streams());
    CompileOutcome outcome = compile_language_source({.source_path = source_path.c_str(),
                                                      .output_path = output_path.c_str(),
                                                      .code_page = code_page,
                                                      .streams = report.streams()},
                                                     warnings, findings, read);
    check_read_result(read, code_page, report);
    if (read.read != SourceRead::read) {
        require(outcome == CompileOutcome::refused, "a source read with failure is not refused");
        return "";
    }
    require(outcome == CompileOutcome::written, "writing the file failed");
    check_counts_within_capacities(read.tables);
    check_closing_null_entry(read.tables);
    std::string compiled = read_bytes(output_path);
    check_compiled_file(compiled, read.tables);
    return compiled;
}

// Pieces of text whose bytes vordec writes as escapes, or right after one:
// a numeric escape before digits, a carriage return or a blank at the end,
// control bytes that fill a line only where they stand as they are; and for
// the round in a code page a character in UTF-8 and an escape of a byte that
// code page 857 leaves undefined.
const char* const escape_pieces[] = {
    "\\x1a",    "\\x30", "0",    "7",     "8",      "a",     "\\0",  "\\033",    "\\07",  "\x1b[1m",
    "\\x1b[1m", "\x01",  "\x7f", "\\x7f", "\r",     "\\r",   "\\n",  "\\;",      ";",     "\\\\",
    " ",        "\\b",   "3345", "\t",    "\\x1a0", "\\0 3", "\\x0", "\xc3\xbc", "\\xd5",
};

// Where a run goes: inside a message or translation line where there is
// one, after its kind letter or its key, else anywhere.
std::size_t place_for_run(const std::uint8_t* data, std::size_t size, std::minstd_rand& random) {
    std::vector<std::size_t> text_starts;
    for (std::size_t at = 0; at < size; ++at) {
        if (at > 0 && data[at - 1] != '\n') continue;
        if (data[at] == 'L') text_starts.push_back(at + 1);
        if (data[at] == 'A' && at + 7 <= size) text_starts.push_back(at + 7);
    }
    if (text_starts.empty()) return random() % (size + 1);
    std::size_t start = text_starts[random() % text_starts.size()];
    std::size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    return start + random() % (end - start + 1);
}

// A run of one to three pieces, repeated up to 100 times, as long as the
// room allows.
std::string run_of_escapes(std::size_t room, std::minstd_rand& random) {
    constexpr std::size_t piece_count = sizeof escape_pieces / sizeof escape_pieces[0];
    std::string unit;
    for (std::size_t pieces = 1 + random() % 3; pieces > 0; --pieces)
        unit += escape_pieces[random() % piece_count];
    std::string run;
    for (std::size_t times = 1 + random() % 100; times > 0 && run.size() + unit.size() <= room;
         --times)
        run += unit;
    return run;
}

// Messages with conversions of every kind, against which the input is
// checked, and which is checked against the input.
const char* const reference_source =
    "L9\nLConnected to %s at %u baud\\n\nL%-5d%% of %ld bytes\nL%*.*s\nL%p %n %c\n"
    "L%Lf %e %x\nL100%\nLno conversion\nL%y %hd %Fs\nL%Np %hn %ln %'d %1$s %lld\n";

struct ReadSource {
    LanguageTables tables;
    MessageLocations locations;
    CompiledFile compiled;
};

ReadSource* reference = nullptr;

// What a check prints, split into lines, and its counts.
struct CheckOutcome {
    TranslationCounts counts;
    std::vector<std::string> lines;
};

CheckOutcome checked(const MessageSet& translation, const MessageSet& against) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    require(stream != nullptr, "no stream in memory");
    CheckOutcome outcome;
    {
        PrintedWarnings findings(translation.file, {stream, stream});
        outcome.counts = check_translation(translation, against, findings);
        findings.print_hidden_count();
    }
    std::fclose(stream);
    std::string printed(text, size);
    std::free(text);
    for (std::size_t from = 0, feed; (feed = printed.find('\n', from)) != std::string::npos;
         from = feed + 1)
        outcome.lines.push_back(printed.substr(from, feed - from));
    return outcome;
}

// A note names the reference's line, or for a compiled one the file alone:
// with that taken out, both give the same lines.
std::string without_reference_line(const std::string& line) {
    const std::string source_note = "reference.src:";
    if (line.rfind(source_note, 0) != 0) return line;
    std::size_t colon = line.find(':', source_note.size());
    require(colon != std::string::npos, "note without its line");
    return "reference.lng" + line.substr(colon);
}

void check_finding_lines(const CheckOutcome& outcome) {
    for (const std::string& line : outcome.lines)
        for (char byte : line)
            require(byte >= ' ' && byte < 127, "finding holds a byte that is not printable");
}

// The same findings against a source and against its compiled file; every
// message of the reference counted once.
void check_both_ways(const MessageSet& translation, const MessageSet& source,
                     const MessageSet& compiled) {
    CheckOutcome from_source = checked(translation, source);
    CheckOutcome from_compiled = checked(translation, compiled);
    check_finding_lines(from_source);
    require(from_source.lines.size() == from_compiled.lines.size(),
            "a compiled reference gives other findings than its source");
    for (std::size_t i = 0; i < from_source.lines.size(); ++i)
        require(without_reference_line(from_source.lines[i]) == from_compiled.lines[i],
                "a compiled reference gives other findings than its source");
    const TranslationCounts& counts = from_source.counts;
    require(counts.translated == from_compiled.counts.translated &&
                counts.same == from_compiled.counts.same &&
                counts.missing == from_compiled.counts.missing &&
                counts.errors == from_compiled.counts.errors &&
                counts.warnings == from_compiled.counts.warnings,
            "a compiled reference gives other counts than its source");
    require(counts.translated + counts.same + counts.missing == source.texts.size(),
            "the summary does not count every message of the reference");
}

void check_against_reference(const CompiledSource& read, const std::string& compiled) {
    CompiledFile compiled_input;
    FileFault fault;
    require(read_compiled_file(compiled, compiled_input, fault) == CompiledRead::accepted,
            "compiled file refused");
    MessageSet input = source_messages("input.src", read.tables, read.locations);
    MessageSet input_as_reference = input;
    input_as_reference.file = "reference.src";
    check_both_ways(input,
                    source_messages("reference.src", reference->tables, reference->locations),
                    compiled_messages("reference.lng", reference->compiled.messages));
    check_both_ways(source_messages("input.src", reference->tables, reference->locations),
                    input_as_reference,
                    compiled_messages("reference.lng", compiled_input.messages));
    CheckOutcome itself = checked(input, input_as_reference);
    require(itself.lines.empty() && itself.counts.same == input.texts.size(),
            "a source checked against itself has findings");
}

void read_reference() {
    reference = new ReadSource;
    MemoryReport report;
    require(create_language_tables(reference->tables, obtain_zeroed_block, report.streams()) ==
                TablesCreated::created,
            "tables cannot be obtained");
    std::string path = work_file("reference.src");
    write_bytes(path, reference_source);
    CheckedWarnings warnings(std::string(reference_source).size());
    require(read_language_source(path.c_str(), 0, reference->tables, warnings, report.streams(),
                                 &reference->locations) == SourceRead::read,
            "the reference does not compile");
    std::string compiled;
    require(compile_in_process(reference_source, compiled), "the reference does not compile");
    FileFault fault;
    require(read_compiled_file(compiled, reference->compiled, fault) == CompiledRead::accepted,
            "the compiled reference is refused");
}

// Every warning and its line, in order; the one warning that the file may
// be no text is left out, as whether it names the control bytes at the
// file's start or a zero byte depends on that start, which is another one.
class CollectedWarnings final : public SourceWarnings {
public:
    void report(const SourceWarning& warning) override {
        if (warning.event == SourceEvent::control_bytes || warning.event == SourceEvent::zero_byte)
            return;
        lines.emplace_back(warning.line, source_warning_text(warning).text);
    }
    std::vector<std::pair<std::int64_t, std::string>> lines;
};

// The warnings of the lines from `first` on, renumbered from 1.
std::vector<std::pair<std::int64_t, std::string>> warnings_from(const std::string& source,
                                                                std::int64_t first) {
    std::string path = work_file("after_storage.src");
    write_bytes(path, source);
    LanguageTables tables;
    MemoryReport report;
    require(create_language_tables(tables, obtain_zeroed_block, report.streams()) ==
                TablesCreated::created,
            "tables cannot be obtained");
    CollectedWarnings warnings;
    read_language_source(path.c_str(), 0, tables, warnings, report.streams());
    std::vector<std::pair<std::int64_t, std::string>> kept;
    for (const auto& [line, text] : warnings.lines)
        if (line >= first) kept.emplace_back(line - first + 1, text);
    return kept;
}

// After a full storage the messages are only measured, and most lines are
// cut many at a time: the input's lines must warn as they do read after a
// header line alone.
void check_past_full_storage(const std::string& input) {
    const std::string header = "L5000\n";
    std::string filler;
    for (int message = 0; message < 1001; ++message) filler += "Lm\n";
    require(warnings_from(header + input, 2) == warnings_from(header + filler + input, 1003),
            "the lines after a full storage warn otherwise than read alone");
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Random mutations seldom make a run of escapes long enough for vordec to
// write the text in its shortest form; one mutation in three inserts one.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    if (random() % 3 != 0 || size >= max_size) return LLVMFuzzerMutate(data, size, max_size);
    const std::size_t at = place_for_run(data, size, random);
    const std::string run = run_of_escapes(max_size - size, random);
    std::memmove(data + at + run.size(), data + at, size - at);
    std::memcpy(data + at, run.data(), run.size());
    return size + run.size();
}

std::vector<std::string> unaddressed_product_texts(const CompiledFile& file) {
    std::vector<bool> addressed(file.product_texts.size(), false);
    for (std::size_t text : file.product_text_of)
        if (text != no_product_text) addressed[text] = true;
    std::vector<std::string> texts;
    for (std::size_t text = 0; text < addressed.size(); ++text)
        if (!addressed[text] && file.product_texts[text].offset != 0)
            texts.push_back(file.product_texts[text].bytes);
    return texts;
}

// The file of the input's bytes as they stand is the reference of both.
void check_po_round_trip(const std::string& compiled, const std::string& as_it_stands,
                         std::uint16_t code_page) {
    std::string again;
    if (po_round_trip_in_process(as_it_stands, as_it_stands, code_page, again))
        require(again == as_it_stands, "the round trip through a template changes the file");
    CompiledFile translation;
    CompiledFile english;
    FileFault fault;
    if (compiled.empty() ||
        read_compiled_file(compiled, translation, fault) != CompiledRead::accepted ||
        read_compiled_file(as_it_stands, english, fault) != CompiledRead::accepted ||
        !has_tables_of(translation, english))
        return;
    if (!po_round_trip_in_process(compiled, as_it_stands, code_page, again)) return;
    CompiledFile back;
    require(read_compiled_file(again, back, fault) == CompiledRead::accepted,
            "a file compiled from a PO file is refused");
    require(same_tables(back, translation), "the round trip through a PO file changes the tables");
    // A product text that a later line replaced is no text to translate:
    // the file from the PO file has the reference's.
    if (unaddressed_product_texts(translation) == unaddressed_product_texts(english))
        require(again == compiled, "the round trip through a PO file changes the file");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_work_directory("compile_fuzzer");
    source_path = work_file("source.src");
    output_path = work_file("compiled.lng");
    read_reference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_past_full_storage(std::string(reinterpret_cast<const char*>(data), size));
    write_bytes(source_path, std::string(reinterpret_cast<const char*>(data), size));
    CheckedWarnings warnings(size);
    std::string compiled;
    {
        CompiledSource read;
        compiled = compile_input(0, warnings, read);
        if (!compiled.empty()) {
            check_round_trip(compiled);
            check_against_reference(read, compiled);
        }
    }
    std::uint16_t code_page = code_page_numbers()[size % code_page_numbers().size()];
    CompiledSource converted_read;
    const std::string converted = compile_input(code_page, warnings, converted_read);
    if (!converted.empty()) check_round_trip_in(converted, code_page);
    if (!compiled.empty()) check_po_round_trip(converted, compiled, code_page);
    write_bytes(source_path, (size % 3 == 0 ? "\xfe\xff" : "\xff\xfe") +
                                 std::string(reinterpret_cast<const char*>(data), size));
    CompiledSource utf16_read;
    const std::string from_utf16 = compile_input(code_page, warnings, utf16_read);
    if (!from_utf16.empty()) check_round_trip_in(from_utf16, code_page);
    return 0;
}
