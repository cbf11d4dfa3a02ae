#pragma once
// Running a piece of a program in a test: every way out of a program is pc::ProgramExit, which the
// test catches to learn the exit code.

#include <functional>
#include <optional>

#include "pc/machine.h"

namespace testing_support {

// Runs `body`; when the program ends inside it (pc::ProgramExit), returns the exit code.
inline std::optional<int> RunUntilExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
  return std::nullopt;
}

}  // namespace testing_support
