// Runs one of the tools as a child process, the way an operator's shell
// would, and collects everything it leaves on its two streams.
#pragma once

#include <string>
#include <vector>

struct ProcessOptions {
    std::string working_directory;              // empty: the test's own
    long file_size_limit = -1;                  // RLIMIT_FSIZE in bytes; -1: unlimited
    std::vector<std::string> environment = {};  // "NAME=value" entries added to the test's own
};

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// argv[0] is both the path executed and the name the program sees.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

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

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// For the few tests that hold on one kind of system only.
#if defined(_WIN32)
inline constexpr bool on_windows = true;
#else
inline constexpr bool on_windows = false;
#endif

// False where the tests' user may write a file whatever its protection
// says, as root may on POSIX systems.
bool write_protection_binds();

// The longest name the file system takes for a file in the directory.
std::size_t longest_file_name(const std::string& directory);

// Makes `alias` start `program`, as a symbolic link does (on Windows a
// copy named alias.exe).
void make_program_alias(const std::string& program, const std::string& alias);
