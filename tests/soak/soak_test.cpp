// The soak: visit after visit of callers pressing random keys, each one cut off at a random point
// by a hang-up or a SIGKILL, in one game directory whose files carry over from visit to visit.
// After every visit the four files must hold whole, sound records
// (tests/support/game/data_file_checks.h), and they must hold exactly what the game last wrote:
// each visit runs in a forked child that journals every write just before making it, so after a
// hang-up (or a visit that ended by itself) the files equal the journal played over the files as
// they were; after a SIGKILL they equal that, or that without the last write (the one the kill may
// have stopped). A kill that cut a change short (a save of the market and the caller) leaves its
// undo journal, which the next start undoes: the files must then be what the killed visit had
// written before that change began.
//
// BULV_SOAK_CUTS sets the number of cuts (30 here, 1000 in `make soak`), BULV_SOAK_REAL_CUTS the
// number of cuts of the real bulv on a pseudo-terminal, BULV_SOAK_SEED the seed: the one used is
// printed, and with it a run plays the same visits, keys and hang-ups again (the moment a SIGKILL
// lands depends on the machine).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/session.h"
#include "door/door.h"
#include "game/session_driver.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "pc/undo_journal.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/data_file_checks.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/random_caller.h"
#include "tests/support/game/write_journal.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/scratch_directory.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::CheckDataFiles;
using testing_support::FileSet;
using testing_support::JournaledWrite;
using testing_support::JournalWrite;
using testing_support::RandomCaller;
using testing_support::RandomKey;
using testing_support::ReadDataFiles;
using testing_support::ReadJournal;
using testing_support::Replay;
using testing_support::WwivChainTxt;

constexpr const char* kCallers[] = {"Alice", "Bob", "Carol", "Dave", "Eve", "Frank"};
constexpr int kVisitsPerDay = 4;
constexpr int kDaysInDecember = 31;
constexpr long kMostKeysBeforeAHangUp = 400;
constexpr long kEndlessKeys = 1'000'000;  // a visit that is to be killed plays until it is
constexpr int kHungUpExit = 200;          // the child's code for "the caller hung up"
constexpr int kVisitTimeoutMs = 60000;
constexpr int kShownFaults = 10;
constexpr char kJournal[] = "SOAK.JNL";
constexpr char kErrors[] = "SOAK.ERR";  // the child's standard error

long Setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

enum class Cut { kHangUp, kKill };

struct Visit {
  int number = 0;
  std::string caller;
  int day = 1;
  int hour = 12;
  Cut cut = Cut::kHangUp;
  long keys = 0;         // keys before the hang-up
  long killAfterUs = 0;  // time before the SIGKILL
  uint64_t seed = 0;

  std::string Describe() const {
    return "visit " + std::to_string(number) + " (" + caller + ", day " + std::to_string(day) +
           ", " +
           (cut == Cut::kHangUp ? "hang-up after " + std::to_string(keys) + " keys"
                                : "SIGKILL after " + std::to_string(killAfterUs) + " us") +
           ", seed " + std::to_string(seed) + ")";
  }
};

// One visit of the game in this process (the forked child): a local session at the random caller's
// keyboard, a scripted clock on the visit's day, the run time's generator, and every file write
// journaled before it is made.
int PlayVisit(const Visit& visit) {
  const int journal = open(kJournal, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (journal < 0) return 96;
  RandomCaller caller(visit.seed, visit.cut == Cut::kHangUp ? visit.keys : kEndlessKeys);
  pc::ScriptedClock clock;
  clock.SetDate(2026, 12, visit.day);
  clock.SetTime(visit.hour, 0, 0);
  clock.advancePerReadMs = 1;
  pc::Generator random;
  pc::MachineSetup setup;
  setup.console = &caller;
  setup.clock = &clock;
  setup.random = &random;
  setup.beforeFileWrite = [journal](std::string_view file, int64_t offset,
                                    std::span<const uint8_t> bytes) {
    JournalWrite(journal, file, offset, bytes);
  };
  pc::Machine machine(setup);
  door::Door door(machine);
  data::Session session(door);
  try {
    game::RunGame(session, {"/W", "1"});
  } catch (const pc::ProgramExit& exit) {
    return exit.code == 0 && caller.HungUp() ? kHungUpExit : exit.code;
  }
  return 95;
}

std::string DifferentFiles(const FileSet& a, const FileSet& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end() || other->second != bytes) names += " " + name;
  }
  return names;
}

std::string Contents(const char* name) {
  std::string bytes;
  if (std::FILE* in = std::fopen(name, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
  }
  return bytes;
}

void WriteFiles(const FileSet& files) {
  for (const auto& [name, bytes] : files) {
    if (std::FILE* out = std::fopen(name.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  }
}

struct Tally {
  long visits = 0;
  long hangUps = 0;
  long kills = 0;
  long killsBeforeAWrite = 0;  // the kill fell between a write's journal entry and the write
  long completed = 0;          // visits that ended by themselves before their cut
  long writes = 0;
  long undone = 0;  // changes cut short by a kill and undone at the next start
  std::vector<std::string> failures;

  long cuts() const { return hangUps + kills; }
  void Fail(const Visit& visit, const std::string& what) {
    failures.push_back(visit.Describe() + ": " + what);
  }
};

class Soak {
 public:
  explicit Soak(uint64_t seed) : pick_(seed) {}

  void Run(long cuts) {
    testing_support::GameFiles::Fresh().Write();
    const long mostVisits = 20 * cuts + 20;
    while (tally.cuts() < cuts && tally.visits < mostVisits) PlayOne(Plan());
  }

  Tally tally;

 private:
  Visit Plan() {
    Visit v;
    v.number = static_cast<int>(tally.visits) + 1;
    v.caller = kCallers[Draw(std::size(kCallers))];
    v.day = 1 + static_cast<int>(tally.visits / kVisitsPerDay) % kDaysInDecember;
    v.hour = 8 + static_cast<int>(Draw(12));
    v.cut = Draw(2) == 0 ? Cut::kHangUp : Cut::kKill;
    v.keys = 1 + static_cast<long>(Draw(kMostKeysBeforeAHangUp));
    v.killAfterUs = static_cast<long>(Draw(static_cast<uint64_t>(visitUs_) + 1));
    v.seed = pick_();
    return v;
  }

  uint64_t Draw(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(pick_); }

  // A kill that cut a change short left its undo journal: the next start undoes it. Done here as
  // the next start does it, the files must then be what the killed visit had written up to the
  // start of that change: the files as they were with some first part of its writes made.
  void UndoTheCutChange(const Visit& visit) {
    RandomCaller nobody(0, 0);
    pc::MachineSetup setup;
    setup.console = &nobody;
    pc::Machine machine(setup);
    if (!pc::ChangeLeftToUndo(machine)) return;
    try {
      pc::UndoLeftBehind(machine);
    } catch (const pc::ProgramExit&) {
      tally.Fail(visit, "the change cut short could not be undone: " + Contents(kErrors));
      return;
    }
    ++tally.undone;
    const FileSet undone = ReadDataFiles();
    for (size_t made = 0; made <= lastWrites_.size(); ++made) {
      const std::vector<JournaledWrite> first(lastWrites_.begin(),
                                              lastWrites_.begin() + static_cast<long>(made));
      if (undone == Replay(lastBefore_, first)) return;
    }
    tally.Fail(visit, "after the undo the files are not what the cut visit wrote before a change");
  }

  void PlayOne(const Visit& visit) {
    ++tally.visits;
    UndoTheCutChange(visit);
    const FileSet before = ReadDataFiles();
    std::FILE* chain = std::fopen("CHAIN.TXT", "wb");
    const std::string drop = WwivChainTxt(visit.caller, /*remote=*/false);
    std::fwrite(drop.data(), 1, drop.size(), chain);
    std::fclose(chain);

    const auto began = std::chrono::steady_clock::now();
    std::optional<int> code;
    {
      testing_support::ChildSetup setup;
      setup.stderrFd = open(kErrors, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      testing_support::Child child(setup, [&] { return PlayVisit(visit); });
      close(setup.stderrFd);
      if (visit.cut == Cut::kKill) {
        const timespec pause{visit.killAfterUs / 1000000, (visit.killAfterUs % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(child.pid(), SIGKILL);
      }
      code = child.Wait(kVisitTimeoutMs);
    }  // killed by its PID if it still ran
    const auto tookUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - began)
                            .count();

    std::vector<JournaledWrite> writes = ReadJournal(kJournal);
    tally.writes += static_cast<long>(writes.size());
    lastBefore_ = before;
    lastWrites_ = writes;
    const FileSet expected = Replay(before, writes);
    if (!writes.empty()) writes.pop_back();
    const FileSet withoutTheLast = Replay(before, writes);
    const FileSet after = ReadDataFiles();

    const size_t failuresBefore = tally.failures.size();
    for (const std::string& fault : CheckDataFiles(after)) tally.Fail(visit, fault);
    if (!code) {
      tally.Fail(visit, "did not end");
    } else if (*code == -SIGKILL) {
      ++tally.kills;
      if (after == withoutTheLast && after != expected) ++tally.killsBeforeAWrite;
      if (after != expected && after != withoutTheLast) {
        tally.Fail(visit, "killed: the files are not what the game last wrote:" +
                              DifferentFiles(after, expected));
      }
    } else if (*code == kHungUpExit || *code == 0) {
      if (*code == kHungUpExit) {
        ++tally.hangUps;
      } else {
        ++tally.completed;
        // A visit that was to be killed but ended first tells how long a whole visit takes.
        if (visit.cut == Cut::kKill) visitUs_ = (visitUs_ * 3 + tookUs) / 4;
      }
      if (after != expected) {
        tally.Fail(visit,
                   "the files are not what the game last wrote:" + DifferentFiles(after, expected));
      }
    } else {
      tally.Fail(visit, "ended with exit code " + std::to_string(*code) + ": " + Contents(kErrors));
    }
    // Go on from what the game wrote, so one fault does not hide the next.
    if (tally.failures.size() != failuresBefore) WriteFiles(expected);
  }

  std::mt19937_64 pick_;
  FileSet lastBefore_;                      // the files before the last visit
  std::vector<JournaledWrite> lastWrites_;  // and what it wrote
  int64_t visitUs_ = 20000;                 // how long a whole visit takes, learnt as the soak goes
};

void Report(const char* what, uint64_t seed, const Tally& t, bool journaled) {
  std::printf("%s: %ld cuts (%ld hang-ups, %ld SIGKILLs), %ld visits, %ld ended by themselves, ",
              what, t.cuts(), t.hangUps, t.kills, t.visits, t.completed);
  if (journaled) {
    std::printf(
        "%ld writes checked, %ld kills between a write's journal entry and the write, "
        "%ld cut changes undone, ",
        t.writes, t.killsBeforeAWrite, t.undone);
  }
  std::printf("%zu failures; seed %llu\n", t.failures.size(),
              static_cast<unsigned long long>(seed));
  std::fflush(stdout);
}

uint64_t SoakSeed() {
  const char* given = std::getenv("BULV_SOAK_SEED");
  if (given != nullptr && *given != '\0') return std::strtoull(given, nullptr, 10);
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

TEST(Soak, CutVisitsLeaveTheFilesAsTheGameLastWroteThem) {
  const long cuts = Setting("BULV_SOAK_CUTS", 30);
  const uint64_t seed = SoakSeed();
  testing_support::ScratchDirectory dir;
  Soak soak(seed);
  soak.Run(cuts);
  Report("soak", seed, soak.tally, /*journaled=*/true);
  EXPECT_GE(soak.tally.cuts(), cuts) << "the visits kept ending before their cuts";
  EXPECT_GT(soak.tally.writes, soak.tally.visits) << "the visits hardly reached a checkpoint";
  for (size_t k = 0; k < soak.tally.failures.size() && k < kShownFaults; ++k) {
    ADD_FAILURE() << soak.tally.failures[k];
  }
  EXPECT_EQ(soak.tally.failures.size(), 0u);
}

// The real bulv as a remote caller on a pseudo-terminal, keys typed whenever it waits for one, cut
// off by the caller hanging up (the master closed) or by SIGKILL. The journal cannot be had from
// the real program; its files must still be whole and sound after every cut, and the next visit
// must start from them.
TEST(Soak, TheRealGameCutOffLeavesSoundFiles) {
  const long cuts = Setting("BULV_SOAK_REAL_CUTS", 3);
  const uint64_t seed = SoakSeed();
  std::mt19937_64 pick(seed);
  auto draw = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(pick); };
  testing_support::GameDirectory game;
  game.WriteFiles(testing_support::GameFiles::Fresh());
  Tally tally;
  constexpr long kMostKeys = 300;
  constexpr int kQuietMs = 5;  // no output for this long: the game waits for a key
  while (tally.cuts() < cuts && tally.visits < 20 * cuts + 20) {
    Visit visit;
    visit.number = static_cast<int>(++tally.visits);
    visit.caller = kCallers[draw(std::size(kCallers))];
    visit.day = 1 + static_cast<int>(tally.visits / kVisitsPerDay) % kDaysInDecember;
    visit.cut = draw(2) == 0 ? Cut::kHangUp : Cut::kKill;
    visit.keys = 1 + static_cast<long>(draw(kMostKeys));
    visit.seed = pick();
    game.WriteDropFile(visit.caller, /*remote=*/true);
    {
      testing_support::BulvSession s(game, testing_support::BulvSession::Side::kRemote,
                                     testing_support::FakeDate{2026, 12, visit.day});
      std::mt19937_64 keys(visit.seed);
      bool ended = false;
      for (long typed = 0; typed < visit.keys && !ended;) {
        const std::string shown = s.terminal.ReadSome(kQuietMs);
        ended = s.terminal.SlaveClosed();
        if (shown.empty() && !ended) {
          const char key = static_cast<char>(RandomKey(keys));
          s.Type(std::string_view(&key, 1));
          ++typed;
        }
      }
      if (ended) {
        ++tally.completed;
        if (s.Finish() != 0) tally.Fail(visit, "ended with an error: " + s.Errors());
      } else if (visit.cut == Cut::kHangUp) {
        ++tally.hangUps;
        s.HangUp();
        const std::optional<int> code = s.Finish();
        if (code != 0) tally.Fail(visit, "a hang-up ended with an error: " + s.Errors());
      } else {
        ++tally.kills;  // SIGKILL by its PID as the session goes
      }
    }
    for (const std::string& fault : CheckDataFiles(ReadDataFiles())) {
      tally.Fail(visit, fault);
    }
  }
  Report("real program", seed, tally, /*journaled=*/false);
  EXPECT_GE(tally.cuts(), cuts);
  for (size_t k = 0; k < tally.failures.size() && k < kShownFaults; ++k) {
    ADD_FAILURE() << tally.failures[k];
  }
  EXPECT_EQ(tally.failures.size(), 0u);
}

}  // namespace
