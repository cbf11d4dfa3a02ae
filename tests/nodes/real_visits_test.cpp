// Several callers at once on the real program: bulv on pseudo-terminals, one per node (each node a
// directory with its own drop file), in one game directory whose BULVNODE.CFG lets them in
// together; the data files checked afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/node_calls.h"

namespace {

using testing_support::BulvSession;
using testing_support::Buy;
using testing_support::CallOnNode;
using testing_support::CallToPrompt;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Leave;
using testing_support::ToFirstPrompt;

constexpr const char* kPrompt = testing_support::kCommandPrompt;
constexpr int kStartingCash = 5000;

// A game of Alice, Bob and Carol, each with 5000 and 30 shares of company 2, whose setting lets
// four callers in at once.
GameDirectory& SharedGame(GameDirectory& game, GameFiles files = GameFiles::Fresh()) {
  for (const char* name : {"Alice", "Bob", "Carol"}) {
    data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(kStartingCash));
    record.holdings[2] = Real48(30);
    files.table.sharesOutstanding[2] += Real48(30);
    files.players.push_back(record);
  }
  game.WriteFiles(files);
  game.dir.WriteFile("BULVNODE.CFG", "4\r\n");
  return game;
}

data::PlayerRecord RecordOf(std::string_view name) {
  for (const data::PlayerRecord& record : GameFiles::Read().players) {
    if (record.name.Equals(name)) return record;
  }
  ADD_FAILURE() << "no record of " << name;
  return {};
}

TEST(RealVisits, TwoFirstTimeCallersAtOnceGetARecordEach) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  game.dir.WriteFile("BULVNODE.CFG", "2\r\n");
  auto eve = CallOnNode(game, "Eve", 1);
  auto frank = CallOnNode(game, "Frank", 2);
  for (BulvSession* s : {eve.get(), frank.get()}) s->Expect("Do You Want Ansi Colors [Y/N]");
  for (BulvSession* s : {eve.get(), frank.get()}) s->Type("N");
  for (BulvSession* s : {eve.get(), frank.get()}) s->Expect("Do You Need Line Feeds [Y/N]");
  // Both answer the last question at once: both records are made under the lock, one after the
  // other.
  eve->Type("N");
  frank->Type("N");
  ToFirstPrompt(*eve);
  ToFirstPrompt(*frank);
  Leave(*eve);
  Leave(*frank);

  const std::vector<data::PlayerRecord> players = GameFiles::Read().players;
  ASSERT_EQ(players.size(), 3u);
  std::vector<std::string> names = {players[1].name.Text(), players[2].name.Text()};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Eve", "Frank"}));
  for (size_t k = 1; k < players.size(); ++k) EXPECT_GE(players[k].cash, Real48(4000));
  // The visit log names each node's visit.
  const std::string log = game.Bytes("BULV.LOG");
  for (const char* line :
       {" start node=1 name=", " start node=2 name=", " end node=1 name=", " end node=2 name="}) {
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

TEST(RealVisits, APurchaseShowsOnTheOtherBoardAndOutlivesTheOthersSaves) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallToPrompt(game, "Alice", 1);
  auto bob = CallToPrompt(game, "Bob", 2);

  Buy(*alice, 3, 10);
  bob->Type("V");
  bob->Expect("[ ? = Full List ] --==> ");
  bob->Type("3\r");
  const std::string board = bob->Expect(kPrompt);
  EXPECT_NE(board.find("Company 3                 * Mr. BIG BUCKS   *      110 *"),
            std::string::npos)
      << board;
  EXPECT_NE(board.find("Other Brokers Made 1 Trade Since Your Last Command."), std::string::npos)
      << board;
  // Bob's checkpoints and his end of turn, then his quit, write the market he sees.
  bob->Type("W");
  bob->Expect(kPrompt);
  Leave(*bob);
  Leave(*alice);

  const GameFiles files = GameFiles::Read();
  EXPECT_EQ(files.table.sharesOutstanding[3], Real48(110));
  EXPECT_EQ(RecordOf("Alice").holdings[3], Real48(10));
}

TEST(RealVisits, TwoPurchasesOfOneCompanyAtOnceBothCount) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallOnNode(game, "Alice", 1);
  auto bob = CallOnNode(game, "Bob", 2);
  ToFirstPrompt(*alice);
  ToFirstPrompt(*bob);
  for (BulvSession* s : {alice.get(), bob.get()}) {
    s->Type("P");
    s->Expect("[ Company Number ] [ ? = List ] --==> ");
    s->Type("4\r");
    s->Expect("Max ] --==> ");
    s->Type("7");
  }
  // The two quantities end at the same moment.
  alice->Type("\r");
  bob->Type("\r");
  // One of the two may find that the other's end of turn moved the price meanwhile.
  for (BulvSession* s : {alice.get(), bob.get()}) {
    s->Expect(" <==--            \r\n");  // the quantity
    const std::string shown = s->Expect("--==> ");
    if (shown.find("At The New Price ] ") != std::string::npos) {
      s->Type("Y");
      s->Expect(kPrompt);
    }
  }
  Leave(*alice);
  Leave(*bob);
  EXPECT_EQ(GameFiles::Read().table.sharesOutstanding[4], Real48(114));
  EXPECT_EQ(RecordOf("Alice").holdings[4], Real48(7)) << alice->Transcript();
  EXPECT_EQ(RecordOf("Bob").holdings[4], Real48(7)) << bob->Transcript();
}

TEST(RealVisits, AGiftToACallerWhoPlaysReachesHisNextPromptAndRecord) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallOnNode(game, "Alice", 1);
  auto bob = CallOnNode(game, "Bob", 2);
  ToFirstPrompt(*alice);
  ToFirstPrompt(*bob);

  alice->Type("M");
  alice->Expect("[Y/N] <==--");
  alice->Type("Y");
  alice->Expect("[ Send Money To Player Number ] [ ? = List ] --==> ");
  alice->Type("3\r");  // Bob
  alice->Expect("[ Send Bob How Much ] --==> ");
  alice->Type("1234\r");
  EXPECT_NE(alice->Expect(kPrompt).find("Bob Says Thank You."), std::string::npos);

  bob->Type("?");  // the menu: no turn, and the prompt again
  EXPECT_NE(bob->Expect(kPrompt).find("[ $ 6234 ] [ 10 Turns Remain]"), std::string::npos);
  bob->Type("W");  // his end of turn saves him with the gift
  bob->Expect(kPrompt);
  Leave(*bob);
  Leave(*alice);
  EXPECT_GE(RecordOf("Bob").cash, Real48(6234 + 500));
  EXPECT_EQ(RecordOf("Alice").cash, Real48(kStartingCash - 1234));
}

TEST(RealVisits, AForcedSaleAgainstACallerWhoPlays) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallOnNode(game, "Alice", 1);
  auto bob = CallOnNode(game, "Bob", 2);
  ToFirstPrompt(*alice);
  ToFirstPrompt(*bob);

  alice->Type("F");
  alice->Expect("[ Force Sale On Player # ] [ ? = List ] --==> ");
  alice->Type("3\r");  // Bob
  alice->Expect("[ Company Number ] [ ? = List ] --==> ");
  alice->Type("2\r");
  alice->Expect("Max ] --==> ");
  alice->Type("10\r");
  const std::string sale = alice->Expect(kPrompt);
  ASSERT_EQ(sale.find("Nothing Was Bought"), std::string::npos) << sale;

  bob->Type("?");
  const std::string prompt = bob->Expect(kPrompt);
  EXPECT_EQ(prompt.find("[ $ 5000 ]"), std::string::npos) << "the payment is in Bob's cash";
  // Bob sells what he has left: 20 shares, not 30.
  bob->Type("S");
  bob->Expect("[ Company Number ] [ ? = List ] --==> ");
  bob->Type("2\r");
  EXPECT_NE(bob->Expect("Max ] --==> ").find("[ 20 Max ]"), std::string::npos);
  bob->Type("0\r");
  bob->Expect(kPrompt);
  Leave(*bob);
  Leave(*alice);
  EXPECT_EQ(RecordOf("Bob").holdings[2], Real48(20));
  EXPECT_GT(RecordOf("Bob").cash, Real48(kStartingCash));
  EXPECT_EQ(RecordOf("Alice").holdings[2], Real48(40));
}

TEST(RealVisits, APriceThatMovedBetweenTheQuestionAndTheEffectIsAskedAgain) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  // Company 1 rises by up to 99 at every end of turn (by none once in a hundred).
  files.config.riseOdds[1] = 1;
  files.config.oddsRange[1] = 1;
  files.config.maxStep[1] = 100;
  SharedGame(game, files);
  auto alice = CallOnNode(game, "Alice", 1);
  auto bob = CallOnNode(game, "Bob", 2);
  ToFirstPrompt(*alice);
  ToFirstPrompt(*bob);

  alice->Type("P");
  alice->Expect("[ Company Number ] [ ? = List ] --==> ");
  alice->Type("1\r");
  alice->Expect("[ Company 1 ] [ 66 Max ] --==> ");  // at 75
  // Meanwhile Bob's three turns move the price.
  for (int turn = 0; turn < 3; ++turn) {
    bob->Type("W");
    bob->Expect(kPrompt);
  }
  alice->Type("2\r");
  const std::string asked = alice->Expect("At The New Price ] --==> [Y/N] <==--");
  const size_t at = asked.find("The Price Of Company 1 Is Now $ ");
  ASSERT_NE(at, std::string::npos) << asked;
  const int price = std::stoi(asked.substr(at + 32));
  EXPECT_NE(asked.find("[ Buy  2 Shares At The New Price ]"), std::string::npos) << asked;
  alice->Type("Y");
  alice->Expect(kPrompt);
  Leave(*alice);
  Leave(*bob);
  // Bought at the price it had when the purchase was made.
  const data::PlayerRecord record = RecordOf("Alice");
  EXPECT_EQ(record.holdings[1], Real48(2));
  EXPECT_LT(record.cash, Real48(kStartingCash - 2 * price + 800));
  EXPECT_GE(record.cash, Real48(kStartingCash - 2 * price + 500));
}

TEST(RealVisits, TheSameNameOnTwoNodesIsRefusedWithItsNode) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallToPrompt(game, "Alice", 1);
  const std::vector<std::string> before = testing_support::DataFileBytes(game.dir);
  auto again = CallOnNode(game, "Alice", 2);
  const std::string refused = again->Expect("Please Try Again Later...");
  EXPECT_NE(refused.find("You Are Already Playing On Node 1 Right Now."), std::string::npos)
      << refused;
  EXPECT_EQ(again->Finish(), 0);
  EXPECT_NE(again->Errors().find("is playing on node 1"), std::string::npos) << again->Errors();
  EXPECT_EQ(testing_support::DataFileBytes(game.dir), before) << "nothing written";
  Leave(*alice);
}

TEST(RealVisits, ANoteReachesACallerWaitingAtHisPrompt) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallToPrompt(game, "Alice", 1);  // seat 1, so node 1
  auto bob = CallToPrompt(game, "Bob", 2);

  alice->Type("B");
  const std::string list = alice->Expect("[ Send A Note ] --==> [Y/N] <==--");
  EXPECT_NE(list.find("---===>    1   Alice"), std::string::npos) << list;
  const std::string bobLine =
      "---===>    2   Bob" + std::string(23, ' ') + "      0   At The Prompt";
  EXPECT_NE(list.find(bobLine), std::string::npos) << list;
  alice->Type("Y");
  alice->Expect("[ Note To Node # ] --==> ");
  alice->Type("2\r");
  alice->Expect("On Next Line \r\n---===> ");
  alice->Type("Meet me at company 5\r");
  EXPECT_NE(alice->Expect(kPrompt).find("Your Note Is On Its Way To Bob."), std::string::npos);

  // Bob has not pressed a key: the note comes, and his prompt after it.
  const std::string note = bob->Expect("Meet me at company 5\r\n");
  EXPECT_NE(note.find("---===> A Note From Alice On Node 1:\r\n"), std::string::npos) << note;
  bob->Expect("[ $ 5000 ] [ 10 Turns Remain] --==> ");
  Leave(*bob);
  Leave(*alice);
}

// Sends a note to node `node` from the command prompt; what came up to the prompt after it.
std::string SendNote(BulvSession& s, int node, const std::string& text) {
  s.Type("B");
  s.Expect("[ Send A Note ] --==> [Y/N] <==--");
  s.Type("Y");
  s.Expect("[ Note To Node # ] --==> ");
  s.Type(std::to_string(node) + "\r");
  s.Expect("On Next Line \r\n---===> ");
  s.Type(text + "\r");
  return s.Expect(kPrompt);
}

// One caller cannot fill the board's notes: while Bob's door is stopped (it holds his seat and
// reads nothing), Alice's fifth note waiting for him is turned away as a full board's would be;
// once he has read his, she may send again.
TEST(RealVisits, OneCallersNotesCannotFillTheBoard) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallToPrompt(game, "Alice", 1);
  auto bob = CallToPrompt(game, "Bob", 2);
  ASSERT_EQ(kill(bob->pid(), SIGSTOP), 0);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NE(SendNote(*alice, 2, "Note " + std::to_string(n)).find("Your Note Is On Its Way"),
              std::string::npos);
  }
  EXPECT_NE(SendNote(*alice, 2, "Note 5").find("Too Many Notes Are Waiting. Try Again Later."),
            std::string::npos);

  ASSERT_EQ(kill(bob->pid(), SIGCONT), 0);
  bob->Expect("Note 4\r\n");
  bob->Expect(kPrompt);
  EXPECT_NE(SendNote(*alice, 2, "Note 6").find("Your Note Is On Its Way"), std::string::npos);
  bob->Expect("Note 6\r\n");
  Leave(*bob);
  Leave(*alice);
}

// A seat's file deleted while its caller plays: at his next command he sits down again where the
// others see him, and his name on another node is refused as before.
TEST(RealVisits, ASeatWhoseFileWasDeletedIsTakenAgain) {
  GameDirectory game;
  SharedGame(game);
  auto alice = CallToPrompt(game, "Alice", 1);
  ASSERT_EQ(unlink("BULVSEAT.01"), 0);
  alice->Type("W");
  alice->Expect(kPrompt);
  {
    auto again = CallOnNode(game, "Alice", 3);
    EXPECT_NE(again->Expect("Please Try Again Later...")
                  .find("You Are Already Playing On Node 1 Right Now."),
              std::string::npos);
    EXPECT_EQ(again->Finish(), 0);
  }
  Leave(*alice);
}

// A player who arrived after Alice's visit began is one she can send money to: the roster is read
// when the number is asked.
TEST(RealVisits, MoneyGoesToAPlayerWhoArrivedDuringTheVisit) {
  GameDirectory game;
  SharedGame(game);  // Alice, Bob and Carol are players 2 to 4
  auto alice = CallToPrompt(game, "Alice", 1);
  auto dave = CallOnNode(game, "Dave", 2);
  dave->Expect("Do You Want Ansi Colors [Y/N]");
  dave->Type("N");
  dave->Expect("Do You Need Line Feeds [Y/N]");
  dave->Type("N");
  ToFirstPrompt(*dave);  // player 5

  alice->Type("M");
  alice->Expect("[Y/N] <==--");
  alice->Type("Y");
  alice->Expect("[ Send Money To Player Number ] [ ? = List ] --==> ");
  alice->Type("5\r");
  alice->Expect("[ Send Dave How Much ]");
  alice->Type("100\r");
  EXPECT_NE(alice->Expect(kPrompt).find("Dave Says Thank You."), std::string::npos);
  Leave(*dave);
  Leave(*alice);
}

TEST(RealVisits, AKilledNodeLeavesTheGameAndItsSeatAtOnce) {
  GameDirectory game;
  SharedGame(game);
  game.dir.WriteFile("BULVNODE.CFG", "2\r\n");
  auto alice = CallToPrompt(game, "Alice", 1);
  auto bob = CallToPrompt(game, "Bob", 2);
  Buy(*bob, 5, 3);

  // Both seats are taken: Carol is turned away.
  {
    auto carol = CallOnNode(game, "Carol", 3);
    EXPECT_NE(carol->Expect("Please Try Again Later...")
                  .find("Bullvane Is In Use On Another Node Right Now."),
              std::string::npos);
    EXPECT_EQ(carol->Finish(), 0);
  }
  ASSERT_EQ(kill(bob->pid(), SIGKILL), 0);
  EXPECT_EQ(bob->Finish(), -SIGKILL);

  alice->Type("B");
  const std::string list = alice->Expect("[ Send A Note ] --==> [Y/N] <==--");
  EXPECT_NE(list.find("---===>    1   Alice"), std::string::npos) << list;
  EXPECT_EQ(list.find("Bob"), std::string::npos) << list;
  alice->Type("N");
  alice->Expect(kPrompt);
  // Bob's seat is free at once, and what his purchase did stays.
  auto carol = CallToPrompt(game, "Carol", 3);
  Leave(*carol);
  Leave(*alice);
  EXPECT_EQ(RecordOf("Bob").holdings[5], Real48(3));
  EXPECT_EQ(GameFiles::Read().table.sharesOutstanding[5], Real48(103));
}

}  // namespace
