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

// Every signal starts with its default action, whatever the suite was
// started with, and none is blocked, unless the test asks for it ignored.
// SIGXFSZ too: ignoring it is the program's own business.
void set_signals(const std::vector<int>& ignored_signals) {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        bool ignored = std::find(ignored_signals.begin(), ignored_signals.end(), signal_number) !=
                       ignored_signals.end();
        signal(signal_number, ignored ? SIG_IGN : SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void redirect_standard_output(StandardOutput output) {
    int fd = -1;
    switch (output) {
    case StandardOutput::collected: return;
    case StandardOutput::reader_gone: {
        int ends[2];
        if (pipe(ends) != 0) _exit(127);
        close(ends[0]);
        fd = ends[1];
        break;
    }
    case StandardOutput::full_device: fd = open("/dev/full", O_WRONLY); break;
    }
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
    close(fd);
}

// `program` is the file executed, argv[0] the name the program sees.
[[noreturn]] void start_child(const std::string& program, const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment,
                              const ProcessOptions& options, const std::optional<User>& user,
                              int out_fd, int err_fd) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(options.streams_joined ? out_fd : err_fd, STDERR_FILENO);
    redirect_standard_output(options.standard_output);
    if (user && !become(*user)) _exit(125);
    set_signals(options.ignored_signals);
    // A child ended by a signal that dumps core leaves no core file in the
    // directory that the test then looks at.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
        _exit(126);
    if (options.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                     static_cast<rlim_t>(options.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Last, so that the child's own preparations do not run short of memory.
    if (options.address_space_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                     static_cast<rlim_t>(options.address_space_limit)};
        setrlimit(RLIMIT_AS, &limit);
    }
    execv(program.c_str(), args.data());
    _exit(127);
}

// The program and the libraries that a child bound by permissions preloads
// live in the build folder, which that child's user may not be able to
// enter, as when the checkout lies in root's home or in a folder of mode
// 0700. They are copied into a fresh folder under the system's temporary
// directory that everyone may enter, removed again when the child is done.
class ReachableCopies {
public:
    ReachableCopies() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorac-test-programs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~ReachableCopies() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ReachableCopies(const ReachableCopies&) = delete;
    ReachableCopies& operator=(const ReachableCopies&) = delete;

    // The path of a copy of `file` that anyone may read and run. Each copy
    // gets a name of its own, as two files may share their last name.
    std::string copy(const std::string& file) {
        std::filesystem::path copied = path_ / (std::to_string(count_++) + "-" +
                                                std::filesystem::path(file).filename().string());
        std::filesystem::copy_file(file, copied);
        std::filesystem::permissions(copied, std::filesystem::perms(0755));
        return copied.string();
    }

    // `entry` with the library that an LD_PRELOAD entry names, as
    // preload_environment makes it, replaced by its copy.
    std::string with_copied_preload(const std::string& entry) {
        const std::string name = "LD_PRELOAD=";
        if (entry.rfind(name, 0) != 0) return entry;
        return name + copy(entry.substr(name.size()));
    }

private:
    std::filesystem::path path_;
    int count_ = 0;
};

// Both pipes are drained together so that a child filling one of them
// cannot stall while we wait on the other.
void drain(int out_fd, int err_fd, ProcessResult& result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) throw std::runtime_error("poll failed");
        for (int i = 0; i < 2; ++i) {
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
    std::optional<ReachableCopies> copies;
    std::string program = argv[0];
    std::vector<std::string> environment = options.environment;
    if (options.bound_by_permissions && geteuid() == 0) {
        user = unprivileged_user();
        if (!user) throw std::runtime_error("no user nobody to run a child bound by permissions");
        copies.emplace();
        // A relative name is found from the child's working directory, as exec finds it.
        std::filesystem::path file(program);
        if (file.is_relative() && !options.working_directory.empty())
            file = options.working_directory / file;
        program = copies->copy(file.string());
        for (std::string& entry : environment) entry = copies->with_copied_preload(entry);
    }
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        start_child(program, argv, environment, options, user, out_pipe[1], err_pipe[1]);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProcessResult result;
    drain(out_pipe[0], err_pipe[0], result);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return result;
}

void run_short_of_memory(const std::vector<std::string>& argv, ProcessOptions options,
                         const std::function<void()>& prepare,
                         const std::function<void(long, const ProcessResult&)>& check) {
    constexpr long page = 4096;
    const auto exits_cleanly = [&](long limit) {
        prepare();
        options.address_space_limit = limit;
        return run_process(argv, options).status == 0;
    };
    long failing = 1L << 20;  // too little for the system to load any program
    long enough = 1L << 28;
    if (!exits_cleanly(enough)) throw std::runtime_error("the run fails with 256 MiB");
    while (enough - failing > page) {
        long middle = (failing + enough) / 2 / page * page;
        (exits_cleanly(middle) ? enough : failing) = middle;
    }
    for (long limit = enough - 128 * page; limit <= enough; limit += page) {
        prepare();
        options.address_space_limit = limit;
        check(limit, run_process(argv, options));
    }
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
        if (lchown(path.c_str(), user->uid, user->gid) != 0)
            throw std::runtime_error("cannot give " + path.string() + " to user nobody");
    };
    give(path_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
        give(entry.path());
}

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
    std::filesystem::create_symlink(program, alias);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
