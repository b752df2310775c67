// Reads every input as a compiled language file, as vordec does. Any input
// is refused or decompiled without a crash; a refusal points inside the
// input; and a source that vordec writes compiles back to a file that reads
// as the same tables, and to the same bytes where the input has the
// compiler's own text bases; so does the source written in UTF-8 from a code
// page that the input's size picks, compiled in that page.
#include <cstdint>
#include <string>
#include <vector>

#include "code_pages.h"
#include "compiled_file_reader.h"
#include "round_trip.h"
#include "write_language_source.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_work_directory("vordec_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CompiledFile file;
    FileFault fault;
    if (read_compiled_file(bytes, file, fault) != 0) {
        require(fault.offset <= size && !fault.what.empty(), "a refusal points outside the file");
        return 0;
    }
    std::uint16_t code_page = code_page_numbers()[size % code_page_numbers().size()];
    for (std::uint16_t written_in : {std::uint16_t{0}, code_page}) {
        std::string source;
        std::vector<std::string> faults;
        if (write_language_source(file, "fuzz.lng", find_code_page(written_in), source, faults) !=
            0) {
            require(!faults.empty(), "a text that cannot be written back is not named");
            continue;
        }
        std::string compiled;
        require(compile_in_process(source, compiled, written_in),
                "the decompiled source does not compile");
        CompiledFile again;
        require(read_compiled_file(compiled, again, fault) == 0, "the recompiled file is refused");
        require(same_tables(file, again), "the recompiled file holds other tables");
        if (file.message_base == compiler_message_base &&
            file.product_base == compiler_product_base)
            require(compiled == bytes, "the recompiled file differs from the input");
    }
    return 0;
}
