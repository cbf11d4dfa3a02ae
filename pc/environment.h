#pragma once
// The program's environment, as the BBS that started it set it up.

#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The value of the environment variable `name`; nothing when it is unset or empty.
std::optional<std::string> EnvironmentValue(std::string_view name);

}  // namespace pc
