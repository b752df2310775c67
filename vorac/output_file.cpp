#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool sync_directory(const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

class ReplacingFile final : public OutputFile {
public:
    ReplacingFile(std::FILE* stream, std::string temporary, std::string target)
        : stream_(stream), temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~ReplacingFile() override { abandon(); }

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        return std::fwrite(data, size, count, stream_) == count;
    }
    bool commit() override {
        bool synced = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
        bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!synced || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            std::remove(temporary_.c_str());
            return false;
        }
        temporary_.clear();
        return sync_directory(directory_of(target_));
    }
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        if (!temporary_.empty()) std::remove(temporary_.c_str());
        temporary_.clear();
    }

private:
    std::FILE* stream_;
    std::string temporary_;
    std::string target_;
};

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
    std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = directory_of(target) + "/." + name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return nullptr;
    std::FILE* stream = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        close(fd);
        std::remove(temporary.c_str());
        return nullptr;
    }
    return std::make_unique<ReplacingFile>(stream, temporary, target);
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
