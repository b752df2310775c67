// For the browser test: in JSON, the rows that the screen model gives for
// every screen that the page of a compiled file should hold, by the
// screen's id, against which the browser's text of vordec's page is
// checked.
//
//   screen_rows_writer [--code-page=N] [--reference=FILE] language_file rows.json
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_pages.h"
#include "command_line.h"
#include "compiled_file_reader.h"
#include "screen.h"

namespace {

// Loads a compiled language file and writes one JSON object whose keys are screen ids and whose
// values are arrays of row strings. main reads the command line, loads the file and, if named, the
// reference through read_file, lets rows_json build the whole object in memory, and hands it to
// write_file. rows_json passes the texts one by one to add_screen, which draws them and appends to
// the same growing string. The output is opened after the inputs are read, so an input that fails
// leaves the output file untouched. Status 1 means wrong usage, 2 an unreadable input, 5 a failed
// write.
bool read_file(const char* path, CompiledFile& file) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    FileFault fault;
    if (!stream || read_compiled_file(bytes.str(), file, fault) != CompiledRead::accepted) {
        std::fprintf(stderr, "screen_rows_writer: %s: cannot be read as a language file\n", path);
        return false;
    }
    return true;
}

// Bytes from 32 up, UTF-8 sequences among them, go through unchanged, so the text must already be
// UTF-8 for the JSON to be valid.
std::string json_string(const std::string& text) {
    std::string json = "\"";
    for (char byte : text) {
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += byte;
        } else if (static_cast<unsigned char>(byte) < 32) {
            std::array<char, 7> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(byte));
            json += escape.data();
        } else {
            json += byte;
        }
    }
    return json + "\"";
}

void add_screen(std::string& json, const std::string& id, const std::string& text,
                const CodePage& page, TextConversions conversions) {
    // json starts as the lone '{', so a size of 1 means that no entry has been added and no comma
    // is due.
    json += json.size() > 1 ? ",\n" : "\n";
    json += json_string(id) + ": [";
    const char* separator = "";
    for (const std::string& row : screen_rows_text(draw_screen(text, page, conversions))) {
        json += separator + json_string(row);
        separator = ", ";
    }
    json += "]";
}

std::string rows_json(const CompiledFile& file, const CompiledFile* reference,
                      const CodePage& page) {
    std::string json = "{";
    for (std::size_t i = 0; i < file.messages.size(); ++i)
        add_screen(json, "message-" + std::to_string(i), file.messages[i], page,
                   TextConversions::printf_format);
    if (reference != nullptr) {
        for (std::size_t i = 0; i < reference->messages.size(); ++i)
            add_screen(json, "reference-" + std::to_string(i), reference->messages[i], page,
                       TextConversions::printf_format);
    }
    if (!file.product_texts.empty())
        add_screen(json, "product-default", file.product_texts[0].bytes, page,
                   TextConversions::plain);
    // Codes that point at text 0 are skipped, since product-default above already holds it, and so
    // are codes without a text.
    for (std::size_t code = 0; code < product_code_count; ++code) {
        std::size_t text = file.product_text_of.at(code);
        if (text != 0 && text != no_product_text)
            add_screen(json, "product-" + std::to_string(code), file.products[code], page,
                       TextConversions::plain);
    }
    return json + "\n}\n";
}

bool write_file(const char* path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream << bytes;
    // Closing flushes the buffer, so a write that fails this late still shows in the stream's
    // state below.
    stream.close();
    if (!stream) std::fprintf(stderr, "screen_rows_writer: %s: cannot be written\n", path);
    return static_cast<bool>(stream);
}

}  // namespace

constexpr Option options[] = {
    {"--code-page", OptionValue::required},
    {"--reference", OptionValue::required},
};
constexpr Program screen_rows_writer{"screen_rows_writer", "", options};

int main(int argc, char** argv) {
    CommandLine line = read_command_line(screen_rows_writer, argc, argv);
    bool unknown_page = false;
    const CodePage* page = code_page_of_option(standard_streams(), "screen_rows_writer",
                                               option_value(line, "--code-page"), unknown_page);
    if (line.request != CommandLineRequest::run || unknown_page || line.operands.size() != 2) {
        std::fputs(
            "Usage: screen_rows_writer [--code-page=N] [--reference=FILE] language_file "
            "rows.json\n",
            stderr);
        return 1;
    }
    const char* reference_path = option_value(line, "--reference");
    CompiledFile file;
    CompiledFile reference;
    if (!read_file(line.operands[0], file)) return 2;
    if (reference_path != nullptr && !read_file(reference_path, reference)) return 2;
    // Without a page from the option, code page 437 is used.
    const CodePage& code_page = page != nullptr ? *page : *find_code_page(437);
    std::string json = rows_json(file, reference_path != nullptr ? &reference : nullptr, code_page);
    return write_file(line.operands[1], json) ? 0 : 5;
}
