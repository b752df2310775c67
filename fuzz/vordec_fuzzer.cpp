// Reads every input as a compiled language file, as vordec does. Any input
// is refused or decompiled without a crash; a refusal points inside the
// input; and a source that vordec writes compiles back to a file that reads
// as the same tables, laid out alike unless the comment head says that the
// layout differs, and to the same bytes where the input also has the
// compiler's own text bases; so does the source written in UTF-8 from a
// code page that the input's size picks, compiled in that page. The page of
// its screens, in that code page, is UTF-8 and holds no markup of the
// file's own.
#include <cstdint>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compiled_file_reader.h"
#include "html_page.h"
#include "round_trip.h"
#include "write_language_source.h"

namespace {

// The comment lines before the first line of the tables; only the texts
// of the file stand in other lines, and they may hold any words.
std::string comment_head(const std::string& source) {
    std::size_t end = 0;
    while (end < source.size() && source[end] == ';') {
        std::size_t line_end = source.find('\n', end);
        end = line_end == std::string::npos ? source.size() : line_end + 1;
    }
    return source.substr(0, end);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The file against itself as its reference, in every other run, so that
// both forms of the page are drawn.
void check_page(const CompiledFile& file, const CodePage& code_page, bool with_reference) {
    HtmlPageInput input;
    input.file = &file;
    input.file_name = "fuzz.lng";
    if (with_reference) {
        input.reference = &file.messages;
        input.reference_name = "reference.lng";
    }
    input.code_page = &code_page;
    input.code_page_given = true;
    std::string page;
    write_html_page(input, page);
    require(is_utf8(page), "the page is not UTF-8");
    require(occurrences(page, "<pre ") == occurrences(page, "</pre>") &&
                occurrences(page, "<script") == 0 &&
                occurrences(page, "<span") == occurrences(page, "</span>"),
            "a text of the file stands in the page as markup");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_work_directory("vordec_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CompiledFile file;
    FileFault fault;
    if (read_compiled_file(bytes, file, fault) != CompiledRead::accepted) {
        require(fault.offset <= size && !fault.what.empty(), "a refusal points outside the file");
        return 0;
    }
    std::uint16_t code_page = code_page_numbers()[size % code_page_numbers().size()];
    check_page(file, *find_code_page(code_page), size % 2 == 0);
    for (std::uint16_t written_in : {std::uint16_t{0}, code_page}) {
        std::string source;
        std::string text_fault;
        if (write_language_source(file, "fuzz.lng", find_code_page(written_in), source,
                                  text_fault) != 0) {
            require(!text_fault.empty(), "a text that cannot be written back is not named");
            continue;
        }
        std::string compiled;
        require(compile_in_process(source, compiled, written_in),
                "the decompiled source does not compile");
        CompiledFile again;
        require(read_compiled_file(compiled, again, fault) == CompiledRead::accepted,
                "the recompiled file is refused");
        require(same_tables(file, again), "the recompiled file holds other tables");
        const std::string head = comment_head(source);
        const bool layout_differs =
            head.find("so its layout differs while its tables are the same") != std::string::npos;
        const bool addresses_only = head.find("in its text addresses only") != std::string::npos;
        require(same_layout(file, again) != layout_differs,
                "the comment head is wrong about the layout of the recompiled file");
        const bool own_bases = file.message_base == compiler_message_base &&
                               file.product_base == compiler_product_base;
        require(addresses_only == (!own_bases && !layout_differs),
                "the comment head is wrong about the text addresses of the recompiled file");
        if (own_bases && !layout_differs)
            require(compiled == bytes, "the recompiled file differs from the input");
    }
    return 0;
}
