// Writes that fail: a full disk or a file size limit ends the run with the run-time error report
// and a non-zero exit code, and never leaves part of a record behind. A short append is cut back,
// an in-place write that fails part way puts the old bytes back, and a file that the reroll
// replaces stays whole until its replacement is complete.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/machine/limited_child.h"
#include "tests/support/machine/source_tree.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::DataFileBytes;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::InMemoryGame;
using testing_support::kDataFiles;
using testing_support::RunLimited;
using testing_support::SampleText;

constexpr long kRecord = data::kPlayerRecordSize;

// A game whose player file is larger than the company table, so that a limit can fall inside a
// player record while the table is still written whole.
GameFiles GameOfPlayers(int players) {
  GameFiles files = GameFiles::Fresh();
  for (int p = 1; p <= players; ++p) {
    files.players.push_back(GameFiles::NewPlayer("Player " + std::to_string(p), Real48(5000 + p)));
  }
  data::MessageRecord news;
  news.addressee.Assign(data::kNewsAddressee);
  news.text.Assign("Company 3 Has Gone Bankrupt");
  news.postedDay = 21;
  files.messages.push_back(news);
  return files;
}

std::vector<std::string> LeftoverFiles(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".new") names.push_back(name);
  }
  return names;
}

TEST(FileFaults, AFailedWriteIsReportedAndTakenBack) {
  constexpr int kPlayers = 14;  // BULV.PLY: 15 records, 2790 bytes
  constexpr long kPlySize = (kPlayers + 1) * kRecord;
  constexpr long kMsgSize = 2 * data::kMessageRecordSize;
  struct Case {
    const char* what;
    const char* file;                  // the file whose write fails
    long limit;                        // bytes a file may grow to
    std::vector<std::string> changed;  // files that are written whole before the failing write
    std::function<void(InMemoryGame&)> operation;
  };
  auto caller = [](InMemoryGame& g, int record) {
    g.door.caller.CallerName = "Player " + std::to_string(record);
    g.session.currentRecord = record + 1;
    g.session.today = 22;
    data::LoadMarket(g.session);
    data::LoadPlayer(g.session);
    g.session.player.cash = Real48(123456);
    g.session.market.price[1] = Real48(80);
  };
  const std::vector<Case> cases = {
      {"a new player appended",
       "BULV.PLY",
       kPlySize + 100,
       {},
       [](InMemoryGame& g) {
         const data::GameLock lock = data::WaitForGame(g.door);
         data::WritePlayerRecord(g.door, kPlayers + 1, GameFiles::NewPlayer("Newcomer", 4000),
                                 lock.Held());
       }},
      {"a notice appended",
       "BULV.MSG",
       kMsgSize + 50,
       {},
       [](InMemoryGame& g) {
         const data::GameLock lock = data::WaitForGame(g.door);
         data::PostMessage(g.door, "Player 1+", "Player 2 Examined Your Records", data::kPostAlways,
                           lock.Held());
       }},
      {"a news item in a new record",
       "BULV.MSG",
       kMsgSize,
       {},
       [](InMemoryGame& g) {
         const data::GameLock lock = data::WaitForGame(g.door);
         data::PostMessage(g.door, "NEWS", "Company 9 Has Split", data::kPostReuse, lock.Held());
       }},
      {"another player's record rewritten in place",
       "BULV.PLY",
       kRecord + 60,
       {},
       [](InMemoryGame& g) {
         const data::GameLock lock = data::WaitForGame(g.door);
         data::WritePlayerRecord(g.door, 1, GameFiles::NewPlayer("Player 1", 99), lock.Held());
       }},
      {"the company table of a checkpoint",
       "BULV.CMP",
       1000,
       {},
       [&](InMemoryGame& g) {
         caller(g, 2);
         {
           const data::GameLock lock = data::WaitForGame(g.session.door);
           data::SaveGame(g.session, data::SaveMode::kNormal, lock.Held());
         }
       }},
      // The checkpoint is one change: the company table written before the failing write is put
      // back with it.
      {"the caller's record of a checkpoint",
       "BULV.PLY",
       13 * kRecord + 60,
       {},
       [&](InMemoryGame& g) {
         caller(g, 13);
         {
           const data::GameLock lock = data::WaitForGame(g.session.door);
           data::SaveGame(g.session, data::SaveMode::kClosing, lock.Held());
         }
       }},
      {"the reroll's player file",
       "BULV.PLY",
       100,
       {},
       [](InMemoryGame& g) { data::CreatePlayerFile(g.door, GameFiles::Fresh().players[0]); }},
      {"the reroll's configuration",
       "BULV.CFG",
       500,
       {},
       [](InMemoryGame& g) {
         data::GameConfig config;
         data::ConvertTextConfig(g.door, config);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMemoryGame game;
    GameOfPlayers(kPlayers).Write();
    game.dir.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));
    const std::vector<std::string> before = DataFileBytes(game.dir);

    const testing_support::ChildResult result = RunLimited(c.limit, [&] { c.operation(game); });

    EXPECT_EQ(result.code, pc::kDiskWriteError);
    EXPECT_EQ(result.errors, "Runtime error 101: Disk write error (" + std::string(c.file) +
                                 ": File too large)\n");
    for (size_t k = 0; k < before.size(); ++k) {
      const std::string now = game.dir.ReadFile(kDataFiles[k]);
      const bool written =
          std::find(c.changed.begin(), c.changed.end(), kDataFiles[k]) != c.changed.end();
      if (written) {
        EXPECT_EQ(now.size(), before[k].size()) << kDataFiles[k];
        EXPECT_NE(now, before[k]) << kDataFiles[k] << " was to be written before the failure";
      } else {
        EXPECT_TRUE(now == before[k]) << kDataFiles[k] << " is not as it was";
      }
    }
    EXPECT_EQ(LeftoverFiles(game.dir.path()), std::vector<std::string>{});
  }
}

// A program that does not ignore SIGXFSZ still gets its report: the short write at the limit is
// taken back without a write past it.
TEST(FileFaults, AShortWriteIsNotPushedPastTheSizeLimit) {
  InMemoryGame game;
  GameOfPlayers(2).Write();
  const std::string before = game.dir.ReadFile("BULV.PLY");
  const testing_support::ChildResult result = RunLimited(
      static_cast<long>(before.size()) + 10,
      [&] {
        const data::GameLock lock = data::WaitForGame(game.door);
        data::WritePlayerRecord(game.door, 3, GameFiles::NewPlayer("Newcomer", 4000), lock.Held());
      },
      /*ignoreSigxfsz=*/false);
  EXPECT_EQ(result.code, pc::kDiskWriteError);
  EXPECT_EQ(result.errors, "Runtime error 101: Disk write error (BULV.PLY: File too large)\n");
  EXPECT_TRUE(game.dir.ReadFile("BULV.PLY") == before);
}

TEST(FileFaults, WritesWithinTheLimitAreMade) {
  InMemoryGame game;
  GameOfPlayers(2).Write();
  const testing_support::ChildResult result = RunLimited(4 * kRecord, [&] {
    const data::GameLock lock = data::WaitForGame(game.door);
    data::WritePlayerRecord(game.door, 3, GameFiles::NewPlayer("Newcomer", 4000), lock.Held());
    data::PostMessage(game.door, "ALL", "Hello", data::kPostReuse, lock.Held());
  });
  EXPECT_EQ(result.code, 0) << result.errors;
  const GameFiles after = GameFiles::Read();
  ASSERT_EQ(after.players.size(), 4u);
  EXPECT_TRUE(after.players[3].name.Equals("Newcomer"));
  ASSERT_EQ(after.messages.size(), 3u);
  EXPECT_TRUE(after.messages[2].text.Equals("Hello"));
}

// The real program, a first-time caller whose record cannot be appended: the report on standard
// error, a non-zero exit code, and the player file as it was. The door ignores SIGXFSZ itself, so a
// write that starts right at the limit is reported too, not ended by the signal.
TEST(FileFaults, TheGameStopsWithTheReportWhenANewCallerCannotBeStored) {
  const struct {
    const char* what;
    size_t roomAfterPlayers;
    bool parentIgnoresSigxfsz;
  } cases[] = {
      {"room for part of a record, SIGXFSZ ignored by the BBS", 100, true},
      {"no room at all, SIGXFSZ left to the door", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDirectory game;
    game.WriteFiles(GameOfPlayers(14));
    game.WriteDropFile("Newcomer", /*remote=*/true);
    const std::string playersBefore = game.Bytes("BULV.PLY");
    const std::string tableBefore = game.Bytes("BULV.CMP");

    // The limit (and the ignored SIGXFSZ) are handed down to bulv; the test takes its own back.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(playersBefore.size() + c.roomAfterPlayers);
    const sighandler_t previous = signal(SIGXFSZ, c.parentIgnoresSigxfsz ? SIG_IGN : SIG_DFL);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    BulvSession s(game, BulvSession::Side::kRemote);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    s.Expect("Do You Want Ansi Colors [Y/N]");
    s.Type("n");
    s.Expect("Do You Need Line Feeds [Y/N]");
    s.Type("n");
    EXPECT_EQ(s.Finish(), pc::kDiskWriteError);
    EXPECT_NE(s.Errors().find("Runtime error 101: Disk write error (BULV.PLY: File too large)"),
              std::string::npos)
        << s.Errors();
    EXPECT_TRUE(game.Bytes("BULV.PLY") == playersBefore);
    EXPECT_TRUE(game.Bytes("BULV.CMP") == tableBefore);
  }
}

}  // namespace
