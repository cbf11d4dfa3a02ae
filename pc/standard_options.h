#pragma once
// The two options every Linux program answers whatever else its command line means: --help and
// --version, given as the only argument. A BBS never passes them, so the programs' own switches
// keep their meaning.

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// True when `args` (the parameters after the program's name) is "--help" or "--version" alone;
// `help` or `version` has then been written on standard output.
bool AnswerStandardOption(const std::vector<std::string>& args, std::string_view help,
                          std::string_view version);

}  // namespace pc
