// The real bulvsys daily as a BBS's nightly event runs it, on fake dates: run twice in a row it
// does no more than once; it takes out a player idle for longer than a month, whom his record's day
// of the month alone would show idle for less; it refuses while a visit holds the game and says so
// in the visit log.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulletin/score_bulletin.h"
#include "data/node_setting.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/bulv_session.h"
#include "visitlog/visit_log.h"

namespace {

using testing_support::BulvSession;
using testing_support::FakeDate;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;
using Side = BulvSession::Side;

// ThreePlayers counts its days of the month back from this date, so moving it changes the idle
// days the tests expect, such as Bob's 21.
constexpr FakeDate kFirstNight{2026, 12, 22};

struct Result {
  std::optional<int> code;
  std::string out;
  std::string err;
};

// Runs the built bulvsys as a child process on the game's directory, with the date faked through
// its environment. The options come after the word "daily" on the command line, and the exit code,
// output and errors come back together.
Result Daily(const GameDirectory& game, const FakeDate& date, std::vector<std::string> options) {
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/bulvsys";
  setup.args = {"-d", game.dir.path(), "daily"};
  setup.args.insert(setup.args.end(), options.begin(), options.end());
  // The run starts away from the game's directory, so it can find the files only through the path
  // given with -d.
  setup.workingDirectory = "/";
  setup.captureStdout = true;
  setup.captureStderr = true;
  setup.env = testing_support::FakeTimeEnvironment(date);
  // AddressSanitizer stops a program at start when another library is loaded ahead of its own
  // runtime, as a preloaded one is. This turns that check off; a build without the sanitizer
  // ignores the variable.
  setup.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  Process run(setup);
  const std::optional<int> code = run.Wait(testing_support::kE2eTimeoutMs);
  return {code, run.Output(), run.Errors()};
}

// The record keeps a day of the month with no month or year, so what the day means depends on the
// date the daily runs on.
data::PlayerRecord PlayedOn(const char* name, int dayOfMonth, Real48 worth) {
  data::PlayerRecord record = GameFiles::NewPlayer(name, worth);
  record.lastPlayedDay = static_cast<uint8_t>(dayOfMonth);
  record.turnsLeft = 0;
  return record;
}

// Alice played yesterday, Bob on the 1st (21 days ago), Carol today.
GameFiles ThreePlayers() {
  // Fresh already holds the sentinel at index 0, so Alice, Bob and Carol become indexes 1, 2 and
  // 3.
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(PlayedOn("Alice", 21, Real48(5000)));
  files.players.push_back(PlayedOn("Bob", 1, Real48(6000)));
  files.players.push_back(PlayedOn("Carol", 22, Real48(7000)));
  // Bob owns a company so that taking him out has to change BULV.CMP as well as BULV.PLY.
  files.table.ownerName[4].Assign("Bob");
  return files;
}

// Joins the files into one string, each under its name, so that a single comparison shows a change
// in any of them. BULV.LOG is left out because even a refused run adds a line to it.
std::string Files(const GameDirectory& game) {
  std::string bytes;
  for (const char* name : {"BULV.CFG", "BULV.CMP", "BULV.PLY", "BULV.MSG", "BULVSEEN.DAT",
                           "BULVSCOR.ANS", "BULVSCOR.ASC"}) {
    bytes += name + std::string(":") + game.Bytes(name);
  }
  return bytes;
}

// Returns the log's lines for one event in the order written. The space after the event's name
// keeps a longer word that begins the same way from matching.
std::vector<std::string> LogLines(const GameDirectory& game, const std::string& event) {
  std::vector<std::string> lines;
  const std::string log = game.Bytes("BULV.LOG");
  // Takes only lines ended by a line feed. For "a\nb\n" the ends are found at 1 and 3, and the
  // search from 4 finds none and stops the loop.
  for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    if (line.find("] - " + event + " ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Names(const GameFiles& files) {
  std::vector<std::string> names;
  for (const data::PlayerRecord& record : files.players) names.push_back(record.name.Text());
  return names;
}

TEST(BulvsysDaily, TwiceInARowDoesNoMoreThanOnce) {
  GameDirectory game;
  game.WriteFiles(ThreePlayers());

  // With a limit of 20 only Bob goes: he has been idle for 21 days, Alice for 1 and Carol for 0.
  const Result first = Daily(game, kFirstNight, {"--remove-idle", "20"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out,
            "Removed Bob, idle for 21 days (0 message(s) and notice(s) freed).\n"
            "BULVSCOR.ANS and BULVSCOR.ASC written.\n"
            "Players removed as idle: 1.\n");
  // Bob's record is taken out, not blanked, so Carol moves up from index 3 to 2.
  EXPECT_EQ(Names(GameFiles::Read()),
            (std::vector<std::string>{data::kSentinelName, "Alice", "Carol"}));
  // The company Bob owned goes back to the sentinel, so the table names no owner who is gone from
  // the player file.
  EXPECT_TRUE(GameFiles::Read().table.ownerName[4].Equals(data::kSentinelName));
  EXPECT_NE(game.Bytes(bulletin::kAsciiBulletin).find("December 22, 2026"), std::string::npos);
  const std::string afterFirst = Files(game);

  // The second run must have the same date, because the bulletin contains it: another date would
  // change the BULVSCOR files and the comparison with afterFirst would fail.
  const Result second = Daily(game, kFirstNight, {"--remove-idle", "20"});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out,
            "BULVSCOR.ANS and BULVSCOR.ASC written.\n"
            "Players removed as idle: 0.\n");
  EXPECT_EQ(Files(game), afterFirst);

  const std::vector<std::string> daily = LogLines(game, "daily");
  ASSERT_EQ(daily.size(), 2u);
  EXPECT_NE(daily[0].find(" daily removed=1 idle-days=20 bulletins=score log=kept how=done"),
            std::string::npos)
      << daily[0];
  EXPECT_NE(daily[1].find(" daily removed=0 "), std::string::npos) << daily[1];
  const std::vector<std::string> removals = LogLines(game, "remove");
  // One removal line after two runs shows that the second found nobody to remove. The log counts
  // records from one with the sentinel as the first, so Bob at index 2 is player 3.
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_NE(removals[0].find(" remove name=\"Bob\" player=3 idle-days=21"), std::string::npos)
      << removals[0];
}

TEST(BulvsysDaily, RotatesTheVisitLogWhenItIsDue) {
  GameDirectory game;
  game.WriteFiles(ThreePlayers());
  // With its line feed the log is one byte longer than kRotateBytes. The x's match no event, so
  // LogLines finds only what the runs add.
  const std::string old(static_cast<size_t>(visitlog::kRotateBytes), 'x');
  game.dir.WriteFile("BULV.LOG", old + "\n");
  const Result first = Daily(game, kFirstNight, {});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("BULV.LOG rotated to BULV.LOG.1.\n"), std::string::npos) << first.out;
  EXPECT_EQ(game.Bytes("BULV.LOG.1"), old + "\n");
  // The old log moved away unchanged and the daily line stands in the new one, so the rotation
  // comes before the run writes its own line.
  ASSERT_EQ(LogLines(game, "daily").size(), 1u);
  EXPECT_NE(LogLines(game, "daily")[0].find(" log=rotated "), std::string::npos);

  const Result second = Daily(game, kFirstNight, {});
  EXPECT_EQ(second.out.find("rotated"), std::string::npos) << second.out;
  EXPECT_EQ(game.Bytes("BULV.LOG.1"), old + "\n");
  ASSERT_EQ(LogLines(game, "daily").size(), 2u);
  EXPECT_NE(LogLines(game, "daily")[1].find(" log=kept "), std::string::npos);
}

TEST(BulvsysDaily, APlayerIdleForMoreThanAMonthIsKnownToBe) {
  GameDirectory game;
  game.WriteFiles(ThreePlayers());
  ASSERT_EQ(Daily(game, kFirstNight, {}).code, 0);  // no limit: nobody removed, all seen
  EXPECT_EQ(GameFiles::Read().players.size(), 4u);

  // Carol plays on February 10th; Alice never again. On February 15th Alice's record still says
  // the 21st, which alone would mean January 21st, 25 days ago: the nights before saw her last
  // play on December 21st, 56 days ago.
  GameFiles files = GameFiles::Read();
  // Index 3 is still Carol, as the run above removed nobody. A new day and a new net worth make
  // her record differ from the one seen that night.
  files.players[3].lastPlayedDay = 10;
  files.players[3].netWorth = Real48(7500);
  files.Write();
  // The limit of 30 lies between the 25 days Alice's record alone would give and her true 56, so
  // she goes only if the earlier night is remembered.
  game.dir.WriteFile("BULVSYS.CFG", "; the nightly event\nremove-idle = 30\n");
  const Result later = Daily(game, {2027, 2, 15}, {});
  ASSERT_EQ(later.code, 0) << later.err;
  // From December 21st there are 10 days left in December, 31 in January and 15 in February, 56 in
  // all; Bob's 1st is 20 days earlier, which gives 76.
  EXPECT_NE(later.out.find("Removed Alice, idle for 56 days"), std::string::npos) << later.out;
  EXPECT_NE(later.out.find("Removed Bob, idle for 76 days"), std::string::npos) << later.out;
  EXPECT_EQ(Names(GameFiles::Read()), (std::vector<std::string>{data::kSentinelName, "Carol"}));

  // The command line's limit stands over the file's.
  const Result none = Daily(game, {2027, 4, 1}, {"--remove-idle", "0"});
  ASSERT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(GameFiles::Read().players.size(), 2u);
}

TEST(BulvsysDaily, SettingsThatDoNotParseAreRefused) {
  const struct {
    // Left empty, no BULVSYS.CFG is written and the case tests the command line alone.
    std::string file;
    std::vector<std::string> options;
    std::string complaint;
  } cases[] = {
      {"remove-idle = soon\n", {}, "BULVSYS.CFG line 1: not \"remove-idle = DAYS\""},
      {"\n# nightly\nremove-idel = 3\n", {}, "BULVSYS.CFG line 3: not \"remove-idle = DAYS\""},
      {"", {"--remove-idle", "-3"}, "--remove-idle wants a number of days from 0 to 9999"},
      {"", {"--remove-idle", "10000"}, "--remove-idle wants a number of days from 0 to 9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.complaint);
    GameDirectory game;
    game.WriteFiles(ThreePlayers());
    if (!c.file.empty()) game.dir.WriteFile("BULVSYS.CFG", c.file);
    const std::string before = Files(game);
    const Result refused = Daily(game, kFirstNight, c.options);
    // Bad settings end with 2, while a game in use ends with 1, so a caller can tell them apart.
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(c.complaint), std::string::npos) << refused.err;
    EXPECT_EQ(Files(game), before);
  }
}

TEST(BulvsysDaily, RefusesWhileAVisitRuns) {
  for (const bool severalCallers : {false, true}) {
    SCOPED_TRACE(severalCallers ? "several callers: a seat is held" : "one caller: the lock");
    GameDirectory game;
    game.WriteFiles(ThreePlayers());
    if (severalCallers) game.dir.WriteFile(data::kNodeSettingFile, "2\r\n");
    game.WriteDropFile("Alice", /*remote=*/true);
    // Each key is sent only after its prompt has appeared. Reaching "--==> " shows that the visit
    // is under way before the daily is started.
    BulvSession alice(game, Side::kRemote, kFirstNight);
    alice.Expect("PRESS SPACE");
    alice.Type(" ");
    alice.Expect("PRESS SPACE");
    alice.Type(" ");
    alice.Expect("--==> ");
    // Taken once Alice is in, so that anything her arrival writes is not blamed on the daily.
    const std::string before = Files(game);

    // This limit would remove Bob if the run went ahead, so unchanged files show that it stopped
    // first.
    const Result refused = Daily(game, kFirstNight, {"--remove-idle", "20"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("bulvsys: the game is in use"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Files(game), before);
    const std::vector<std::string> daily = LogLines(game, "daily");
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_NE(daily[0].find(" daily how=refused why=in-use"), std::string::npos) << daily[0];
    // Alice hangs up only after the checks, as the game must stay held while the daily runs.
    alice.HangUp();
    EXPECT_EQ(alice.Finish(), 0);
  }
}

}  // namespace
