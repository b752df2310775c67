// Runs setdoor once per input, on a bbscfg.dat and an argument vector made
// from the input, and checks that only the front-door text can change: a
// rewrite leaves every byte but the new text and its zero byte as it was,
// and any other run, a help or version request among them, leaves the file,
// or its absence, exactly as it found it.
//
// An input is a selector byte, the argument text up to a zero byte, then the
// bytes of bbscfg.dat. Selector bits 0 and 1 give the arguments (none, the
// text, the text twice, none); bit 2 leaves bbscfg.dat out; bit 3 repeats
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

int setdoor_main(int argc, char** argv);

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

bool is_request(const Scene& scene) {
    const char* requests[] = {"--help", "-h", "-?", "/?", "--version"};
    return scene.args.size() == 1 &&
           std::find(std::begin(requests), std::end(requests), scene.args[0]) != std::end(requests);
}

std::string new_text(const Scene& scene) {
    return scene.args.size() == 1 && !is_request(scene) ? scene.args[0] : "";
}

// A value longer than 31 bytes is refused, leaving the file alone.
bool may_rewrite(const Scene& scene) {
    std::string text = new_text(scene);
    return scene.config_present && scene.config.size() == config_size && !text.empty() &&
           text.size() <= longest_front_door;
}

std::string expected_config(const Scene& scene) {
    if (!may_rewrite(scene)) return scene.config;
    std::string text = new_text(scene);
    std::string after = scene.config;
    after.replace(front_door_offset, text.size() + 1, text + '\0');
    return after;
}

// Where the outcome is settled: a request answered, shown only, or
// rewritten; a missing file and a value that is too long are not successes.
bool status_must_be_zero(const Scene& scene) {
    std::string text = new_text(scene);
    return is_request(scene) || (scene.config_present && (text.empty() || may_rewrite(scene)));
}

void check_outcome(const Scene& scene, int status) {
    std::ifstream file(config_path, std::ios::binary);
    require(file.is_open() == scene.config_present, "bbscfg.dat appeared or vanished");
    if (scene.config_present) {
        std::string after{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        require(after == expected_config(scene), "bbscfg.dat holds other bytes than it should");
    }
    require(status != 255, "rewriting failed");
    if (status_must_be_zero(scene)) require(status == 0, "status is not 0");
    const bool refused_as_too_long = new_text(scene).size() > longest_front_door;
    if (!scene.config_present && !is_request(scene) && !refused_as_too_long)
        require(status == 2, "a missing file does not give status 2");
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
