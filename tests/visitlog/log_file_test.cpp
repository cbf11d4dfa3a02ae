// The visit log's file: lines appended whole with O_APPEND, one rotation to BULV.LOG.1 past the
// size limit, and programs that log at once (a refused node while another plays) never tearing or
// losing each other's lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/plain_file.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/limited_child.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::Child;
using testing_support::ChildResult;
using testing_support::ChildSetup;
using testing_support::RunLimited;
using testing_support::ScratchDirectory;

constexpr char kLog[] = "BULV.LOG";
constexpr char kRotated[] = "BULV.LOG.1";
constexpr int64_t kNoRotation = int64_t{1} << 40;

std::string WriterLine(int writer, int n) {
  return "writer " + std::to_string(writer) + " line " + std::to_string(n) + " " +
         std::string(static_cast<size_t>(20 + n % 30), '.');
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the file ends inside a line";
  return lines;
}

pc::MachineSetup SetupOf(pc::Console* console) {
  pc::MachineSetup setup;
  setup.console = console;
  return setup;
}

struct QuietMachine {
  pc::MemoryConsole console;
  pc::Machine machine{SetupOf(&console)};
};

TEST(LogFile, LinesAreAppendedToTheEndOfWhatIsThere) {
  ScratchDirectory dir;
  dir.WriteFile(kLog, "an older line\n");
  QuietMachine m;
  EXPECT_EQ(pc::AppendToLog(m.machine, kLog, kRotated, kNoRotation, "first"), 0);
  EXPECT_EQ(pc::AppendToLog(m.machine, kLog, kRotated, kNoRotation, "second"), 0);
  EXPECT_EQ(dir.ReadFile(kLog), "an older line\nfirst\nsecond\n");
  EXPECT_EQ(dir.ReadFile(kRotated), "");
}

TEST(LogFile, PastTheLimitTheLogIsRotatedOnceAndTheOlderRotationGoes) {
  ScratchDirectory dir;
  dir.WriteFile(kRotated, "the rotation before\n");
  const std::string full(100, 'x');
  dir.WriteFile(kLog, full + "\n");  // 101 bytes: at the limit of 101
  QuietMachine m;
  EXPECT_EQ(pc::AppendToLog(m.machine, kLog, kRotated, 101, "new"), 0);
  EXPECT_EQ(dir.ReadFile(kRotated), full + "\n");
  EXPECT_EQ(dir.ReadFile(kLog), "new\n");
  // Below the limit again: appended, not rotated.
  EXPECT_EQ(pc::AppendToLog(m.machine, kLog, kRotated, 101, "newer"), 0);
  EXPECT_EQ(dir.ReadFile(kLog), "new\nnewer\n");
  EXPECT_EQ(dir.ReadFile(kRotated), full + "\n");
}

TEST(LogFile, AFileThatCannotBeWrittenGivesItsErrorAndEndsNothing) {
  ScratchDirectory dir;
  mkdir("BULV.LOG", 0755);  // a directory where the log should be
  QuietMachine m;
  EXPECT_EQ(pc::AppendToLog(m.machine, kLog, kRotated, kNoRotation, "lost"), EISDIR);
}

// At a size limit the line that does not fit is cut off again: the log never ends in half a line.
TEST(LogFile, ALineThatDoesNotFitIsTakenBack) {
  ScratchDirectory dir;
  dir.WriteFile(kLog, std::string(90, 'a') + "\n");
  const ChildResult result = RunLimited(100, [] {
    QuietMachine m;
    const int error = pc::AppendToLog(m.machine, kLog, kRotated, kNoRotation, std::string(40, 'b'));
    std::_Exit(error == 0 ? 0 : 10);
  });
  EXPECT_EQ(result.code, 10);
  EXPECT_EQ(dir.ReadFile(kLog), std::string(90, 'a') + "\n");
}

// Four programs log 300 lines each at once. Without rotation every line arrives whole; with a small
// limit the log rotates many times under their feet, and what the two files hold is still whole
// lines, each once, the newest file's lines all newer than the rotated file's of the same writer,
// and neither file much past the limit.
TEST(LogFile, ProgramsLoggingAtOnceNeverTearOrDoubleALine) {
  constexpr int kWriters = 4;
  constexpr int kLinesEach = 300;
  for (const int64_t limit : {kNoRotation, int64_t{4096}}) {
    SCOPED_TRACE(limit);
    ScratchDirectory dir;
    std::vector<std::unique_ptr<Child>> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.push_back(std::make_unique<Child>(ChildSetup{}, [w, limit] {
        QuietMachine m;
        for (int n = 0; n < kLinesEach; ++n) {
          if (pc::AppendToLog(m.machine, kLog, kRotated, limit, WriterLine(w, n)) != 0) return 1;
        }
        return 0;
      }));
    }
    for (auto& writer : writers) EXPECT_EQ(writer->Wait(30000), 0);

    std::set<std::string> seen;
    std::vector<int> lastInRotated(kWriters, -1);
    std::vector<int> firstInLog(kWriters, kLinesEach);
    for (const char* name : {kRotated, kLog}) {
      for (const std::string& line : Lines(dir.ReadFile(name))) {
        int w = -1, n = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &w, &n), 2) << line;
        ASSERT_TRUE(w >= 0 && w < kWriters && n >= 0 && n < kLinesEach) << line;
        EXPECT_EQ(line, WriterLine(w, n));
        EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
        const size_t writer = static_cast<size_t>(w);
        if (name == std::string(kRotated)) {
          lastInRotated[writer] = std::max(lastInRotated[writer], n);
        }
        if (name == std::string(kLog)) firstInLog[writer] = std::min(firstInLog[writer], n);
      }
    }
    for (size_t w = 0; w < kWriters; ++w) EXPECT_LT(lastInRotated[w], firstInLog[w]) << w;
    if (limit == kNoRotation) {
      EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kLinesEach));
    } else {
      // Rotated as soon as it reached the limit: never more than one line beyond it.
      EXPECT_LE(dir.ReadFile(kLog).size(), 4096u + WriterLine(0, 29).size() + 1);
      EXPECT_LE(dir.ReadFile(kRotated).size(), 4096u + WriterLine(0, 29).size() + 1);
    }
  }
}

}  // namespace
