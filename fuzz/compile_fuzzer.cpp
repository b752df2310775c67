// Compiles every input as a language source, in process and with fresh
// tables, the way one VORAC run does, and checks what any compile must give:
// a documented result, counts within their capacities after a good read,
// warnings that are one line of text each at a line of the input, a
// compiled file of the size its counts give that Quorvane's way of reading
// accepts with the same counts, and that vordec decompiles to a source
// from which the compiler makes the same bytes again. Each input is also
// read as UTF-8 in a code page that its size picks, and a file compiled so
// goes round through vordec and the compiler with the same code page.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "code_pages.h"
#include "compiled_file_reader.h"
#include "language_tables.h"
#include "little_endian.h"
#include "read_language_source.h"
#include "round_trip.h"
#include "source_warnings.h"
#include "write_language_file.h"

namespace {

// One directory per fuzzing process, so that parallel jobs do not share files.
std::string source_path;
std::string output_path;

std::uint8_t* obtain_zeroed_block(std::size_t size) {
    return new (std::nothrow) std::uint8_t[size]();
}

// -1 and -10 are for sources that cannot be opened or read, and this one
// can; -11 for one that cannot be converted to its code page.
bool is_documented_read_result(std::int16_t result, std::uint16_t code_page) {
    return result == 0 || (result <= -2 && result >= -9) || (code_page != 0 && result == -11);
}

void check_counts_within_capacities(const LanguageTables& tables) {
    require(tables.message_capacity >= 0 && tables.message_capacity <= 1000,
            "message count outside 0 to 1000");
    require(tables.message_text_capacity >= 0 && tables.message_text_capacity <= 32000,
            "message text bytes outside 0 to 32000");
    require(tables.terminal_remap_count >= 0 && tables.terminal_remap_count <= 1024,
            "terminal remap count outside 0 to 1024");
    require(tables.unattended_remap_count >= 0 && tables.unattended_remap_count <= 1024,
            "unattended remap count outside 0 to 1024");
    require(tables.product_text_bytes >= 0 && tables.product_text_bytes <= 8192,
            "product text bytes outside 0 to 8192");
    require(tables.ansi_byte_count >= 0 && tables.ansi_byte_count <= 2560,
            "ANSI byte count outside 0 to 2560");
    require(tables.ansi_entry_count >= 0 && 3 * tables.ansi_entry_count <= tables.ansi_byte_count,
            "ANSI entry count above what the ANSI bytes can hold");
    require(tables.product_count == 256, "product count is not 256");
}

void check_closing_null_entry(const LanguageTables& tables) {
    std::size_t slot = static_cast<std::size_t>(tables.message_capacity) * text_address_size;
    require(read32le(&tables.message_pointers[slot]) == 0,
            "the slot after the last message is not the null text address");
}

void check_compiled_file(const std::string& bytes, const LanguageTables& tables) {
    const long expected_size = 1040L + 4L * tables.message_count + tables.message_text_bytes +
                               4L * tables.terminal_remap_count +
                               4L * tables.unattended_remap_count + tables.product_text_bytes +
                               tables.ansi_byte_count;
    require(static_cast<long>(bytes.size()) == expected_size, "file size differs from its counts");
    CompiledFile file;
    FileFault fault;
    if (read_compiled_file(bytes, file, fault) != 0) {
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

// Compiles the input, in the code page or, with 0, as its bytes stand.
// Returns the compiled file, or an empty text when none is written.
std::string compile_input(std::size_t size, std::uint16_t code_page) {
    LanguageTables tables;
    require(create_language_tables(tables, obtain_zeroed_block) == 0, "tables cannot be obtained");
    CheckedWarnings warnings(size);
    std::int16_t read_result =
        read_language_source(source_path.c_str(), code_page, tables, warnings);
    require(is_documented_read_result(read_result, code_page),
            "read result is not a documented one");
    if (read_result != 0) return "";
    check_counts_within_capacities(tables);
    check_closing_null_entry(tables);
    require(write_language_file(output_path.c_str(), tables, source_path.c_str()) == 0,
            "writing the file failed");
    std::string compiled = read_bytes(output_path);
    check_compiled_file(compiled, tables);
    return compiled;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_work_directory("compile_fuzzer");
    source_path = work_file("source.src");
    output_path = work_file("compiled.lng");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_bytes(source_path, std::string(reinterpret_cast<const char*>(data), size));
    const std::string compiled = compile_input(size, 0);
    if (!compiled.empty()) check_round_trip(compiled);
    std::uint16_t code_page = code_page_numbers()[size % code_page_numbers().size()];
    const std::string converted = compile_input(size, code_page);
    if (!converted.empty()) check_round_trip_in(converted, code_page);
    return 0;
}
