#pragma once
// The date a real program under test sees: libfaketime preloaded into it, its clock starting at a
// chosen moment and running on from there. The library goes into the program itself (the faketime
// wrapper would stand between the test and the program as a process of its own, and take a
// hang-up signal meant for the program).

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// faketime's start time.
struct FakeDate {
  int year = 2026;
  int month = 12;
  int day = 22;
  std::string Text() const;  // "2026-12-22 12:00:00"
};

// The path of libfaketime, "" when it is not installed.
std::string FakeTimeLibrary();

// The environment entries ("NAME=value") that preload libfaketime with the clock starting at
// `date`, running at `clockSpeed` (empty: its own pace; "x50": fifty times as fast); fails the
// test when the library is not installed.
std::vector<std::string> FakeTimeEnvironment(const FakeDate& date,
                                             std::string_view clockSpeed = "");

}  // namespace testing_support
