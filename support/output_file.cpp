// What the output file is alike in on every system: a stream written straight
// through, whose failures the C library tells in errno.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output_file_stream.h"

namespace {

class StreamFile final : public OutputFile {
public:
    explicit StreamFile(std::FILE* stream) : stream_(stream) {}
    ~StreamFile() override { abandon(); }

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        if (std::fwrite(data, size, count, stream_) == count) return true;
        fail(errno);
        return false;
    }
    bool commit() override {
        bool closed = std::fclose(stream_) == 0;
        if (!closed) fail(errno);
        stream_ = nullptr;
        return closed;
    }
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
    }
    bool replaces_a_file() const override { return false; }
    const char* failure_reason() const override { return failure_; }

private:
    // Kept with the file because cleaning up after a failure changes errno.
    void fail(int error) { std::snprintf(failure_, sizeof failure_, "%s", std::strerror(error)); }

    std::FILE* stream_;
    char failure_[200] = "";
};

}  // namespace

std::unique_ptr<OutputFile> output_file_over_stream(std::FILE* stream) {
    return std::make_unique<StreamFile>(stream);
}
