// The real ratepin program with a pseudo-terminal plugged into COM 2: the speed and stop bits it
// sets stay on the device after the program has ended. (A pseudo-terminal ignores word length and
// parity; those reach termios through the same mapping and are checked there.)

#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/line_termios.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"

namespace {

constexpr int kProgramTimeoutMs = 10000;

struct PortState {
  uint32_t bitsPerSecond = 0;
  bool twoStopBits = false;
};

// Puts the device in a known state that differs from what the run under test should leave.
void SetPort(int fd, const PortState& state) {
  termios settings{};
  ASSERT_EQ(tcgetattr(fd, &settings), 0);
  settings.c_cflag |= HUPCL;
  if (state.twoStopBits) {
    settings.c_cflag |= CSTOPB;
  } else {
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &settings), 0);
  ASSERT_TRUE(pc::SetCustomBitRate(fd, state.bitsPerSecond));
}

struct PtyCase {
  std::vector<std::string> parameters;
  PortState before;
  PortState after;
  bool locks;
  std::string report;
};

TEST(RatepinProgram, LocksAPseudoTerminalOnCom2) {
  const std::vector<PtyCase> cases = {
      {{"2", "2400", "E", "7", "1"},
       {38400, true},
       {2400, false},
       true,
       "\r\nCOM 2 now locked at 2400 E 7 1.\r\n\r\n"},
      {{"2", "9600", "N", "8", "2"},
       {2400, false},
       {9600, true},
       true,
       "\r\nCOM 2 now locked at 9600 N 8 2.\r\n\r\n"},
      // A rate with no standard termios constant: 115200 / 1047.
      {{"2", "110", "n", "8", "1"},
       {19200, true},
       {110, false},
       true,
       "\r\nCOM 2 now locked at 110 n 8 1.\r\n\r\n"},
      // An invalid line leaves the device untouched.
      {{"2", "fast", "E", "7", "1"},
       {38400, true},
       {38400, true},
       false,
       "\r\nRATEPIN Parameter line invalid please read RATEPIN.DOC.\r\n\r\n"},
  };
  for (const PtyCase& c : cases) {
    SCOPED_TRACE(c.report);
    testing_support::Pty pty;
    ASSERT_GE(pty.master(), 0);
    // The test keeps the device open throughout, as the modem's port stays there between programs.
    const int device = pty.OpenSlave();
    ASSERT_GE(device, 0);
    SetPort(device, c.before);

    testing_support::ProcessSetup setup;
    setup.program = BULV_BINARY_DIR "/ratepin";
    setup.args = c.parameters;
    setup.env = {"BULV_COM2=" + pty.slavePath()};
    setup.captureStdout = true;
    setup.captureStderr = true;
    testing_support::Process ratepin(setup);
    EXPECT_EQ(ratepin.Wait(kProgramTimeoutMs), std::optional<int>(0));
    EXPECT_EQ(ratepin.Output(), c.report);
    EXPECT_EQ(ratepin.Errors(), "");

    termios settings{};
    ASSERT_EQ(tcgetattr(device, &settings), 0);
    EXPECT_EQ(pc::ReadBitRate(device), c.after.bitsPerSecond);
    EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.after.twoStopBits);
    // A lock that held DTR only while the program ran would be no lock: hang-up on close is off.
    // An invalid line never opens the device, so its hang-up setting stays as it was.
    EXPECT_EQ((settings.c_cflag & HUPCL) != 0, !c.locks);
    close(device);
  }
}

// A device that cannot be opened: the reason reaches standard error, where the sysop sees it; the
// program still ends normally with its report.
TEST(RatepinProgram, NamesADeviceThatCannotBeOpened) {
  const std::string missing = BULV_BINARY_DIR "/ratepin-no-such-device";
  testing_support::ProcessSetup setup;
  setup.program = BULV_BINARY_DIR "/ratepin";
  setup.args = {"2", "2400", "E", "7", "1"};
  setup.env = {"BULV_COM2=" + missing};
  setup.captureStdout = true;
  setup.captureStderr = true;
  testing_support::Process ratepin(setup);
  EXPECT_EQ(ratepin.Wait(kProgramTimeoutMs), std::optional<int>(0));
  EXPECT_EQ(ratepin.Output(), "\r\nCOM 2 now locked at 2400 E 7 1.\r\n\r\n");
  EXPECT_NE(ratepin.Errors().find(missing), std::string::npos) << ratepin.Errors();
}

}  // namespace
