// What a careless sysop, bad luck or a user who may write the game directory leaves where the real
// programs look: a FIFO or a device in place of a data file or the drop file, a data file that the
// door's user may not read, links planted where the reroll builds its new files, where the game
// lock lives and in place of a data file. Each ends at once in the run-time error report naming the
// file, never in "Not Found" (whose advice, a reroll, would wipe the game), and nothing outside the
// game's own files is touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/bulv_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;

// A refusal comes at once: a second is a bound that catches an open that waits, not a speed test.
constexpr int kRefusalBoundMs = 1000;
// The door's user in the tests that need an ordinary one, and a user who planted links.
constexpr uid_t kNobody = 65534;
constexpr uid_t kAttacker = 4242;
constexpr const char* kDataFiles[] = {"BULV.CFG", "BULV.CMP", "BULV.PLY", "BULV.MSG"};

std::string Binary(const std::string& name) { return std::string(BULV_BINARY_DIR) + "/" + name; }

// A game of Alice's, with her local drop file, in a directory of its own.
struct AliceGame {
  AliceGame() {
    GameFiles files = GameFiles::Fresh();
    files.players.push_back(GameFiles::NewPlayer("Alice", Real48(5000)));
    game.WriteFiles(files);
    game.WriteDropFile("Alice", /*remote=*/false);
  }
  std::vector<std::string> DataBytes() const {
    std::vector<std::string> bytes;
    for (const char* name : kDataFiles) bytes.push_back(game.Bytes(name));
    return bytes;
  }
  GameDirectory game;
};

// A program of the game at the sysop's console, its keyboard `keys` and its screen and standard
// error collected. `runAs` (not empty) is the command that runs it as another user.
ProcessSetup ConsoleRun(const GameDirectory& game, const std::string& program,
                        std::vector<std::string> runAs = {}) {
  ProcessSetup setup;
  setup.program = runAs.empty() ? Binary(program) : runAs.front();
  if (!runAs.empty()) {
    setup.args.assign(runAs.begin() + 1, runAs.end());
    setup.args.push_back(Binary(program));
  }
  setup.args.insert(setup.args.end(), {"/W", "1"});
  setup.workingDirectory = game.dir.path();
  setup.captureStdout = true;
  setup.captureStderr = true;
  setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
  setup.unsetEnv = {"BULV_COM1"};
  return setup;
}

TEST(HostileFiles, AFifoOrADeviceEndsTheGameAtOnceWithTheReport) {
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* report;
  } cases[] = {
      {"a FIFO for the message file",
       [] {
         fs::remove("BULV.MSG");
         ASSERT_EQ(mkfifo("BULV.MSG", 0666), 0);
       },
       "Runtime error 5: File access denied (BULV.MSG: not a regular file)\n"},
      {"/dev/zero for the drop file",
       [] {
         fs::remove("CHAIN.TXT");
         fs::create_symlink("/dev/zero", "CHAIN.TXT");
       },
       "Runtime error 5: File access denied (CHAIN.TXT: not a regular file)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AliceGame alice;
    c.plant();
    Process bulv(ConsoleRun(alice.game, "bulv"));
    EXPECT_EQ(bulv.Wait(kRefusalBoundMs), 5) << "the door did not leave at once";
    EXPECT_EQ(bulv.Errors(), c.report);
    EXPECT_EQ(bulv.Output().find("Not Found"), std::string::npos) << bulv.Output();
  }
}

// A data file of the game grown to 3 GB of whole records, all but its first bytes a hole (a sparse
// file costs the disk nothing): every program that reads the file's records refuses it by its size
// before it reads any, with the run-time error report a damaged data file gets, at once, and the
// other data files keep their bytes.
TEST(HostileFiles, AHugeSparseDataFileIsRefusedBeforeItIsRead) {
  constexpr off_t kHugeBytes = off_t{3} << 30;
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> args;  // bulvsys's, after -d and the game directory
    const char* file;
    int recordSize;
  } cases[] = {
      {"the players for the door's log-in", "bulv", {}, "BULV.PLY", data::kPlayerRecordSize},
      {"the market for the door", "bulv", {}, "BULV.CMP", data::kCompanyTableSize},
      {"the configuration for the door", "bulv", {}, "BULV.CFG", data::kGameConfigSize},
      {"the players for bulvsys list", "bulvsys", {"list"}, "BULV.PLY", data::kPlayerRecordSize},
      {"the players for bulvsys show",
       "bulvsys",
       {"show", "Alice"},
       "BULV.PLY",
       data::kPlayerRecordSize},
      {"the messages for bulvsys messages",
       "bulvsys",
       {"messages"},
       "BULV.MSG",
       data::kMessageRecordSize},
      {"the messages for bulvsys purge",
       "bulvsys",
       {"purge"},
       "BULV.MSG",
       data::kMessageRecordSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AliceGame alice;
    const off_t wholeRecords = kHugeBytes / c.recordSize * c.recordSize;
    ASSERT_EQ(truncate(c.file, wholeRecords), 0);
    // The other files' bytes (the huge one is never read whole here either).
    auto others = [&] {
      std::vector<std::string> bytes;
      for (const char* name : kDataFiles) {
        if (name != std::string(c.file)) bytes.push_back(alice.game.Bytes(name));
      }
      return bytes;
    };
    const std::vector<std::string> before = others();
    ProcessSetup setup = ConsoleRun(alice.game, c.program);
    if (std::string(c.program) == "bulvsys") {
      setup.args = {"-d", alice.game.dir.path()};
      setup.args.insert(setup.args.end(), c.args.begin(), c.args.end());
    }
    Process run(setup);
    const std::optional<int> code = run.Wait(kRefusalBoundMs);
    if (!code) {
      ADD_FAILURE() << "the file was read: no end within the bound";
      continue;
    }
    EXPECT_NE(*code, 0);
    EXPECT_EQ(run.Errors(), "Runtime error 100: Disk read error (" + std::string(c.file) +
                                ": larger than the file can be)\n");
    EXPECT_EQ(run.Output().find("Not Found"), std::string::npos) << run.Output();
    EXPECT_EQ(fs::file_size(c.file), static_cast<uintmax_t>(wholeRecords));
    EXPECT_EQ(others(), before);
  }
}

// The door reaches the message file once the caller is past the opening screens: a 3 GB file of
// whole records, a hole but for its first, is refused there by its size, as above, and the visit
// ends with the report.
TEST(HostileFiles, AHugeSparseMessageFileIsRefusedWhenTheCallerReachesIt) {
  AliceGame alice;
  constexpr off_t kHugeBytes = off_t{3} << 30;
  const off_t wholeRecords = kHugeBytes / data::kMessageRecordSize * data::kMessageRecordSize;
  ASSERT_EQ(truncate(data::kMessageFile, wholeRecords), 0);
  alice.game.WriteDropFile("Alice", /*remote=*/true);
  testing_support::BulvSession door(alice.game, testing_support::BulvSession::Side::kRemote,
                                    testing_support::FakeDate{2026, 12, 22});
  door.Type("    ");
  EXPECT_NE(door.Finish(), std::nullopt) << door.Transcript();
  EXPECT_EQ(door.Errors(),
            "Runtime error 100: Disk read error (BULV.MSG: larger than the file can be)\n");
  EXPECT_EQ(fs::file_size(data::kMessageFile), static_cast<uintmax_t>(wholeRecords));
}

// As an ordinary user the door may not read BULV.CMP: that is reported as what it is.
TEST(HostileFiles, ADataFileThatCannotBeReadIsNoMissingFile) {
  if (geteuid() != 0) GTEST_SKIP() << "running the door as another user needs root";
  AliceGame alice;
  ASSERT_EQ(chmod(alice.game.dir.path().c_str(), 0755), 0);
  for (const char* name : {"BULV.LCK", "BULV.LOG"}) {  // the lock and the log stay writable
    alice.game.dir.WriteFile(name, "");
    ASSERT_EQ(chmod(name, 0666), 0);
  }
  for (const char* name : kDataFiles) ASSERT_EQ(chmod(name, 0666), 0);
  ASSERT_EQ(chmod("BULV.CMP", 0600), 0);
  const std::vector<std::string> before = alice.DataBytes();

  const std::string user = std::to_string(kNobody);
  Process bulv(
      ConsoleRun(alice.game, "bulv",
                 {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"}));
  EXPECT_EQ(bulv.Wait(testing_support::kE2eTimeoutMs), 5);
  EXPECT_EQ(bulv.Errors(), "Runtime error 5: File access denied (BULV.CMP: Permission denied)\n");
  EXPECT_EQ(bulv.Output().find("Not Found"), std::string::npos) << bulv.Output();
  EXPECT_EQ(bulv.Output().find("Reroll"), std::string::npos) << bulv.Output();
  EXPECT_EQ(alice.DataBytes(), before);
}

// A link another user planted in place of a data file is not followed: the game ends with the
// report naming the file, and the file the link points at keeps its bytes.
TEST(HostileFiles, APlantedDataFileLinkIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  AliceGame alice;
  ASSERT_EQ(rename("BULV.PLY", "VICTIM"), 0);
  fs::create_symlink("VICTIM", "BULV.PLY");
  ASSERT_EQ(lchown("BULV.PLY", kAttacker, kAttacker), 0);
  const std::string victim = alice.game.Bytes("VICTIM");
  Process bulv(ConsoleRun(alice.game, "bulv"));
  EXPECT_EQ(bulv.Wait(testing_support::kE2eTimeoutMs), 5);
  EXPECT_EQ(bulv.Errors(),
            "Runtime error 5: File access denied (BULV.PLY: a symbolic link that neither root nor "
            "the directory's owner made)\n");
  EXPECT_EQ(alice.game.Bytes("VICTIM"), victim);
}

// bulvrr run by root in a directory where another user planted links: at the names it builds its
// new files under, and at the game lock's name, pointing at nothing. The files the links point at
// are never written, made or handed over.
class PlantedReroll : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the reroll as root, with another user's links";
    game.Reroll();
    fs::create_directory("victims");
  }
  // A link of the attacker's at `name` (in place of what was there), to `target`.
  void Plant(const std::string& name, const std::string& target) {
    fs::remove(name);
    fs::create_symlink(target, name);
    ASSERT_EQ(lchown(name.c_str(), kAttacker, kAttacker), 0);
  }
  // The reroll, answered yes with a risk limit of 3; its exit code.
  std::optional<int> Reroll() {
    int keys[2];
    EXPECT_EQ(pipe(keys), 0);
    EXPECT_EQ(write(keys[1], "Y3", 2), 2);
    close(keys[1]);
    ProcessSetup setup = ConsoleRun(game, "bulvrr");
    setup.stdinFd = keys[0];
    reroll.emplace(setup);
    close(keys[0]);
    return reroll->Wait(testing_support::kE2eTimeoutMs);
  }
  GameDirectory game;
  std::optional<Process> reroll;
};

TEST_F(PlantedReroll, TheNewFilesAreMadeAfreshNotThroughTheLinks) {
  for (const char* name : kDataFiles) {
    const std::string victim = std::string("victims/") + name;
    game.dir.WriteFile(victim, "the victim's bytes");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    Plant(std::string(name) + ".new", victim);
  }
  EXPECT_EQ(Reroll(), 0) << reroll->Errors();
  EXPECT_NE(reroll->Output().find("Game is Now Ready For Playing..."), std::string::npos);
  for (const char* name : kDataFiles) {
    SCOPED_TRACE(name);
    const std::string victim = std::string("victims/") + name;
    EXPECT_EQ(game.Bytes(victim), "the victim's bytes");
    struct stat info {};
    ASSERT_EQ(stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(std::string(name) + ".new")));
  }
  EXPECT_EQ(GameFiles::Read().players.size(), 1u) << "a fresh game holds the sentinel alone";
}

TEST_F(PlantedReroll, ALockLinkToNothingIsNeverMade) {
  Plant("BULV.LCK", "victims/MADE");
  const std::vector<std::string> before = {game.Bytes("BULV.CFG"), game.Bytes("BULV.PLY")};
  EXPECT_EQ(Reroll(), 5);
  EXPECT_EQ(reroll->Errors(),
            "Runtime error 5: File access denied (BULV.LCK: a symbolic link that neither root nor "
            "the directory's owner made)\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status("victims/MADE")));
  EXPECT_EQ((std::vector<std::string>{game.Bytes("BULV.CFG"), game.Bytes("BULV.PLY")}), before);

  // Root's own link to nothing is followed, but the lock is not made through it either.
  ASSERT_EQ(lchown("BULV.LCK", 0, 0), 0);
  EXPECT_EQ(Reroll(), 5);
  EXPECT_EQ(reroll->Errors(),
            "Runtime error 5: File access denied (BULV.LCK: a symbolic link to a file that does "
            "not exist)\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status("victims/MADE")));
}

// A file the game keeps only when several callers play at once (BULVNODE.CFG says how many).
bool OfSeveralCallers(const std::string& name) {
  return name.starts_with("BULVNODE") || name.starts_with("BULVSEAT");
}

// The BBS account owns the game directory, and the sysop runs a program there as root. Whatever
// that account (or anything running as it) puts at the name of one of the game's own files, a
// symbolic link or a second name of another file, root's program never writes the file it leads
// to: the victim keeps its bytes, its owner and its mode.
class RootInTheBbsDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "root's run in a directory another user owns";
    fs::create_directory("victims");
    alice.game.dir.WriteFile(kVictim, "the victim's bytes");
    ASSERT_EQ(chmod(kVictim, 0600), 0);
    ASSERT_EQ(chown(".", kAttacker, kAttacker), 0);
  }
  // What had the name is kept, to be put back by Restore.
  void PlantLink(const char* name) {
    Keep(name);
    fs::create_symlink(kVictim, name);
    ASSERT_EQ(lchown(name, kAttacker, kAttacker), 0);
  }
  void PlantHardLink(const char* name) {
    Keep(name);
    ASSERT_EQ(link(kVictim, name), 0);
  }
  void Keep(const char* name) {
    kept = fs::exists(name) ? std::optional(alice.game.Bytes(name)) : std::nullopt;
    fs::remove(name);
  }
  void Restore(const char* name) {
    fs::remove(name);
    fs::remove("BULVNODE.CFG");
    if (kept) alice.game.dir.WriteFile(name, *kept);
    alice.game.dir.WriteFile(kVictim, "the victim's bytes");
    ASSERT_EQ(chmod(kVictim, 0600), 0);
  }
  // Runs `program` (with `args` in place of the console's switches when not empty) as root, its
  // keyboard `keys`; its exit code.
  std::optional<int> Run(const std::string& program, const std::vector<std::string>& args,
                         const std::string& keys) {
    ProcessSetup setup = ConsoleRun(alice.game, program);
    if (!args.empty()) setup.args = args;
    int keyboard[2];
    EXPECT_EQ(pipe(keyboard), 0);
    EXPECT_EQ(write(keyboard[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(keyboard[1]);
    setup.stdinFd = keyboard[0];
    Process run(setup);
    close(keyboard[0]);
    const std::optional<int> code = run.Wait(testing_support::kE2eTimeoutMs);
    errors = run.Errors();
    return code;
  }
  void ExpectVictimUntouched() {
    EXPECT_EQ(alice.game.Bytes(kVictim), "the victim's bytes") << errors;
    struct stat info {};
    ASSERT_EQ(stat(kVictim, &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }

  static constexpr char kVictim[] = "victims/VICTIM";
  AliceGame alice;
  std::string errors;
  std::optional<std::string> kept;
};

TEST_F(RootInTheBbsDirectory, NoLinkOfTheDirectorysOwnerLeadsRootsWrites) {
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* keys;
  } cases[] = {
      {"BULVSCOR.ANS", "bulvsys", {"bulletin"}, ""},
      {"BULV.PLY", "bulvrr", {}, "Y3"},
      {"BULV.LOG", "bulv", {}, ""},
      {"BULV.LCK", "bulv", {}, ""},
      {"BULVNODE.DAT", "bulv", {}, ""},
      {"BULVSEAT.01", "bulv", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (OfSeveralCallers(c.name)) alice.game.dir.WriteFile("BULVNODE.CFG", "2\r\n");
    PlantLink(c.name);
    Run(c.program, c.args, c.keys);
    ExpectVictimUntouched();
    EXPECT_TRUE(fs::is_symlink(c.name));
    Restore(c.name);
  }
}

TEST_F(RootInTheBbsDirectory, AFileOfTwoNamesIsNeverWrittenInPlace) {
  for (const char* name : {"BULV.LCK", "BULV.LOG", "BULVNODE.DAT", "BULVSEAT.01"}) {
    SCOPED_TRACE(name);
    if (OfSeveralCallers(name)) alice.game.dir.WriteFile("BULVNODE.CFG", "2\r\n");
    PlantHardLink(name);
    Run("bulv", {}, "");
    ExpectVictimUntouched();
    EXPECT_NE(errors.find(std::string(name) + ": a file with another name (a hard link) as well"),
              std::string::npos)
        << errors;
    Restore(name);
  }
}

}  // namespace
