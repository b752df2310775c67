// The output file on Windows. A disk file (or a path that names nothing yet)
// is written to a temporary file beside it, which the system is told to
// delete when its handle closes: however the process ends before the commit,
// by Ctrl-C, a closed console or a crash, the temporary file goes with it.
// The commit flushes it to disk, keeps it, and moves it over the target.
//
// A reason is the system's own message where a Windows call failed, and the
// C runtime's where one of its calls set errno.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "output_file.h"
#include "output_file_stream.h"
#include "utf16_windows.h"

namespace {

// A failure's reason, kept with its file because cleaning up after a
// failure changes errno and the system's last error.
class FailureReason {
public:
    void set_from_errno(int error) { keep(std::strerror(error)); }
    void set_from_system(DWORD error) {
        wchar_t* text = nullptr;
        DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (length == 0) {
            std::snprintf(text_, sizeof text_, "Windows error %lu", error);
            return;
        }
        // The message ends in a line break of its own.
        while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
        int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), text_,
                                        sizeof text_ - 1, nullptr, nullptr);
        text_[bytes > 0 ? bytes : 0] = '\0';
        LocalFree(text);
    }
    const char* text() const { return text_; }

private:
    void keep(const char* words) { std::snprintf(text_, sizeof text_, "%s", words); }

    char text_[400] = "";
};

FailureReason open_failure;

std::unique_ptr<OutputFile> open_failed_with_errno(int error) {
    open_failure.set_from_errno(error);
    return nullptr;
}

std::unique_ptr<OutputFile> open_failed_with_system_error(DWORD error) {
    open_failure.set_from_system(error);
    return nullptr;
}

// A buffered binary stream over a handle, which the stream then owns. Null
// with the cause in errno.
std::FILE* stream_over(HANDLE handle) {
    int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        int error = errno;
        CloseHandle(handle);
        errno = error;
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        int error = errno;
        _close(descriptor);
        errno = error;
    }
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

    // False when that fails, with the cause in open_failure.
    bool create();

    bool write_items(const std::uint8_t* data, std::size_t size, std::size_t count) override {
        if (std::fwrite(data, size, count, stream_) == count) return true;
        failure_.set_from_errno(errno);
        return false;
    }
    bool commit() override;
    // Closing the stream deletes the temporary file, which is still marked so.
    void abandon() override {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
        temporary_.clear();
    }
    bool replaces_a_file() const override { return true; }
    const char* failure_reason() const override { return failure_.text(); }

private:
    bool keep_written_file();

    std::wstring target_;
    std::wstring temporary_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
    FailureReason failure_;
};

// Flushes the file to disk and takes back the order to delete it; the
// stream is closed either way, and the file deleted with it on a failure.
bool ReplacingFile::keep_written_file() {
    bool kept = false;
    if (std::fflush(stream_) != 0)
        failure_.set_from_errno(errno);
    else if (FlushFileBuffers(handle_) == 0 || !set_delete_on_close(handle_, false))
        failure_.set_from_system(GetLastError());
    else
        kept = true;
    bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (kept && !closed) {
        failure_.set_from_errno(errno);
        DeleteFileW(temporary_.c_str());
    }
    return kept && closed;
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
bool ReplacingFile::commit() {
    if (!keep_written_file()) {
        temporary_.clear();
        return false;
    }
    if (MoveFileExW(temporary_.c_str(), target_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        failure_.set_from_system(GetLastError());
        DeleteFileW(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

std::size_t name_start(const std::wstring& path) {
    std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// The longest name the volume of the target's directory takes, in UTF-16
// units; asked through the directory itself, which needs no access to the
// volume's device.
std::size_t longest_name(const std::wstring& directory) {
    HANDLE handle = CreateFileW(directory.empty() ? L"." : directory.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD longest = 0;
    bool known = handle != INVALID_HANDLE_VALUE &&
                 GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &longest, nullptr,
                                               nullptr, 0) != 0;
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known ? longest : 255;
}

// The name is the target's, cut short where the volume needs it, with the
// process number and a try count behind it; CREATE_NEW makes it ours alone.
bool ReplacingFile::create() {
    std::size_t start = name_start(target_);
    constexpr std::size_t suffix_room = 16;  // ".<pid>.<try>" and the leading "."
    std::size_t longest = longest_name(target_.substr(0, start));
    // Some systems tell of a name too long for the volume as of a file not
    // found, and would refuse it only when the written file is moved there.
    if (target_.size() - start > longest) {
        open_failure.set_from_system(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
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
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS) continue;
            open_failure.set_from_system(error);
            return false;
        }
        if (!set_delete_on_close(handle, true)) {
            open_failure.set_from_system(GetLastError());
            CloseHandle(handle);
            DeleteFileW(candidate.c_str());
            return false;
        }
        stream_ = stream_over(handle);
        if (stream_ == nullptr) {
            open_failure.set_from_errno(errno);
            return false;
        }
        handle_ = handle;
        temporary_ = std::move(candidate);
        return true;
    }
    open_failure.set_from_system(ERROR_FILE_EXISTS);
    return false;
}

bool is_directory(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unique_ptr<OutputFile> open_temporary_beside(std::wstring target) {
    auto file = std::make_unique<ReplacingFile>(std::move(target));
    if (!file->create()) return nullptr;
    return file;
}

// The handle for reading a file's identity; null when the path names none.
HANDLE open_for_identity(const char* path) {
    return CreateFileW(system_path(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::unique_ptr<OutputFile> open_output_file(const char* path) {
    std::wstring target = system_path(path);
    // A directory is told as such, as on POSIX systems, not as a want of
    // permission; a name that ends in a separator can be nothing else.
    if (is_directory(target)) return open_failed_with_errno(EISDIR);
    if (!target.empty() && (target.back() == L'/' || target.back() == L'\\'))
        return open_failed_with_system_error(
            GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES ? ERROR_PATH_NOT_FOUND
                                                                          : ERROR_DIRECTORY);
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return open_failed_with_system_error(error);
        return open_temporary_beside(std::move(target));
    }
    // Devices such as NUL and CON, and pipes, are written straight through.
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        std::FILE* stream = stream_over(probe);
        if (stream == nullptr) return open_failed_with_errno(errno);
        return output_file_over_stream(stream);
    }
    // The read-only attribute binds every user, also where the system lets
    // a privileged one open the file for writing all the same.
    BY_HANDLE_FILE_INFORMATION information{};
    bool known = GetFileInformationByHandle(probe, &information) != 0;
    DWORD error = GetLastError();
    CloseHandle(probe);
    if (!known) return open_failed_with_system_error(error);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return open_failed_with_errno(EACCES);
    return open_temporary_beside(std::move(target));
}

const char* open_failure_reason() { return open_failure.text(); }

// A file is known by its volume's serial number and its index on the
// volume, whatever path or hard link leads to it.
bool same_file(const char* first, const char* second) {
    BY_HANDLE_FILE_INFORMATION identities[2]{};
    const char* paths[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = open_for_identity(paths[i]);
        if (file == INVALID_HANDLE_VALUE) return false;
        bool known = GetFileInformationByHandle(file, &identities[i]) != 0;
        CloseHandle(file);
        if (!known) return false;
    }
    return identities[0].dwVolumeSerialNumber == identities[1].dwVolumeSerialNumber &&
           identities[0].nFileIndexHigh == identities[1].nFileIndexHigh &&
           identities[0].nFileIndexLow == identities[1].nFileIndexLow;
}
