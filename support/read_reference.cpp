#include "read_reference.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "input_file.h"
#include "little_endian.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "report_reason.h"

namespace {

// What decides whether the file is compiled: a zero byte in as many bytes.
constexpr std::size_t head_size = 4096;

// Reads up to `size` bytes in all into `bytes`, behind those it holds;
// false after the reason line.
bool read_more(const char* program, const char* path, std::FILE* file, std::size_t size,
               std::string& bytes, const ReportStreams& streams) {
    if (read_up_to(file, size, bytes)) return true;
    report_reason(streams, program, path, input_failure_reason());
    return false;
}

// A UTF-16 source holds zero bytes from its first characters on, but it is
// a source, and is named so by the reader.
bool begins_with_utf16_mark(std::string_view bytes) {
    return bytes.starts_with("\xff\xfe") || bytes.starts_with("\xfe\xff");
}

ReferenceRead refuse_without_messages(const char* program, const char* path,
                                      const ReportStreams& streams) {
    report_reason(streams, program, path, "refused as a reference: it has no messages");
    return ReferenceRead::refused;
}

ReferenceRead read_compiled_reference(const char* program, const char* path, std::FILE* file,
                                      std::string& bytes, Reference& reference,
                                      const ReportStreams& streams) {
    reference.is_compiled = true;
    // A file longer than the largest that the compiler writes is refused by
    // the reader whatever follows, so one byte more is enough.
    if (!read_more(program, path, file, file_read_limit, bytes, streams))
        return ReferenceRead::not_read;
    FileFault fault;
    if (read_compiled_file(bytes, reference.compiled, fault) == CompiledRead::accepted)
        return reference.compiled.messages.empty() ? refuse_without_messages(program, path, streams)
                                                   : ReferenceRead::read;
    std::string reason =
        "refused as a reference: offset " + std::to_string(fault.offset) + ": " + fault.what;
    report_reason(streams, program, path, reason.c_str());
    return ReferenceRead::refused;
}

// A reference source's warnings are not the translator's to mend, and stay
// unprinted; but a line of it that cannot be converted to the code page, or
// a file of UTF-16 text, is why it is refused, so those are shown, as the
// translation's are.
class ReferenceErrors final : public SourceWarnings {
public:
    ReferenceErrors(const char* path, const ReportStreams& streams)
        : path_(path), errors_(path, streams) {}

    void report(const SourceWarning& warning) override {
        if (is_source_error(warning.event))
            errors_.report_at(path_, warning.line, reference_warning_text(warning).text);
    }
    void print_hidden_count() const { errors_.print_hidden_count(); }

private:
    const char* path_;
    PrintedWarnings errors_;
};

ReferenceRead read_reference_source(const char* program, const char* path, std::FILE* file,
                                    std::string_view head, std::uint16_t code_page,
                                    Reference& reference, const ReportStreams& streams) {
    ReferenceErrors errors(path, streams);
    SourceRead read = read_open_language_source(path, file, head, code_page, reference.tables,
                                                errors, streams, &reference.locations);
    errors.print_hidden_count();
    if (is_input_failure(read)) return ReferenceRead::not_read;
    if (read == SourceRead::read)
        return reference.tables.message_count == 0 ? refuse_without_messages(program, path, streams)
                                                   : ReferenceRead::read;
    report_reason(streams, program, path, "refused as a reference: it does not compile");
    return ReferenceRead::refused;
}

}  // namespace

// Opened once and read on from the bytes that told what it is, so that a
// pipe or a FIFO is read as a file is, and nothing can change in between.
ReferenceRead read_reference(const char* program, const char* path, std::uint16_t code_page,
                             Reference& reference, const ReportStreams& streams) {
    std::FILE* file = open_input_file(path);
    if (file == nullptr) {
        report_reason(streams, program, path, input_failure_reason());
        return ReferenceRead::not_read;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::string bytes;
    ReferenceRead result = ReferenceRead::not_read;
    if (read_more(program, path, file, head_size, bytes, streams))
        result =
            looks_like_language_source(bytes) || begins_with_utf16_mark(bytes)
                ? read_reference_source(program, path, file, bytes, code_page, reference, streams)
                : read_compiled_reference(program, path, file, bytes, reference, streams);
    std::fclose(file);
    return result;
}

namespace {

void append_word(std::string& bytes, std::int16_t value) {
    std::uint8_t word[2];
    write16le(word, static_cast<std::uint16_t>(value));
    bytes.append(reinterpret_cast<const char*>(word), sizeof word);
}

void append_block(std::string& bytes, const Block& block, std::size_t size) {
    bytes.append(reinterpret_cast<const char*>(block.get()), size);
}

std::size_t size_of(std::int16_t count, std::size_t element) {
    return static_cast<std::size_t>(count) * element;
}

// The file's twelve blocks in the order the writer writes them, from
// tables that a read has just filled.
std::string compiled_bytes(const LanguageTables& tables) {
    std::string bytes;
    append_word(bytes, tables.message_count);
    append_word(bytes, tables.message_text_bytes);
    append_block(bytes, tables.message_pointers, size_of(tables.message_count, text_address_size));
    append_block(bytes, tables.message_text, size_of(tables.message_text_bytes, 1));
    append_word(bytes, tables.terminal_remap_count);
    append_block(bytes, tables.terminal_remaps,
                 size_of(tables.terminal_remap_count, remap_entry_size));
    append_word(bytes, tables.unattended_remap_count);
    append_block(bytes, tables.unattended_remaps,
                 size_of(tables.unattended_remap_count, remap_entry_size));
    append_word(bytes, tables.product_count);
    append_word(bytes, tables.product_text_bytes);
    append_block(bytes, tables.product_pointers, size_of(tables.product_count, text_address_size));
    append_block(bytes, tables.product_text, size_of(tables.product_text_bytes, 1));
    append_word(bytes, tables.ansi_entry_count);
    append_word(bytes, tables.ansi_byte_count);
    append_block(bytes, tables.ansi_translations, size_of(tables.ansi_byte_count, 1));
    return bytes;
}

}  // namespace

// What the writer writes the reader reads back, as the round trip of
// every compile checks; so a fault here is none of the source's.
CompiledFile compiled_form(const Reference& reference) {
    if (reference.is_compiled) return reference.compiled;
    CompiledFile file;
    FileFault fault;
    read_compiled_file(compiled_bytes(reference.tables), file, fault);
    return file;
}
