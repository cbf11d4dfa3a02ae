// The command prompt, the options menu, the information screen and View Company.

#include "game/menu.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/input.h"
#include "game/commands.h"
#include "game/company_detail.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace session_test {
namespace {

using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::Occurrences;
using testing_support::RunDialog;
using testing_support::ScreenLines;
using testing_support::SentBytes;

// Feeds keys to the command prompt and to View Company, and renders the options menu and the
// information screen. Each test starts from a fresh login of a single player, runs one dialog at a
// time, and then reads the command number or flag from the session and the text from the screen.
// The colours of the prompt are checked on a remote game of its own.
constexpr char kCaller[] = "Alice";

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, GameWith({kCaller}), kCaller); }
  InMemoryGame game;
};

TEST_F(MenuTest, EveryKeyInEitherCaseGivesItsCommandAndEcho) {
  // Each row gives the key, the number stored in the session and the word shown in place of the
  // key.
  const struct {
    char key;
    int command;
    const char* word;
  } cases[] = {
      {'P', 1, "Purchase"},
      {'S', 2, "Sell"},
      {'T', 4, "Take Risk"},
      {'V', 5, "View Company"},
      {'W', 6, "Wait"},
      {'L', 7, "Loan From Bank"},
      {'Y', 10, "Your Statistics"},
      {'H', 11, "Company Histories"},
      {'E', 12, "Examine Other Broker"},
      {'F', 13, "Force Stock Sale"},
      {'M', 14, "Money Sending"},
      {'Q', 15, "Quit Game"},
      {'C', 16, "Change Set Up"},
      {'I', 17, "Information"},
      {'O', 18, "Online Documentation"},
      {'?', 20, "Options"},
  };
  // Fixes the number of turns, which is part of the prompt text compared below.
  game.session.turnsLeft = 10;
  for (const auto& c : cases) {
    // The question mark has no lower case, so its row simply runs twice with the same key.
    for (char key : {c.key, static_cast<char>(std::tolower(c.key))}) {
      // Reset so that the number from the previous key cannot pass for this one.
      game.session.command = 0;
      RunDialog(game, std::string(1, key), [&] { game::ReadCommand(game.session); });
      EXPECT_EQ(game.session.command, c.command) << key;
      EXPECT_EQ(game.TakeScreen(),
                "\r\n[ $ 1000 ] [ 10 Turns Remain] --==> " + std::string(c.word) + " <==--\r\n\r\n")
          << key;
    }
  }
}

TEST_F(MenuTest, KeysOutsideTheListAreIgnored) {
  // Five keys that are no commands, Enter among them, come before the valid w. They must neither
  // end the prompt nor be taken as a command.
  RunDialog(game, "xz9!\rw", [&] { game::ReadCommand(game.session); });
  EXPECT_EQ(game.session.command, game::kWaitCommand);
  // The marker appears once, so an ignored key does not print the prompt again.
  EXPECT_EQ(Occurrences(game.TakeScreen(), "--==> "), 1);
}

TEST_F(MenuTest, ThePromptLineByteForByte) {
  InMemoryGame remote({.remote = true});
  // The half in 5234.5 shows the rounding: the prompt gives 5235.
  LogIn(remote, GameWith({kCaller}, 5234.5), kCaller, /*ansi=*/true);
  // One digit is padded to the width of two, so the prompt reads "[  9 Turns" where the earlier
  // test has "[ 10 Turns".
  remote.session.turnsLeft = 9;
  RunDialog(remote, "w", [&] { game::ReadCommand(remote.session); });
  SentBytes expected;
  expected.Text("\r\n")
      .Colour(0)
      .Colour(5)
      .Text("[ $ 5235 ] ")
      .Colour(2)
      .Text("[  9 Turns Remain] ");
  expected.Colour(3)
      .Text("--==> ")
      .Colour(0)
      .Text("Wait ")
      .Colour(3)
      .Text("<==--")
      .LineEnd()
      .LineEnd();
  EXPECT_EQ(remote.TakeSent(), expected.bytes());
}

TEST_F(MenuTest, TheOptionsMenu) {
  RunDialog(game, "", [&] { game::ShowMenu(game.session); });
  // The menu lists the fifteen letters of the key test above but not the question mark. The second
  // column starts at the same place in each row, after 21 characters.
  const std::vector<std::string> expected = {
      "<CLS>  ---===>  Bullvane  <===--- ",
      "  ---===>        Version 3.30        <===--- ",
      "  ---===>     Bullvane for Linux     <===--- ",
      "  ---===> " + std::string(26, ' ') + " <===--- ",
      "  ---===>        Options Menu        <===--- ",
      "",
      "[P] Purchase         [H] Company Histories",
      "[S] Sell             [T] Take A Risk",
      "[Y] Your Statistics  [M] Money Sending",
      "[L] Loan From Bank   [E] Examine Other Broker",
      "[V] View Company     [F] Force Stock Sale",
      "[W] Wait One Turn    [I] Information",
      "[C] Change Set Up    [O] Online Documentation",
      "[Q] Quit The Game",
      "",
  };
  EXPECT_EQ(ScreenLines(game.TakeScreen()), expected);
}

TEST_F(MenuTest, TheInformationScreen) {
  RunDialog(game, "", [&] { game::ShowInformation(game.session); });
  const std::vector<std::string> lines = ScreenLines(game.TakeScreen());
  // Stops the test here if the screen is too short, since the lines below are read by index.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Bullvane Version 3.30");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines.back(), "");
  // Only the first three lines, the last one and the presence of this line are fixed; the text
  // between them may change without breaking the test.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Bullvane for Linux"), lines.end());
}

// View Company: 21..99 asks again, "?" shows the whole board and ends, 0 ends at once.
TEST_F(MenuTest, ViewCompany) {
  // The number is complete at its second digit: "17" needs no Enter, while "7" does. In "2199" and
  // Enter, 21 and 99 are therefore two refused entries, and the Enter answers the third prompt
  // with nothing and ends.
  const struct {
    const char* keys;
    int prompts;
    int clears;
    bool companyRow;
  } cases[] = {
      {"\r", 1, 0, false},     {"q", 1, 0, false},  {"0\r", 1, 0, false},
      {"?", 1, 2, true},  // the command clears the screen, and so does the whole board
      {"2199\r", 3, 0, false}, {"7\r", 1, 0, true}, {"17", 1, 0, true},
  };
  for (const auto& c : cases) {
    // Set to true before each run, so the check at the end shows that the command clears it:
    // looking at a company does not use up the turn, whatever was typed.
    game.session.turnEnded = true;
    RunDialog(game, c.keys, [&] { game::CompanyDetail(game.session); });
    const std::string screen = game.TakeScreen();
    EXPECT_EQ(Occurrences(screen, "[ $ 1000 ] [ Company # ] [ ? = Full List ] --==> "), c.prompts)
        << c.keys;
    EXPECT_EQ(Occurrences(screen, "<CLS>"), c.clears) << c.keys;
    // The header text stands for the board here. It appears for a single company and for the full
    // list, but not when the entry is empty, zero or refused.
    EXPECT_EQ(screen.find("Company Name") != std::string::npos, c.companyRow) << c.keys;
    EXPECT_FALSE(game.session.turnEnded) << c.keys;
  }
  RunDialog(game, "7\r", [&] { game::CompanyDetail(game.session); });
  const std::vector<std::string> lines = ScreenLines(game.TakeScreen());
  ASSERT_GE(lines.size(), 4u);
  // The prompt line is completed with the name of the company, not with the digit typed.
  EXPECT_EQ(lines[0], "[ $ 1000 ] [ Company # ] [ ? = Full List ] --==> Company 7 <==-- ");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "");  // the board's own new line
}

}  // namespace
}  // namespace session_test
