// Two nodes of a board in one game directory: while bulv or bulvrr runs there, a second one tells
// its caller that the game is in use and to try later, returns to the board with exit code 0 and
// writes nothing; the first plays on. The lock is the kernel's, so a killed door leaves none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "data/player_file.h"
#include "pc/file_lock.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/source_tree.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::DataFileBytes;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::SampleText;
using Side = BulvSession::Side;

constexpr int kToday = 22;  // the date the sessions see
constexpr char kInUse[] = "Bullvane Is In Use On Another Node Right Now.";
constexpr char kTryLater[] = "Please Try Again Later...";

GameFiles GameOfAliceAndBob() {
  GameFiles files = GameFiles::Fresh();
  for (const char* name : {"Alice", "Bob"}) {
    data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(5000));
    record.lastPlayedDay = kToday;
    record.turnsLeft = 9;
    files.players.push_back(record);
  }
  return files;
}

// The credits' and the news' pauses, up to the first command prompt.
void ToFirstPrompt(BulvSession& s, std::string_view turns) {
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect(turns);
  s.Expect("--==> ");
}

// bulvrr at the sysop's console, its keyboard a pipe the test holds.
struct RerollRun {
  explicit RerollRun(const GameDirectory& game) {
    EXPECT_EQ(pipe(keys), 0);
    ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/bulvrr";
    setup.args = {"/W", "1"};
    setup.workingDirectory = game.dir.path();
    setup.stdinFd = keys[0];
    setup.captureStdout = true;
    setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
    setup.unsetEnv = {"BULV_COM1"};
    process.emplace(setup);
    close(keys[0]);
  }
  ~RerollRun() { close(keys[1]); }
  void Type(std::string_view text) {
    EXPECT_EQ(write(keys[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits until the screen shows `text` (the process may still run).
  bool Shows(std::string_view text) {
    for (int waited = 0; waited < testing_support::kE2eTimeoutMs; waited += 20) {
      if (process->Output().find(text) != std::string::npos) return true;
      if (process->Wait(20)) return process->Output().find(text) != std::string::npos;
    }
    return false;
  }

  int keys[2] = {-1, -1};
  std::optional<Process> process;
};

TEST(TwoNodes, TheLockIsHeldByOneOpenFileAtATime) {
  testing_support::InMemoryGame game;
  std::optional<pc::FileLock> first = pc::FileLock::TryLock(game.machine, "BULV.LCK");
  ASSERT_TRUE(first);
  EXPECT_FALSE(pc::FileLock::TryLock(game.machine, "bulv.lck")) << "the same file in another case";
  first.reset();
  EXPECT_TRUE(pc::FileLock::TryLock(game.machine, "BULV.LCK"));
  EXPECT_EQ(game.dir.ReadFile("BULV.LCK"), "") << "the lock file holds nothing";
}

TEST(TwoNodes, TheGameLockIsTakenOnceAndRefusedSilently) {
  testing_support::InMemoryGame game;
  std::optional<data::GameLock> first;
  std::optional<data::GameLock> second;
  const std::optional<int> ended = game.Run([&] {
    first = data::LockGame(game.door);
    second = data::LockGame(game.door);
  });
  EXPECT_EQ(ended, std::nullopt) << "a refused lock ends nothing";
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(game.TakeScreen(), "") << "the data layer shows no dialog";
  first.reset();
  EXPECT_TRUE(data::LockGame(game.door));
}

TEST(TwoNodes, ASecondCallerIsToldToTryLaterAndTheFirstPlaysOn) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.WriteDropFile("Alice", /*remote=*/true);
  BulvSession alice(game, Side::kRemote);
  ToFirstPrompt(alice, "[  9 Turns Remain] ");

  game.WriteDropFile("Bob", /*remote=*/true);
  const std::vector<std::string> before = DataFileBytes(game.dir);
  {
    BulvSession bob(game, Side::kRemote);
    bob.Expect(kInUse);
    bob.Expect(kTryLater);
    EXPECT_EQ(bob.Finish(), 0);
    EXPECT_EQ(bob.Transcript().find("PRESS SPACE"), std::string::npos);
  }
  EXPECT_TRUE(DataFileBytes(game.dir) == before) << "the refused node wrote to the game";

  alice.Type("w");
  alice.Expect("[  8 Turns Remain] ");
  alice.Expect("--==> ");
  alice.Type("qy");
  alice.Expect("[ Send Message ] ");
  alice.Type("n");
  alice.Expect("[ View Company Board ] ");
  alice.Type("n");
  alice.Expect("[ View Player Rankings ] ");
  alice.Type("n");
  EXPECT_EQ(alice.Finish(), 0);
  EXPECT_EQ(GameFiles::Read().players[1].turnsLeft, 8);

  BulvSession bobAgain(game, Side::kRemote);
  ToFirstPrompt(bobAgain, "[  9 Turns Remain] ");
}

TEST(TwoNodes, AKilledGameLeavesNoLock) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.WriteDropFile("Alice", /*remote=*/true);
  {
    BulvSession alice(game, Side::kRemote);
    ToFirstPrompt(alice, "[  9 Turns Remain] ");
  }  // SIGKILL by its PID
  game.WriteDropFile("Bob", /*remote=*/true);
  BulvSession bob(game, Side::kRemote);
  ToFirstPrompt(bob, "[  9 Turns Remain] ");
  EXPECT_EQ(bob.Transcript().find(kInUse), std::string::npos);
  // The lock is Bob's now.
  game.WriteDropFile("Alice", /*remote=*/true);
  BulvSession alice(game, Side::kRemote);
  alice.Expect(kInUse);
  EXPECT_EQ(alice.Finish(), 0);
}

TEST(TwoNodes, TheGameAndTheRerollExcludeEachOther) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.dir.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));

  {
    SCOPED_TRACE("a reroll while a caller plays");
    game.WriteDropFile("Alice", /*remote=*/true);
    BulvSession alice(game, Side::kRemote);
    ToFirstPrompt(alice, "[  9 Turns Remain] ");
    game.WriteDropFile("Sysop", /*remote=*/false);
    const std::vector<std::string> before = DataFileBytes(game.dir);
    RerollRun reroll(game);
    reroll.Type("Y3");
    EXPECT_EQ(reroll.process->Wait(testing_support::kE2eTimeoutMs), 0);
    EXPECT_NE(reroll.process->Output().find(kInUse), std::string::npos) << reroll.process->Output();
    EXPECT_NE(reroll.process->Output().find(kTryLater), std::string::npos);
    EXPECT_EQ(reroll.process->Output().find("Are You Sure"), std::string::npos);
    EXPECT_TRUE(DataFileBytes(game.dir) == before);
  }
  {
    SCOPED_TRACE("a caller while the sysop rerolls");
    game.WriteDropFile("Sysop", /*remote=*/false);
    RerollRun reroll(game);
    ASSERT_TRUE(reroll.Shows("Are You Sure You Want To Reroll? [Y/N]")) << reroll.process->Output();
    game.WriteDropFile("Bob", /*remote=*/true);
    const std::vector<std::string> before = DataFileBytes(game.dir);
    {
      BulvSession bob(game, Side::kRemote);
      bob.Expect(kInUse);
      bob.Expect(kTryLater);
      EXPECT_EQ(bob.Finish(), 0);
    }
    EXPECT_TRUE(DataFileBytes(game.dir) == before);
    reroll.Type("Y3");
    EXPECT_EQ(reroll.process->Wait(testing_support::kE2eTimeoutMs), 0);
    EXPECT_NE(reroll.process->Output().find("Game is Now Ready For Playing..."), std::string::npos);
  }
}

}  // namespace
