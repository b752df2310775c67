// setdoor: show or set the front-door text of a Veskara 7.0 board.
//
// The board keeps its configuration in bbscfg.dat, a fixed-layout file of five
// blocks. The front-door text is a zero-ended string inside the first block,
// the header record. Run without a new text, setdoor prints the text it finds
// there; given exactly one non-empty argument, it stores that argument as the
// new text and writes the file back, leaving every other byte as it was.
// Everything is printed on standard output; the outcome is in the exit status.

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define fsync _commit
#else
#include <unistd.h>
#endif

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* config_name = "bbscfg.dat";
constexpr std::size_t config_size = 86400;
constexpr std::size_t header_size = 8004;
constexpr std::size_t front_door_offset = 7938;
constexpr std::size_t front_door_room = header_size - front_door_offset;
constexpr std::size_t longest_front_door = 31;

struct Block {
    std::size_t record_size;
    std::size_t record_count;
    std::size_t records_per_read;
};

// The five blocks of bbscfg.dat, end to end from offset 0. Only the header
// record is looked into; the rest is carried through as it was read.
constexpr std::array<Block, 5> layout{{
    {header_size, 1, 1},
    {1104, 32, 1},
    {1104, 32, 1},
    {1140, 6, 6},
    {30, 30, 30},
}};

using Image = std::array<std::vector<char>, layout.size()>;

enum class ReadOutcome { whole, other_length, failed };

// Bytes a short file does not supply stay zero, so its text still reads as a
// string that ends inside the header record.
Image zeroed_image() {
    Image image;
    for (std::size_t i = 0; i < layout.size(); ++i)
        image[i].assign(layout[i].record_size * layout[i].record_count, '\0');
    return image;
}

// A directory can be opened for reading here but can never be a board
// configuration, so it is treated like a missing file.
std::FILE* open_config() {
    std::FILE* file = std::fopen(config_name, "rb");
    if (file == nullptr) return nullptr;
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Read in items of one byte: with record-sized items, the bytes of a record
// that a short file supplies only in part would be left indeterminate.
ReadOutcome read_image(std::FILE* file, Image& image) {
    std::size_t supplied = 0;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        std::size_t piece = layout[i].record_size * layout[i].records_per_read;
        for (std::size_t offset = 0; offset < image[i].size(); offset += piece)
            supplied += std::fread(image[i].data() + offset, 1, piece, file);
    }
    bool more_follows = std::fgetc(file) != EOF;
    if (std::ferror(file)) return ReadOutcome::failed;
    if (supplied != config_size || more_follows) return ReadOutcome::other_length;
    return ReadOutcome::whole;
}

// The image is written over the file in place, never after cutting it: the
// file is known to be as long as the image, and the two differ only in the
// front-door text, so a full disk or a crash part-way can neither shorten the
// file nor change a byte outside the text. The file also keeps its
// permissions, owner and links. fsync makes success mean the bytes are on disk.
bool rewrite_config(const Image& image) {
#if defined(_WIN32)
    // The read-only attribute binds every user, also where the system lets
    // a privileged one open the file for writing all the same.
    DWORD attributes = GetFileAttributesW(L"bbscfg.dat");
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
#endif
    std::FILE* file = std::fopen(config_name, "r+b");
    if (file == nullptr) return false;
    bool written = true;
    for (const std::vector<char>& block : image)
        written = written && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    written = written && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Front Door Configuration for Veskara 7.0\n");
    std::printf("%s \"<new front_door>\"\n", argc > 0 ? argv[0] : "");

    // Any other number of arguments is most often a text with blanks typed
    // without quotes, so it only shows the current text.
    const char* new_front_door = argc == 2 ? argv[1] : "";
    std::size_t new_length = std::strlen(new_front_door);
    if (new_length > longest_front_door) {
        std::printf("New front_door is longer than 31 characters\n");
        return 1;
    }

    std::FILE* file = open_config();
    if (file == nullptr) {
        std::printf("Cannot find bbscfg.dat\n");
        return 0;
    }
    Image image = zeroed_image();
    ReadOutcome outcome = read_image(file, image);
    std::fclose(file);
    if (outcome == ReadOutcome::failed) {
        std::printf("Cannot read bbscfg.dat\n");
        return 2;
    }

    // An old text may run to the end of the header record without a zero byte.
    char* front_door = image[0].data() + front_door_offset;
    std::printf("Old front_door: '%.*s'\n", static_cast<int>(front_door_room), front_door);
    if (new_length == 0) return 0;
    if (outcome == ReadOutcome::other_length) {
        std::printf("bbscfg.dat is not 86400 bytes long, not rewritten\n");
        return 2;
    }

    // The bytes after the new zero byte keep whatever the old text left there.
    std::memcpy(front_door, new_front_door, new_length + 1);
    std::printf("New front_door: '%s'\n", front_door);
    if (!rewrite_config(image)) {
        std::printf("Unable to rewrite bbscfg.dat\n");
        return 255;
    }
    return 0;
}
