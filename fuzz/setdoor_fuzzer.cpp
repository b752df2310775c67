// Runs setdoor once per input, on a bbscfg.dat and an argument vector made
// from the input, and checks that only the front-door text can change: a
// rewrite leaves every byte but the new text and its zero byte as it was,
// and any other run, a help or version request among them, leaves the file,
// or its absence, exactly as it found it.
//
// An input is a selector byte, the argument text up to a zero byte, then the
// bytes of bbscfg.dat. Selector bits 0 and 1 give the arguments (none, the
// text, the text twice, `--` and the text); bit 2 leaves bbscfg.dat out; bit 3 repeats
// the file's bytes to exactly 86400, so that small inputs reach the rewrite
// and an old text of any shape.
//
// setdoor works in the current directory, so each run goes into a directory
// of its own and back; run the fuzzer with an absolute -artifact_prefix.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setdoor.h"

namespace {

constexpr std::size_t config_size = 86400;
constexpr std::size_t front_door_offset = 7938;
constexpr std::size_t longest_front_door = 31;

std::string work_dir;
std::string config_path;

[[noreturn]] void violated(const char* property) {
    std::fprintf(stderr, "setdoor_fuzzer: %s\n", property);
    std::abort();
}

void require(bool holds, const char* property) {
    if (!holds) violated(property);
}

struct Scene {
    std::vector<std::string> args;  // after the program path
    bool config_present = false;
    std::string config;
};

std::string repeated_to_full_size(const std::string& bytes) {
    if (bytes.empty()) return std::string(config_size, '\0');
    std::string full;
    while (full.size() < config_size) full += bytes;
    full.resize(config_size);
    return full;
}

Scene scene_from_input(const std::uint8_t* data, std::size_t size) {
    Scene scene;
    if (size == 0) return scene;
    const std::uint8_t selector = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const std::size_t rest_size = size - 1;
    const std::size_t text_size = strnlen(rest, rest_size);
    const std::string text(rest, text_size);
    if ((selector & 3) == 1) scene.args = {text};
    if ((selector & 3) == 2) scene.args = {text, text};
    if ((selector & 3) == 3) scene.args = {"--", text};
    scene.config_present = (selector & 4) == 0;
    if (text_size < rest_size) scene.config.assign(rest + text_size + 1, rest_size - text_size - 1);
    if ((selector & 8) != 0) scene.config = repeated_to_full_size(scene.config);
    return scene;
}

void lay_out(const Scene& scene) {
    std::remove(config_path.c_str());
    if (!scene.config_present) return;
    std::FILE* file = std::fopen(config_path.c_str(), "wb");
    require(file != nullptr, "bbscfg.dat cannot be created");
    require(std::fwrite(scene.config.data(), 1, scene.config.size(), file) == scene.config.size(),
            "bbscfg.dat cannot be written");
    require(std::fclose(file) == 0, "bbscfg.dat cannot be closed");
}

int run_setdoor(const Scene& scene) {
    std::vector<std::string> args = {"setdoor"};
    args.insert(args.end(), scene.args.begin(), scene.args.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    char fuzzer_dir[4096];
    require(getcwd(fuzzer_dir, sizeof fuzzer_dir) != nullptr, "no current directory");
    require(chdir(work_dir.c_str()) == 0, "cannot enter the work directory");
    int status = setdoor_main(static_cast<int>(args.size()), argv.data());
    require(chdir(fuzzer_dir) == 0, "cannot go back to the fuzzer's directory");
    return status;
}

// What setdoor makes of the arguments: options anywhere before `--`, each
// at most once, and `--help` or `--version` there a request.
struct Reading {
    bool request = false;
    bool wrong = false;      // an unknown option, one given twice or lacking its value
    bool code_page = false;  // --code-page was given
    std::vector<std::string> texts;
    bool first_text_after_end = false;
};

Reading read_arguments(const Scene& scene) {
    Reading reading;
    const std::vector<std::string>& args = scene.args;
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "-?" || args[0] == "/?")) {
        reading.request = true;
        return reading;
    }
    bool ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (ended || !arg.starts_with("--")) {
            if (reading.texts.empty()) reading.first_text_after_end = ended;
            reading.texts.push_back(arg);
        } else if (arg == "--") {
            ended = true;
        } else if (arg == "--help" || arg == "--version") {
            reading.request = true;
        } else if (arg.starts_with("--code-page=") || (arg == "--code-page" && ++i < args.size())) {
            reading.wrong |= reading.code_page;
            reading.code_page = true;
        } else {
            reading.wrong = true;
        }
    }
    if (reading.request) reading.texts.clear();
    return reading;
}

bool is_request(const Scene& scene) { return read_arguments(scene).request; }

// A code page that the options set converts the text on its way in; for
// those runs only the bytes outside the text's room are held to.
bool sets_code_page(const Scene& scene) {
    Reading reading = read_arguments(scene);
    return reading.code_page && !reading.request && !reading.wrong;
}

std::vector<std::string> texts(const Scene& scene) { return read_arguments(scene).texts; }

// A wrong command line, or a lone text that begins like an option, with no
// `--` before it.
bool is_unknown_option(const Scene& scene) {
    Reading reading = read_arguments(scene);
    if (reading.request) return false;
    if (reading.wrong) return true;
    return reading.texts.size() == 1 && !reading.first_text_after_end &&
           (reading.texts[0].starts_with('-') || reading.texts[0].starts_with('/'));
}

std::string new_text(const Scene& scene) {
    std::vector<std::string> given = texts(scene);
    return given.size() == 1 && !is_unknown_option(scene) ? given[0] : "";
}

// Refused before bbscfg.dat is looked at: an unknown option, and a value
// longer than 31 bytes.
bool refused_at_once(const Scene& scene) {
    return is_unknown_option(scene) || new_text(scene).size() > longest_front_door;
}

bool may_rewrite(const Scene& scene) {
    return scene.config_present && scene.config.size() == config_size && !new_text(scene).empty() &&
           !refused_at_once(scene);
}

std::string expected_config(const Scene& scene) {
    if (!may_rewrite(scene)) return scene.config;
    std::string text = new_text(scene);
    std::string after = scene.config;
    after.replace(front_door_offset, text.size() + 1, text + '\0');
    return after;
}

int expected_status(const Scene& scene) {
    if (is_request(scene)) return 0;
    if (refused_at_once(scene)) return 1;
    if (!scene.config_present) return 2;
    if (texts(scene).size() > 1) return 1;
    if (new_text(scene).empty()) return 0;
    return may_rewrite(scene) ? 0 : 2;
}

void check_room_only(const Scene& scene, const std::string& after) {
    require(after.size() == scene.config.size(), "bbscfg.dat changed its length");
    const std::size_t room_end = front_door_offset + longest_front_door + 1;
    for (std::size_t at = 0; at < after.size(); ++at)
        if (at < front_door_offset || at >= room_end)
            require(after[at] == scene.config[at], "a byte outside the text changed");
}

void check_outcome(const Scene& scene, int status) {
    std::ifstream file(config_path, std::ios::binary);
    require(file.is_open() == scene.config_present, "bbscfg.dat appeared or vanished");
    require(status != 255, "rewriting failed");
    std::string after{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (sets_code_page(scene)) {
        if (scene.config_present) check_room_only(scene, after);
        return;
    }
    if (scene.config_present)
        require(after == expected_config(scene), "bbscfg.dat holds other bytes than it should");
    require(status == expected_status(scene), "the status is not the one expected");
}

void remove_work_dir() {
    std::remove(config_path.c_str());
    std::remove(work_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/setdoor_fuzzer.XXXXXX";
    require(mkdtemp(dir) != nullptr, "no temporary directory");
    work_dir = dir;
    config_path = work_dir + "/bbscfg.dat";
    std::atexit(remove_work_dir);
    // setdoor prints its banner and usage on every run.
    require(std::freopen("/dev/null", "w", stdout) != nullptr, "standard output not redirected");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scene scene = scene_from_input(data, size);
    lay_out(scene);
    int status = run_setdoor(scene);
    check_outcome(scene, status);
    return 0;
}
