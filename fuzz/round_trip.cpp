#include "round_trip.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compile_language_source.h"
#include "language_file_format.h"
#include "language_tables.h"
#include "po_entries.h"
#include "po_reader.h"
#include "po_translation.h"
#include "po_writer.h"
#include "source_warnings.h"
#include "write_language_file.h"
#include "write_language_source.h"

namespace {

// Empty until start_work_directory sets it; a path from work_file would until then lie in the root
// directory.
std::string work_directory;

// What the decompiled source gives warnings for is the tests' concern; here
// only the bytes count.
class IgnoredWarnings final : public SourceWarnings {
public:
    void report(const SourceWarning&) override {}
};

// Runs at normal exit only: abort skips exit handlers, so the files of a failed input stay on
// disk. The error code keeps a failed removal from throwing out of the handler.
void remove_work_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(work_directory, ignored);
}

}  // namespace

void violated(const char* property) {
    std::fprintf(stderr, "fuzzer: %s\n", property);
    std::abort();
}

// Unlike assert, this is never compiled out, so calls with effects, such as mkdtemp or fclose, can
// stand in its condition.
void require(bool holds, const char* property) {
    if (!holds) violated(property);
}

// mkdtemp replaces the six X's in place, so the pattern must be a writable string, and afterwards
// it holds the real name. The removal is registered only once there is a directory to remove.
void start_work_directory(const char* name) {
    std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
    require(mkdtemp(pattern.data()) != nullptr, "no temporary directory");
    work_directory = pattern;
    std::atexit(remove_work_directory);
}

// The stream keeps the addresses of bytes and size and updates both on a flush or close, so a Held
// must stay where it was built.
MemoryReport::Held::Held() : stream(open_memstream(&bytes, &size)) {
    require(stream != nullptr, "no stream in memory");
}

// The close comes first because it may still write to the buffer, which is the caller's to free
// only afterwards.
MemoryReport::Held::~Held() {
    std::fclose(stream);
    std::free(bytes);
}

// Without the flush, bytes and size could lag behind what was printed.
std::string MemoryReport::Held::text() const {
    std::fflush(stream);
    return {bytes, size};
}

MemoryReport::MemoryReport() = default;
MemoryReport::~MemoryReport() = default;

// Worked out from the counts alone, to be held against the real file size. The ANSI part uses its
// byte count, not its entry count. Counts must not be negative, as the casts would make them huge.
std::size_t compiled_size(const LanguageTables& tables) {
    // Eight count words and the product codes' addresses stand in every file.
    return 8 * count_word_size + text_address_size * product_code_count +
           text_address_size * static_cast<std::size_t>(tables.message_count) +
           static_cast<std::size_t>(tables.message_text_bytes) +
           remap_entry_size * static_cast<std::size_t>(tables.terminal_remap_count) +
           remap_entry_size * static_cast<std::size_t>(tables.unattended_remap_count) +
           static_cast<std::size_t>(tables.product_text_bytes) +
           static_cast<std::size_t>(tables.ansi_byte_count);
}

// Compared as a whole with the compiler's output, so wording, order and the last newline all
// matter.
std::string written_report(const LanguageTables& tables) {
    return "Pointer Table Elements: " + std::to_string(tables.message_count) +
           "\nTerminal Mode Remap Table Size: " + std::to_string(tables.terminal_remap_count) +
           "\nUnattended Mode Remap Table Size: " + std::to_string(tables.unattended_remap_count) +
           "\nProduct Code Table Size: " + std::to_string(tables.product_count) +
           "\nANSI Translate Table Size: " + std::to_string(tables.ansi_entry_count) +
           "\nSize of complete table: " + std::to_string(compiled_size(tables)) + "\n";
}

std::string work_file(const char* name) { return work_directory + "/" + name; }

// Opening with "wb" empties the file, so a short input keeps no tail of a longer one before it.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "a work file cannot be created");
    require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(),
            "a work file cannot be written");
    // Buffered bytes may reach the file only here, so a full disk can show up as late as the
    // close.
    require(std::fclose(file) == 0, "a work file cannot be closed");
}

// A file that cannot be opened gives an empty string, not a failure; the caller's comparison has
// to notice it.
std::string read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Returns false only for a refused source, and then leaves `compiled` as it was.
bool compile_in_process(const std::string& source, std::string& compiled, std::uint16_t code_page) {
    const std::string source_path = work_file("round_trip.src");
    const std::string output_path = work_file("round_trip.lng");
    write_bytes(source_path, source);
    IgnoredWarnings warnings;
    MemoryReport report;
    // Without a reference there is nothing to check, so nothing to print.
    PrintedWarnings findings(source_path.c_str(), report.streams());
    CompiledSource read;
    CompileOutcome outcome = compile_language_source({.source_path = source_path.c_str(),
                                                      .output_path = output_path.c_str(),
                                                      .code_page = code_page,
                                                      .streams = report.streams()},
                                                     warnings, findings, read);
    require(outcome == CompileOutcome::written || outcome == CompileOutcome::refused,
            "the compile failed other than by refusing the source");
    // Checked in both directions: a good read must be written, and a failed one must not be.
    require((outcome == CompileOutcome::written) == (read.read == SourceRead::read),
            "a source read without failure is not written");
    if (outcome != CompileOutcome::written) return false;
    require(report.out() == written_report(read.tables) && report.errors().empty(),
            "a compile that succeeds reports other lines than the sizes of its tables");
    compiled = read_bytes(output_path);
    return true;
}

// False covers both a compiled file that the reader refuses and one whose source cannot be written
// in the code page.
bool decompile_in_process(const std::string& compiled, std::string& source,
                          std::uint16_t code_page) {
    CompiledFile file;
    FileFault fault;
    if (read_compiled_file(compiled, file, fault) != CompiledRead::accepted) return false;
    std::string text_fault;
    return write_language_source(file, "fuzz.lng", find_code_page(code_page), source, text_fault) ==
           0;
}

// Leaves out the stored product texts, so files can agree here and still differ in bytes, as with
// a product text that no product addresses.
bool same_tables(const CompiledFile& one, const CompiledFile& other) {
    return one.messages == other.messages && one.terminal_remaps == other.terminal_remaps &&
           one.unattended_remaps == other.unattended_remaps && one.products == other.products &&
           one.ansi_entries == other.ansi_entries && one.ansi_byte_count == other.ansi_byte_count;
}

bool same_layout(const CompiledFile& one, const CompiledFile& other) {
    return one.message_texts == other.message_texts &&
           one.message_text_of == other.message_text_of &&
           one.message_text_bytes == other.message_text_bytes &&
           one.product_texts == other.product_texts &&
           one.product_text_of == other.product_text_of &&
           one.product_text_bytes == other.product_text_bytes;
}

// Goes from file to entries, PO text, entries again, tables and file. Only entries that cannot be
// made give false; each later step must succeed. `again` is set only on true.
bool po_round_trip_in_process(const std::string& compiled, const std::string& reference,
                              std::uint16_t code_page, std::string& again) {
    CompiledFile file;
    CompiledFile english;
    FileFault fault;
    require(read_compiled_file(compiled, file, fault) == CompiledRead::accepted &&
                read_compiled_file(reference, english, fault) == CompiledRead::accepted,
            "a file that VORAC wrote is refused");
    // Dereferenced at once, so the caller must pass a number that find_code_page knows.
    const CodePage& page = *find_code_page(code_page);
    std::vector<PoEntry> entries;
    std::vector<std::string> faults;
    std::vector<std::string> findings;
    if (po_entries_of(file, &english, page, entries, faults, findings) != PoEntriesMade::made)
        return false;
    std::vector<PoEntry> read;
    PoFault po_fault;
    // The tables are later built from `read`, not from `entries`, so whatever the PO text loses
    // shows in the final bytes.
    require(read_po_file(po_file_text(entries), read, po_fault) == PoRead::read,
            "the PO file that vordec writes is refused");
    MemoryReport report;
    LanguageTables tables;
    require(create_language_tables(tables, obtain_zeroed_block, report.streams()) ==
                TablesCreated::created,
            "tables cannot be obtained");
    PoTranslation translation;
    // The findings are printed before the abort, as violated itself gives only a fixed sentence.
    if (tables_from_po(read, english, page, tables, translation) != PoCompiled::compiled) {
        for (const PoFinding& finding : translation.findings)
            std::fprintf(stderr, "round_trip.po:%lld: %s\n", static_cast<long long>(finding.line),
                         finding.text.c_str());
        violated("the PO file that vordec writes does not compile");
    }
    const std::string output_path = work_file("round_trip_po.lng");
    require(write_language_file(output_path.c_str(), tables, "round_trip.po", report.streams()) ==
                FileWritten::written,
            "writing the file failed");
    again = read_bytes(output_path);
    return true;
}

// Messages and product texts are compared by number only, since a translation may word them
// differently: three messages against three others pass, three against four do not. Remaps, ANSI
// entries and the product text indexes must be equal.
bool has_tables_of(const CompiledFile& translation, const CompiledFile& reference) {
    return translation.messages.size() == reference.messages.size() &&
           translation.terminal_remaps == reference.terminal_remaps &&
           translation.unattended_remaps == reference.unattended_remaps &&
           translation.ansi_entries == reference.ansi_entries &&
           translation.product_text_of == reference.product_text_of &&
           translation.product_texts.size() == reference.product_texts.size();
}
