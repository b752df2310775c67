// The report lines that library code writes to the streams it is given,
// caught in files of a temporary directory and read back as text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "process.h"
#include "report_streams.h"

class CapturedReport {
public:
    // `one`: both streams in one file, as a shell's 2>&1 puts standard
    // output and standard error: `out` buffered, `errors` not, at one offset.
    enum class Files { two, one };

    // Not std::tmpfile(): on Windows it takes a name that test processes
    // running side by side can both take, and then one of them gets none.
    explicit CapturedReport(Files files = Files::two)
        : out_(opened(dir_.file("out"))),
          errors_(files == Files::one ? same_file(out_) : opened(dir_.file("errors"))) {}
    ~CapturedReport() {
        std::fclose(errors_);
        std::fclose(out_);
    }
    CapturedReport(const CapturedReport&) = delete;
    CapturedReport& operator=(const CapturedReport&) = delete;

    ReportStreams streams() const { return {out_, errors_}; }
    // With `Files::one`, out() is the whole file.
    std::string out() const { return text_of(out_); }
    std::string errors() const { return text_of(errors_); }

private:
    // The path is UTF-8, as the tools take paths on every system.
    static std::FILE* opened(const std::string& path) {
#ifdef _WIN32
        std::filesystem::path name(std::u8string(path.begin(), path.end()));
        std::FILE* file = _wfopen(name.c_str(), L"w+b");
#else
        std::FILE* file = std::fopen(path.c_str(), "w+b");
#endif
        if (file == nullptr) throw std::runtime_error("cannot create " + path);
        return file;
    }

    static std::FILE* same_file(std::FILE* file) {
#ifdef _WIN32
        std::FILE* other = _fdopen(_dup(_fileno(file)), "w");
#else
        std::FILE* other = fdopen(dup(fileno(file)), "w");
#endif
        if (other == nullptr) throw std::runtime_error("cannot share the report's file");
        std::setvbuf(other, nullptr, _IONBF, 0);
        return other;
    }

    static std::string text_of(std::FILE* file) {
        std::fflush(file);
        std::string text;
        std::rewind(file);
        for (int got; (got = std::fgetc(file)) != EOF;) text += static_cast<char>(got);
        std::fseek(file, 0, SEEK_END);
        return text;
    }

    TempDir dir_;  // first, so that it is made before the files and removed after
    std::FILE* out_;
    std::FILE* errors_;
};
