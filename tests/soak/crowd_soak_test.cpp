// The soak of a game of several callers at once: round after round, two to four visits of callers
// pressing random keys play the game together on nodes of their own (BULVNODE.CFG lets four in),
// each cut off by a hang-up at a random point, and one of them, in most rounds, by a SIGKILL at a
// random moment or just before a random one of its writes. The files carry over from round to
// round. After every round the four data files must hold whole, sound records, every seat must be
// free again, and the files must hold exactly what the visits last wrote: each visit runs in a
// forked child that notes every write in one journal of the round just before making it (all of
// them make their writes under the game lock, so the journal's order is the order of the writes);
// the files equal the journal played over the files as they were, or, for the killed visit, that
// without its last few writes (the one the kill may have stopped, and the change it cut short,
// which the next visit to take the game lock undoes, or the next start when none did). Beyond the
// files' bytes, the round must neither make nor lose money or shares: once the change the kill cut
// short is undone, the players' money and each company's shares outstanding and held
// (tests/support/game/data_file_checks.h) are what the round's whole changes left, with the
// killed visit's last change made or not. A visit notes in its own journal each time it lets the
// game lock go, so the writes of that last change are known: those after the last such note.
//
// BULV_SOAK_CROWD_ROUNDS sets the number of rounds (15 here, more in `make soak`),
// BULV_SOAK_CROWD_REAL_ROUNDS the rounds of the real bulv on pseudo-terminals, BULV_SOAK_SEED the
// seed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/seats.h"
#include "data/session.h"
#include "door/door.h"
#include "game/session_driver.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "pc/undo_journal.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/crowd.h"
#include "tests/support/game/data_file_checks.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/random_caller.h"
#include "tests/support/game/write_journal.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/scratch_directory.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::FileSet;
using testing_support::JournaledWrite;

constexpr const char* kCallers[] = {"Alice", "Bob", "Carol", "Dave", "Eve"};
constexpr int kMostVisits = 4;
constexpr long kMostKeys = 400;
constexpr long kEndlessKeys = 1'000'000;
constexpr int kHungUpExit = 200;
constexpr int kVisitTimeoutMs = 60000;
constexpr int kLongestKillDelayUs = 20000;
constexpr uint64_t kMostWritesBeforeAKill = 12;  // of a visit's writes that follow another file
// One key in so many begins a whole trade; the visit to be killed inside a change trades most,
// since trades are the changes that move shares and money from one file to another.
constexpr int kKeysPerTrade = 6;
constexpr int kKeysPerTradeOfTheCut = 2;
constexpr int kShownFaults = 10;
constexpr char kJournal[] = "CROWD.JNL";  // the round's writes, by every visit
constexpr char kSetting[] = "4\r\n";
// The note in a visit's own journal that it let the game lock go: a write of no file.
constexpr char kLockLetGo[] = "*lock let go*";

long Setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

uint64_t SoakSeed() {
  const char* given = std::getenv("BULV_SOAK_SEED");
  if (given != nullptr && *given != '\0') return std::strtoull(given, nullptr, 10);
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

struct Visit {
  int node = 1;
  std::string caller;
  long keys = 0;  // before the hang-up
  bool killed = false;
  // Not 0: the visit is killed (SIGKILL, by itself) just before the write of this number, counted
  // from 1, among its writes that follow one of another file in the same hold of the game lock:
  // inside a change, between the files it writes, where a kill at a random moment seldom lands.
  long killAtWrite = 0;
  uint64_t seed = 0;
};

std::string NodeDirectory(int node) { return "NODE" + std::to_string(node); }
std::string OwnJournal(int node) { return "NODE" + std::to_string(node) + ".JNL"; }

// One visit in the forked child: the random caller at the keyboard of his node, the round's day on
// a scripted clock, and every write journaled, in the round's journal and in his own.
int PlayVisit(const Visit& visit, int day) {
  const int shared = open(kJournal, O_WRONLY | O_APPEND | O_CLOEXEC);
  const int own = open(OwnJournal(visit.node).c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (shared < 0 || own < 0) return 96;
  testing_support::RandomCaller caller(
      visit.seed, visit.killed ? kEndlessKeys : visit.keys,
      /*amongBrokers=*/true, visit.killAtWrite != 0 ? kKeysPerTradeOfTheCut : kKeysPerTrade);
  pc::ScriptedClock clock;
  clock.SetDate(2026, 12, day);
  clock.SetTime(12, 0, 0);
  clock.advancePerReadMs = 1;
  pc::Generator random;
  random.Seed(visit.seed);
  pc::MachineSetup setup;
  setup.console = &caller;
  setup.clock = &clock;
  setup.random = &random;
  // The visit's own journal first: a kill between the two entries then leaves the write in
  // neither the files nor the round's journal. The other order left it in the round's journal
  // alone, where the check could not tell it from a write the files had lost.
  std::string lastFile;  // written last in this hold of the game lock; "" when none was yet
  long between = 0;      // writes that followed one of another file in their hold
  setup.beforeFileWrite = [&](std::string_view file, int64_t offset,
                              std::span<const uint8_t> bytes) {
    if (!lastFile.empty() && lastFile != file && ++between == visit.killAtWrite) raise(SIGKILL);
    lastFile = file;
    testing_support::JournalWrite(own, file, offset, bytes);
    testing_support::JournalWrite(shared, file, offset, bytes);
  };
  setup.afterGameLockHeld = [&](int64_t) {
    lastFile.clear();
    testing_support::JournalWrite(own, kLockLetGo, 0, {});
  };
  pc::Machine machine(setup);
  door::Door door(machine);
  data::Session session(door);
  try {
    game::RunGame(session, {"/W", "1", NodeDirectory(visit.node)});
  } catch (const pc::ProgramExit& exit) {
    return exit.code == 0 && caller.HungUp() ? kHungUpExit : exit.code;
  }
  return 95;
}

// `writes` without the last of them that equals `last`.
std::vector<JournaledWrite> WithoutLast(std::vector<JournaledWrite> writes,
                                        const JournaledWrite& last) {
  for (size_t k = writes.size(); k-- > 0;) {
    const JournaledWrite& w = writes[k];
    if (w.file == last.file && w.offset == last.offset && w.bytes == last.bytes) {
      writes.erase(writes.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }
  return writes;
}

FileSet DataFilesOf(const FileSet& files) {
  FileSet data;
  for (const char* name : {"BULV.CFG", "BULV.CMP", "BULV.PLY", "BULV.MSG"}) {
    data[name] = files.at(name);
  }
  return data;
}

bool AnySeatHeld() {
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  door::Door door(machine);
  return data::AnySeatHeld(door);
}

bool ChangeLeftToUndo() {
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  return pc::ChangeLeftToUndo(machine);
}

// Undoes the journal of a change cut short, as the next start would; false when that failed.
bool UndoLeftBehind() {
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  try {
    pc::UndoLeftBehind(machine);
  } catch (const pc::ProgramExit&) {
    return false;
  }
  return true;
}

// Whether `files` are the round's `writes` made over `before` without the last few (none or more)
// of the killed visit's `own`.
bool WithoutLastOfOwn(const FileSet& before, std::vector<JournaledWrite> writes,
                      const std::vector<JournaledWrite>& own, const FileSet& files) {
  if (files == testing_support::Replay(before, writes)) return true;
  for (size_t k = own.size(); k-- > 0;) {
    writes = WithoutLast(std::move(writes), own[k]);
    if (files == testing_support::Replay(before, writes)) return true;
  }
  return false;
}

// A visit's own journal: its writes, and apart from them the writes of the change it was making
// when it was cut off (those after it last let the game lock go; none when it was not making one).
struct OwnWrites {
  std::vector<JournaledWrite> writes;
  std::vector<JournaledWrite> lastChange;
};

OwnWrites ReadOwnJournal(const std::string& path) {
  OwnWrites own;
  for (JournaledWrite& w : testing_support::ReadJournal(path)) {
    if (w.file == kLockLetGo) {
      own.lastChange.clear();
      continue;
    }
    own.lastChange.push_back(w);
    own.writes.push_back(std::move(w));
  }
  return own;
}

bool SameWrite(const JournaledWrite& a, const JournaledWrite& b) {
  return a.file == b.file && a.offset == b.offset && a.bytes == b.bytes;
}

// The round's `writes` without the cut change `cut`, which the game lock kept together in them (its
// last write may be missing: the kill came between the visit's own entry and the round's).
std::vector<JournaledWrite> WithoutCutChange(const std::vector<JournaledWrite>& writes,
                                             const std::vector<JournaledWrite>& cut) {
  for (size_t length : {cut.size(), cut.size() - 1}) {
    if (cut.empty() || length == 0 || length > writes.size()) continue;
    for (size_t start = writes.size() - length + 1; start-- > 0;) {
      if (!std::equal(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(length),
                      writes.begin() + static_cast<std::ptrdiff_t>(start), SameWrite)) {
        continue;
      }
      std::vector<JournaledWrite> rest(writes.begin(),
                                       writes.begin() + static_cast<std::ptrdiff_t>(start));
      rest.insert(rest.end(), writes.begin() + static_cast<std::ptrdiff_t>(start + length),
                  writes.end());
      return rest;
    }
  }
  return writes;
}

struct Tally {
  long rounds = 0;
  long visits = 0;
  long kills = 0;
  long writes = 0;
  long killsBeforeAWrite = 0;
  long undoneLater = 0;  // changes cut short that no other visit of the round undid
  long cutChanges = 0;   // kills that came while the visit made a change
  long ledgerFaults = 0;
  std::vector<std::string> failures;
};

class CrowdSoak {
 public:
  explicit CrowdSoak(uint64_t seed) : pick_(seed) {}

  void Run(long rounds) {
    testing_support::GameFiles::Fresh().Write();
    std::ofstream("BULVNODE.CFG", std::ios::binary) << kSetting;
    while (tally.rounds < rounds) PlayRound();
  }

  Tally tally;

 private:
  uint64_t Draw(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(pick_); }

  void PlayRound() {
    ++tally.rounds;
    const int day = 1 + static_cast<int>(tally.rounds % 28);
    const int count = 2 + static_cast<int>(Draw(kMostVisits - 1));
    std::vector<Visit> visits;
    for (int k = 0; k < count; ++k) {
      Visit v;
      v.node = k + 1;
      v.caller = kCallers[Draw(std::size(kCallers))];  // a name may come twice: refused
      v.keys = 1 + static_cast<long>(Draw(kMostKeys));
      v.seed = pick_();
      visits.push_back(v);
    }
    const int victim = Draw(4) == 0 ? -1 : static_cast<int>(Draw(visits.size()));
    std::string how;
    if (victim >= 0) {
      Visit& v = visits[static_cast<size_t>(victim)];
      v.killed = true;
      if (Draw(2) == 0) v.killAtWrite = 1 + static_cast<long>(Draw(kMostWritesBeforeAKill));
      how = ", node " + std::to_string(victim + 1) + " killed" +
            (v.killAtWrite != 0 ? " inside a change, at its write " + std::to_string(v.killAtWrite)
                                : "");
    }
    const std::string what = "round " + std::to_string(tally.rounds) + " (day " +
                             std::to_string(day) + ", " + std::to_string(count) + " visits" + how +
                             ")";

    const FileSet before = testing_support::ReadCrowdFiles();
    std::ofstream(kJournal, std::ios::binary | std::ios::trunc);
    for (const Visit& v : visits) {
      std::filesystem::create_directories(NodeDirectory(v.node));
      std::ofstream(NodeDirectory(v.node) + "/CHAIN.TXT", std::ios::binary)
          << testing_support::WwivChainTxt(v.caller, /*remote=*/false);
    }

    std::vector<std::optional<int>> codes(visits.size());
    {
      std::vector<std::unique_ptr<testing_support::Child>> children;
      for (const Visit& v : visits) {
        children.push_back(std::make_unique<testing_support::Child>(
            testing_support::ChildSetup{}, [&v, day] { return PlayVisit(v, day); }));
      }
      if (victim >= 0 && visits[static_cast<size_t>(victim)].killAtWrite == 0) {
        const long delayUs = static_cast<long>(Draw(kLongestKillDelayUs));
        const timespec pause{delayUs / 1000000, (delayUs % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(children[static_cast<size_t>(victim)]->pid(), SIGKILL);
      }
      for (size_t k = 0; k < children.size(); ++k) codes[k] = children[k]->Wait(kVisitTimeoutMs);
    }
    tally.visits += count;

    const std::vector<JournaledWrite> writes = testing_support::ReadJournal(kJournal);
    tally.writes += static_cast<long>(writes.size());
    const FileSet expected = testing_support::Replay(before, writes);
    const FileSet after = testing_support::ReadCrowdFiles();
    const size_t failuresBefore = tally.failures.size();
    for (const std::string& fault : testing_support::CheckDataFiles(DataFilesOf(after))) {
      tally.failures.push_back(what + ": " + fault);
    }
    bool killed = false;
    for (size_t k = 0; k < visits.size(); ++k) {
      if (!codes[k]) {
        tally.failures.push_back(what + ": node " + std::to_string(k + 1) + " did not end");
      } else if (*codes[k] == -SIGKILL) {
        killed = true;
      } else if (*codes[k] != kHungUpExit && *codes[k] != 0) {
        tally.failures.push_back(what + ": node " + std::to_string(k + 1) + " ended with " +
                                 std::to_string(*codes[k]));
      }
    }
    // A change the kill cut short is undone by the next visit to take the game lock (or, when none
    // did, as the next start does it, here): the files then equal the round's writes without the
    // killed visit's last few, the unfinished change's.
    const OwnWrites killedOwn = victim >= 0 ? ReadOwnJournal(OwnJournal(victim + 1)) : OwnWrites{};
    const std::vector<JournaledWrite>& own = killedOwn.writes;
    if (killed) ++tally.kills;
    if (killed && !killedOwn.lastChange.empty()) ++tally.cutChanges;
    if (after != expected && !own.empty() &&
        after == testing_support::Replay(before, WithoutLast(writes, own.back()))) {
      ++tally.killsBeforeAWrite;
    }
    if (after != expected && !(killed && WithoutLastOfOwn(before, writes, own, after))) {
      tally.failures.push_back(what + ": the files are not what was last written");
    }
    if (ChangeLeftToUndo()) {
      ++tally.undoneLater;
      if (!UndoLeftBehind()) {
        tally.failures.push_back(what + ": the change cut short could not be undone");
      } else if (!killed ||
                 !WithoutLastOfOwn(before, writes, own, testing_support::ReadCrowdFiles())) {
        tally.failures.push_back(what + ": undone, the files are not what was written before");
      }
    }
    // Money and shares: as the round's whole changes left them, the cut one made or not (a kill at
    // a moment may have come after its last write).
    const testing_support::Ledger ledger =
        testing_support::LedgerOf(testing_support::ReadCrowdFiles());
    const testing_support::Ledger whole = testing_support::LedgerOf(expected);
    const testing_support::Ledger withoutCut = testing_support::LedgerOf(
        testing_support::Replay(before, WithoutCutChange(writes, killedOwn.lastChange)));
    // A visit killed at a write was making a change that it never finished: only without it.
    const bool cutAtAWrite = killed && visits[static_cast<size_t>(victim)].killAtWrite != 0;
    if (ledger != withoutCut && (cutAtAWrite || ledger != whole)) {
      ++tally.ledgerFaults;
      tally.failures.push_back(what + ": money or shares made or lost: " +
                               testing_support::LedgerDifference(ledger, withoutCut));
    }
    if (AnySeatHeld()) tally.failures.push_back(what + ": a seat is still held");
    // Go on from what the visits wrote, so that one fault does not hide the next.
    if (tally.failures.size() != failuresBefore) {
      for (const auto& [name, bytes] : expected) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
      }
    }
  }

  std::mt19937_64 pick_;
};

void Report(const char* what, uint64_t seed, const Tally& t, bool journaled) {
  std::printf("%s: %ld rounds, %ld visits, %ld SIGKILLs, ", what, t.rounds, t.visits, t.kills);
  if (journaled) {
    std::printf(
        "%ld writes checked, %ld kills between a write's journal entry and the write, "
        "%ld kills in a change, %ld cut changes undone after the round, ",
        t.writes, t.killsBeforeAWrite, t.cutChanges, t.undoneLater);
  }
  std::printf("%zu failures; seed %llu\n", t.failures.size(),
              static_cast<unsigned long long>(seed));
  std::fflush(stdout);
}

TEST(CrowdSoak, VisitsTogetherCutOffLeaveTheFilesAsTheyLastWroteThem) {
  const long rounds = Setting("BULV_SOAK_CROWD_ROUNDS", 15);
  const uint64_t seed = SoakSeed();
  testing_support::ScratchDirectory dir;
  CrowdSoak soak(seed);
  soak.Run(rounds);
  Report("crowd soak", seed, soak.tally, /*journaled=*/true);
  EXPECT_GT(soak.tally.writes, soak.tally.visits) << "the visits hardly wrote anything";
  for (size_t k = 0; k < soak.tally.failures.size() && k < kShownFaults; ++k) {
    ADD_FAILURE() << soak.tally.failures[k];
  }
  EXPECT_EQ(soak.tally.failures.size(), 0u);
}

// The real bulv on pseudo-terminals, several at once, keys typed whenever one waits for a key, cut
// off by hang-ups and SIGKILLs. The files must be whole and sound after every round, every seat
// free, and the next round must play on them.
TEST(CrowdSoak, RealVisitsTogetherCutOffLeaveSoundFiles) {
  const long rounds = Setting("BULV_SOAK_CROWD_REAL_ROUNDS", 2);
  const uint64_t seed = SoakSeed();
  std::mt19937_64 pick(seed);
  auto draw = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(pick); };
  testing_support::GameDirectory game;
  game.WriteFiles(testing_support::GameFiles::Fresh());
  game.dir.WriteFile("BULVNODE.CFG", kSetting);
  constexpr long kRealKeys = 200;
  constexpr int kQuietMs = 5;
  Tally tally;
  for (long round = 1; round <= rounds; ++round) {
    ++tally.rounds;
    const int count = 2 + static_cast<int>(draw(kMostVisits - 1));
    std::vector<std::unique_ptr<testing_support::BulvSession>> sessions;
    std::vector<long> budgets;
    std::vector<bool> killing;
    for (int k = 0; k < count; ++k) {
      const std::string name = kCallers[draw(std::size(kCallers))];
      const std::string dir = game.WriteNodeDropFile("node" + std::to_string(k + 1), name, true);
      sessions.push_back(std::make_unique<testing_support::BulvSession>(
          game, testing_support::BulvSession::Side::kRemote,
          testing_support::FakeDate{2026, 12, 1 + static_cast<int>(round % 28)}, "", dir));
      budgets.push_back(1 + static_cast<long>(draw(kRealKeys)));
      killing.push_back(draw(3) == 0);
    }
    std::mt19937_64 keys(pick());
    std::vector<bool> ended(sessions.size(), false);
    bool any = true;
    while (any) {
      any = false;
      for (size_t k = 0; k < sessions.size(); ++k) {
        if (ended[k]) continue;
        testing_support::BulvSession& s = *sessions[k];
        const std::string shown = s.terminal.ReadSome(kQuietMs);
        if (s.terminal.SlaveClosed()) {
          ended[k] = true;
          if (s.Finish() != 0)
            tally.failures.push_back("a visit ended with an error: " + s.Errors());
          continue;
        }
        if (budgets[k] == 0) {
          ended[k] = true;
          ++tally.visits;
          if (killing[k]) {
            ++tally.kills;
            kill(s.pid(), SIGKILL);
            s.Finish();
          } else {
            s.HangUp();
            if (s.Finish() != 0) {
              tally.failures.push_back("a hang-up ended with an error: " + s.Errors());
            }
          }
          continue;
        }
        any = true;
        if (shown.empty()) {
          const char key = static_cast<char>(testing_support::RandomKey(keys, true));
          s.Type(std::string_view(&key, 1));
          --budgets[k];
        }
      }
    }
    sessions.clear();
    for (const std::string& fault :
         testing_support::CheckDataFiles(testing_support::ReadDataFiles())) {
      tally.failures.push_back("round " + std::to_string(round) + ": " + fault);
    }
    if (AnySeatHeld()) tally.failures.push_back("round " + std::to_string(round) + ": a seat held");
  }
  Report("crowd of the real program", seed, tally, /*journaled=*/false);
  for (size_t k = 0; k < tally.failures.size() && k < kShownFaults; ++k) {
    ADD_FAILURE() << tally.failures[k];
  }
  EXPECT_EQ(tally.failures.size(), 0u);
}

}  // namespace
