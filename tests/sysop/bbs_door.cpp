#include "tests/sysop/bbs_door.h"

#include <glob.h>
#include <unistd.h>

#include <cstring>

namespace sysop_tests {
namespace {

// libfaketime, preloaded into the wrapper and thereby into bulv, which the wrapper execs.
std::string FakeTimeLibrary() {
  glob_t found{};
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  } else if (access("/usr/lib/faketime/libfaketime.so.1", R_OK) == 0) {
    path = "/usr/lib/faketime/libfaketime.so.1";
  }
  globfree(&found);
  return path;
}

}  // namespace

testing_support::ProcessSetup DoorThroughWrapper(const std::string& gameDirectory,
                                                 const std::string& switchText,
                                                 const std::string& drop) {
  const std::string fakeTime = FakeTimeLibrary();
  EXPECT_FALSE(fakeTime.empty()) << "libfaketime is not installed (Debian package faketime)";
  testing_support::ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {std::string(BULV_SOURCE_DIR) + "/scripts/bulv-door.sh", gameDirectory, switchText,
                drop};
  setup.workingDirectory = "/";
  setup.env = {"BULV=" + std::string(BULV_BINARY_DIR) + "/bulv",
               "LD_PRELOAD=" + fakeTime,
               "FAKETIME=@" + std::string(kFakeNow),
               "ASAN_OPTIONS=verify_asan_link_order=0",
               "LC_ALL=C",
               "TERM=ansi"};
  setup.unsetEnv = {"BULV_COM1", "BULV_COM2", "BULV_COM3", "BULV_COM4", "LANG", "LANGUAGE"};
  setup.captureStderr = true;
  return setup;
}

void MakeCooked(int fd) {
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  t.c_iflag |= ICRNL | IXON | BRKINT;
  t.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ECHOE | ECHOK | ICANON | ISIG | IEXTEN;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1c;
  t.c_cc[VSUSP] = 0x1a;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VSTART] = 0x11;
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace sysop_tests
