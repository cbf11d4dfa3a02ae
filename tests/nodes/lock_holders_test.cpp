// Nobody but the game holds its locks. Another local account may read the game directory, but the
// game lock, the seats and the visit log are files it cannot open (or, the log, cannot hold a
// writer back with): whatever it takes of them by any kind of kernel lock, every visit in progress
// goes on and a caller who left can call again. A visit that waits for the game lock, held by
// another node's change, ends at once on SIGTERM or SIGHUP as on a lost carrier.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "pc/file_lock.h"
#include "pc/machine.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/child.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/node_calls.h"

namespace {

using testing_support::BulvSession;
using testing_support::Buy;
using testing_support::CallToPrompt;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Leave;

constexpr uid_t kNobody = 65534;
// The lock files of a game of two callers at once, the log among them.
constexpr const char* kLockFiles[] = {"BULV.LCK", "BULVSEAT.01", "BULVSEAT.02", "BULV.LOG"};
// How long the other account holds what it took: longer than any test here lasts.
constexpr int kHoldSeconds = 600;

GameDirectory& TwoCallerGame(GameDirectory& game) {
  GameFiles files = GameFiles::Fresh();
  for (const char* name : {"Alice", "Bob"}) {
    files.players.push_back(GameFiles::NewPlayer(name, Real48(5000)));
  }
  game.WriteFiles(files);
  game.dir.WriteFile("BULVNODE.CFG", "2\r\n");
  return game;
}

// Another local account that takes every lock it can of each lock file, by every kind of kernel
// lock (flock, and the open file's read and write locks), and holds them until it is killed.
class OtherAccount {
 public:
  OtherAccount()
      : child_(testing_support::ChildSetup{}, [] {
          if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            return 99;
          }
          std::vector<int> kept;
          for (const char* name : kLockFiles) {
            for (int access : {O_RDWR, O_RDONLY}) {
              const int fd = open(name, access | O_CLOEXEC);
              if (fd < 0) continue;
              flock(fd, LOCK_EX | LOCK_NB);
              struct flock range {};
              range.l_type = access == O_RDWR ? F_WRLCK : F_RDLCK;
              range.l_whence = SEEK_SET;
              fcntl(fd, F_OFD_SETLK, &range);
              kept.push_back(fd);
            }
          }
          sleep(kHoldSeconds);
          return 0;
        }) {}

 private:
  testing_support::Child child_;  // killed when the test is done
};

class LockHolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "another account's run needs root";
    // The laxest umask there is: the lock files are the BBS account's alone all the same.
    previousUmask_ = umask(0);
    TwoCallerGame(game);
    ASSERT_EQ(chmod(game.dir.path().c_str(), 0755), 0);
  }
  void TearDown() override {
    if (geteuid() == 0) umask(previousUmask_);
  }
  mode_t previousUmask_ = 0;
  GameDirectory game;
};

TEST_F(LockHolders, AnotherAccountHoldsNeitherTheGameNorASeatNorTheLog) {
  auto alice = CallToPrompt(game, "Alice", 1);
  auto bob = CallToPrompt(game, "Bob", 2);
  for (const char* name : {"BULV.LCK", "BULVSEAT.01", "BULVSEAT.02"}) {
    struct stat info {};
    ASSERT_EQ(stat(name, &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  }
  const std::string logBefore = game.Bytes("BULV.LOG");
  {
    OtherAccount other;
    usleep(200'000);  // time to take what it can
    Buy(*alice, 5, 3);
    Leave(*bob);
    Leave(*alice);
    // Alice's seat is free again: she calls once more.
    auto again = CallToPrompt(game, "Alice", 1);
    Leave(*again);
  }
  const std::string log = game.Bytes("BULV.LOG");
  ASSERT_GT(log.size(), logBefore.size());
  size_t ends = 0;
  for (size_t at = log.find(" end ", logBefore.size()); at != std::string::npos;
       at = log.find(" end ", at + 1)) {
    ++ends;
  }
  EXPECT_EQ(ends, 3u) << log;
  for (const data::PlayerRecord& record : GameFiles::Read().players) {
    if (record.name.Equals("Alice")) {
      EXPECT_EQ(record.holdings[5], Real48(3));
    }
  }
}

pc::MachineSetup QuietSetup(pc::Console* console) {
  pc::MachineSetup setup;
  setup.console = console;
  return setup;
}

// Another node's change holds the game: Alice's purchase waits for it, and the BBS's signal ends
// her visit then and there, nothing bought, the log naming the hang-up.
TEST(LockWaits, ASignalEndsAVisitThatWaitsForTheGame) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    GameDirectory game;
    TwoCallerGame(game);
    auto alice = CallToPrompt(game, "Alice", 1);
    pc::MemoryConsole console;
    pc::Machine machine(QuietSetup(&console));
    std::optional<pc::FileLock> held = pc::FileLock::TryLock(machine, "BULV.LCK");
    ASSERT_TRUE(held.has_value());
    alice->Type("P");  // the purchase looks at the market first: her door waits for the game
    usleep(300'000);
    ASSERT_EQ(kill(alice->pid(), signal), 0);
    EXPECT_EQ(alice->Finish(testing_support::kHangUpBoundMs), 0);
    held.reset();
    EXPECT_NE(game.Bytes("BULV.LOG").find("how=hang-up"), std::string::npos)
        << game.Bytes("BULV.LOG");
    for (const data::PlayerRecord& record : GameFiles::Read().players) {
      if (record.name.Equals("Alice")) {
        EXPECT_EQ(record.holdings[5], Real48(0));
      }
    }
  }
}

}  // namespace
