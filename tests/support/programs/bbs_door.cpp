#include "tests/support/programs/bbs_door.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "pc/monotonic_clock.h"
#include "tests/support/machine/faketime.h"

namespace testing_support {

ProcessSetup DoorThroughWrapper(const std::string& gameDirectory, const std::string& switchText,
                                const std::string& drop) {
  ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {std::string(BULV_SOURCE_DIR) + "/scripts/bulv-door.sh", gameDirectory, switchText,
                drop};
  setup.workingDirectory = "/";
  setup.env = FakeTimeEnvironment(FakeDate{});
  setup.env.insert(setup.env.end(),
                   {"BULV=" + std::string(BULV_BINARY_DIR) + "/bulv",
                    "ASAN_OPTIONS=verify_asan_link_order=0", "LC_ALL=C", "TERM=ansi"});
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

Caller::AmidCommands Caller::ExpectAmidCommands(std::string_view text, size_t commandBytes) {
  constexpr uint8_t kIac = 255;
  AmidCommands got;
  if (lost_) return got;
  std::string received;
  const int64_t deadline = pc::MonotonicMs() + kE2eTimeoutMs;
  while (true) {
    got = {};
    for (size_t at = 0; at < received.size(); ++at) {
      if (static_cast<uint8_t>(received[at]) == kIac && at + 2 < received.size()) {
        got.commands += received.substr(at, 3);
        at += 2;
      } else {
        got.text += received[at];
      }
    }
    const size_t end = got.text.find(text);
    if (end != std::string::npos && got.commands.size() >= commandBytes) break;
    if (pc::MonotonicMs() >= deadline) {
      ADD_FAILURE() << "waited in vain for \"" << text << "\" and " << commandBytes
                    << " bytes of telnet commands; after\n"
                    << transcript << "\ncame\n"
                    << received;
      lost_ = true;
      return {};
    }
    received += line_.ReadSome(100);
  }
  transcript += got.text;
  return got;
}

}  // namespace testing_support
