#include "output_file.h"
#include "output_file_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The signals that remove the temporary file: every signal whose default
// action ends the program and that a program may catch, save the four by
// which the processor reports a fault in the program's own instructions
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL). After one of those the program's
// memory, the temporary file's name in it, cannot be trusted to name the
// right file, and the sanitizers report them with handlers of their own.
// SIGXFSZ is not among them either: the programs ignore it for the whole
// run (file_size_limit.h).
constexpr int fixed_removal_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP, SIGABRT, SIGPIPE,   SIGALRM,
    SIGTERM,   SIGUSR1, SIGUSR2, SIGXCPU, SIGSYS,  SIGVTALRM, SIGPROF,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};

// The realtime signals end a program too. Their numbers are known only
// when the program runs, as the C library keeps the first few for itself.
template <typename Action>
void for_each_removal_signal(Action action) {
    for (int signal_number : fixed_removal_signals) action(signal_number);
#if defined(SIGRTMIN)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        action(signal_number);
#endif
}

// What the signal handler needs to remove the temporary file. It is set and
// cleared only while the signals that remove the file are blocked, and the
// handler is in place exactly while it is set.
int temporary_directory = -1;
char temporary_name[NAME_MAX + 1];
std::array<struct sigaction, NSIG> earlier_actions;
std::array<bool, NSIG> caught;

sigset_t removal_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for_each_removal_signal([&](int signal_number) { sigaddset(&set, signal_number); });
    return set;
}

}  // namespace

extern "C" {
// Ends the program as the signal would have without this handler, once the
// temporary file is gone.
static void remove_temporary_and_end(int signal_number) {
    unlinkat(temporary_directory, temporary_name, 0);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal_number);
}
}

namespace {

// Holds off the signals that remove the temporary file while its name is
// being set or cleared, so that the handler sees either no name or a whole
// one, and never misses a file that exists.
class RemovalSignalsBlocked {
public:
    RemovalSignalsBlocked() {
        sigset_t set = removal_signal_set();
        sigprocmask(SIG_BLOCK, &set, &earlier_mask_);
    }
    ~RemovalSignalsBlocked() { sigprocmask(SIG_SETMASK, &earlier_mask_, nullptr); }
    RemovalSignalsBlocked(const RemovalSignalsBlocked&) = delete;
    RemovalSignalsBlocked& operator=(const RemovalSignalsBlocked&) = delete;

private:
    sigset_t earlier_mask_{};
};

// With the removal signals blocked. `name` is never longer than NAME_MAX.
void watch_temporary(int directory, const std::string& name) {
    temporary_directory = directory;
    name.copy(temporary_name, NAME_MAX);
    temporary_name[std::min(name.size(), std::size_t{NAME_MAX})] = 0;
    struct sigaction removal {};
    removal.sa_handler = remove_temporary_and_end;
    removal.sa_mask = removal_signal_set();
    // Only a signal left at its default action ends the program: one that
    // was ignored stays ignored, and one that has a handler of its own (a
    // test harness's timer, say) keeps it.
    for_each_removal_signal([&](int signal_number) {
        auto i = static_cast<std::size_t>(signal_number);
        sigaction(signal_number, nullptr, &earlier_actions[i]);
        caught[i] = (earlier_actions[i].sa_flags & SA_SIGINFO) == 0 &&
                    earlier_actions[i].sa_handler == SIG_DFL;
        if (caught[i]) sigaction(signal_number, &removal, nullptr);
    });
}

// With the removal signals blocked.
void forget_temporary() {
    for_each_removal_signal([](int signal_number) {
        auto i = static_cast<std::size_t>(signal_number);
        if (caught[i]) sigaction(signal_number, &earlier_actions[i], nullptr);
        caught[i] = false;
    });
}

// The cause of the last failed open_output_file.
int open_error = 0;

bool note_open_failure(int error) {
    open_error = error;
    return false;
}

// A file's last failure, kept with the file because cleaning up after a
// failure changes errno.
class FailureReason {
public:
    void set(int error) { std::snprintf(text_, sizeof text_, "%s", std::strerror(error)); }
    void set_after_rename(int error) {
        std::snprintf(text_, sizeof text_,
                      "new file in place, but its directory could not be synced: %s",
                      std::strerror(error));
    }
    const char* text() const { return text_; }

private:
    char text_[200] = "";
};

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Works through a descriptor of the target's directory, so the temporary
// file's path is never longer than the target's, and the rename and the
// directory sync act on the same directory whatever happens to its path.
class ReplacingFile final : public OutputFile {
public:
    ReplacingFile(int directory, std::string target)
        : directory_(directory), target_(std::move(target)) {}
    ~ReplacingFile() override {
        abandon();
        close(directory_);
    }

    // Creates the temporary file with the permission bits `mode`. False
    // when that fails, with the cause given to note_open_failure.
    bool create(mode_t mode);

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        if (std::fwrite(data, size, count, stream_) == count) return true;
        failure_.set(errno);
        return false;
    }
    bool commit() override;
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        if (temporary_.empty()) return;
        RemovalSignalsBlocked blocked;
        unlinkat(directory_, temporary_.c_str(), 0);
        forget_temporary();
        temporary_.clear();
    }
    bool replaces_a_file() const override { return true; }
    const char* failure_reason() const override { return failure_.text(); }

private:
    bool close_written_file();
    bool put_in_place();

    int directory_;
    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    FailureReason failure_;
};

// The name is the target's, cut short where the file system needs it,
// with the process number and a try count behind it; O_EXCL makes it ours
// alone.
bool ReplacingFile::create(mode_t mode) {
    long name_max = fpathconf(directory_, _PC_NAME_MAX);
    if (name_max < 0 || name_max > NAME_MAX) name_max = NAME_MAX;
    constexpr long suffix_room = 16;  // ".<pid>.<try>" and the leading "."
    auto stem = static_cast<std::size_t>(std::max(name_max - suffix_room, 0L));
    std::string prefix(".");
    prefix.append(target_, 0, stem).append(".").append(std::to_string(getpid())).append(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + std::to_string(attempt);
        int fd = -1;
        {
            RemovalSignalsBlocked blocked;
            fd = openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) return note_open_failure(errno);
            temporary_ = std::move(name);
            watch_temporary(directory_, temporary_);
        }
        // fchmod rather than the open's mode, which the umask would cut.
        if (fchmod(fd, mode) != 0 || (stream_ = fdopen(fd, "wb")) == nullptr) {
            note_open_failure(errno);
            close(fd);
            abandon();
            return false;
        }
        return true;
    }
    return note_open_failure(EEXIST);
}

bool ReplacingFile::close_written_file() {
    bool written = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    if (!written) failure_.set(errno);
    bool closed = std::fclose(stream_) == 0;
    if (written && !closed) failure_.set(errno);
    stream_ = nullptr;
    return written && closed;
}

bool ReplacingFile::put_in_place() {
    RemovalSignalsBlocked blocked;
    if (renameat(directory_, temporary_.c_str(), directory_, target_.c_str()) != 0) {
        failure_.set(errno);
        return false;
    }
    forget_temporary();
    temporary_.clear();
    return true;
}

bool ReplacingFile::commit() {
    if (!close_written_file() || !put_in_place()) {
        abandon();
        return false;
    }
    if (fsync(directory_) != 0) {
        failure_.set_after_rename(errno);
        return false;
    }
    return true;
}

std::unique_ptr<OutputFile> open_failed(int error) {
    note_open_failure(error);
    return nullptr;
}

// The file a path finally names, through any chain of symbolic links, so
// that replacing it keeps the links. False with the cause in errno.
bool follow_links(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return false;
        std::string next(target, static_cast<std::size_t>(length));
        path = next[0] == '/' ? next : directory_of(path).append("/").append(next);
    }
    errno = ELOOP;
    return false;
}

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// False with the cause in errno.
bool may_write(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::unique_ptr<OutputFile> open_temporary_beside(const std::string& target, mode_t mode) {
    // Everything that may fail for want of memory comes before the
    // temporary file exists, so that nothing can be left behind.
    std::string name = name_of(target);
    int directory = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return open_failed(errno);
    auto file = std::make_unique<ReplacingFile>(directory, std::move(name));
    if (!file->create(mode)) return nullptr;
    return file;
}

}  // namespace

std::unique_ptr<OutputFile> open_output_file(const char* path) {
    std::string target = path;
    struct stat status {};
    // A name that ends in a slash can only be a directory.
    if (target.empty() || target.back() == '/')
        return open_failed(stat(path, &status) == 0 ? EISDIR : errno);
    if (stat(path, &status) != 0) {
        if (errno != ENOENT || !follow_links(target)) return open_failed(errno);
        return open_temporary_beside(target, creation_mode());
    }
    if (S_ISDIR(status.st_mode)) return open_failed(EISDIR);
    if (!S_ISREG(status.st_mode)) {
        std::FILE* stream = std::fopen(path, "wb");
        if (stream == nullptr) return open_failed(errno);
        return output_file_over_stream(stream);
    }
    if (!follow_links(target) || !may_write(target)) return open_failed(errno);
    return open_temporary_beside(target, status.st_mode & 07777);
}

const char* open_failure_reason() { return std::strerror(open_error); }

bool same_file(const char* first, const char* second) {
    struct stat first_status {};
    struct stat second_status {};
    return stat(first, &first_status) == 0 && stat(second, &second_status) == 0 &&
           first_status.st_dev == second_status.st_dev &&
           first_status.st_ino == second_status.st_ino;
}
