#include "pc/standard_options.h"

#include <cstdio>

namespace pc {

bool AnswerStandardOption(const std::vector<std::string>& args, std::string_view help,
                          std::string_view version) {
  if (args.size() != 1 || (args[0] != "--help" && args[0] != "--version")) return false;
  const std::string_view text = args[0] == "--help" ? help : version;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace pc
