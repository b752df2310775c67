// The report lines that library code writes to the streams it is given,
// caught in temporary files and read back as text.
#pragma once

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "report_streams.h"

class CapturedReport {
public:
    // `one`: both streams in one file, as a shell's 2>&1 puts standard
    // output and standard error: `out` buffered, `errors` not, at one offset.
    enum class Files { two, one };

    explicit CapturedReport(Files files = Files::two)
        : out_(std::tmpfile()), errors_(files == Files::one ? same_file(out_) : std::tmpfile()) {}
    ~CapturedReport() {
        if (errors_ != nullptr) std::fclose(errors_);
        if (out_ != nullptr) std::fclose(out_);
    }
    CapturedReport(const CapturedReport&) = delete;
    CapturedReport& operator=(const CapturedReport&) = delete;

    ReportStreams streams() const { return {out_, errors_}; }
    // With `Files::one`, out() is the whole file.
    std::string out() const { return text_of(out_); }
    std::string errors() const { return text_of(errors_); }

private:
    static std::FILE* same_file(std::FILE* file) {
        if (file == nullptr) return nullptr;
#ifdef _WIN32
        std::FILE* other = _fdopen(_dup(_fileno(file)), "w");
#else
        std::FILE* other = fdopen(dup(fileno(file)), "w");
#endif
        if (other != nullptr) std::setvbuf(other, nullptr, _IONBF, 0);
        return other;
    }

    static std::string text_of(std::FILE* file) {
        if (file == nullptr) return "no temporary file";
        std::fflush(file);
        std::string text;
        std::rewind(file);
        for (int byte; (byte = std::fgetc(file)) != EOF;) text += static_cast<char>(byte);
        std::fseek(file, 0, SEEK_END);
        return text;
    }

    std::FILE* out_;
    std::FILE* errors_;
};
