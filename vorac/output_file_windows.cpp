// The output file on Windows. A disk file (or a path that names nothing yet)
// is written to a temporary file beside it, which the system is told to
// delete when its handle closes: however the process ends before the commit,
// by Ctrl-C, a closed console or a crash, the temporary file goes with it.
// The commit flushes it to disk, keeps it, and moves it over the target.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "output_file.h"
#include "utf16_windows.h"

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

// A buffered binary stream over a handle, which the stream then owns.
std::FILE* stream_over(HANDLE handle) {
    int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) _close(descriptor);
    return stream;
}

bool set_delete_on_close(HANDLE handle, bool delete_it) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(delete_it)};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

class ReplacingFile final : public OutputFile {
public:
    explicit ReplacingFile(std::wstring target) : target_(std::move(target)) {}
    ~ReplacingFile() override { abandon(); }

    bool create();

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        return std::fwrite(data, size, count, stream_) == count;
    }
    bool commit() override {
        bool kept = std::fflush(stream_) == 0 && FlushFileBuffers(handle_) != 0 &&
                    set_delete_on_close(handle_, false);
        bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!kept || !closed ||
            MoveFileExW(temporary_.c_str(), target_.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            if (kept) DeleteFileW(temporary_.c_str());
            temporary_.clear();
            return false;
        }
        temporary_.clear();
        return true;
    }
    // Closing the stream deletes the temporary file, which is still marked so.
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        temporary_.clear();
    }

private:
    std::wstring target_;
    std::wstring temporary_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
};

std::size_t name_start(const std::wstring& path) {
    std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// The longest name the target's volume takes, in UTF-16 units.
std::size_t longest_name(const std::wstring& path) {
    wchar_t volume[MAX_PATH + 1];
    DWORD longest = 0;
    if (GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1) == 0 ||
        GetVolumeInformationW(volume, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) == 0)
        return 255;
    return longest;
}

// The name is the target's, cut short where the volume needs it, with the
// process number and a try count behind it; CREATE_NEW makes it ours alone.
bool ReplacingFile::create() {
    std::size_t start = name_start(target_);
    constexpr std::size_t suffix_room = 16;  // ".<pid>.<try>" and the leading "."
    std::size_t longest = longest_name(target_);
    std::size_t stem = longest > suffix_room ? longest - suffix_room : 0;
    std::wstring name = target_.substr(start, stem);
    // A name cut between the two halves of a surrogate pair would be no name.
    if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
    std::wstring prefix = target_.substr(0, start) + L"." + name + L"." +
                          std::to_wstring(GetCurrentProcessId()) + L".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate = prefix + std::to_wstring(attempt);
        HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        if (!set_delete_on_close(handle, true)) {
            CloseHandle(handle);
            DeleteFileW(candidate.c_str());
            return false;
        }
        stream_ = stream_over(handle);
        if (stream_ == nullptr) return false;
        handle_ = handle;
        temporary_ = std::move(candidate);
        return true;
    }
    return false;
}

// Names longer than the old limit of the Windows calls go in the long form,
// which takes a full path with backslashes only.
std::wstring system_path(const std::string& path) {
    std::wstring wide = utf16_from_utf8(path);
    if (wide.size() < MAX_PATH - 20) return wide;
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::unique_ptr<OutputFile> open_temporary_beside(std::wstring target) {
    auto file = std::make_unique<ReplacingFile>(std::move(target));
    if (!file->create()) return nullptr;
    return file;
}

}  // namespace

std::unique_ptr<OutputFile> open_output_file(const char* path) {
    std::string given = path;
    if (given.empty() || given.back() == '/' || given.back() == '\\') return nullptr;
    std::wstring target = system_path(given);
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
        return open_temporary_beside(std::move(target));
    }
    // Devices such as NUL and CON, and pipes, are written straight through.
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        std::FILE* stream = stream_over(probe);
        if (stream == nullptr) return nullptr;
        return std::make_unique<StreamFile>(stream);
    }
    // The read-only attribute binds every user, also where the system lets
    // a privileged one open the file for writing all the same.
    BY_HANDLE_FILE_INFORMATION information{};
    bool writable = GetFileInformationByHandle(probe, &information) != 0 &&
                    (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    CloseHandle(probe);
    if (!writable) return nullptr;
    return open_temporary_beside(std::move(target));
}
