// DOS services on Linux: paths and the letter-case rule, the current directory, text and record
// files with the run-time error report, the clock and the random numbers.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pc/dos_file.h"
#include "pc/dos_path.h"
#include "pc/machine.h"
#include "pc/monotonic_clock.h"
#include "pc/text_file.h"

namespace {

// A fresh directory, the current one while the object lives.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/bulv-pc-XXXXXX";
    path_ = mkdtemp(pattern);
    char previous[4096];
    previous_ = getcwd(previous, sizeof previous);
    EXPECT_EQ(chdir(path_.c_str()), 0);
  }
  ~Scratch() {
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::string command = "rm -rf '" + path_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

struct Dos {
  Dos() {
    pc::MachineSetup setup;
    setup.console = &console;
    machine = std::make_unique<pc::Machine>(setup);
  }
  // Runs `body`; the exit code when the run ended inside it.
  std::optional<int> Run(const std::function<void()>& body) {
    try {
      body();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }
  pc::MemoryConsole console;
  std::unique_ptr<pc::Machine> machine;
};

TEST(DosPath, DrivesAndBackslashes) {
  struct Case {
    const char* dos;
    const char* linux;
  };
  const Case cases[] = {
      {"BULV.PLY", "BULV.PLY"},
      {"C:BULV.PLY", "BULV.PLY"},
      {"c:\\bbs\\node1", "/bbs/node1"},
      {"NODE1\\CHAIN.TXT", "NODE1/CHAIN.TXT"},
      {"..\\DOORS\\", "../DOORS/"},
      {"/srv/bbs/node1", "/srv/bbs/node1"},
      {"1:X", "1:X"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::DosToLinuxPath(c.dos), c.linux) << c.dos;
}

TEST(DosPath, LetterCaseRule) {
  Scratch dir;
  for (const char* name : {"bulv.doc", "CHAIN.TXT", "BULV.PLY", "bulv.ply", "callinfo.bbs"}) {
    dir.Write(name, "x");
  }
  ASSERT_EQ(mkdir("Node1", 0755), 0);
  dir.Write("Node1/chain.txt", "x");
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"BULV.DOC", "bulv.doc"},
      {"chain.txt", "CHAIN.TXT"},
      {"CALLINFO.BBS", "callinfo.bbs"},
      {"BULV.PLY", "BULV.PLY"},  // the exact spelling wins
      {"bulv.ply", "bulv.ply"},
      {"Bulv.Ply", "BULV.PLY"},  // two in other cases: the first in byte order
      {"BULV.MSG", "BULV.MSG"},  // in no case: as spelled, to be created so
      {"C:BULV.DOC", "bulv.doc"},
      {"Node1\\CHAIN.TXT", "Node1/chain.txt"},
      {"NODE1\\CHAIN.TXT", "NODE1/CHAIN.TXT"},  // directories are taken as spelled
  };
  Dos dos;
  for (const Case& c : cases) EXPECT_EQ(dos.machine->HostPath(c.dos), c.host) << c.dos;
}

TEST(DosPath, MatchFileNamePrefersTheExactName) {
  const std::vector<std::string> entries = {"b.TXT", "B.txt", "B.TXT", "other"};
  EXPECT_EQ(pc::MatchFileName("B.TXT", entries), "B.TXT");
  EXPECT_EQ(pc::MatchFileName("b.txt", entries), "B.TXT");
  EXPECT_EQ(pc::MatchFileName("missing", entries), std::nullopt);
}

TEST(DosDirectory, ChangeAndGetTheCurrentDirectory) {
  Scratch dir;
  Dos dos;
  ASSERT_EQ(mkdir("NODE2", 0755), 0);
  EXPECT_TRUE(dos.machine->ChangeDirectory("C:NODE2"));
  EXPECT_EQ(dos.machine->GetCurrentDirectory(), dir.path() + "/NODE2");
  EXPECT_TRUE(dos.machine->ChangeDirectory(".."));
  EXPECT_TRUE(dos.machine->ChangeDirectory("D:" + std::string(dir.path()) + "\\NODE2"));
  EXPECT_EQ(dos.machine->GetCurrentDirectory(), dir.path() + "/NODE2");
  EXPECT_FALSE(dos.machine->ChangeDirectory("missing"));
  EXPECT_FALSE(dos.machine->ChangeDirectory(""));
  EXPECT_EQ(dos.machine->GetCurrentDirectory(), dir.path() + "/NODE2");
}

TEST(TextFile, LineEndsTable) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n\r\n\nb", {"a", "", "", "b"}},
      {"", {}},
      {"\n", {""}},
      {"last\r", {"last"}},
      {"in\rside\n", {"in\rside"}},
      {"text\x1a"
       "after the end of a DOS file\n",
       {"text"}},
  };
  for (const Case& c : cases) {
    Scratch dir;
    dir.Write("LINES.TXT", c.content);
    Dos dos;
    pc::TextFile file = pc::TextFile::Open(*dos.machine, "lines.txt");
    std::vector<std::string> lines;
    while (!file.AtEnd() && lines.size() < 10) lines.push_back(file.ReadLine());
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.content);
    EXPECT_EQ(file.ReadLine(), "") << "at the end a line is empty";
  }
}

TEST(TextFile, LongLinesAreCutAndTheirRestSkipped) {
  Scratch dir;
  dir.Write("BULV.DOC", "abcdefgh\r\nxy\n");
  Dos dos;
  pc::TextFile file = pc::TextFile::Open(*dos.machine, "BULV.DOC");
  EXPECT_EQ(file.ReadLine(3), "abc");
  EXPECT_EQ(file.ReadLine(3), "xy");
  EXPECT_TRUE(file.AtEnd());
}

TEST(RunTimeError, MissingFilesEndTheRunWithTheReport) {
  struct Case {
    std::function<void(pc::Machine&)> open;
    int code;
    std::string report;
  };
  const Case cases[] = {
      {[](pc::Machine& m) { pc::TextFile::Open(m, "BULV.DOC"); }, 2,
       "Runtime error 2: File not found (BULV.DOC)"},
      {[](pc::Machine& m) { pc::DosFile::Open(m, "BULV.PLY", pc::FileMode::kRead); }, 2,
       "Runtime error 2: File not found (BULV.PLY)"},
      {[](pc::Machine& m) { pc::DosFile::Open(m, "NOWHERE\\BULV.PLY", pc::FileMode::kCreate); }, 3,
       "Runtime error 3: Path not found (NOWHERE\\BULV.PLY)"},
      {[](pc::Machine& m) { pc::DosFile::Open(m, "DIR", pc::FileMode::kReadWrite); }, 5,
       "Runtime error 5: File access denied (DIR: Is a directory)"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    ASSERT_EQ(mkdir("DIR", 0755), 0);
    Dos dos;
    EXPECT_EQ(dos.Run([&] { c.open(*dos.machine); }), c.code) << c.report;
    EXPECT_EQ(dos.console.screen, c.report + "\r\n");
  }
}

TEST(RunTimeError, ReportGoesToStandardErrorAsOneLine) {
  Scratch dir;
  {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int saved = dup(2);
    dup2(pipeFds[1], 2);
    {
      Dos dos;
      EXPECT_EQ(dos.Run([&] { pc::DosFile::Open(*dos.machine, "BULV.CMP", pc::FileMode::kRead); }),
                2);
    }
    dup2(saved, 2);
    close(saved);
    close(pipeFds[1]);
    char buffer[256];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
              "Runtime error 2: File not found (BULV.CMP)\n");
  }
}

TEST(DosFile, RecordsAreReadAndWrittenInPlace) {
  Scratch dir;
  Dos dos;
  {
    pc::DosFile file = pc::DosFile::Open(*dos.machine, "BULV.MSG", pc::FileMode::kCreate);
    const std::array<uint8_t, 4> record = {1, 2, 3, 4};
    file.Write(0, record);
    file.Write(8, record);
    EXPECT_EQ(file.Size(), 12);
  }
  pc::DosFile file = pc::DosFile::Open(*dos.machine, "bulv.msg", pc::FileMode::kReadWrite);
  std::array<uint8_t, 4> back{};
  file.Read(8, back);
  EXPECT_EQ(back, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  file.Read(4, back);
  EXPECT_EQ(back, (std::array<uint8_t, 4>{0, 0, 0, 0}));
  pc::DosFile moved = std::move(file);
  EXPECT_EQ(moved.Size(), 12);
  EXPECT_EQ(moved.name(), "bulv.msg");
  EXPECT_EQ(dir.Read("BULV.MSG"), std::string("\1\2\3\4\0\0\0\0\1\2\3\4", 12));
}

// While it lives, the files of this process may grow no further than `bytes` (SIGXFSZ ignored, so
// a write beyond the limit fails with EFBIG, as under a sysop's `ulimit -f`).
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~SizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedHandler_);
  }
  SizeLimit(const SizeLimit&) = delete;
  SizeLimit& operator=(const SizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedHandler_ = SIG_DFL;
};

TEST(DosFile, FailuresGiveTheirRunTimeErrors) {
  struct Case {
    std::function<void(pc::Machine&)> act;
    int code;
    std::string report;
  };
  const Case cases[] = {
      {[](pc::Machine& m) {
         pc::DosFile file = pc::DosFile::Open(m, "SHORT.DAT", pc::FileMode::kRead);
         std::array<uint8_t, 8> record{};
         file.Read(0, record);
       },
       100, "Runtime error 100: Disk read error (SHORT.DAT)"},
      {[](pc::Machine& m) {
         pc::DosFile file = pc::DosFile::Open(m, "SHORT.DAT", pc::FileMode::kReadWrite);
         const SizeLimit limit(4);  // the file may grow no further than 4 bytes
         const std::array<uint8_t, 8> record{};
         file.Write(0, record);
       },
       101, "Runtime error 101: Disk write error (SHORT.DAT: File too large)"},
      {[](pc::Machine& m) {
         pc::DosFile file = pc::DosFile::Open(m, "SHORT.DAT", pc::FileMode::kRead);
         pc::DosFile other = std::move(file);
         file.Size();
       },
       103, "Runtime error 103: File not open (SHORT.DAT)"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    dir.Write("SHORT.DAT", "abc");
    Dos dos;
    EXPECT_EQ(dos.Run([&] { c.act(*dos.machine); }), c.code) << c.report;
    EXPECT_EQ(dos.console.screen, c.report + "\r\n");
  }
}

TEST(DosFile, TryOpenCatchesTheError) {
  Scratch dir;
  Dos dos;
  EXPECT_FALSE(pc::DosFile::TryOpen(*dos.machine, "BULV.CFG", pc::FileMode::kRead));
  EXPECT_FALSE(pc::TextFile::TryOpen(*dos.machine, "BULVCOMP.HST"));
  EXPECT_EQ(dos.console.screen, "");
  dir.Write("bulvcomp.hst", "one\n");
  EXPECT_TRUE(pc::TextFile::TryOpen(*dos.machine, "BULVCOMP.HST"));
}

TEST(ScriptedClock, AdvancesAndRollsOverIntoTheNextDay) {
  struct Case {
    int year, month, day;
    int expectedYear, expectedMonth, expectedDay, expectedWeekday;
  };
  const Case cases[] = {
      {2026, 12, 31, 2027, 1, 1, 5},
      {2028, 2, 28, 2028, 2, 29, 2},
      {2100, 2, 28, 2100, 3, 1, 1},
      {2026, 4, 30, 2026, 5, 1, 5},
  };
  for (const Case& c : cases) {
    pc::ScriptedClock clock;
    clock.SetDate(c.year, c.month, c.day);
    clock.SetTime(23, 59, 59, 99);
    clock.AdvanceMs(15);
    const pc::DosDate date = clock.Date();
    EXPECT_EQ(date.year, c.expectedYear);
    EXPECT_EQ(date.month, c.expectedMonth);
    EXPECT_EQ(date.day, c.expectedDay);
    EXPECT_EQ(date.dayOfWeek, c.expectedWeekday) << c.year << "-" << c.month << "-" << c.day;
    const pc::DosTime time = clock.TimeOfDay();
    EXPECT_EQ(
        time.hours * 3600000 + time.minutes * 60000 + time.seconds * 1000 + time.hundredths * 10,
        0);
  }
}

TEST(ScriptedClock, EveryReadAdvancesByTheStepSet) {
  pc::ScriptedClock clock;
  clock.SetTime(10, 0, 0);
  clock.advancePerReadMs = 1500;
  EXPECT_EQ(clock.TimeOfDay().seconds, 1);
  const pc::DosTime second = clock.TimeOfDay();
  EXPECT_EQ(second.seconds, 3);
  EXPECT_EQ(second.hundredths, 0);
  EXPECT_EQ(clock.MicrosecondsOfDay(), (10 * 3600 + 3) * 1'000'000LL);
}

// Time that passes moves the monotonic reading and the time of day alike; setting the time of
// day (a step, as NTP or daylight saving makes) moves the time of day alone. Monotonic reads
// advance by the step set, as time-of-day reads do.
TEST(ScriptedClock, TheMonotonicReadingFollowsTimeThatPassesOnly) {
  pc::ScriptedClock clock;
  clock.SetTime(23, 59, 59);
  const int64_t start = clock.MonotonicMs();
  clock.AdvanceMs(2000);
  EXPECT_EQ(clock.MonotonicMs(), start + 2000);
  EXPECT_EQ(clock.TimeOfDay().seconds, 1);
  EXPECT_EQ(clock.Date().day, 23);
  clock.StepTimeOfDayMs(-2000);
  EXPECT_EQ(clock.TimeOfDay().seconds, 59);
  EXPECT_EQ(clock.Date().day, 22);
  clock.SetTime(1, 0, 0);
  EXPECT_EQ(clock.MonotonicMs(), start + 2000);
  clock.advancePerReadMs = 250;
  EXPECT_EQ(clock.MonotonicMs(), start + 2250);
  EXPECT_EQ(clock.MonotonicMs(), start + 2500);
}

TEST(SystemClock, TheMonotonicReadingNeverGoesBack) {
  pc::SystemClock clock;
  int64_t last = clock.MonotonicMs();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = clock.MonotonicMs();
    EXPECT_GE(now, last);
    last = now;
  }
}

// The names of a directory's entries, as DOS's find-first and find-next list them.
TEST(DosServices, FileNamesInADirectory) {
  Scratch dir;
  ASSERT_EQ(mkdir("NODE", 0755), 0);
  dir.Write("NODE/DORINFO1.DEF", "x");
  dir.Write("NODE/door32.sys", "x");
  Dos dos;
  pc::Machine& machine = *dos.machine;
  for (std::string_view directory : {"NODE", "NODE\\", "C:NODE"}) {
    SCOPED_TRACE(directory);
    std::vector<std::string> names = machine.FileNamesIn(directory);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "DORINFO1.DEF", "door32.sys"}));
  }
  EXPECT_EQ(machine.FileNamesIn("NOPE"), std::vector<std::string>{});
  const std::vector<std::string> here = machine.FileNamesIn("");
  EXPECT_NE(std::find(here.begin(), here.end(), "NODE"), here.end());
}

TEST(SystemClock, ReadsTheLocalClock) {
  pc::SystemClock clock;
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const pc::DosDate date = clock.Date();
  const pc::DosTime time = clock.TimeOfDay();
  EXPECT_EQ(date.day, local.tm_mday);
  EXPECT_EQ(date.year, local.tm_year + 1900);
  EXPECT_EQ(date.dayOfWeek, local.tm_wday);
  const int seconds = time.hours * 3600 + time.minutes * 60 + time.seconds;
  const int expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  EXPECT_LE(std::abs(seconds - expected), 2);
  EXPECT_LT(time.hundredths, 100);
  EXPECT_LE(std::abs(clock.MicrosecondsOfDay() / 1'000'000 - expected), 2);
  EXPECT_LE(std::abs(clock.MonotonicMs() - pc::MonotonicMs()), 1000);
}

TEST(Generator, SeededDrawsRepeatAndStayInRange) {
  pc::Generator a;
  pc::Generator b;
  a.Seed(12345);
  b.Seed(12345);
  std::vector<uint32_t> first;
  for (uint32_t n : {1u, 2u, 6u, 100u, 0xFFFFFFFFu, 17u}) {
    for (int i = 0; i < 1000; ++i) {
      const uint32_t draw = a.Next(n);
      ASSERT_LT(draw, n);
      ASSERT_EQ(draw, b.Next(n));
      first.push_back(draw);
    }
  }
  pc::Generator c;
  c.Seed(12346);
  int same = 0;
  for (size_t i = 0; i < 1000; ++i) same += c.Next(100) == first[3000 + i];
  EXPECT_LT(same, 50) << "another seed, another sequence";
}

TEST(Generator, BoundedDrawsAreUniform) {
  pc::Generator generator;
  generator.Seed(2026);
  std::array<int, 10> counts{};
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) ++counts[generator.Next(10)];
  double chiSquare = 0;
  for (int count : counts)
    chiSquare += (count - draws / 10.0) * (count - draws / 10.0) / (draws / 10.0);
  EXPECT_LT(chiSquare, 30.0) << "9 degrees of freedom";
  // A range of three quarters of 2^32, where taking the remainder would favour the lower third.
  const uint32_t n = 3u << 30;
  int low = 0;
  for (int i = 0; i < draws; ++i) low += generator.Next(n) < (1u << 30);
  EXPECT_NEAR(low / static_cast<double>(draws), 1.0 / 3.0, 0.01);
}

TEST(ScriptedRandom, ServesTheQueueAndRecordsFaults) {
  pc::ScriptedRandom random;
  random.Queue({4, 9});
  random.Queue(0);
  EXPECT_EQ(random.Next(5), 4u);
  EXPECT_EQ(random.Next(5), 0u) << "9 is not below 5";
  random.Seed(77);
  EXPECT_EQ(random.Next(1), 0u);
  EXPECT_EQ(random.Next(3), 0u) << "nothing queued";
  ASSERT_EQ(random.history.size(), 5u);
  EXPECT_TRUE(random.history[2].reseed);
  ASSERT_EQ(random.faults.size(), 2u);
  EXPECT_EQ(random.faults[0].value, 9u);
  EXPECT_EQ(random.faults[1].range, 3u);
}

}  // namespace
