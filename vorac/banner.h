// VORAC's banner: the program's fixed first line, which every run that is
// not a request for help or the version begins with on standard error, and
// the help with on standard output, and an empty line after it.
#pragma once

inline constexpr const char* vorac_banner = "Quorvane Language File Compiler Version 2.50\n\n";
