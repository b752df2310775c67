// Reads every input as a PO file. Any input is read or refused without a
// crash, a refusal names a line of the input, and the entries of a file
// that is read, written in msgcat's layout, read back as the same entries.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "po_reader.h"
#include "po_writer.h"

namespace {

bool same_entries(const std::vector<PoEntry>& a, const std::vector<PoEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].has_context != b[i].has_context || a[i].context != b[i].context ||
            a[i].id != b[i].id || a[i].text != b[i].text || a[i].flags != b[i].flags)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<PoEntry> entries;
    PoFault fault;
    if (read_po_file(bytes, entries, fault) == PoRead::refused) {
        std::int64_t lines = 1;
        for (char byte : bytes) lines += byte == '\n';
        if (fault.line < 1 || fault.line > lines || fault.reason.empty()) std::abort();
        return 0;
    }
    std::vector<PoEntry> again;
    if (read_po_file(po_file_text(entries), again, fault) != PoRead::read) std::abort();
    if (!same_entries(entries, again)) std::abort();
    return 0;
}
