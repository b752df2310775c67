/*
 * Turns the arguments into a CommandLine in one pass, and builds the texts that go with it: fault
 * lines, the version line, the manual hint and the list of code pages. The pass sorts each
 * argument into operands, the end mark or an option, and take_option looks an option up and
 * records its value, a request or a fault. Reading goes on after a fault, because a later request
 * for help or the version still outranks it. The result holds pointers into argv and into the
 * program's options, so both must outlive it.
 */
#include "command_line.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "code_pages.h"

namespace {

// Every program has these two; a program's own options come first in the
// search for the nearest name, so that they win a tie.
constexpr Option help_option{"--help", OptionValue::none};
// take_option and note_request know these two by address, so a copy of either would not be
// recognised.
constexpr Option version_option{"--version", OptionValue::none};

// A misspelling this near to a name is taken for it in the hint.
constexpr std::size_t nearest_hinted = 2;

// Counted without the line break.
constexpr std::size_t help_width = 79;

bool is_short_help(const char* argument) {
    for (const char* request : {"-h", "-?", "/?"})
        if (std::strcmp(argument, request) == 0) return true;
    return false;
}

// The result points at the caller's own Option, and was_given later compares that address to find
// a repeated option.
const Option* find_option(const Program& program, std::string_view name) {
    for (const Option& option : program.options)
        if (name == option.name) return &option;
    for (const Option* option : {&help_option, &version_option})
        if (name == option->name) return option;
    return nullptr;
}

// Only the part before '=' is compared, but the fault quotes the whole argument. So `--help=yes`
// is at distance 0 from `--help` and gets it as the hint.
std::string unknown_option_fault(const Program& program, std::string_view argument) {
    std::string_view name = argument.substr(0, argument.find('='));
    const char* nearest = nullptr;
    // One above the limit, so that distances 0 to 2 pass the strict comparison below; being
    // strict, it also leaves a tie with the name considered first.
    std::size_t nearest_distance = nearest_hinted + 1;
    // A name changed in as many letters as it has after its "--" is no
    // misspelling of it, as '--x' is none of '--po'.
    auto consider = [&](const Option& option) {
        std::size_t distance = edit_distance(name, option.name);
        if (distance < nearest_distance && distance < std::strlen(option.name) - 2) {
            nearest = option.name;
            nearest_distance = distance;
        }
    };
    for (const Option& option : program.options) consider(option);
    consider(help_option);
    consider(version_option);
    std::string fault = std::string(program.name) + ": unknown option '";
    fault.append(argument).append("'");
    if (nearest != nullptr) fault.append("; did you mean '").append(nearest).append("'?");
    return fault + "\n";
}

bool was_given(const CommandLine& line, const Option& option) {
    return std::any_of(line.given.begin(), line.given.end(),
                       [&](const GivenOption& given) { return given.option == &option; });
}

// Keeps the first fault and drops later ones, so the order of the calls decides which one the user
// sees.
void note_fault(CommandLine& line, CommandLineFault kind, std::string fault) {
    if (line.fault_kind != CommandLineFault::none) return;
    line.fault_kind = kind;
    line.fault = std::move(fault);
}

void note_request(CommandLine& line, const Option& option) {
    if (line.request != CommandLineRequest::run) return;
    line.request = &option == &help_option ? CommandLineRequest::help : CommandLineRequest::version;
}

// Takes the option at argv[index] and, where it is written `--NAME VALUE`,
// its value after it. Returns the index of the last argument taken.
int take_option(const Program& program, int argc, char** argv, int index, CommandLine& line) {
    std::string_view argument = argv[index];
    std::size_t equals = argument.find('=');
    const Option* option = find_option(program, argument.substr(0, equals));
    if (option == nullptr || (option->value == OptionValue::none && equals != argument.npos)) {
        note_fault(line, CommandLineFault::unknown_option, unknown_option_fault(program, argument));
        // Only this argument is taken; a value written after an unknown option is read next as an
        // argument of its own.
        return index;
    }
    if (option == &help_option || option == &version_option) {
        note_request(line, *option);
        return index;
    }
    const char* value = "";
    if (option->value == OptionValue::required) {
        if (equals != argument.npos) {
            // `--NAME=` gives an empty value, which counts as given and not as missing.
            value = argv[index] + equals + 1;
        } else if (index + 1 < argc) {
            // The next argument is the value whatever it looks like: a `--` here is a value and
            // does not end the options.
            value = argv[++index];
        } else {
            note_fault(line, CommandLineFault::missing_value,
                       std::string(program.name) + ": " + option->name + " needs a value\n");
            return index;
        }
    }
    // The value has been taken by now, so that of a repeated option does not turn into an operand.
    // The first value stays.
    if (was_given(line, *option))
        note_fault(line, CommandLineFault::given_twice,
                   std::string(program.name) + ": " + option->name + " is given twice\n");
    else
        line.given.push_back({option, value});
    return index;
}

}  // namespace

CommandLine read_command_line(const Program& program, int argc, char** argv) {
    CommandLine line;
    if (argc == 2 && is_short_help(argv[1])) {
        line.request = CommandLineRequest::help;
        return line;
    }
    bool ended = false;
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // Once `--` has been seen everything is an operand, a second `--` included.
        if (ended || std::strncmp(argument, "--", 2) != 0) {
            line.operands.push_back(argument);
        } else if (argument[2] == '\0') {
            ended = true;
            line.operands_before_end = line.operands.size();
        } else {
            // The index comes back at the last argument taken, and the loop's own step moves past
            // it.
            index = take_option(program, argc, argv, index, line);
        }
    }
    if (!ended) line.operands_before_end = line.operands.size();
    // A request stands even beside a fault; `wrong` is set only where the program would otherwise
    // run.
    if (line.request == CommandLineRequest::run && line.fault_kind != CommandLineFault::none)
        line.request = CommandLineRequest::wrong;
    return line;
}

bool usage_follows_fault(const CommandLine& line) {
    switch (line.fault_kind) {
    case CommandLineFault::none:
    case CommandLineFault::unknown_option:
    case CommandLineFault::given_twice: return false;
    case CommandLineFault::missing_value: return true;
    }
    return false;
}

// An option that takes no value gives an empty text when present, so test for null to learn
// whether it was given.
const char* option_value(const CommandLine& line, std::string_view name) {
    for (const GivenOption& given : line.given)
        if (name == given.option->name) return given.value;
    return nullptr;
}

bool follows_end_of_options(const CommandLine& line, std::size_t operand) {
    return operand >= line.operands_before_end;
}

std::size_t edit_distance(std::string_view from, std::string_view to) {
    // Three rows of the table: the distances of from's first i - 2, i - 1
    // and i bytes to each beginning of `to`.
    std::vector<std::size_t> before(to.size() + 1), previous(to.size() + 1), row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        // The two swaps move each row back by one without copying. `row` then holds stale numbers,
        // which are all overwritten from row[0] on.
        before.swap(previous);
        previous.swap(row);
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            std::size_t substitution = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
            // Two neighbours swapped cost one edit on top of the distance before both: "ab" to
            // "ba" is before[0] + 1 = 1, where substitutions alone would give 2.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
    }
    return row[to.size()];
}

std::string version_line(const Program& program) {
    return std::string(program.name) + " (vorac_tools) " + program.version + "\n";
}

std::string manual_hint(const Program& program) {
    const std::string name = program.name;
#if defined(_WIN32)
    return "manual\\" + name + ".txt in the folder of " + name + ".exe";
#else
    return "man " + name;
#endif
}

std::string code_page_lines() {
    const std::string heading = "Code pages: ";
    std::string_view list = code_page_list();
    std::string lines;
    std::string line = heading;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        // Each number keeps its comma; the blank after it starts the next one.
        std::string_view number = list.substr(0, comma == list.npos ? list.npos : comma + 1);
        // Skips the comma and the one blank after it, so the list must be separated by exactly ",
        // ".
        list.remove_prefix(comma == list.npos ? list.size() : comma + 2);
        // A line without a number yet is not broken, so every number finds a place. The heading
        // takes 12 characters and the first "437," makes 16; each further one adds 5, so 13 such
        // numbers reach 76 and the next would pass 79.
        if (line.size() > heading.size() && line.size() + 1 + number.size() > help_width) {
            lines += line + "\n";
            line = std::string(heading.size(), ' ');
        }
        // The heading and the indent already end in a blank, so the first number of a line needs
        // none.
        if (line.size() > heading.size()) line += ' ';
        line += number;
    }
    return lines + line + "\n";
}
