// setdoor: show or set the front-door text of a Veskara 7.0 board.
//
// The board keeps its configuration in bbscfg.dat, a fixed-layout file of five
// blocks. The front-door text is a zero-ended string inside the first block,
// the header record. Run without a new text, setdoor prints the text it finds
// there; given exactly one non-empty argument, it stores that argument as the
// new text by writing over the old one in place, leaving every other byte as
// it is in the file. Its lines go to standard output, the notes that say why
// something failed to standard error; the outcome is in the exit status.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "code_pages.h"
#include "command_line.h"
#include "config_file.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "setdoor.h"
#include "standard_output.h"

namespace {

constexpr const char* config_name = "bbscfg.dat";
constexpr std::size_t config_size = 86400;
constexpr std::size_t header_size = 8004;
constexpr std::size_t front_door_offset = 7938;
constexpr std::size_t front_door_room = header_size - front_door_offset;
constexpr std::size_t longest_front_door = 31;

constexpr int status_done = 0;
constexpr int status_wrong_command_line = 1;  // also a new text that cannot be stored
constexpr int status_config_unusable = 2;
constexpr int status_no_memory = 250;
constexpr int status_not_rewritten = 255;

// A later option is one more entry here.
constexpr Option options[] = {
    {"--code-page", OptionValue::required},
};
constexpr Program setdoor{"setdoor", SETDOOR_VERSION, options};

constexpr const char* help_before_code_pages =
    "setdoor shows the front_door text of a Veskara 7.0 board, held in bbscfg.dat\n"
    "in the current directory, and stores a new one in its place.\n"
    "\n"
    "Usage: setdoor                show the current text\n"
    "       setdoor \"NEW TEXT\"     store NEW TEXT, at most 31 bytes\n"
    "       setdoor -- \"NEW TEXT\"  the same, for a text that begins with - or /\n"
    "       setdoor --code-page=N [\"NEW TEXT\"]\n"
    "                              the board shows DOS code page N: store NEW TEXT,\n"
    "                              typed in UTF-8, in that code page, and show the\n"
    "                              texts in UTF-8\n"
    "       setdoor --help         show this help (also -h, -? or /? alone)\n"
    "       setdoor --version      show the version\n"
    "\n"
    "The option may stand before or after the text, at most once, also as\n"
    "--code-page N.\n"
    "\n";

constexpr const char* help_after_code_pages =
    "\n"
    "Exit status: 0 when the text was shown or stored; 1 for an unknown option, an\n"
    "option given twice, more than one text, or a new text longer than 31 bytes or\n"
    "not in the code page; 2 when bbscfg.dat cannot be found or read, or is not\n"
    "86400 bytes long and a new text was given; 250 when memory runs out; 255 when\n"
    "it cannot be rewritten or its lines cannot be written.\n"
    "\n";

void print_help(std::FILE* stream) {
    std::fputs(help_before_code_pages, stream);
    std::fputs(code_page_lines().c_str(), stream);
    std::fputs(help_after_code_pages, stream);
    std::fprintf(stream, "More in the manual: %s\n", manual_hint(setdoor).c_str());
}

// A request is answered before anything else: bbscfg.dat is not looked for.
bool answered_request(const CommandLine& line) {
    switch (line.request) {
    case CommandLineRequest::help: print_help(stdout); return true;
    case CommandLineRequest::version:
        std::fputs(version_line(setdoor).c_str(), stdout);
        return true;
    case CommandLineRequest::wrong:
    case CommandLineRequest::run: return false;
    }
    return false;
}

struct Block {
    std::size_t record_size;
    std::size_t record_count;
    std::size_t records_per_read;
};

// The five blocks of bbscfg.dat, end to end from offset 0. Only the header
// record is looked into; the rest is read only to check the file's length.
constexpr std::array<Block, 5> layout{{
    {header_size, 1, 1},
    {1104, 32, 1},
    {1104, 32, 1},
    {1140, 6, 6},
    {30, 30, 30},
}};

using Image = std::array<std::vector<char>, layout.size()>;

struct ImageRead {
    int error = 0;
    bool whole = false;             // exactly config_size bytes, no more
    unsigned long long length = 0;  // of the file, when it is not whole
};

// A near miss of an option, such as /help or -help, would otherwise be
// stored as the front-door text.
bool looks_like_an_option(const char* text) { return text[0] == '-' || text[0] == '/'; }

// Standard error is not buffered: what standard output still holds goes
// first, so that the two read in order where they share a file.
std::FILE* note_stream() {
    std::fflush(stdout);
    return stderr;
}

// Memory is obtained only before the text is written: a run that runs out
// of it has written nothing.
int report_out_of_memory() {
    std::fputs("setdoor: out of memory\n", note_stream());
    return status_no_memory;
}

void note_reason(int error) {
    std::fprintf(note_stream(), "setdoor: %s: %s\n", config_name, describe_error(error));
}

// The new text in the board's code page. Returns false, after a line that
// says why, when it is no UTF-8 text or holds a character that the page lacks.
bool convert_new_text(const CodePage& code_page, const char* text, std::string& converted) {
    ConversionFault fault;
    std::int16_t result = code_page_from_utf8(code_page, text, converted, fault);
    if (result == -1)
        std::printf("New front_door is not UTF-8 text: byte 0x%02X is no part of a character\n",
                    fault.byte);
    if (result == -2) {
        // A control, which the terminal might act on, only by its number.
        std::string character;
        if (fault.character >= 0xa0) {
            character = "'";
            append_utf8(character, fault.character);
            character += "' ";
        }
        std::printf("New front_door holds %s(U+%04X), which code page %d lacks\n",
                    character.c_str(), static_cast<unsigned>(fault.character),
                    code_page_number(code_page));
    }
    return result == 0;
}

// The page in which most boards show their texts, named where the board's
// own is not known.
constexpr std::uint16_t usual_code_page = 437;

bool is_ascii_control(unsigned char byte) { return byte < 32 || byte == 127; }

// A control byte as a backslash escape, so that the terminal does not act
// on it.
std::string escaped_control(unsigned char byte) {
    switch (byte) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: break;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    return escape;
}

std::string stored_text(const char* text, std::size_t most) {
    const void* end = std::memchr(text, 0, most);
    return {text,
            end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : most};
}

// A text as the terminal shows it: control bytes escaped, the rest in UTF-8
// where the board's code page is given, else as the bytes stand.
std::string shown(const std::string& bytes, const CodePage* code_page) {
    std::string text;
    for (char byte : bytes) {
        auto value = static_cast<unsigned char>(byte);
        text += is_ascii_control(value) ? escaped_control(value) : std::string(1, byte);
    }
    return code_page != nullptr ? utf8_from_code_page(*code_page, text) : text;
}

bool has_upper_half_bytes(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) >= 128; });
}

// Without the board's code page, a text of the upper half is shown as its
// bytes stand, which a terminal of today shows otherwise; told once a run.
void hint_at_code_page(const std::string& bytes, const CodePage* code_page, bool& hinted) {
    if (code_page != nullptr || hinted || !has_upper_half_bytes(bytes)) return;
    hinted = true;
    std::fprintf(note_stream(),
                 "setdoor: bytes above 127 are shown as they stand; give the board's code page, "
                 "as in --code-page=%d, to show them as the board does\n",
                 usual_code_page);
}

// The first character of more than one byte of a text that is UTF-8 as a
// whole; 0 when there is none, or the text is not UTF-8.
char32_t first_multibyte_character(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    char32_t first = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t character = 0;
        int length = decode_utf8(bytes + at, text.size() - at, character);
        if (length <= 0) return 0;
        if (length > 1 && first == 0) first = character;
        at += static_cast<std::size_t>(length);
    }
    return first;
}

// A character as a warning names it: a control of the upper half, which
// the terminal might act on, only by its number.
std::string named_character(char32_t character) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
    if (character < 0xa0) return number;
    std::string named = "'";
    append_utf8(named, character);
    return named + "'";
}

// How the board shows the bytes of a character in UTF-8, each taken as a
// character of the code page.
std::string shown_byte_by_byte(char32_t character, const CodePage& page) {
    char bytes[longest_utf8_character];
    std::size_t size = encode_utf8(character, bytes);
    std::string shown_bytes = "'";
    for (std::size_t i = 0; i < size; ++i)
        append_utf8(shown_bytes, code_page_character(page, static_cast<std::uint8_t>(bytes[i])));
    return shown_bytes + "'";
}

// A new text typed in UTF-8 is stored byte by byte without the board's
// code page, as the compiler stores a source in UTF-8, and told in its words.
void warn_of_utf8(const std::string& text) {
    char32_t character = first_multibyte_character(text);
    if (character == 0) return;
    std::fprintf(note_stream(),
                 "setdoor: warning: the new front_door is UTF-8 text, but the board shows every "
                 "byte as a character of its DOS code page: %s shows as %s in code page %d; give "
                 "the board's code page, as in --code-page=%d, to convert the text\n",
                 named_character(character).c_str(),
                 shown_byte_by_byte(character, *find_code_page(usual_code_page)).c_str(),
                 usual_code_page, usual_code_page);
}

// A control byte in a new text is most often a paste mistake.
void warn_of_control_byte(const std::string& bytes) {
    auto control = std::find_if(bytes.begin(), bytes.end(), [](char byte) {
        return is_ascii_control(static_cast<unsigned char>(byte));
    });
    if (control == bytes.end()) return;
    std::fprintf(note_stream(),
                 "setdoor: warning: byte %td of the new front_door is the control byte %s, most "
                 "often a paste mistake; it is stored as given\n",
                 control - bytes.begin() + 1,
                 escaped_control(static_cast<unsigned char>(*control)).c_str());
}

// Bytes a short file does not supply stay zero, so its text still reads as a
// string that ends inside the header record.
Image zeroed_image() {
    Image image;
    for (std::size_t i = 0; i < layout.size(); ++i)
        image[i].assign(layout[i].record_size * layout[i].record_count, '\0');
    return image;
}

// Read in items of one byte: with record-sized items, the bytes of a record
// that a short file supplies only in part would be left indeterminate.
ImageRead read_image(const ConfigStream& stream, Image& image) {
    ImageRead read;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        std::size_t piece = layout[i].record_size * layout[i].records_per_read;
        for (std::size_t offset = 0; offset < image[i].size(); offset += piece) {
            std::size_t got = 0;
            read.error = read_bytes(stream, image[i].data() + offset, piece, got);
            read.length += got;
            if (read.error != 0) return read;
        }
    }
    char beyond = 0;
    std::size_t got = 0;
    read.error = read_bytes(stream, &beyond, 1, got);
    read.whole = read.length == config_size && got == 0;
    if (got != 0) read.length = stream.length;
    return read;
}

int show_or_set_front_door(int argc, char** argv) {
    CommandLine line = read_command_line(setdoor, argc, argv);
    if (answered_request(line)) return status_done;
    std::printf("Front Door Configuration for Veskara 7.0\n");
    std::printf("%s \"<new front_door>\"\n", argc > 0 ? argv[0] : "");

    if (line.request == CommandLineRequest::wrong) {
        std::fputs(line.fault.c_str(), note_stream());
        return status_wrong_command_line;
    }
    bool unknown_page = false;
    const CodePage* code_page = code_page_of_option(
        standard_streams(), "setdoor", option_value(line, "--code-page"), unknown_page);
    if (unknown_page) return status_wrong_command_line;
    std::size_t texts = line.operands.size();
    if (texts == 1 && looks_like_an_option(line.operands[0]) && !follows_end_of_options(line, 0)) {
        std::fprintf(note_stream(),
                     "setdoor: unknown option '%s'; put -- before a text that begins with - or /\n",
                     line.operands[0]);
        return status_wrong_command_line;
    }
    // More than one text is most often a text with blanks typed without
    // quotes, so it only shows the current text, and the status tells that
    // nothing was stored.
    if (texts > 1)
        std::fprintf(note_stream(),
                     "setdoor: %zu arguments given, nothing changed; put a text with blanks in "
                     "double quotes\n",
                     texts);
    const char* new_front_door = texts == 1 ? line.operands[0] : "";
    std::string converted;
    if (code_page != nullptr && *new_front_door != '\0') {
        if (!convert_new_text(*code_page, new_front_door, converted))
            return status_wrong_command_line;
        new_front_door = converted.c_str();
    }
    std::size_t new_length = std::strlen(new_front_door);
    if (new_length > longest_front_door) {
        std::printf("New front_door is longer than 31 bytes\n");
        return status_wrong_command_line;
    }

    ConfigStream stream;
    if (int error = open_config(config_name, new_length != 0, stream); error != 0) {
        std::printf("Cannot find bbscfg.dat\n");
        note_reason(error);
        return status_config_unusable;
    }
    Image image = zeroed_image();
    ImageRead read = read_image(stream, image);
    // Only a whole file, read without error, is written; two texts leave
    // new_length 0.
    bool rewrite = new_length != 0 && read.error == 0 && read.whole;
    if (!rewrite) close_unwritten(stream);
    if (read.error != 0) {
        std::printf("Cannot read bbscfg.dat\n");
        note_reason(read.error);
        return status_config_unusable;
    }

    // An old text may run to the end of the header record without a zero byte.
    char* front_door = image[0].data() + front_door_offset;
    const std::string old_text = stored_text(front_door, front_door_room);
    std::printf("Old front_door: '%s'\n", shown(old_text, code_page).c_str());
    bool hinted = false;
    hint_at_code_page(old_text, code_page, hinted);
    if (!read.whole)
        std::fprintf(note_stream(), "setdoor: %s: %llu bytes long, not %zu\n", config_name,
                     read.length, config_size);
    if (texts > 1) return status_wrong_command_line;
    if (new_length == 0) return status_done;
    if (!read.whole) {
        std::printf("bbscfg.dat is not 86400 bytes long, not rewritten\n");
        return status_config_unusable;
    }

    // Only the text and its zero byte are written: a change that another
    // program made to any other byte since the read stays. The bytes after
    // the new zero byte keep whatever the old text left there.
    std::memcpy(front_door, new_front_door, new_length + 1);
    const std::string new_text = stored_text(front_door, front_door_room);
    std::printf("New front_door: '%s'\n", shown(new_text, code_page).c_str());
    hint_at_code_page(new_text, code_page, hinted);
    if (code_page == nullptr) warn_of_utf8(new_text);
    warn_of_control_byte(new_text);
    // A report that cannot be written fails the run before the file changes.
    if (int error = flush_report(stdout); error != 0) {
        close_unwritten(stream);
        std::fprintf(note_stream(), "setdoor: standard output: %s\n", describe_error(error));
        return status_not_rewritten;
    }
    if (int error = write_in_place(stream, front_door_offset, front_door, new_length + 1);
        error != 0) {
        std::printf("Unable to rewrite bbscfg.dat\n");
        note_reason(error);
        return status_not_rewritten;
    }
    return status_done;
}

}  // namespace

int setdoor_main(int argc, char** argv) {
    let_writes_past_the_size_limit_fail();
    // Without the memory for its exceptions the C++ library ends the program
    // at the first allocation that fails, so that is asked for first.
    if (!exceptions_have_memory()) return report_out_of_memory();
    try {
        return show_or_set_front_door(argc, argv);
    } catch (const std::bad_alloc&) {
        return report_out_of_memory();
    }
}
