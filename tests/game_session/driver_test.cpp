// The pieces of the session driver: the majority check, the credit box and the title.

#include "game/opening_screens.h"
#include "game/ownership.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/input.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace session_test {
namespace {

using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::RunDialog;
using testing_support::ScreenLines;
using testing_support::SentBytes;

// The tests cover the ownership rule and the two opening screens. The fixture logs in Alice with
// Bob also on file. Ownership tests set holdings and market entries by hand, run the check once
// and read back owner and runner-up. The screens are compared as lines of text, and the credit box
// also as the bytes sent to a remote caller with colour.
constexpr char kCaller[] = "Alice";

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, GameWith({kCaller, "Bob"}), kCaller); }
  InMemoryGame game;
  // Refers into the game above, so it must stay declared after it.
  data::Market& market = game.session.market;
};

// Control needs strictly more than half: 51 of 100 is enough, 50 is not, and 0 of 0 changes
// nothing. The previous owner becomes runner-up with half of his recorded shares, so Bob's 40 turn
// into 20. This holds even when owner and caller are the same: Alice's old 70 leaves her as
// runner-up with 35.
TEST_F(DriverTest, MajorityCheck) {
  const struct {
    const char* what;
    double holding;
    double shares;
    const char* owner;
    double ownerShares;
    const char* newOwner;
    double newOwnerShares;
    const char* newRunnerUp;
    double newRunnerUpShares;
  } cases[] = {
      {"more than half takes control", 51, 100, "Bob", 40, "Alice", 51, "Bob", 20},
      {"exactly half does not", 50, 100, "Bob", 40, "Bob", 40, "Mr. BIG BUCKS", 100},
      {"an owner with the majority is recorded again", 80, 100, "Alice", 70, "Alice", 80, "Alice",
       35},
      {"half of an odd stake keeps its fraction", 60, 101, "Bob", 75, "Alice", 60, "Bob", 37.5},
      {"no shares, no holding: nothing", 0, 0, "Bob", 40, "Bob", 40, "Mr. BIG BUCKS", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All holdings are cleared first, so company 4 is the only one that can change hands.
    for (int i = 1; i <= kCompanies; ++i) game.session.player.holdings[i] = 0;
    game.session.player.holdings[4] = c.holding;
    market.sharesOutstanding[4] = c.shares;
    market.ownerName[4] = c.owner;
    market.ownerShares[4] = c.ownerShares;
    // A known runner-up is set on each pass, so the cases without a change can show that this
    // entry is left alone too.
    market.runnerUpName[4] = "Mr. BIG BUCKS";
    market.runnerUpShares[4] = 100;
    game::MajorityCheck(game.session);
    EXPECT_EQ(market.ownerName[4], c.newOwner);
    EXPECT_EQ(market.ownerShares[4], Real48(c.newOwnerShares));
    EXPECT_EQ(market.runnerUpName[4], c.newRunnerUp);
    EXPECT_EQ(market.runnerUpShares[4], Real48(c.newRunnerUpShares));
    EXPECT_EQ(market.ownerName[5], "Mr. BIG BUCKS");  // the other companies stay as they were
  }
}

// Holding 5 of 5 would be a majority in a company; here the owner must stay empty.
TEST_F(DriverTest, TheInstrumentsHaveNoOwner) {
  game.session.player.holdings[kGold] = 5;
  market.sharesOutstanding[kGold] = 5;
  game::MajorityCheck(game.session);
  EXPECT_EQ(market.ownerName[kGold], "");
}

TEST_F(DriverTest, PlainCredits) {
  game.Run([&] { game::ShowCredits(game.session, "Bullvane", "Version 3.30"); });
  std::string screen = game.TakeScreen();
  // The text is cut after the 13 characters of the prompt, because no key answers the pause and
  // what comes after it is not part of the test.
  screen = screen.substr(0, screen.find("[PRESS SPACE]") + 13);
  ASSERT_EQ(screen.substr(0, 5), "<CLS>");
  const std::vector<std::string> lines = ScreenLines(screen.substr(5));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string(34, '='));
  // The title starts in the same column as in the box: 14 blanks here, a border and 13 blanks
  // there.
  EXPECT_EQ(lines[1], std::string(14, ' ') + "Bullvane");
  EXPECT_EQ(lines[2], std::string(12, ' ') + "Version 3.30");
  EXPECT_EQ(lines.back(), "[PRESS SPACE]");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(34, '=')), 3);
  // Plain lines are not filled up on the right, so only the upper limit of 34 is checked.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 34u) << line;
}

// The box in colour: checked up to the pause prompt, which nobody answers here.
TEST_F(DriverTest, BoxedCredits) {
  InMemoryGame remote({.remote = true});
  LogIn(remote, GameWith({kCaller}), kCaller, /*ansi=*/true);
  remote.Run([&] { game::ShowCredits(remote.session, "Bullvane", "Version 3.30"); });
  const std::string sent = remote.TakeSent();
  // 32 characters and a corner at each end make the width of 34.
  const std::string rule(32, '\xCD');
  // The borders keep colour 3 whatever the colour of the text. The text must be passed already
  // padded to 32 characters, as in 13 + 8 + 11 for the title.
  auto boxLine = [](SentBytes& s, int colour, const std::string& inside) {
    s.Colour(3).Text("\xBA").Colour(colour).Text(inside).Colour(3).Text("\xBA").LineEnd();
  };
  SentBytes expected;
  // Where a local screen shows "<CLS>", the remote caller is sent a form feed followed by the ANSI
  // sequences for clearing the screen and moving the cursor home.
  expected.Text("\x0c\x1b[2J\x1b[H").Colour(3).Text("\xC9" + rule + "\xBB").LineEnd();
  boxLine(expected, 4, std::string(13, ' ') + "Bullvane" + std::string(11, ' '));
  boxLine(expected, 4, std::string(11, ' ') + "Version 3.30" + std::string(9, ' '));
  expected.Colour(3).Text("\xCC" + rule + "\xB9").LineEnd();
  ASSERT_EQ(sent.substr(0, expected.bytes().size()), expected.bytes());
  EXPECT_NE(sent.find("\xC8" + rule + "\xBC"), std::string::npos);

  // Every line of the box, colours taken out, is 34 columns.
  std::string plain;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\x1b') {
      // Jumps to the m that ends a colour sequence, and the loop then steps past it. The clearing
      // sequences at the start do not end in m, so they are skipped together with the first colour
      // sequence; no text lies between them.
      i = sent.find('m', i);
      continue;
    }
    plain += sent[i];
  }
  // The form feed is the one character of the clearing that remains, so the text is taken from
  // index 1 up to the prompt.
  const std::vector<std::string> lines = ScreenLines(plain.substr(1, plain.find("[PRESS") - 1));
  ASSERT_EQ(lines.size(), 10u);  // 2 titles, 1 credit line, 3 contact lines and 4 rules
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 34u) << line;
}

TEST_F(DriverTest, Title) {
  RunDialog(game, "", [&] { game::ShowTitle(game.session); });
  // Clearing the screen adds no line break, so its mark stands on the same line as the upper rule.
  const std::vector<std::string> expected = {
      "<CLS>" + std::string(42, '-'),
      "---===>  Bullvane  <===--- ",
      "---===>        Version 3.30        <===--- ",
      "---===>     Bullvane for Linux     <===--- ",
      std::string(42, '-'),
  };
  EXPECT_EQ(ScreenLines(game.TakeScreen()), expected);
}

}  // namespace
}  // namespace session_test
