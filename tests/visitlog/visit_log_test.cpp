// The lines of the visit log: each event's fields, the closing line chosen by the way a run ended,
// names written so that every line stays one plain line, and a log that cannot be written told to
// the sysop once without ending anything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/plain_file.h"
#include "tests/support/machine/scratch_directory.h"
#include "visitlog/visit_log.h"

namespace {

using testing_support::ScratchDirectory;

// Fills in only the clock and the console; every other member keeps the default that MachineSetup
// gives it. Being a function, it can be called from the member initializer of
// LoggingDoor::machine.
pc::MachineSetup SetupOf(pc::Clock* clock, pc::Console* console) {
  pc::MachineSetup setup;
  setup.clock = clock;
  setup.console = console;
  return setup;
}

// A door whose log stamps are known in advance. The order of the members matters: machine is built
// from the addresses of clock and console, and door from machine, so each must come after what it
// uses. The constructor's body runs once all of them exist, and sets a date and time with
// one-digit hour, minute and second, so that the stamp's zero padding is checked too.
struct LoggingDoor {
  LoggingDoor() {
    clock.SetDate(2026, 12, 22);
    clock.SetTime(9, 5, 7);
  }
  ScratchDirectory dir;
  pc::MemoryConsole console;
  pc::ScriptedClock clock;
  pc::Machine machine{SetupOf(&clock, &console)};
  door::Door door{machine};

  // The log's lines without the stamp and the program's tag that start each of them.
  std::vector<std::string> Events() const {
    // Every event in a test must carry this same stamp, since the scripted clock is set once and
    // the tag belongs to the running process.
    const std::string stamp = "2026-12-22 09:05:07 " + pc::ProgramTag() + " ";
    std::vector<std::string> events;
    const std::string text = dir.ReadFile(visitlog::kLogFile);
    size_t start = 0;
    // Only text closed by a newline counts as a line; a last piece without one would not be
    // returned, and the comparison in the test would then fail.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      EXPECT_EQ(line.rfind(stamp, 0), 0u) << line;
      // EXPECT_EQ does not stop the test, so a line shorter than the stamp still gets here. The
      // min keeps substr from throwing out_of_range; such a line gives an empty event.
      events.push_back(line.substr(std::min(stamp.size(), line.size())));
    }
    return events;
  }
};

TEST(VisitLog, AVisitStartsWithTheCallerAndHisDropFileAndEndsWithItsFigures) {
  LoggingDoor d;
  d.door.caller = {"John Smith", true, 2};
  d.door.visitLog.dropFileName = "CHAIN.TXT";
  visitlog::LogVisitStart(d.door);
  EXPECT_TRUE(d.door.visitLog.visitBegun);
  d.door.visitLog.ending = door::Ending::kLastTurn;
  visitlog::LogVisitEnd(d.door, 0, {10, Real48(123456.4)});
  EXPECT_EQ(d.Events(),
            (std::vector<std::string>{
                "COM2 start name=\"John Smith\" drop=\"" + d.dir.path() + "/CHAIN.TXT\"",
                "COM2 end name=\"John Smith\" turns=10 worth=123456 how=last-turn",
            }));
}

TEST(VisitLog, TheClosingLineSaysHowTheRunEnded) {
  const struct {
    bool begun;
    door::Ending ending;
    door::Refusal refusal;
    int exitCode;
    bool callerKnown;
    std::string expected;  // empty: no line
  } cases[] = {
      {true, door::Ending::kQuit, door::Refusal::kNone, 0, true,
       "local end name=\"Ann\" turns=3 worth=5000 how=quit"},
      {true, door::Ending::kHangUp, door::Refusal::kNone, 0, true,
       "local end name=\"Ann\" turns=3 worth=5000 how=hang-up"},
      {true, door::Ending::kInactivity, door::Refusal::kNone, 0, true,
       "local end name=\"Ann\" turns=3 worth=5000 how=inactivity"},
      {true, door::Ending::kTimeUp, door::Refusal::kNone, 0, true,
       "local end name=\"Ann\" turns=3 worth=5000 how=time-up"},
      {true, door::Ending::kStalled, door::Refusal::kNone, 0, true,
       "local end name=\"Ann\" turns=3 worth=5000 how=stalled"},
      {true, door::Ending::kNone, door::Refusal::kNone, 101, true,
       "local end name=\"Ann\" turns=3 worth=5000 how=run-time-error-101"},
      {true, door::Ending::kRefused, door::Refusal::kPlayedToday, 0, true,
       "local refused name=\"Ann\" why=played-today"},
      {false, door::Ending::kRefused, door::Refusal::kInUse, 0, true,
       "local refused name=\"Ann\" why=in-use"},
      {false, door::Ending::kRefused, door::Refusal::kBadSwitch, 0, false,
       "- refused why=bad-switch"},
      {false, door::Ending::kNone, door::Refusal::kNone, 106, false,
       "- refused why=run-time-error-106"},
      {false, door::Ending::kNone, door::Refusal::kNone, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    LoggingDoor d;
    if (c.callerKnown) {
      d.door.caller.CallerName = "Ann";
      d.door.visitLog.dropFileName = "CHAIN.TXT";
    }
    d.door.visitLog.visitBegun = c.begun;
    d.door.visitLog.ending = c.ending;
    d.door.visitLog.refusal = c.refusal;
    visitlog::LogVisitEnd(d.door, c.exitCode, {3, Real48(5000)});
    const std::vector<std::string> events = d.Events();
    if (c.expected.empty()) {
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_EQ(events, std::vector<std::string>{c.expected});
    }
  }
}

// A figure is written as it is, whatever its size: the screens' padding never reaches the log.
TEST(VisitLog, FiguresAreNeverPadded) {
  for (const auto& [worth, field] : std::vector<std::pair<double, std::string>>{
           {0, "worth=0"}, {7, "worth=7"}, {10, "worth=10"}, {-3, "worth=-3"}}) {
    SCOPED_TRACE(field);
    LoggingDoor d;
    d.door.caller.CallerName = "Ann";
    d.door.visitLog.dropFileName = "CHAIN.TXT";
    d.door.visitLog.visitBegun = true;
    d.door.visitLog.ending = door::Ending::kQuit;
    visitlog::LogVisitEnd(d.door, 0, {3, Real48(worth)});
    EXPECT_EQ(d.Events(),
              std::vector<std::string>{"local end name=\"Ann\" turns=3 " + field + " how=quit"});
  }
}

TEST(VisitLog, TheRerollSaysWhatItDid) {
  const struct {
    door::Ending ending;
    door::Refusal refusal;
    int exitCode;
    std::string expected;
  } cases[] = {
      {door::Ending::kDone, door::Refusal::kNone, 0, "local reroll name=\"Sysop\" how=done"},
      {door::Ending::kAborted, door::Refusal::kNone, 0, "local reroll name=\"Sysop\" how=aborted"},
      {door::Ending::kRefused, door::Refusal::kBadTextConfig, 0,
       "local reroll name=\"Sysop\" how=refused why=bad-text-config"},
      {door::Ending::kNone, door::Refusal::kNone, 101,
       "local reroll name=\"Sysop\" how=run-time-error-101"},
  };
  for (const auto& c : cases) {
    LoggingDoor d;
    d.door.caller.CallerName = "Sysop";
    d.door.visitLog.dropFileName = "CHAIN.TXT";
    d.door.visitLog.ending = c.ending;
    d.door.visitLog.refusal = c.refusal;
    visitlog::LogReroll(d.door, c.exitCode);
    EXPECT_EQ(d.Events(), std::vector<std::string>{c.expected});
  }
}

// A name holds what the BBS wrote: quotes, backslashes, control bytes and CP437 letters come out
// escaped, so one event is always one line a sysop's tools can split.
TEST(VisitLog, NamesAreQuotedAndEscaped) {
  EXPECT_EQ(visitlog::LogQuoted("name", "Al \"Ace\" O\\Neil"),
            " name=\"Al \\\"Ace\\\" O\\\\Neil\"");
  // The length 12 counts the bytes after the compiler has read the escapes: J, o, 1B, [, 2, J, 0A,
  // 81, l, l, e, r. A hex escape takes in every hex digit that follows it, so \x81 ends properly
  // only because l is not one.
  EXPECT_EQ(visitlog::LogQuoted("name", std::string("Jo\x1b[2J\n\x81ller", 12)),
            " name=\"Jo\\x1B[2J\\x0A\\x81ller\"");
  EXPECT_EQ(visitlog::LogField("turns", "7"), " turns=7");
}

// Standard error captured while `body` runs.
template <class Body>
std::string StandardErrorOf(const Body& body) {
  // What body writes stays in the pipe until body has returned, as nothing reads it before then.
  // It must therefore fit in the pipe's buffer, or the write would block for good.
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(pipeFds[1], STDERR_FILENO);
  // Descriptor 2 is now this process's only write end, so putting the saved one back below also
  // closes the pipe for writing and lets the reader see its end.
  close(pipeFds[1]);
  body();
  dup2(saved, STDERR_FILENO);
  close(saved);
  // Should another copy of the write end still be open somewhere, read then fails at once instead
  // of waiting, and the loop stops on that as it does on end of file.
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  return text;
}

TEST(VisitLog, ALogThatCannotBeWrittenIsToldToTheSysopOnceAndEndsNothing) {
  LoggingDoor d;
  ASSERT_EQ(mkdir(visitlog::kLogFile, 0755), 0);  // a directory where the log should be
  d.door.caller.CallerName = "Ann";
  d.door.visitLog.dropFileName = "CHAIN.TXT";
  const std::string errors = StandardErrorOf([&] {
    visitlog::LogVisitStart(d.door);
    d.door.visitLog.ending = door::Ending::kQuit;
    visitlog::LogVisitEnd(d.door, 0, {1, Real48(10)});
  });
  EXPECT_EQ(errors, std::string(program_invocation_short_name) +
                        ": cannot write the visit log BULV.LOG: Is a directory\n");
  EXPECT_TRUE(d.door.visitLog.visitBegun);
}

// The log is due for rotation but the older file's name is a directory: the sysop is told of that
// name, not of the log's, and the line is kept at the end of the log all the same.
TEST(VisitLog, AFailedRotationNamesTheOlderFileAndKeepsTheLine) {
  LoggingDoor d;
  d.dir.WriteFile(visitlog::kLogFile,
                  std::string(static_cast<size_t>(visitlog::kRotateBytes), '.'));
  ASSERT_EQ(mkdir(visitlog::kRotatedLogFile, 0755), 0);
  d.door.caller.CallerName = "Ann";
  d.door.visitLog.dropFileName = "CHAIN.TXT";
  const std::string errors = StandardErrorOf([&] { visitlog::LogVisitStart(d.door); });
  EXPECT_EQ(errors, std::string(program_invocation_short_name) +
                        ": cannot write the visit log BULV.LOG.1: Is a directory\n");
  const std::string log = d.dir.ReadFile(visitlog::kLogFile);
  EXPECT_NE(log.find(" start name=\"Ann\"", static_cast<size_t>(visitlog::kRotateBytes)),
            std::string::npos);
}

}  // namespace
