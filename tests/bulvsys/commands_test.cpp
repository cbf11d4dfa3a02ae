// bulvsys's commands run in the test's own process on a game written through the codecs: what each
// prints, what it changes in the files (and nothing else), its exit status, and a removal that
// leaves no owner, runner-up, message or notice naming a player who is gone.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bulvsys/removal.h"
#include "bulvsys/sysop_tool.h"
#include "data/company_table.h"
#include "pc/console.h"
#include "pc/undo_journal.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/scratch_directory.h"
#include "visitlog/visit_log.h"

namespace {

using testing_support::GameFiles;
using testing_support::Message;
using testing_support::ScratchDirectory;

constexpr int kToday = 22;  // the scripted clock's day

pc::MachineSetup SetupOf(pc::Clock* clock, pc::Console* console) {
  pc::MachineSetup setup;
  setup.clock = clock;
  setup.console = console;
  return setup;
}

// The tool in a scratch game directory; each Run is one command line with its own input.
struct ToolRig {
  ScratchDirectory dir;
  pc::NoConsole console;
  pc::ScriptedClock clock;
  pc::Machine machine{SetupOf(&clock, &console)};
  door::Door door{machine};
  std::string out;
  std::string err;

  int Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream outStream;
    std::ostringstream errStream;
    const int code = bulvsys::RunBulvsys(door, args, in, outStream, errStream);
    out = outStream.str();
    err = errStream.str();
    return code;
  }
  std::string Files() const {
    return dir.ReadFile("BULV.CFG") + dir.ReadFile("BULV.CMP") + dir.ReadFile("BULV.PLY") +
           dir.ReadFile("BULV.MSG");
  }
};

data::PlayerRecord Player(const std::string& name, double cash, int lastDay, int turnsLeft) {
  data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(cash));
  record.lastPlayedDay = static_cast<uint8_t>(lastDay);
  record.turnsLeft = static_cast<uint8_t>(turnsLeft);
  return record;
}

// Alice, Bob and Carol; Bob's part in the market and the message file:
//   company 1: Bob owner, Alice runner-up (40 recorded); company 2: Alice owner, Bob runner-up;
//   company 3: Bob in both places; company 4: Bob holds every share; company 5: not his.
GameFiles GameWithBob() {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(Player("Alice", 1200, kToday, 4));
  data::PlayerRecord bob = Player("Bob", 3000, kToday - 1, 0);
  bob.holdings[1] = Real48(60);
  bob.holdings[3] = Real48(30);
  bob.holdings[4] = Real48(100);
  bob.holdings[kGold] = Real48(2);
  bob.netWorth = Real48(20000);
  files.players.push_back(bob);
  files.players.push_back(Player("Carol", 800, data::kNeverPlayedDay, 10));
  data::CompanyTable& t = files.table;
  t.ownerName[1].Assign("Bob");
  t.ownerShares[1] = Real48(60);
  t.runnerUpName[1].Assign("Alice");
  t.runnerUpShares[1] = Real48(40);
  t.sharesOutstanding[1] = Real48(200);
  t.ownerName[2].Assign("Alice");
  t.runnerUpName[2].Assign("Bob");
  t.runnerUpShares[2] = Real48(10);
  t.ownerName[3].Assign("Bob");
  t.runnerUpName[3].Assign("Bob");
  t.sharesOutstanding[3] = Real48(130);
  t.ownerName[4].Assign("Bob");
  t.ownerShares[4] = Real48(100);
  t.runnerUpName[4].Assign("Carol");
  t.sharesOutstanding[4] = Real48(100);
  t.sharesOutstanding[kGold] = Real48(5);
  files.messages.push_back(Message("Bob", "Hello Bob, from Alice", 21));
  files.messages.push_back(Message("Bob+", "Alice Examined Your Portfolio", 21));
  files.messages.push_back(Message("Alice", "Hello Alice, from Bob", 21));
  files.messages.push_back(Message("ALL", "Bob was here", 21));
  files.messages.push_back(Message("Bobby", "Not for Bob", 21));
  return files;
}

TEST(BulvsysCommands, ListShowsEveryPlayerWithHisTurnsToday) {
  ToolRig rig;
  GameWithBob().Write();
  EXPECT_EQ(rig.Run({"list"}), bulvsys::kExitDone) << rig.err;
  EXPECT_EQ(rig.out,
            "  #  Name                             Cash   Net Worth  Last Day Turns Today\n"
            "  1  Mr. BIG BUCKS                 8000000     8127500     never           -\n"
            "  2  Alice                            1200        1200        22           4\n"
            "  3  Bob                              3000       20000        21          10\n"
            "  4  Carol                             800         800     never          10\n"
            "4 record(s), the founding shareholder and 3 player(s); the game holds at most 100.\n");
  EXPECT_EQ(rig.err, "");
}

TEST(BulvsysCommands, ShowGivesTheWholeRecord) {
  ToolRig rig;
  GameWithBob().Write();
  EXPECT_EQ(rig.Run({"show", "Bob"}), bulvsys::kExitDone) << rig.err;
  EXPECT_EQ(rig.out,
            "Player 3: Bob\n"
            "  Cash                3000\n"
            "  Net worth           20000 as last saved, 37250 at today's prices\n"
            "  Loan                none\n"
            "  Last played         day 21 of the month\n"
            "  Turns left          0 stored, 10 today\n"
            "  ANSI colour         no\n"
            "  Line feeds          no\n"
            "  Spare byte          50\n"
            "  Owner of            1, 3, 4\n"
            "  Runner-up of        2, 3\n"
            "  Holdings:\n"
            "     1  Company 1                                         60 at 75\n"
            "     3  Company 3                                         30 at 75\n"
            "     4  Company 4                                        100 at 75\n"
            "    20  Gold (10%)                   [$10000 Min]          2 at 10000\n");
}

TEST(BulvsysCommands, ANameMustMatchExactly) {
  ToolRig rig;
  GameWithBob().Write();
  const std::string before = rig.Files();
  EXPECT_EQ(rig.Run({"show", "bob"}), bulvsys::kExitRefused);
  EXPECT_EQ(rig.err, "bulvsys: no player named \"bob\"; names differ in letter case: \"Bob\"\n");
  EXPECT_EQ(rig.Run({"remove", "Zed", "--yes"}), bulvsys::kExitRefused);
  EXPECT_EQ(rig.err, "bulvsys: no player named \"Zed\"\n");
  EXPECT_EQ(rig.Files(), before);
}

TEST(BulvsysCommands, TurnsGivesTheDaysTenTurnsBack) {
  ToolRig rig;
  GameWithBob().Write();
  EXPECT_EQ(rig.Run({"turns", "Alice"}), bulvsys::kExitDone) << rig.err;
  EXPECT_EQ(rig.out, "Alice has 10 turns today (the record held 4).\n");
  const GameFiles after = GameFiles::Read();
  GameFiles expected = GameWithBob();
  expected.players[1].turnsLeft = 10;
  for (size_t k = 0; k < expected.players.size(); ++k) {
    uint8_t a[data::kPlayerRecordSize], b[data::kPlayerRecordSize];
    data::EncodePlayerRecord(expected.players[k], a);
    data::EncodePlayerRecord(after.players[k], b);
    EXPECT_EQ(std::string(a, a + sizeof a), std::string(b, b + sizeof b)) << k;
  }
  EXPECT_NE(rig.dir.ReadFile(visitlog::kLogFile).find(" turns name=\"Alice\" before=4\n"),
            std::string::npos);

  EXPECT_EQ(rig.Run({"turns", "Mr. BIG BUCKS"}), bulvsys::kExitRefused);
  EXPECT_EQ(rig.err,
            "bulvsys: the founding shareholder never plays: he has no turns to give back\n");
}

// Every name in the company table and the message file is a player's, the founding shareholder's
// or the ownerless mark.
void ExpectNothingNames(const GameFiles& files, const std::string& gone) {
  std::set<std::string> names = {data::kNoOwnerName, data::kNoRunnerUpName};
  for (const data::PlayerRecord& record : files.players) names.insert(record.name.Text());
  EXPECT_EQ(names.count(gone), 0u);
  for (int i = 1; i <= kCompanies; ++i) {
    EXPECT_EQ(names.count(files.table.ownerName[i].Text()), 1u) << i;
    EXPECT_EQ(names.count(files.table.runnerUpName[i].Text()), 1u) << i;
  }
  for (const data::MessageRecord& message : files.messages) {
    EXPECT_FALSE(message.addressee.Equals(gone)) << message.text.Text();
    EXPECT_FALSE(message.addressee.Equals(gone + "+")) << message.text.Text();
  }
}

TEST(BulvsysCommands, RemoveLeavesNoPlaceThatNamesHim) {
  ToolRig rig;
  GameWithBob().Write();
  const std::string messagesBefore = rig.dir.ReadFile("BULV.MSG");
  EXPECT_EQ(rig.Run({"remove", "Bob", "--yes"}), bulvsys::kExitDone) << rig.err;
  EXPECT_EQ(rig.out,
            "Player 3, Bob: net worth 20000, owner of 3 and runner-up of 2 companies.\n"
            "Removed Bob. Players 4 to 4 are now 3 to 3.\n"
            "1 company(ies) passed to the runner-up, 2 runner-up place(s) given to Mr. BIG BUCKS, "
            "1 company(ies) left with no shareholder, 2 message(s) and notice(s) freed.\n");
  const GameFiles after = GameFiles::Read();
  ExpectNothingNames(after, "Bob");

  // The player file: Carol moved up into Bob's place, nobody else touched.
  ASSERT_EQ(after.players.size(), 3u);
  EXPECT_TRUE(after.players[1].name.Equals("Alice"));
  EXPECT_TRUE(after.players[2].name.Equals("Carol"));
  EXPECT_EQ(after.players[2].cash, Real48(800));

  const data::CompanyTable& t = after.table;
  // Company 1: his runner-up leads with her recorded stake.
  EXPECT_TRUE(t.ownerName[1].Equals("Alice"));
  EXPECT_EQ(t.ownerShares[1], Real48(40));
  EXPECT_TRUE(t.runnerUpName[1].Equals(data::kSentinelName));
  EXPECT_EQ(t.runnerUpShares[1], Real48(0));
  EXPECT_EQ(t.sharesOutstanding[1], Real48(140));
  // Company 2: his runner-up place goes to the founding shareholder, with no stake.
  EXPECT_TRUE(t.ownerName[2].Equals("Alice"));
  EXPECT_TRUE(t.runnerUpName[2].Equals(data::kSentinelName));
  EXPECT_EQ(t.runnerUpShares[2], Real48(0));
  // Company 3: both his places.
  EXPECT_TRUE(t.ownerName[3].Equals(data::kSentinelName));
  EXPECT_EQ(t.ownerShares[3], Real48(0));
  EXPECT_TRUE(t.runnerUpName[3].Equals(data::kSentinelName));
  EXPECT_EQ(t.sharesOutstanding[3], Real48(100));
  // Company 4: he held every share; nobody holds one now.
  EXPECT_TRUE(t.ownerName[4].Equals(data::kNoOwnerName));
  EXPECT_TRUE(t.runnerUpName[4].Equals(data::kNoRunnerUpName));
  EXPECT_EQ(t.sharesOutstanding[4], Real48(0));
  // Company 5 and the gold: as they were, but for his two blocks.
  const GameFiles before = GameWithBob();
  uint8_t a[data::kCompanyTableSize], b[data::kCompanyTableSize];
  data::CompanyTable expected = before.table;
  for (int i = 1; i <= 4; ++i) {
    expected.price[i] = t.price[i];
    expected.ownerName[i] = t.ownerName[i];
    expected.ownerShares[i] = t.ownerShares[i];
    expected.runnerUpName[i] = t.runnerUpName[i];
    expected.runnerUpShares[i] = t.runnerUpShares[i];
    expected.sharesOutstanding[i] = t.sharesOutstanding[i];
  }
  expected.sharesOutstanding[kGold] = Real48(3);
  data::EncodeCompanyTable(expected, a);
  data::EncodeCompanyTable(t, b);
  EXPECT_EQ(std::string(a, a + sizeof a), std::string(b, b + sizeof b));

  // The message file keeps its size; his message and his notice are free, the rest as it was.
  EXPECT_EQ(rig.dir.ReadFile("BULV.MSG").size(), messagesBefore.size());
  ASSERT_EQ(after.messages.size(), 6u);
  EXPECT_EQ(after.messages[1].addressee.length, 0);
  EXPECT_EQ(after.messages[1].text.length, 0);
  EXPECT_EQ(after.messages[2].addressee.length, 0);
  for (size_t k : {0u, 3u, 4u, 5u}) {
    EXPECT_EQ(rig.dir.ReadFile("BULV.MSG").substr(k * 113, 113),
              messagesBefore.substr(k * 113, 113))
        << k;
  }
  EXPECT_NE(rig.dir.ReadFile(visitlog::kLogFile).find(" remove name=\"Bob\" player=3\n"),
            std::string::npos);
}

// The removal cut off at each of its writes, as a kill cuts it (the process ends on the spot): once
// the next program has taken the game lock, the files are as they were or as the whole removal
// leaves them, never a part of it.
TEST(BulvsysCommands, ARemovalCutOffAtAnyWriteIsWholeOrAbsent) {
  constexpr int kKilledExit = 77;
  const auto removeCutAt = [](int killAt, int* writes) {
    int counted[2];
    if (pipe(counted) != 0) return -1;
    testing_support::ChildSetup keep;
    keep.keepFds = {counted[1]};
    testing_support::Child child(keep, [&] {
      close(counted[0]);
      pc::NoConsole console;
      pc::ScriptedClock clock;
      pc::MachineSetup setup = SetupOf(&clock, &console);
      int made = 0;
      setup.beforeFileWrite = [&](std::string_view, int64_t, std::span<const uint8_t>) {
        if (++made == killAt) _exit(kKilledExit);
        (void)!write(counted[1], "w", 1);
      };
      pc::Machine machine(setup);
      door::Door door(machine);
      std::istringstream in;
      std::ostringstream out;
      return bulvsys::RunBulvsys(door, {"remove", "Bob", "--yes"}, in, out, out);
    });
    close(counted[1]);
    const std::optional<int> code = child.Wait(20000);
    *writes = 0;
    char mark;
    while (read(counted[0], &mark, 1) == 1) ++*writes;
    close(counted[0]);
    return code.value_or(-1);
  };
  const auto takeTheGame = [](ToolRig& rig) {
    pc::UndoLeftBehind(rig.machine);
    return rig.Files();
  };

  ToolRig rig;
  GameWithBob().Write();
  const std::string before = rig.Files();
  int writes = 0;
  ASSERT_EQ(removeCutAt(0, &writes), bulvsys::kExitDone);
  const std::string removed = rig.Files();
  ASSERT_NE(removed, before);
  ASSERT_GE(writes, 3);  // the messages, the market and the player file at least
  for (int killAt = 1; killAt <= writes; ++killAt) {
    SCOPED_TRACE("killed at write " + std::to_string(killAt));
    GameWithBob().Write();
    int made = 0;
    ASSERT_EQ(removeCutAt(killAt, &made), kKilledExit);
    EXPECT_EQ(takeTheGame(rig), before);
  }
}

TEST(BulvsysCommands, RemoveAsksFirst) {
  const struct {
    std::string answer;
    int code;
  } cases[] = {{"n\n", bulvsys::kExitRefused}, {"\n", bulvsys::kExitRefused},
               {"", bulvsys::kExitRefused},    {"yes please\n", bulvsys::kExitRefused},
               {"y\n", bulvsys::kExitDone},    {"YES\n", bulvsys::kExitDone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ToolRig rig;
    GameWithBob().Write();
    const std::string before = rig.Files();
    EXPECT_EQ(rig.Run({"remove", "Carol"}, c.answer), c.code);
    EXPECT_NE(rig.out.find("Remove player 4, Carol, from the game? [y/N] "), std::string::npos);
    if (c.code == bulvsys::kExitDone) {
      EXPECT_EQ(GameFiles::Read().players.size(), 3u);
    } else {
      EXPECT_NE(rig.out.find("Nothing removed.\n"), std::string::npos);
      EXPECT_EQ(rig.Files(), before);
    }
  }
}

TEST(BulvsysCommands, TheFoundingShareholderStays) {
  ToolRig rig;
  GameWithBob().Write();
  const std::string before = rig.Files();
  EXPECT_EQ(rig.Run({"remove", data::kSentinelName, "--yes"}), bulvsys::kExitRefused);
  EXPECT_EQ(rig.err,
            "bulvsys: the founding shareholder holds the market together: he cannot be removed\n");
  EXPECT_EQ(rig.Files(), before);
}

// The notices of a 25-character name are addressed to the name itself (a post cuts the "+").
TEST(BulvsysCommands, TheAddresseesOfAPlayer) {
  EXPECT_EQ(bulvsys::AddresseesOf("Bob"), (std::vector<std::string>{"Bob", "Bob+"}));
  const std::string longest(25, 'n');
  EXPECT_EQ(bulvsys::AddresseesOf(longest), (std::vector<std::string>{longest, longest}));
  EXPECT_EQ(bulvsys::AddresseesOf(""), std::vector<std::string>{});
}

TEST(BulvsysCommands, MessagesAndPurge) {
  ToolRig rig;
  GameFiles files = GameWithBob();
  files.messages[4].addressee.length = 0;  // record 4 free
  files.messages[4].text.length = 0;
  files.Write();
  EXPECT_EQ(rig.Run({"messages"}), bulvsys::kExitDone);
  EXPECT_EQ(rig.out,
            "Record  Day  To                         Text\n"
            "     0    1  NEWS                       Welcome To Bullvane Version 3.00\n"
            "     1   21  Bob                        Hello Bob, from Alice\n"
            "     2   21  Bob+                       Alice Examined Your Portfolio\n"
            "     3   21  Alice                      Hello Alice, from Bob\n"
            "     5   21  Bobby                      Not for Bob\n"
            "6 record(s): 5 in use, 1 free.\n");

  const std::string before = rig.dir.ReadFile("BULV.MSG");
  EXPECT_EQ(rig.Run({"purge"}), bulvsys::kExitDone);
  EXPECT_EQ(rig.out, "5 record(s) freed; BULV.MSG keeps its size.\n");
  const GameFiles after = GameFiles::Read();
  ASSERT_EQ(after.messages.size(), 6u);
  for (const data::MessageRecord& message : after.messages) {
    EXPECT_EQ(message.addressee.length, 0);
    EXPECT_EQ(message.text.length, 0);
  }
  // Freeing keeps the day and the old characters, as the game frees a record.
  std::string freed = before;
  for (size_t k = 0; k < after.messages.size(); ++k) {
    freed[k * data::kMessageRecordSize] = '\0';
    freed[k * data::kMessageRecordSize + 41] = '\0';
  }
  EXPECT_EQ(rig.dir.ReadFile("BULV.MSG"), freed);
  EXPECT_EQ(rig.Run({"messages"}), bulvsys::kExitDone);
  EXPECT_EQ(rig.out,
            "Record  Day  To                         Text\n6 record(s): 0 in use, 6 free.\n");
}

TEST(BulvsysCommands, CommandLinesThatDoNotParse) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "bulvsys: no command given\n"},
      {{"frob"}, "bulvsys: unknown command frob\n"},
      {{"show"}, "bulvsys: usage: bulvsys show NAME\n"},
      {{"list", "extra"}, "bulvsys: usage: bulvsys list\n"},
      {{"list", "-x"}, "bulvsys: unknown option -x\n"},
      {{"-d"}, "bulvsys: -d wants a directory\n"},
  };
  for (const auto& c : cases) {
    ToolRig rig;
    GameWithBob().Write();
    EXPECT_EQ(rig.Run(c.args), bulvsys::kExitUsage);
    EXPECT_EQ(rig.err, c.err + "Try 'bulvsys --help'.\n");
    EXPECT_EQ(rig.out, "");
  }
}

// --help and --version answer wherever they stand among the options, a directory given or not,
// and nothing else is done.
TEST(BulvsysCommands, HelpAndVersionAmongOtherOptions) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"-d", "nowhere", "--help"}, bulvsys::HelpText()},
      {{"--yes", "--help", "remove", "Bob"}, bulvsys::HelpText()},
      {{"-d", ".", "--version"}, std::string(bulvsys::kVersionText)},
      {{"list", "--version"}, std::string(bulvsys::kVersionText)},
  };
  for (const auto& c : cases) {
    ToolRig rig;
    GameWithBob().Write();
    const std::string players = rig.dir.ReadFile("BULV.PLY");
    EXPECT_EQ(rig.Run(c.args), 0);
    EXPECT_EQ(rig.out, c.out);
    EXPECT_EQ(rig.err, "");
    EXPECT_EQ(rig.dir.ReadFile("BULV.PLY"), players);
  }
}

TEST(BulvsysCommands, TheGameDirectoryAndItsFiles) {
  ToolRig rig;
  GameWithBob().Write();
  EXPECT_EQ(rig.Run({"-d", rig.dir.path() + "/nowhere", "list"}), bulvsys::kExitRefused);
  EXPECT_EQ(rig.err, "bulvsys: cannot enter the directory " + rig.dir.path() + "/nowhere\n");

  ASSERT_EQ(mkdir("empty", 0755), 0);
  EXPECT_EQ(rig.Run({"-d", "empty", "list"}), bulvsys::kExitRefused);
  EXPECT_EQ(rig.err, "bulvsys: no game in empty: BULV.CFG is missing (bulvrr makes a new game)\n");
  ASSERT_EQ(chdir(rig.dir.path().c_str()), 0);

  // A player file torn by a crash or a hand edit: the run-time error report, and status 3.
  rig.dir.WriteFile("BULV.PLY", rig.dir.ReadFile("BULV.PLY") + "xx");
  EXPECT_EQ(rig.Run({"list"}), bulvsys::kExitFileError);
}

}  // namespace
