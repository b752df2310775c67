/*
 * Runs programs for the tests on POSIX systems and gives them files and directories to work on.
 * run_process forks; the child sets up its streams, user, signals, directory and limits and then
 * executes the program, while the parent drains both pipes to their end and only then collects the
 * exit status. When the suite runs as root, a child bound by permissions runs as the user nobody,
 * so a TempDir has to be filled first, then handed over with give_to_bound_child, before the child
 * is started. Failed setup in the parent throws.
 */
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "address_sanitizer.h"

namespace {

// The ids are copied out because getpwnam returns static storage that a later lookup may
// overwrite.
struct User {
    uid_t uid;
    gid_t gid;
};

// The user a child bound by permissions runs as when the suite runs as
// root; nullopt when the suite does not, or there is no such user. Looked up
// before the fork, as the child may call only what is safe after one.
std::optional<User> unprivileged_user() {
    if (geteuid() != 0) return std::nullopt;
    const passwd* entry = getpwnam("nobody");
    if (entry == nullptr) return std::nullopt;
    return User{entry->pw_uid, entry->pw_gid};
}

// The groups go first: changing them needs the privilege that setuid gives up.
bool become(const User& user) {
    return setgroups(1, &user.gid) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

// Leaves by _exit, so the exit handlers and unflushed buffers copied from the suite do not run a
// second time. Status 125 means the user could not be changed, 126 the directory, 127 that execv
// failed.
[[noreturn]] void start_child(const std::vector<std::string>& argv, const ProcessOptions& options,
                              const std::optional<User>& user, int out_fd, int err_fd) {
    dup2(out_fd, STDOUT_FILENO);
    // Joined streams share one pipe, which keeps their output in the order written; result.err
    // then stays empty.
    dup2(options.streams_joined ? out_fd : err_fd, STDERR_FILENO);
    if (user && !become(*user)) _exit(125);
    // An ignored signal stays ignored across execv, so each of the three is set either way and the
    // child does not depend on how the suite was started.
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        bool ignored = std::find(options.ignored_signals.begin(), options.ignored_signals.end(),
                                 signal_number) != options.ignored_signals.end();
        signal(signal_number, ignored ? SIG_IGN : SIG_DFL);
    }
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
        _exit(126);
    // Zero is a real limit; only a negative value means none.
    if (options.file_size_limit >= 0) {
        // Without ignoring SIGXFSZ the child would die instead of seeing EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                     static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // putenv keeps the pointer and makes no copy, which holds here because options outlives the
    // call to execv.
    for (const std::string& entry : options.environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// Both pipes are drained together so that a child filling one of them
// cannot stall while we wait on the other.
void drain(int out_fd, int err_fd, ProcessResult& result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) throw std::runtime_error("poll failed");
        for (int i = 0; i < 2; ++i) {
            // poll passes over a negative descriptor and clears its revents, so a finished pipe is
            // not read again. A hang-up also sets revents, and the read that follows returns 0 and
            // closes the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    std::optional<User> user;
    if (options.bound_by_permissions && geteuid() == 0) {
        user = unprivileged_user();
        if (!user) throw std::runtime_error("no user nobody to run a child bound by permissions");
    }
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        start_child(argv, options, user, out_pipe[1], err_pipe[1]);
    }
    // The parent's write ends must be closed, or drain would never see the end of either pipe.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProcessResult result;
    drain(out_pipe[0], err_pipe[0], result);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A death by signal is reported as shells do it: SIGKILL, 9, gives 137. The signal field tells
    // that from a program that exits with 137 itself.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return result;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorac-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The sanitizer's runtime insists on being loaded first, but a shim that
// hands its calls on to the next library may come before it.
std::vector<std::string> preload_environment(const std::string& library) {
    std::vector<std::string> environment = {"LD_PRELOAD=" + library};
    if (address_sanitizer) {
        const char* asan_options = std::getenv("ASAN_OPTIONS");
        // Appended to the options already set, so those still reach the child.
        environment.push_back(
            "ASAN_OPTIONS=" + std::string(asan_options != nullptr ? asan_options : "") +
            ":verify_asan_link_order=0");
    }
    return environment;
}

bool permissions_can_bind_a_child() { return geteuid() != 0 || unprivileged_user().has_value(); }

void TempDir::give_to_bound_child() const {
    std::optional<User> user = unprivileged_user();
    if (!user) return;
    auto give = [&](const std::filesystem::path& path) {
        // lchown changes a symbolic link itself, so a link's target outside the directory keeps
        // its owner.
        if (lchown(path.c_str(), user->uid, user->gid) != 0)
            throw std::runtime_error("cannot give " + path.string() + " to user nobody");
    };
    give(path_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
        give(entry.path());
}

// A test may have taken away the owner's rights to the directory, which would block its removal.
// Errors go to ignored, as a destructor must not throw.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string windows_error_text(unsigned long /*error*/) {
    throw std::logic_error("Windows error texts exist only on Windows");
}

std::size_t longest_file_name(const std::string& directory) {
    return static_cast<std::size_t>(pathconf(directory.c_str(), _PC_NAME_MAX));
}

void make_program_alias(const std::string& program, const std::string& alias) {
    // A relative program path would be resolved from the alias's directory, not from the current
    // one.
    std::filesystem::create_symlink(program, alias);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
