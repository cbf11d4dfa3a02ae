// The reroll replaces each data file by building the new one beside it and renaming it into place,
// in the order BULV.CFG, BULV.CMP, BULV.PLY, BULV.MSG: a reroll killed at any point leaves every
// file either as it was or as the reroll makes it, whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/door.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "reroll/reroll.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/limited_child.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/scratch_directory.h"
#include "tests/support/machine/source_tree.h"

namespace {

using testing_support::DataFileBytes;
using testing_support::GameFiles;
using testing_support::kDataFiles;
using testing_support::kSysopChainTxt;
using testing_support::SampleText;
using testing_support::ScratchDirectory;

// A game in progress, unlike anything a reroll makes: three players, two messages, a dear stock.
GameFiles GameInProgress() {
  GameFiles files = GameFiles::Fresh();
  files.table.price[1] = Real48(420);
  files.players.push_back(GameFiles::NewPlayer("Alice", Real48(7000)));
  files.players.push_back(GameFiles::NewPlayer("Bob", Real48(8000)));
  files.messages.push_back(files.messages[0]);
  return files;
}

void PrepareDirectory(const ScratchDirectory& dir) {
  GameInProgress().Write();
  dir.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));
  dir.WriteFile("CHAIN.TXT", kSysopChainTxt);
}

// The reroll in memory, the sysop answering Y and a risk limit of 3; `beforeWrite` sees every
// write of a file before it is made.
struct InMemoryReroll {
  explicit InMemoryReroll(std::function<void()> beforeWrite = nullptr)
      : machine(Setup(std::move(beforeWrite))), door(machine) {
    console.keys = {'Y', '3'};
    console.keyboardEnds = true;
  }
  pc::MachineSetup Setup(std::function<void()> beforeWrite) {
    pc::MachineSetup setup;
    setup.console = &console;
    setup.clock = &clock;
    setup.random = &random;
    if (beforeWrite) {
      setup.beforeFileWrite = [beforeWrite](std::string_view, int64_t, std::span<const uint8_t>) {
        beforeWrite();
      };
    }
    return setup;
  }
  void Run() { reroll::RerollMain(door, {"/W", "1"}); }

  pc::MemoryConsole console;
  pc::ScriptedClock clock;
  pc::Generator random;
  pc::Machine machine;
  door::Door door;
};

TEST(RerollReplace, AKilledRerollLeavesEachFileAsItWasOrAsTheRerollMakesIt) {
  ScratchDirectory dir;
  PrepareDirectory(dir);
  const std::vector<std::string> old = DataFileBytes(dir);
  const testing_support::ChildResult complete =
      testing_support::RunLimited(-1, [] { InMemoryReroll().Run(); });
  ASSERT_EQ(complete.code, 0) << complete.errors;
  const std::vector<std::string> fresh = DataFileBytes(dir);
  for (size_t k = 0; k < fresh.size(); ++k) {
    ASSERT_FALSE(fresh[k] == old[k]) << kDataFiles[k] << " is the same after a reroll";
  }

  // Killed just before its k-th write: the files before it replaced, the others untouched.
  for (size_t killAt = 0; killAt < 4; ++killAt) {
    SCOPED_TRACE("killed before the write of " + std::string(kDataFiles[killAt]));
    PrepareDirectory(dir);
    const testing_support::ChildResult killed = testing_support::RunLimited(-1, [&] {
      size_t writes = 0;
      InMemoryReroll([&] {
        if (writes++ == killAt) raise(SIGKILL);
      }).Run();
    });
    EXPECT_EQ(killed.code, -SIGKILL);
    const std::vector<std::string> now = DataFileBytes(dir);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(now[k] == (k < killAt ? fresh[k] : old[k]))
          << kDataFiles[k] << " is " << (k < killAt ? "not the new file" : "not the old file");
    }
  }
}

// A file as the reroll makes it: one whole record of a fresh game.
bool FreshFile(const std::string& name, const std::string& bytes, const std::string& freshConfig) {
  const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  if (name == "BULV.CFG") return bytes == freshConfig;
  if (name == "BULV.CMP") {
    if (bytes.size() != static_cast<size_t>(data::kCompanyTableSize)) return false;
    const data::CompanyTable table = data::DecodeCompanyTable(raw);
    for (int i = 1; i <= kCompanies; ++i) {
      if (table.price[i] < Real48(61) || table.price[i] > Real48(89)) return false;
      if (table.ownerShares[i] < Real48(50) || table.ownerShares[i] > Real48(129)) return false;
    }
    return true;
  }
  if (name == "BULV.PLY") {
    return bytes.size() == static_cast<size_t>(data::kPlayerRecordSize) &&
           data::DecodePlayerRecord(raw).name.Equals(data::kSentinelName);
  }
  return bytes.size() == static_cast<size_t>(data::kMessageRecordSize) &&
         data::DecodeMessageRecord(raw).text.Equals(data::kWelcomeText);
}

TEST(RerollReplace, TheRealRerollKilledAtRandomMomentsLeavesWholeFiles) {
  ScratchDirectory dir;
  auto start = [&] {
    int keys[2];
    EXPECT_EQ(pipe(keys), 0);
    EXPECT_EQ(write(keys[1], "Y3", 2), 2);
    close(keys[1]);
    testing_support::ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/bulvrr";
    setup.args = {"/W", "1"};
    setup.workingDirectory = dir.path();
    setup.stdinFd = keys[0];
    setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
    auto process = std::make_unique<testing_support::Process>(setup);
    close(keys[0]);
    return process;
  };

  PrepareDirectory(dir);
  const std::vector<std::string> old = DataFileBytes(dir);
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(start()->Wait(testing_support::kChildTimeoutMs), 0);
  const auto fullRunUs = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - began)
                             .count();
  const std::string freshConfig = dir.ReadFile("BULV.CFG");

  std::mt19937 pick(static_cast<unsigned>(fullRunUs));
  std::uniform_int_distribution<long> delayUs(0, fullRunUs + fullRunUs / 2);
  for (int run = 0; run < 15; ++run) {
    PrepareDirectory(dir);
    auto reroll = start();
    const long delay = delayUs(pick);
    const timespec pause{delay / 1000000, (delay % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    reroll->Kill();
    const std::vector<std::string> now = DataFileBytes(dir);
    for (size_t k = 0; k < now.size(); ++k) {
      EXPECT_TRUE(now[k] == old[k] || FreshFile(kDataFiles[k], now[k], freshConfig))
          << kDataFiles[k] << " is neither the old nor a new file after a kill at " << delay
          << " us: " << now[k].size() << " bytes";
    }
  }
}

TEST(RerollReplace, TheNewFileTakesTheOldOnesPermissions) {
  ScratchDirectory dir;
  PrepareDirectory(dir);
  ASSERT_EQ(chmod("BULV.PLY", 0640), 0);

  InMemoryReroll reroll;
  try {
    reroll.Run();
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  struct stat info {};
  ASSERT_EQ(stat("BULV.PLY", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_size, data::kPlayerRecordSize);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().extension(), ".new") << entry.path().filename();
  }
}

// The game's own files are never links, not even the sysop's own: the reroll stops at a link with
// the report naming the file, and the file the link leads to keeps its bytes.
TEST(RerollReplace, ALinkInPlaceOfADataFileIsNeverFollowed) {
  ScratchDirectory dir;
  PrepareDirectory(dir);
  std::filesystem::create_directory("store");
  std::filesystem::rename("BULV.MSG", "store/BULV.MSG");
  std::filesystem::create_symlink("store/BULV.MSG", "BULV.MSG");
  const std::string stored = dir.ReadFile("store/BULV.MSG");

  InMemoryReroll reroll;
  int code = 0;
  try {
    reroll.Run();
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, pc::kAccessDenied);
  EXPECT_NE(reroll.console.screen.find(
                "(BULV.MSG: a symbolic link, where the game keeps a file of its own)"),
            std::string::npos)
      << reroll.console.screen;
  EXPECT_TRUE(std::filesystem::is_symlink("BULV.MSG"));
  EXPECT_EQ(dir.ReadFile("store/BULV.MSG"), stored);
}

}  // namespace
