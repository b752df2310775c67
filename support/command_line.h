// The command lines of the three programs, in GNU style. An option is taken
// wherever it stands, until `--`, after which every argument is an operand;
// the operands keep their order. `--help` and `--version` anywhere before
// `--` are requests that the program answers alone; `-h`, `-?` and `/?` are
// requests only as the one argument, as they always were. Any other
// argument that begins with `--` before a `--` is an unknown option, so a
// file or text that begins with `--` is given after `--`; an argument that
// begins with a single `-` is an operand like any other.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class OptionValue {
    none,      // `--NAME` alone
    required,  // `--NAME=VALUE` or `--NAME VALUE`
};

struct Option {
    const char* name;  // such as "--code-page"
    OptionValue value;
};

// A program's own facts that its command line and help speak of.
struct Program {
    const char* name;     // as its lines, its manual and its executable name it
    const char* version;  // such as "2.50"
    std::span<const Option> options;
};

enum class CommandLineRequest {
    run,      // do the program's work with the options and operands
    help,     // print the help and do nothing else
    version,  // print the version line and do nothing else
    wrong,    // the command line is wrong: `fault` says why
};

// What made a command line wrong: an unknown option and an option given twice
// are told in their one line; an option that lacks its value is followed by
// the usage line, as it always was.
enum class CommandLineFault {
    none,
    unknown_option,
    given_twice,
    missing_value,
};

struct GivenOption {
    const Option* option;
    const char* value;  // empty for an option that takes none
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::run;
    std::vector<GivenOption> given;
    std::vector<const char*> operands;
    // How many of the operands stand before `--`: all when there is none.
    std::size_t operands_before_end = 0;
    // For a wrong command line, its first fault in the order of the
    // arguments as one line, headed by the program's name, with its line
    // break: an unknown option, an option given twice, or one that lacks its
    // value.
    std::string fault;
    CommandLineFault fault_kind = CommandLineFault::none;
};

// A request anywhere before `--` is answered whatever else the command line
// holds, the first of them if there are several.
CommandLine read_command_line(const Program& program, int argc, char** argv);

// Whether the usage line follows the fault's line.
bool usage_follows_fault(const CommandLine& line);

// The value given for the option of that name; null when it was not given.
const char* option_value(const CommandLine& line, std::string_view name);

// Whether the operand came after `--`, and so is taken whatever it looks like.
bool follows_end_of_options(const CommandLine& line, std::size_t operand);

// The number of insertions, deletions, substitutions and swaps of two
// neighbouring bytes that turn one text into the other (the Damerau-Levenshtein
// distance in its optimal string alignment form: no text is edited twice).
std::size_t edit_distance(std::string_view from, std::string_view to);

// "VORAC (vorac_tools) 2.50", with its line break.
std::string version_line(const Program& program);

// Where the program's manual is read: a man page, or on Windows, which has no
// man, the text beside the program.
std::string manual_hint(const Program& program);

// The code pages for a help text: "Code pages: 437, ...", wrapped to lines
// of 79 characters at most, with their line breaks.
std::string code_page_lines();
