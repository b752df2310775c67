// The Windows side of running a tool as a child process: the arguments are
// quoted into one command line the way the C runtime splits it again, and
// the child's two streams go to temporary files that are read once it ends.
#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "process.h"
#include "utf16_windows.h"

namespace {

// Backslashes are literal except before a double quote, where each pair
// stands for one backslash; so they are doubled only there and at the end.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

// The program's own name is read up to the next blank or quote, without
// escapes.
std::wstring command_line(const std::vector<std::string>& argv) {
    std::wstring program = utf16_from_utf8(argv[0]);
    std::wstring line =
        program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
    for (std::size_t i = 1; i < argv.size(); ++i) line += L" " + quoted(utf16_from_utf8(argv[i]));
    return line;
}

bool is_relative(const std::wstring& path) {
    return !(path.size() >= 2 && (path[1] == L':' || path[0] == L'\\' || path[0] == L'/'));
}

// The file to start: a relative name is found from the child's working
// directory, as it would be by a POSIX exec there, and ".exe" is added where
// the name has none.
std::wstring program_file(const std::string& name, const ProcessOptions& options) {
    std::wstring path = utf16_from_utf8(name);
    if (is_relative(path) && !options.working_directory.empty())
        path = utf16_from_utf8(options.working_directory) + L"\\" + path;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) path += L".exe";
    return path;
}

HANDLE inheritable_temporary_file() {
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 ||
        GetTempFileNameW(directory, L"out", 0, name) == 0)
        throw std::runtime_error("no temporary file for a child's stream");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a child's stream");
    return file;
}

std::string read_from_start(HANDLE file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0)
        bytes.append(chunk, got);
    return bytes;
}

// The test's own environment with the entries added, as a block of
// zero-ended strings.
std::wstring environment_block(const std::vector<std::string>& added) {
    std::wstring block;
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1)
        block.append(entry).push_back(L'\0');
    FreeEnvironmentStringsW(current);
    for (const std::string& entry : added) block.append(utf16_from_utf8(entry)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (options.file_size_limit >= 0)
        throw std::runtime_error("Windows has no file size limit for a process");
    HANDLE out = inheritable_temporary_file();
    HANDLE err = inheritable_temporary_file();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
    if (options.standard_output == StandardOutput::full_device)
        throw std::runtime_error("Windows has no device that is always full");
    HANDLE unread_pipe = nullptr;
    if (options.standard_output == StandardOutput::reader_gone) {
        HANDLE reader = nullptr;
        if (CreatePipe(&reader, &unread_pipe, &inherit, 0) == 0)
            throw std::runtime_error("CreatePipe failed");
        CloseHandle(reader);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = unread_pipe != nullptr ? unread_pipe : out;
    startup.hStdError = options.streams_joined ? out : err;
    std::wstring application = program_file(argv[0], options);
    std::wstring line = command_line(argv);
    std::wstring directory = utf16_from_utf8(options.working_directory);
    std::wstring environment = environment_block(options.environment);
    PROCESS_INFORMATION child{};
    bool started = false;
    // Under Wine, where the system refuses to turn address randomisation off
    // (see cmake/run-under-wine), a child now and then dies while Wine starts
    // it, before the program runs, and CreateProcess fails. Such a start is
    // tried again, twice at most, and only while the program is there to be
    // started; a program that started is never run again, however it ended.
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0 && GetFileAttributesW(application.c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        std::wstring writable_line = line;
        started =
            CreateProcessW(application.c_str(), writable_line.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, environment.data(),
                           directory.empty() ? nullptr : directory.c_str(), &startup, &child) != 0;
    }
    CloseHandle(in);
    if (unread_pipe != nullptr) CloseHandle(unread_pipe);
    ProcessResult result;
    if (started) {
        WaitForSingleObject(child.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(child.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    } else {
        result.status = 127;
    }
    result.out = read_from_start(out);
    result.err = read_from_start(err);
    CloseHandle(out);
    CloseHandle(err);
    return result;
}

void run_short_of_memory(const std::vector<std::string>&, ProcessOptions,
                         const std::function<void()>&,
                         const std::function<void(long, const ProcessResult&)>&) {
    throw std::runtime_error("Windows sets no limit on a process's address space");
}

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, base) == 0) throw std::runtime_error("no temporary directory");
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::wstring candidate = std::wstring(base) + L"vorac-test-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(GetTickCount() + attempt);
        if (CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
            path_ = utf8_from_utf16(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

namespace {

// Read-only files and directories are made writable first, as Windows
// deletes neither.
void remove_tree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (DeleteFileW(path.c_str()) == 0) RemoveDirectoryW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") remove_tree(path + L"\\" + name);
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

TempDir::~TempDir() { remove_tree(utf16_from_utf8(path_)); }

std::string read_file(const std::string& path) {
    std::FILE* file = _wfopen(utf16_from_utf8(path).c_str(), L"rb");
    if (file == nullptr) throw std::runtime_error("cannot read " + path);
    std::string bytes;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw std::runtime_error("cannot read " + path);
    return bytes;
}

// The read-only attribute binds every user, so a child is always bound by
// it, and the directory needs no other owner.
bool permissions_can_bind_a_child() { return true; }

void TempDir::give_to_bound_child() const {}

std::vector<std::string> preload_environment(const std::string& /*library*/) {
    throw std::logic_error("Windows has no LD_PRELOAD");
}

std::string windows_error_text(unsigned long error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text, length);
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r')) words.pop_back();
    return utf8_from_utf16(words);
}

std::size_t longest_file_name(const std::string& directory) {
    wchar_t volume[MAX_PATH + 1];
    DWORD longest = 0;
    if (GetVolumePathNameW(utf16_from_utf8(directory).c_str(), volume, MAX_PATH + 1) == 0 ||
        GetVolumeInformationW(volume, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) == 0)
        throw std::runtime_error("cannot tell the longest name in " + directory);
    return longest;
}

void make_program_alias(const std::string& program, const std::string& alias) {
    if (CopyFileW(utf16_from_utf8(program).c_str(), utf16_from_utf8(alias + ".exe").c_str(),
                  TRUE) == 0)
        throw std::runtime_error("cannot copy " + program);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* file = _wfopen(utf16_from_utf8(path).c_str(), L"wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}
