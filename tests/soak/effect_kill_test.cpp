// A visit killed at each write of one change in turn, among several callers and in a game of one
// caller at a time: before the first write of a purchase, a sale, a gift and a forced sale, between
// every two of them, and after the last.
// Once the next program has taken the game lock (which undoes a change cut short), the change is
// whole or absent: every share outstanding has its holder, and the money that moves between the
// two brokers (a gift, a forced sale's payment) neither grows nor shrinks while it moves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/market_entries.h"
#include "data/session.h"
#include "door/door.h"
#include "game/session_driver.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "pc/undo_journal.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/paced_keys.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::GameFiles;

constexpr int kKilledExit = 77;  // the child's exit at the chosen write, standing in for SIGKILL
constexpr int kStartingCash = 5000;
constexpr int kHeldCompany = 2;  // Alice and Bob hold 30 shares each
constexpr size_t kAlice = 1;
constexpr size_t kBob = 2;
constexpr int kVisitTimeoutMs = 60000;

// Alice's keys on node 1: past the two pauses, the command, then quit without a message, the board
// or the rankings.
// `betweenThem`: the money the command moves goes from one of the two brokers to the other (a
// purchase or a sale pays the market instead).
// `happened` tells from the files of an uncut visit that the command was made.
struct Command {
  const char* name;
  const char* keys;
  bool betweenThem;
  bool (*happened)(const GameFiles& files);
};
const Command kCommands[] = {
    {"a purchase", "  P4\r7\rQYNNN", false,
     [](const GameFiles& f) { return f.players[kAlice].holdings[4] == Real48(7); }},
    {"a sale", "  S2\r10\rQYNNN", false,
     [](const GameFiles& f) { return f.players[kAlice].holdings[kHeldCompany] == Real48(20); }},
    {"a gift of 1000 to Bob", "  MY3\r1000\rQYNNN", true,
     [](const GameFiles& f) { return f.players[kBob].cash == Real48(kStartingCash + 1000); }},
    {"a forced sale of 10 of Bob's shares", "  F3\r2\r10\rQYNNN", true,
     [](const GameFiles& f) { return f.players[kBob].holdings[kHeldCompany] == Real48(20); }},
};

void WriteGame(bool amongOthers) {
  GameFiles files = GameFiles::Fresh();
  for (const char* name : {"Alice", "Bob"}) {
    data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(kStartingCash));
    record.holdings[kHeldCompany] = Real48(30);
    files.table.sharesOutstanding[kHeldCompany] += Real48(30);
    files.players.push_back(record);
  }
  files.Write();
  if (amongOthers) {
    std::ofstream("BULVNODE.CFG", std::ios::binary) << "4\r\n";
  } else {
    std::filesystem::remove("BULVNODE.CFG");
  }
  std::filesystem::create_directories("NODE1");
  std::ofstream("NODE1/CHAIN.TXT", std::ios::binary)
      << testing_support::WwivChainTxt("Alice", /*remote=*/false);
}

// Alice's visit in a forked child, the same clock and draws every time; at write `killAt` (counted
// from 1) the child ends before making it. Returns the child's exit code.
int Visit(const Command& command, long killAt, long* writes) {
  int counted[2];
  if (pipe(counted) != 0) return -1;
  testing_support::ChildSetup keep;
  keep.keepFds = {counted[1]};
  testing_support::Child child(keep, [&] {
    close(counted[0]);
    pc::MemoryConsole console;
    for (const char key : std::string_view(command.keys)) {
      console.keys.push_back(static_cast<uint8_t>(key));
    }
    console.keyboardEnds = true;
    testing_support::PacedKeys keyboard(console);
    pc::ScriptedClock clock;
    clock.SetDate(2026, 12, 22);
    clock.SetTime(12, 0, 0);
    clock.advancePerReadMs = 1;
    pc::Generator random;
    random.Seed(20261222);
    long made = 0;
    pc::MachineSetup setup;
    setup.console = &keyboard;
    setup.clock = &clock;
    setup.random = &random;
    setup.beforeFileWrite = [&](std::string_view, int64_t, std::span<const uint8_t>) {
      if (++made == killAt) _exit(kKilledExit);
      (void)!write(counted[1], "w", 1);
    };
    pc::Machine machine(setup);
    door::Door door(machine);
    data::Session session(door);
    try {
      game::RunGame(session, {"/W", "1", "NODE1"});
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return 95;
  });
  close(counted[1]);
  const std::optional<int> code = child.Wait(kVisitTimeoutMs);
  *writes = 0;
  char mark;
  while (read(counted[0], &mark, 1) == 1) ++*writes;
  close(counted[0]);
  return code.value_or(-1);
}

// What the next program does first when it takes the game lock.
// Undoes what the kill left, as the next start would; whether anything is left to undo after it.
bool UndoAsTheNextStartWould() {
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  pc::UndoLeftBehind(machine);
  return pc::ChangeLeftToUndo(machine);
}

Real48 MoneyOfTheTwo(const GameFiles& files) {
  return files.players[kAlice].cash + files.players[kBob].cash;
}

// Every share outstanding of every company is held by somebody, the founding shareholder included.
void ExpectEveryShareHeld(const GameFiles& files, const std::string& where) {
  for (int k = 1; k <= kCompanies; ++k) {
    Real48 held(0);
    for (const data::PlayerRecord& player : files.players) held += player.holdings[k];
    EXPECT_EQ(held, files.table.sharesOutstanding[k]) << where << ", company " << k;
  }
}

TEST(EffectKill, AChangeCutShortAtAnyWriteIsWholeOrAbsent) {
  for (const bool amongOthers : {true, false}) {
    for (const Command& command : kCommands) {
      SCOPED_TRACE(std::string(command.name) + (amongOthers ? ", among others" : ", one caller"));
      testing_support::ScratchDirectory dir;
      WriteGame(amongOthers);
      const GameFiles before = GameFiles::Read();
      // The whole visit, uncut: how many writes it makes, and where the money stands once the turn
      // of the command has ended (only the end of a turn changes the sum of the two brokers' cash;
      // a gift uses no turn).
      long writes = 0;
      ASSERT_EQ(Visit(command, 0, &writes), 0);
      const GameFiles whole = GameFiles::Read();
      ASSERT_TRUE(command.happened(whole));
      ExpectEveryShareHeld(whole, "uncut");
      ASSERT_GT(writes, 2);

      for (long killAt = 1; killAt <= writes; ++killAt) {
        const std::string where = "killed at write " + std::to_string(killAt);
        SCOPED_TRACE(where);
        WriteGame(amongOthers);
        std::filesystem::remove(pc::kUndoJournalFile);
        long made = 0;
        ASSERT_EQ(Visit(command, killAt, &made), kKilledExit);
        EXPECT_FALSE(UndoAsTheNextStartWould());
        const GameFiles after = GameFiles::Read();
        ExpectEveryShareHeld(after, where);
        if (!command.betweenThem) continue;
        if (after.players[kAlice].turnsLeft == 10) {
          EXPECT_EQ(MoneyOfTheTwo(after), MoneyOfTheTwo(before)) << "the turn had not ended";
        } else {
          EXPECT_EQ(MoneyOfTheTwo(after), MoneyOfTheTwo(whole)) << "the turn had ended";
        }
      }
    }
  }
}

}  // namespace
