// The roster of the other players and command E, examining another player for a fee.

#include "game/roster.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/history_file.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/examine.h"
#include "game/statistics.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace players_test {
namespace {

using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::MessagesWith;
using testing_support::Occurrences;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;
using testing_support::ScreenLines;

// Bob is logged in as player 3 among four records: the sentinel, Alice, himself and Carol.
// ShowPlayerList reads the names into the session while it prints them, and the examination tests
// build on the same login. There ExamineBroker takes the fee from the session's player and leaves
// the examined record in recordBuffer, which ShowStatistics then shows.
class RosterTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, files, "Bob"); }  // player 3

  GameFiles files = GameWith({"Alice", "Bob", "Carol"});
  InMemoryGame game{{.pacedKeys = true}};
};

TEST_F(RosterTest, ListsEveryoneButTheCallerWithTheSentinelAsPlayerOne) {
  // Emptied first, so that the names and the count checked below can only come from this listing.
  game.session.playerNames.clear();
  game.session.playerCount = 0;
  RunDialog(game, "", [&] { game::ShowPlayerList(game.session); });

  EXPECT_EQ(ScreenLines(game.TakeScreen()), (std::vector<std::string>{
                                                "",
                                                "         ##           Name        ",
                                                "----------------------------------",
                                                " ---===>  1 Mr. BIG BUCKS",
                                                " ---===>  2 Alice",
                                                " ---===>  4 Carol",
                                                "----------------------------------",
                                            }));
  EXPECT_EQ(game.session.playerCount, 4);
  // Bob is left off the screen but kept in the names, so a name's place still matches its player
  // number.
  EXPECT_EQ(game.session.playerNames.items,
            (std::vector<std::string>{"Mr. BIG BUCKS", "Alice", "Bob", "Carol"}));
}

TEST_F(RosterTest, ASpaceStopsTheListingButEveryNameIsStillRead) {
  // The space is ready while the list is printing and so interrupts it, instead of waiting for a
  // prompt.
  game.keyboard.spacesAtOnce = true;
  game.session.playerNames.clear();
  RunDialog(game, " ", [&] {
    game::ShowPlayerList(game.session);
    // Printed in the same dialog, to show that the stop ends with the list and does not swallow
    // what follows.
    door::PrintLine(game.door, "next prompt");
  });
  const std::string screen = game.TakeScreen();
  EXPECT_EQ(screen.find("Alice"), std::string::npos) << screen;
  EXPECT_TRUE(ScreenHasLine(screen, "next prompt")) << screen;
  EXPECT_FALSE(game.door.OutputStopped);
  EXPECT_EQ(game.session.playerNames.size(), 4);
  EXPECT_EQ(game.session.playerCount, 4);
}

// A name an earlier build stored with control bytes in it goes to the caller without them: the
// record keeps its bytes, the list shows only what a typed name could hold.
TEST(RosterNames, ControlBytesOfAStoredNameNeverReachTheCaller) {
  // Dropping the bytes 1b, 07 and 7f leaves "Mal", "[2J", "lo" and "ry", hence "Mal[2Jlory" below:
  // the printable rest of a screen command stays. A hex escape takes in every hex digit after it,
  // so a letter from a to f right behind one would change the byte.
  GameFiles files = GameWith({"Alice", "Mal\x1b[2J\x07lo\x7fry", "Carol"});
  InMemoryGame game{{.pacedKeys = true}};
  LogIn(game, files, "Alice");
  game.TakeScreen();
  RunDialog(game, "", [&] { game::ShowPlayerList(game.session); });
  const std::string screen = game.TakeScreen();
  EXPECT_TRUE(ScreenHasLine(screen, " ---===>  3 Mal[2Jlory")) << screen;
  for (const char control : {'\x1b', '\x07', '\x7f'}) {
    EXPECT_EQ(screen.find(control), std::string::npos) << screen;
  }
}

// Adds a copy of the messages to the logged-in game, so that a test can prove no notice was
// posted. The copy has to follow the base SetUp, which puts the files in place.
class ExamineTest : public RosterTest {
 protected:
  void SetUp() override {
    RosterTest::SetUp();
    before = GameFiles::Read().messages;
  }
  void Examine(std::string_view keys) {
    RunDialog(game, keys, [&] { game::ExamineBroker(game.session); });
  }
  std::vector<data::MessageRecord> before;
};

TEST_F(ExamineTest, ChargesAnUnroundedEighteenthAndShowsTheExaminedRecord) {
  // Index 3 is player 4. Written after the login, the new sum is unknown to the session, so
  // finding 777 in the buffer proves the record was read from the file.
  files.players[3].cash = 777;  // Carol, in the file only
  files.Write();
  game.session.player.cash = 1000;
  Examine("Y4\r");

  const std::string screen = game.TakeScreen();
  EXPECT_NE(screen.find("[ $ 1000 ] To Examine It Will Cost [ $ 56 ] --==> [Y/N] <==--"),
            std::string::npos)
      << screen;
  // The fee is 1000 / 18 = 55.55..., shown as 56 but charged unrounded, which leaves 944.44. The
  // exact comparison works because it repeats the same Real48 steps.
  EXPECT_EQ(game.session.player.cash, Real48(1000) - Real48(1000) / Real48(18));
  EXPECT_NEAR(game.session.player.cash.value(), 944.444444, 1e-5);
  EXPECT_TRUE(game.session.turnEnded);
  EXPECT_TRUE(game.session.recordBuffer.name.Equals("Carol"));
  EXPECT_EQ(game.session.recordBuffer.cash, Real48(777));

  const std::vector<data::MessageRecord> notices = MessagesWith("Carol+");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.Text(), "Bob Examined Your Stats.");

  // What the session driver shows next is Carol's summary, not the examiner's.
  RunDialog(game, "", [&] { game::ShowStatistics(game.session); });
  EXPECT_TRUE(ScreenHasLine(game.TakeScreen(), "           Name  --==> Carol"));
}

// The sentinel costs the fee and ends the turn like anyone else.
TEST_F(ExamineTest, TheSentinelIsExaminedWithoutANotice) {
  Examine("Y1\r");
  EXPECT_TRUE(game.session.turnEnded);
  EXPECT_TRUE(game.session.recordBuffer.name.Equals(data::kSentinelName));
  EXPECT_LT(game.session.player.cash, Real48(1000));
  EXPECT_EQ(GameFiles::Read().messages.size(), before.size());
}

TEST_F(ExamineTest, ASecondExaminationPostsNoSecondNoticeWhileTheFirstIsStored) {
  Examine("Y2\r");
  // The first examination set the flag; clearing it lets the check after the second one mean
  // something.
  game.session.turnEnded = false;
  Examine("Y2\r");
  EXPECT_TRUE(game.session.turnEnded);
  EXPECT_EQ(MessagesWith("Alice+").size(), 1u);
  Real48 cash = 1000;
  // The fee follows the cash in hand: 1000 falls to 944.44, and the second fee of 52.47 leaves
  // 891.98. Both steps are done in turn so that the rounding matches the game's.
  cash -= cash / Real48(18);
  cash -= cash / Real48(18);
  EXPECT_EQ(game.session.player.cash, cash);
}

TEST_F(ExamineTest, TheOwnNumberANumberAboveTheCountAndTheListRequestAreAskedAgain) {
  Examine("Y3\r5\r?2\r");  // own number 3, 5 of 4 records, "?", then Alice
  EXPECT_EQ(Occurrences(game.TakeScreen(), "[ Examine Player Number ] --==> "), 4);
  EXPECT_TRUE(game.session.recordBuffer.name.Equals("Alice"));
  EXPECT_EQ(MessagesWith("Alice+").size(), 1u);
}

TEST_F(ExamineTest, DecliningOrChoosingNobodyCostsNothing) {
  for (std::string_view keys : {"N", "Y0\r", "Y\r", "YQ"}) {
    // Emptied for each case, so that a name found afterwards would show a record had been loaded.
    game.session.recordBuffer = data::PlayerRecord{};
    Examine(keys);
    EXPECT_FALSE(game.session.turnEnded) << keys;
    EXPECT_EQ(game.session.player.cash, Real48(1000)) << keys;
    EXPECT_TRUE(game.session.recordBuffer.name.Empty()) << keys;
  }
  EXPECT_EQ(GameFiles::Read().messages.size(), before.size());
}

// The login helper is not used, as the caller has no record on file: the state is set by hand,
// with the number 2 he would get after the sentinel.
TEST(ExamineAlone, OnlyTheSentinelOnFileIsReported) {
  InMemoryGame game({.pacedKeys = true});
  GameFiles files = GameFiles::Fresh();
  files.Write();
  game.console.keyboardEnds = true;
  game.door.caller.CallerName = "Alice";
  data::LoadMarket(game.session);
  game.session.currentRecord = 2;
  // Set beforehand so that the last check proves the command clears it: being turned away does not
  // cost the turn.
  game.session.turnEnded = true;
  // No keys are given, because the refusal comes before any question.
  RunDialog(game, "", [&] { game::ExamineBroker(game.session); });
  EXPECT_EQ(
      ScreenLines(game.TakeScreen()),
      (std::vector<std::string>{"---===> Option Unavailable. You Are The Only Player <===--- "}));
  EXPECT_FALSE(game.session.turnEnded);
}

}  // namespace
}  // namespace players_test
