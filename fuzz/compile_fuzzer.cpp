// Compiles every input as a language source, in process and with fresh
// tables, the way one VORAC run does, and checks what any compile must give:
// a documented result, counts within their capacities after a good read,
// warnings that are one line of text each at a line of the input, and a
// compiled file of the size its counts give that Quorvane's way of reading
// accepts with the same counts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "compiled_file_reader.h"
#include "language_tables.h"
#include "little_endian.h"
#include "read_language_source.h"
#include "source_warnings.h"
#include "write_language_file.h"

namespace {

// One directory per fuzzing process, so that parallel jobs do not share files.
std::string source_path;
std::string output_path;

[[noreturn]] void violated(const char* property) {
    std::fprintf(stderr, "compile_fuzzer: %s\n", property);
    std::abort();
}

void require(bool holds, const char* property) {
    if (!holds) violated(property);
}

std::uint8_t* obtain_zeroed_block(std::size_t size) {
    return new (std::nothrow) std::uint8_t[size]();
}

void write_source(const std::uint8_t* data, std::size_t size) {
    std::FILE* source = std::fopen(source_path.c_str(), "wb");
    require(source != nullptr, "the source file cannot be created");
    require(std::fwrite(data, 1, size, source) == size, "the source file cannot be written");
    require(std::fclose(source) == 0, "the source file cannot be closed");
}

std::string read_output() {
    std::ifstream file(output_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// -1 and -10 are for sources that cannot be opened or read, and this one can.
bool is_documented_read_result(std::int16_t result) {
    return result == 0 || (result <= -2 && result >= -9);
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
    CompiledFileReading reading = read_compiled_file(bytes);
    if (!reading.error.empty()) {
        std::fprintf(stderr, "compile_fuzzer: compiled file rejected: %s\n", reading.error.c_str());
        std::abort();
    }
    const CompiledFile& file = reading.file;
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
// text about a line that the input has.
class CheckedWarnings final : public SourceWarnings {
public:
    explicit CheckedWarnings(std::size_t input_size) : input_size_(input_size) {}
    void report(const SourceWarning& warning) override {
        require(warning.line >= 1 && static_cast<std::size_t>(warning.line) <= input_size_ + 1,
                "warning at a line the input does not have");
        WarningText words = source_warning_text(warning);
        std::string text = words.text;
        require(text.rfind("warning: ", 0) == 0 || text.rfind("note: ", 0) == 0,
                "warning text is neither a warning nor a note");
        for (char byte : text)
            require(byte >= ' ' && byte < 127, "warning text holds a byte that is not printable");
    }

private:
    std::size_t input_size_;
};

void remove_work_files() {
    std::remove(source_path.c_str());
    std::remove(output_path.c_str());
    std::remove(source_path.substr(0, source_path.rfind('/')).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char work_dir[] = "/tmp/compile_fuzzer.XXXXXX";
    require(mkdtemp(work_dir) != nullptr, "no temporary directory");
    source_path = std::string(work_dir) + "/source.src";
    output_path = std::string(work_dir) + "/compiled.lng";
    std::atexit(remove_work_files);
    // The reader and the writer report on standard output, once per input.
    require(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output not redirected");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_source(data, size);
    LanguageTables tables;
    require(create_language_tables(tables, obtain_zeroed_block) == 0, "tables cannot be obtained");
    CheckedWarnings warnings(size);
    std::int16_t read_result = read_language_source(source_path.c_str(), tables, warnings);
    require(is_documented_read_result(read_result), "read result is not a documented one");
    if (read_result != 0) return 0;
    check_counts_within_capacities(tables);
    check_closing_null_entry(tables);
    require(write_language_file(output_path.c_str(), tables) == 0, "writing the file failed");
    check_compiled_file(read_output(), tables);
    return 0;
}
