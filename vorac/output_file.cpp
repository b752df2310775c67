#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

namespace {

class StreamFile final : public OutputFile {
public:
    explicit StreamFile(std::FILE* stream) : stream_(stream) {}
    ~StreamFile() override { abandon(); }

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        return std::fwrite(data, size, count, stream_) == count;
    }
    bool commit() override {
        bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        return closed;
    }
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
    }

private:
    std::FILE* stream_;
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

    // Creates the temporary file with the permission bits `mode`.
    bool create(mode_t mode);

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        return std::fwrite(data, size, count, stream_) == count;
    }
    bool commit() override {
        bool synced = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
        bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!synced || !closed ||
            renameat(directory_, temporary_.c_str(), directory_, target_.c_str()) != 0) {
            abandon();
            return false;
        }
        temporary_.clear();
        return fsync(directory_) == 0;
    }
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        if (!temporary_.empty()) unlinkat(directory_, temporary_.c_str(), 0);
        temporary_.clear();
    }

private:
    int directory_;
    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

// The name is the target's, cut short where the file system needs it,
// with the process number and a try count behind it; O_EXCL makes it ours
// alone.
bool ReplacingFile::create(mode_t mode) {
    long name_max = fpathconf(directory_, _PC_NAME_MAX);
    if (name_max < 0) name_max = NAME_MAX;
    constexpr long suffix_room = 16;  // ".<pid>.<try>" and the leading "."
    auto stem = static_cast<std::size_t>(std::max(name_max - suffix_room, 0L));
    std::string prefix(".");
    prefix.append(target_, 0, stem).append(".").append(std::to_string(getpid())).append(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + std::to_string(attempt);
        int fd = openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        temporary_ = std::move(name);
        // fchmod rather than the open's mode, which the umask would cut.
        if (fchmod(fd, mode) != 0 || (stream_ = fdopen(fd, "wb")) == nullptr) {
            close(fd);
            abandon();
            return false;
        }
        return true;
    }
    return false;
}

// The file a path finally names, through any chain of symbolic links, so
// that replacing it keeps the links.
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
    return false;
}

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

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
    if (directory < 0) return nullptr;
    auto file = std::make_unique<ReplacingFile>(directory, std::move(name));
    if (!file->create(mode)) return nullptr;
    return file;
}

}  // namespace

std::unique_ptr<OutputFile> open_output_file(const char* path) {
    std::string target = path;
    if (target.empty() || target.back() == '/') return nullptr;
    struct stat status {};
    if (stat(path, &status) != 0) {
        if (errno != ENOENT || !follow_links(target)) return nullptr;
        return open_temporary_beside(target, creation_mode());
    }
    if (S_ISDIR(status.st_mode)) return nullptr;
    if (!S_ISREG(status.st_mode)) {
        std::FILE* stream = std::fopen(path, "wb");
        if (stream == nullptr) return nullptr;
        return std::make_unique<StreamFile>(stream);
    }
    if (!follow_links(target) || !may_write(target)) return nullptr;
    return open_temporary_beside(target, status.st_mode & 07777);
}

bool same_file(const char* first, const char* second) {
    struct stat first_status {};
    struct stat second_status {};
    return stat(first, &first_status) == 0 && stat(second, &second_status) == 0 &&
           first_status.st_dev == second_status.st_dev &&
           first_status.st_ino == second_status.st_ino;
}
