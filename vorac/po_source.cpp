/*
 * Reads a PO file in three steps, each of which can end the work: the bytes are taken in up to a
 * limit, parsed into entries, and the entries searched for the code page that their texts convert
 * to. The first step that fails decides the result. errno explains the two results that come from
 * the file system, `fault` explains a refusal.
 */
#include "po_source.h"

#include <cstdio>

#include "code_pages.h"
#include "input_file.h"

namespace {

// A PO file of a thousand messages, translated, takes some hundred
// kilobytes; one of this size is none, and is not held in memory whole.
constexpr std::size_t read_limit = std::size_t{16} << 20;

PoSourceRead read_bytes(const char* path, std::string& bytes, PoFault& fault) {
    std::FILE* file = open_input_file(path);
    if (file == nullptr) return PoSourceRead::unopened;
    char buffer[65536];
    std::size_t got = 0;
    // The size is tested before each append, so `bytes` can pass the limit by up to one buffer
    // before the loop stops, while a file of exactly 16 MiB is still taken.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= read_limit)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    // fclose may change errno, and the caller is to find the failed read's value there.
    const int error = errno;
    std::fclose(file);
    errno = error;
    if (failed) return PoSourceRead::unreadable;
    if (bytes.size() <= read_limit) return PoSourceRead::read;
    fault = {0, "is larger than " + std::to_string(read_limit >> 20) +
                    " MiB, more than any PO file of a language file"};
    return PoSourceRead::refused;
}

const PoEntry* header_of(const std::vector<PoEntry>& entries) {
    for (const PoEntry& entry : entries)
        if (is_po_header(entry)) return &entry;
    return nullptr;
}

PoSourceRead refuse(PoFault& fault, std::int64_t line, std::string reason) {
    fault = {line, std::move(reason)};
    return PoSourceRead::refused;
}

PoSourceRead find_page(const std::vector<PoEntry>& entries, const CodePage* given, PoSource& source,
                       PoFault& fault) {
    const PoEntry* header = header_of(entries);
    std::string field;
    if (header == nullptr || !po_header_field(*header, "X-Code-Page", field)) {
        source.page = given;
        if (given != nullptr) return PoSourceRead::read;
        return refuse(fault, header != nullptr ? header->text_line : 0,
                      "the header names no code page (X-Code-Page): give the board's, as in "
                      "--code-page=437");
    }
    const CodePage* named = code_page_named(field.c_str());
    if (named == nullptr)
        return refuse(fault, header->text_line,
                      "the header's X-Code-Page is \"" + field +
                          "\", which is none of the code pages " + code_page_list());
    // Pages are compared by address, so both pointers must come from the same set of page objects.
    if (given != nullptr && given != named)
        return refuse(fault, header->text_line,
                      "the header's X-Code-Page is " + field + ", but --code-page is " +
                          std::to_string(code_page_number(*given)));
    source.page = named;
    return PoSourceRead::read;
}

}  // namespace

PoSourceRead read_po_source(const char* path, const CodePage* given, PoSource& source,
                            PoFault& fault) {
    std::string bytes;
    if (PoSourceRead read = read_bytes(path, bytes, fault); read != PoSourceRead::read) return read;
    if (read_po_file(bytes, source.entries, fault) != PoRead::read) return PoSourceRead::refused;
    return find_page(source.entries, given, source, fault);
}
