#include "read_reference.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "input_file.h"
#include "printed_warnings.h"
#include "read_language_source.h"
#include "report_reason.h"

namespace {

// The largest file the writer makes, with every table full: a longer one
// is refused by the reader whatever follows, so one byte more is enough.
constexpr std::size_t read_limit =
    4 + text_address_size * (message_pointer_slots - 1) + message_text_size +
    2 * (2 + remap_entry_size * remap_table_entries) + 4 + text_address_size * product_codes +
    product_text_size + 4 + ansi_table_size + 1;

// Reads at most read_limit bytes; false after the reason line.
bool read_bytes(const char* path, std::string& bytes) {
    std::FILE* file = open_input_file(path);
    if (file == nullptr) {
        report_reason("VORAC", path, input_failure_reason());
        return false;
    }
    bytes.resize(read_limit);
    std::size_t got = std::fread(bytes.data(), 1, read_limit, file);
    const char* reason = std::ferror(file) != 0 ? input_failure_reason() : nullptr;
    std::fclose(file);
    if (reason != nullptr) {
        report_reason("VORAC", path, reason);
        return false;
    }
    bytes.resize(got);
    return true;
}

std::int16_t read_compiled_reference(const char* path, const std::string& bytes,
                                     Reference& reference) {
    reference.is_compiled = true;
    FileFault fault;
    if (read_compiled_file(bytes, reference.compiled, fault) == 0) return 0;
    std::string reason =
        "refused as a reference: offset " + std::to_string(fault.offset) + ": " + fault.what;
    report_reason("VORAC", path, reason.c_str());
    return -2;
}

// A reference source's warnings are not the translator's to mend, and stay
// unprinted; but a line of it that cannot be converted to the code page is
// why it is refused, so those errors are shown, as the translation's are.
class ReferenceReceiver final : public SourceWarnings {
public:
    ReferenceReceiver(const char* path, MessageLines& lines)
        : lines_(lines), errors_(path, stderr) {}

    void report(const SourceWarning& warning) override {
        if (is_source_error(warning.event)) errors_.report(warning);
    }
    void header_read(std::int64_t line) override { lines_.header_read(line); }
    void message_read(std::int64_t number, std::int64_t line) override {
        lines_.message_read(number, line);
    }
    void print_hidden_count() const { errors_.print_hidden_count(); }

private:
    MessageLines& lines_;
    PrintedWarnings errors_;
};

std::int16_t read_reference_source(const char* path, std::uint16_t code_page,
                                   Reference& reference) {
    ReferenceReceiver receiver(path, reference.lines);
    std::int16_t read = read_language_source(path, code_page, reference.tables, receiver);
    receiver.print_hidden_count();
    if (read == -1 || read == -10) return -1;
    if (read == 0) return 0;
    report_reason("VORAC", path, "refused as a reference: it does not compile");
    return -2;
}

}  // namespace

std::int16_t read_reference(const char* path, std::uint16_t code_page, Reference& reference) {
    std::string bytes;
    if (!read_bytes(path, bytes)) return -1;
    if (looks_like_language_source(bytes)) return read_reference_source(path, code_page, reference);
    return read_compiled_reference(path, bytes, reference);
}
