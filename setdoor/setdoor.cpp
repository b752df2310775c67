// setdoor: show or set the front-door text of a Veskara 7.0 board.
//
// The board keeps its configuration in bbscfg.dat, a fixed-layout file of five
// blocks. The front-door text is a zero-ended string inside the first block,
// the header record. Run without a new text, setdoor prints the text it finds
// there; given exactly one non-empty argument, it stores that argument as the
// new text by writing over the old one in place, leaving every other byte as
// it is in the file. Its lines go to standard output, the notes that say why
// something failed to standard error; the outcome is in the exit status.

#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "code_pages.h"
#include "config_file.h"
#include "exception_memory.h"
#include "file_size_limit.h"
#include "leading_options.h"
#include "standard_output.h"

namespace {

constexpr const char* config_name = "bbscfg.dat";
constexpr std::size_t config_size = 86400;
constexpr std::size_t header_size = 8004;
constexpr std::size_t front_door_offset = 7938;
constexpr std::size_t front_door_room = header_size - front_door_offset;
constexpr std::size_t longest_front_door = 31;

// Windows has no man: there the manual pages lie as text beside the programs.
#if defined(_WIN32)
#define SETDOOR_MANUAL "manual\\setdoor.txt in the folder of setdoor.exe"
#else
#define SETDOOR_MANUAL "man setdoor"
#endif

constexpr const char* help =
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
    "       setdoor --help         show this help (also -h, -? or /?)\n"
    "       setdoor --version      show the version\n"
    "\n"
    "Code pages: 437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865,\n"
    "            866, 869\n"
    "\n"
    "Exit status: 0 when the text was shown or stored; 1 for an unknown option,\n"
    "more than one text, or a new text longer than 31 bytes or not in the code\n"
    "page; 2 when bbscfg.dat cannot be found or read, or is not 86400 bytes long\n"
    "and a new text was given; 250 when memory runs out; 255 when it cannot be\n"
    "rewritten or its lines cannot be written.\n"
    "\n"
    "More in the manual: " SETDOOR_MANUAL "\n";

constexpr const char* version = "setdoor (vorac_tools) " SETDOOR_VERSION "\n";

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

// The text asked for by a lone help or version request; nullptr for any
// other command line. Only the exact words count.
const char* requested_information(int argc, char** argv) {
    if (argc != 2) return nullptr;
    for (const char* word : {"--help", "-h", "-?", "/?"})
        if (std::strcmp(argv[1], word) == 0) return help;
    return std::strcmp(argv[1], "--version") == 0 ? version : nullptr;
}

// A near miss of an option, such as /help or -help, would otherwise be
// stored as the front-door text.
bool looks_like_an_option(const char* text) { return text[0] == '-' || text[0] == '/'; }

// Whether `--` ends the options just before the first operand, so that the
// operand is a text whatever it begins with.
bool follows_end_of_options(char** argv, int first) {
    return first > 1 && std::strcmp(argv[first - 1], "--") == 0;
}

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
    return 250;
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

// A text as the terminal shows it: in UTF-8 where the board's code page is
// given, else its bytes as they stand.
std::string shown(const char* text, std::size_t most, const CodePage* code_page) {
    const void* end = std::memchr(text, 0, most);
    std::string bytes(text, end != nullptr ? static_cast<const char*>(end) - text : most);
    return code_page != nullptr ? utf8_from_code_page(*code_page, bytes) : bytes;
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
    if (const char* information = requested_information(argc, argv)) {
        std::fputs(information, stdout);
        return 0;
    }
    std::printf("Front Door Configuration for Veskara 7.0\n");
    std::printf("%s \"<new front_door>\"\n", argc > 0 ? argv[0] : "");
    if (!exceptions_have_memory()) return report_out_of_memory();

    LeadingOption options[] = {{"--code-page"}};
    int first = take_leading_options("setdoor", argc, argv, options);
    if (first < 0) return 1;
    bool unknown_page = false;
    const CodePage* code_page = code_page_of_option("setdoor", options[0].value, unknown_page);
    if (unknown_page) return 1;
    int texts = argc - first;
    if (texts == 1 && looks_like_an_option(argv[first]) && !follows_end_of_options(argv, first)) {
        std::fprintf(note_stream(),
                     "setdoor: unknown option '%s'; put -- before a text that begins with - or /\n",
                     argv[first]);
        return 1;
    }
    // More than one text is most often a text with blanks typed without
    // quotes, so it only shows the current text, and the status tells that
    // nothing was stored.
    if (texts > 1)
        std::fprintf(note_stream(),
                     "setdoor: %d arguments given, nothing changed; put a text with blanks in "
                     "double quotes\n",
                     texts);
    const char* new_front_door = texts == 1 ? argv[first] : "";
    std::string converted;
    if (code_page != nullptr && *new_front_door != '\0') {
        if (!convert_new_text(*code_page, new_front_door, converted)) return 1;
        new_front_door = converted.c_str();
    }
    std::size_t new_length = std::strlen(new_front_door);
    if (new_length > longest_front_door) {
        std::printf("New front_door is longer than 31 bytes\n");
        return 1;
    }

    ConfigStream stream;
    if (int error = open_config(config_name, new_length != 0, stream); error != 0) {
        std::printf("Cannot find bbscfg.dat\n");
        note_reason(error);
        return 2;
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
        return 2;
    }

    // An old text may run to the end of the header record without a zero byte.
    char* front_door = image[0].data() + front_door_offset;
    std::printf("Old front_door: '%s'\n", shown(front_door, front_door_room, code_page).c_str());
    if (!read.whole)
        std::fprintf(note_stream(), "setdoor: %s: %llu bytes long, not %zu\n", config_name,
                     read.length, config_size);
    if (texts > 1) return 1;
    if (new_length == 0) return 0;
    if (!read.whole) {
        std::printf("bbscfg.dat is not 86400 bytes long, not rewritten\n");
        return 2;
    }

    // Only the text and its zero byte are written: a change that another
    // program made to any other byte since the read stays. The bytes after
    // the new zero byte keep whatever the old text left there.
    std::memcpy(front_door, new_front_door, new_length + 1);
    std::printf("New front_door: '%s'\n", shown(front_door, front_door_room, code_page).c_str());
    // A report that cannot be written fails the run before the file changes.
    if (int error = flush_standard_output(); error != 0) {
        close_unwritten(stream);
        std::fprintf(stderr, "setdoor: standard output: %s\n", describe_error(error));
        return 255;
    }
    if (int error = write_in_place(stream, front_door_offset, front_door, new_length + 1);
        error != 0) {
        std::printf("Unable to rewrite bbscfg.dat\n");
        note_reason(error);
        return 255;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    let_writes_past_the_size_limit_fail();
    try {
        return show_or_set_front_door(argc, argv);
    } catch (const std::bad_alloc&) {
        return report_out_of_memory();
    }
}
