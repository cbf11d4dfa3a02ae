#include "tests/support/machine/faketime.h"

#include <glob.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace testing_support {
namespace {

constexpr char kMultiarchPlace[] = "/usr/lib/*/faketime/libfaketime.so.1";
constexpr char kPlainPlace[] = "/usr/lib/faketime/libfaketime.so.1";

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::string FakeDate::Text() const {
  return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " 12:00:00";
}

std::string FakeTimeLibrary() {
  glob_t found{};
  std::string path;
  if (glob(kMultiarchPlace, 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  } else if (access(kPlainPlace, R_OK) == 0) {
    path = kPlainPlace;
  }
  globfree(&found);
  return path;
}

std::vector<std::string> FakeTimeEnvironment(const FakeDate& date, std::string_view clockSpeed) {
  const std::string library = FakeTimeLibrary();
  EXPECT_FALSE(library.empty()) << "libfaketime is not installed (Debian package faketime)";
  const std::string speed = clockSpeed.empty() ? "" : " " + std::string(clockSpeed);
  return {"LD_PRELOAD=" + library, "FAKETIME=@" + date.Text() + speed};
}

}  // namespace testing_support
