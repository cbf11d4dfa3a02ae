// The baud-lock utility on a recording bus: every parameter line, valid or not, with its report,
// its exit code and, for a valid line, the exact register sequence and what reaches the port's far
// side.

#include "ratepin/ratepin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"
#include "tests/support/machine/scripted_line.h"

namespace {

using pc::BusEvent;
using Kind = pc::BusEvent::Kind;

// Hands the machine a line that the test keeps, so that what reached the far side can be read after
// the machine is gone.
class BorrowedLine final : public pc::Line {
 public:
  explicit BorrowedLine(pc::Line& line) : line_(line) {}
  size_t Read(uint8_t* buffer, size_t capacity) override { return line_.Read(buffer, capacity); }
  size_t Write(const uint8_t* bytes, size_t count) override { return line_.Write(bytes, count); }
  pc::ModemLines Status() override { return line_.Status(); }
  void SetModemControl(bool dtr, bool rts) override { line_.SetModemControl(dtr, rts); }
  void SetLineSettings(const pc::LineSettings& settings) override {
    line_.SetLineSettings(settings);
  }

 private:
  pc::Line& line_;
};

struct RatepinRun {
  int exitCode = -1;
  std::string screen;
  std::vector<BusEvent> trace;
  std::vector<int> comsOpened;
  testing_support::ScriptedLine line;  // the far side of whichever port was opened
  bool interruptsEnabledAfter = false;
};

std::unique_ptr<RatepinRun> RunLine(const std::vector<std::string>& parameters) {
  auto run = std::make_unique<RatepinRun>();
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.trace = &run->trace;
  setup.openLine = [r = run.get()](int com) -> std::unique_ptr<pc::Line> {
    r->comsOpened.push_back(com);
    return std::make_unique<BorrowedLine>(r->line);
  };
  {
    pc::Machine machine(setup);
    try {
      ratepin::RunRatepin(machine, parameters);
    } catch (const pc::ProgramExit& exit) {
      run->exitCode = exit.code;
    }
    run->interruptsEnabledAfter = machine.InterruptsEnabled();
  }
  run->screen = console.screen;
  return run;
}

// What a valid line must do at `base`, in order. The values read are not part of the check: only
// which registers are read, and every value written.
std::vector<BusEvent> ExpectedSequence(uint16_t base, uint8_t lineControl, uint16_t divisor) {
  auto in = [base](uint16_t offset) { return BusEvent{Kind::kIn, uint16_t(base + offset), 0}; };
  auto out = [base](uint16_t offset, uint8_t value) {
    return BusEvent{Kind::kOut, uint16_t(base + offset), value};
  };
  return {
      {Kind::kDisableInterrupts, 0, 0},
      in(5),
      in(0),                // line status, receive buffer
      out(3, lineControl),  // the line format
      in(3),
      out(3, uint8_t(lineControl | 0x80)),  // divisor latch open
      out(0, uint8_t(divisor & 0xFF)),
      out(1, uint8_t(divisor >> 8)),
      in(3),
      out(3, lineControl),  // divisor latch closed
      in(6),
      in(5),
      in(0),
      in(2),
      out(4, 0x0B),  // DTR, RTS, OUT2
      in(6),
      in(5),
      in(0),
      in(2),
      in(2),
      in(6),
      in(5),
      {Kind::kEnableInterrupts, 0, 0},
  };
}

std::vector<BusEvent> WithoutValuesRead(std::vector<BusEvent> events) {
  for (BusEvent& event : events) {
    if (event.kind == Kind::kIn) event.value = 0;
  }
  return events;
}

const std::string kInvalidReport =
    "\r\nRATEPIN Parameter line invalid please read RATEPIN.DOC.\r\n\r\n";

struct ValidCase {
  std::vector<std::string> parameters;
  int com;
  uint16_t base;
  uint8_t lineControl;
  uint16_t divisor;
  pc::LineSettings farSide;
  std::string lockLine;
};

TEST(Ratepin, ValidLinesProgramThePortAndReportItLocked) {
  using P = pc::Parity;
  const std::vector<ValidCase> cases = {
      {{"2", "2400", "E", "7", "1"},
       2,
       0x2F8,
       0x1A,
       48,
       {48, 7, P::kEven, false},
       "COM 2 now locked at 2400 E 7 1."},
      {{"1", "115200", "N", "8", "1"},
       1,
       0x3F8,
       0x03,
       1,
       {1, 8, P::kNone, false},
       "COM 1 now locked at 115200 N 8 1."},
      {{"1", "57600", "N", "8", "1"},
       1,
       0x3F8,
       0x03,
       2,
       {2, 8, P::kNone, false},
       "COM 1 now locked at 57600 N 8 1."},
      // A non-standard rate; the divisor needs its high byte.
      {{"3", "110", "O", "8", "2"},
       3,
       0x3E8,
       0x0F,
       1047,
       {1047, 8, P::kOdd, true},
       "COM 3 now locked at 110 O 8 2."},
      {{"4", "300", "M", "6", "1"},
       4,
       0x2E8,
       0x29,
       384,
       {384, 6, P::kMark, false},
       "COM 4 now locked at 300 M 6 1."},
      // The slowest speed: the largest divisor.
      {{"2", "50", "e", "8", "1"},
       2,
       0x2F8,
       0x1B,
       2304,
       {2304, 8, P::kEven, false},
       "COM 2 now locked at 50 e 8 1."},
      // Lower case counts; 5 data bits with 2 stop bits (the UART sends one and a half).
      {{"1", "9600", "s", "5", "2"},
       1,
       0x3F8,
       0x3C,
       12,
       {12, 5, P::kSpace, true},
       "COM 1 now locked at 9600 s 5 2."},
      // Only the first character of the parity counts; an unknown one means none.
      {{"1", "19200", "none", "8", "1"},
       1,
       0x3F8,
       0x03,
       6,
       {6, 8, P::kNone, false},
       "COM 1 now locked at 19200 none 8 1."},
      {{"1", "19200", "X", "8", "1"},
       1,
       0x3F8,
       0x03,
       6,
       {6, 8, P::kNone, false},
       "COM 1 now locked at 19200 X 8 1."},
      {{"1", "19200", "odd", "8", "1"},
       1,
       0x3F8,
       0x0B,
       6,
       {6, 8, P::kOdd, false},
       "COM 1 now locked at 19200 odd 8 1."},
      // 115200 / 46080 = 2.5 exactly: halves round away from zero.
      {{"1", "46080", "N", "8", "1"},
       1,
       0x3F8,
       0x03,
       3,
       {3, 8, P::kNone, false},
       "COM 1 now locked at 46080 N 8 1."},
      // 115200 / 15360 = 7.5, but 2304 / (15360 / 50) in six-byte reals falls just below it.
      {{"1", "15360", "N", "8", "1"},
       1,
       0x3F8,
       0x03,
       7,
       {7, 8, P::kNone, false},
       "COM 1 now locked at 15360 N 8 1."},
      // Leading zeros are still whole numbers; the report echoes the parameters as typed.
      {{"02", "02400", "N", "08", "01"},
       2,
       0x2F8,
       0x03,
       48,
       {48, 8, P::kNone, false},
       "COM 02 now locked at 02400 N 08 01."},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.lockLine);
    const std::unique_ptr<RatepinRun> run = RunLine(c.parameters);
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_EQ(run->screen, "\r\n" + c.lockLine + "\r\n\r\n");
    EXPECT_EQ(WithoutValuesRead(run->trace), ExpectedSequence(c.base, c.lineControl, c.divisor));
    EXPECT_TRUE(run->interruptsEnabledAfter);
    EXPECT_EQ(run->comsOpened, std::vector<int>{c.com});
    EXPECT_EQ(run->line.settings.divisor, c.farSide.divisor);
    EXPECT_EQ(run->line.settings.dataBits, c.farSide.dataBits);
    EXPECT_EQ(run->line.settings.parity, c.farSide.parity);
    EXPECT_EQ(run->line.settings.twoStopBits, c.farSide.twoStopBits);
    EXPECT_TRUE(run->line.dtr);
    EXPECT_TRUE(run->line.rts);
  }
}

TEST(Ratepin, InvalidLinesLeaveTheUartUntouched) {
  const std::vector<std::vector<std::string>> cases = {
      {"5", "19200", "N", "8", "1"},  // no such port
      {"0", "19200", "N", "8", "1"},
      {"1", "45", "N", "8", "1"},  // too slow
      {"1", "49", "N", "8", "1"},
      {"1", "115201", "N", "8", "1"},  // too fast
      {"1", "200000", "N", "8", "1"},
      {"1", "4294969696", "N", "8", "1"},  // 2^32 + 2400: must not wrap to 2400
      {"65538", "2400", "N", "8", "1"},    // 2^16 + 2: must not wrap to COM 2
      {"1", "19200", "N", "9", "1"},       // data bits
      {"1", "19200", "N", "4", "1"},
      {"1", "19200", "N", "8", "3"},  // stop bits
      {"1", "19200", "N", "8", "0"},
      {"1", "fast", "N", "8", "1"},  // not numbers
      {"1", "2400x", "N", "8", "1"},
      {"1", "2400.0", "N", "8", "1"},
      {"+1", "2400", "N", "8", "1"},
      {"1", "-2400", "N", "8", "1"},
      {"1", "", "N", "8", "1"},
      {"1", "2400", "", "8", "1"},        // no parity character
      {"1", "2400", "N", "8"},            // four parameters
      {"1", "2400", "N", "8", "1", "1"},  // six parameters
      {},
  };
  for (const std::vector<std::string>& parameters : cases) {
    std::string line;
    for (const std::string& p : parameters) line += "[" + p + "]";
    SCOPED_TRACE(line);
    const std::unique_ptr<RatepinRun> run = RunLine(parameters);
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_EQ(run->screen, kInvalidReport);
    EXPECT_TRUE(run->trace.empty());
    EXPECT_TRUE(run->comsOpened.empty());
  }
}

}  // namespace
