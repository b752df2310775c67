// Runs one of the tools as a child process, the way an operator's shell
// would, and collects everything it leaves on its two streams.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Where the child's standard output goes: to `out`, to a pipe whose reader
// has gone before the child starts, or to a device that is always full
// (/dev/full; POSIX only).
enum class StandardOutput { collected, reader_gone, full_device };

struct ProcessOptions {
    std::string working_directory;              // empty: the test's own
    long file_size_limit = -1;                  // RLIMIT_FSIZE in bytes; -1: unlimited
    long address_space_limit = -1;              // RLIMIT_AS in bytes; -1: unlimited. POSIX only
    std::vector<std::string> environment = {};  // "NAME=value" entries added to the test's own
    // File permissions do not bind root: when the suite runs as root, the
    // child runs as user nobody instead, so that they bind it as they bind
    // anyone else. See TempDir::give_to_bound_child. The program and any
    // library it preloads are then run from copies that nobody can reach
    // wherever the build folder lies.
    bool bound_by_permissions = false;
    // Signals the child starts with ignored, as nohup leaves them; every
    // other signal has its default action and none is blocked. POSIX only.
    std::vector<int> ignored_signals = {};
    // Standard error goes where standard output goes, as with `>log 2>&1`:
    // both streams end up in `out`, in the order the child wrote them.
    bool streams_joined = false;
    StandardOutput standard_output = StandardOutput::collected;
};

// Exit statuses of a child that never reached the program: 125 it could not
// become nobody, 126 it could not enter its working directory, 127 the
// program could not be started.
struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal number
    int signal = 0;   // the signal that ended the child; 0 when it exited
    std::string out;
    std::string err;
};

// argv[0] is both the path executed and the name the program sees.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs argv under every limit, a page apart, from 512 KiB below the least
// one under which it exits with 0 up to that one: across the start-up of
// the program, where the system cannot even load it under the lowest, and
// on to the memory its work needs. The least limit is found by halving, as
// more memory never fails a run. `prepare` lays out the files before each
// run, `check` looks at each run's result, with its limit in bytes, and at
// the files it left. POSIX only.
void run_short_of_memory(const std::vector<std::string>& argv, ProcessOptions options,
                         const std::function<void()>& prepare,
                         const std::function<void(long, const ProcessResult&)>& check);

// The environment entries that load library into a child before every other
// library, for a shim that stands in for some of the C library's calls and
// hands the rest on.
std::vector<std::string> preload_environment(const std::string& library);

// Whether a child can be run bound by file permissions: always, unless the
// suite runs as root on a system without a user nobody.
bool permissions_can_bind_a_child();

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Gives the directory and everything in it, symbolic links themselves
    // but not what they point to, to the user a child bound by permissions
    // runs as. That child then meets the files as their owner, as it would
    // if the suite ran as an ordinary user. Does nothing unless the suite
    // runs as root; call it once the files are laid out.
    void give_to_bound_child() const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The names in the directory, sorted, in UTF-8, which is how the tools take
// them on every system; to show that a run left no file behind.
std::vector<std::string> entries(const TempDir& dir);

// For the few tests that hold on one kind of system only.
#if defined(_WIN32)
inline constexpr bool on_windows = true;
#else
inline constexpr bool on_windows = false;
#endif

// The words Windows has for one of its error codes, in UTF-8, as the tools
// give them; only on Windows.
std::string windows_error_text(unsigned long error);
inline constexpr unsigned long windows_path_not_found = 3;
inline constexpr unsigned long windows_access_denied = 5;
inline constexpr unsigned long windows_sharing_violation = 32;
inline constexpr unsigned long windows_name_too_long = 206;

// The reason a tool gives for a failure of the system: `posix` where the C
// library tells it, Windows' words for `windows_error` where Windows does.
inline std::string system_reason(const std::string& posix, unsigned long windows_error) {
    return on_windows ? windows_error_text(windows_error) : posix;
}

// The longest name the file system takes for a file in the directory.
std::size_t longest_file_name(const std::string& directory);

// Makes `alias` start `program`, as a symbolic link does (on Windows a
// copy named alias.exe).
void make_program_alias(const std::string& program, const std::string& alias);
