// Command H, the company histories, and command C, the personal settings.

#include "game/histories.h"
#include "game/settings.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/history_file.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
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
using testing_support::Occurrences;
using testing_support::RunDialog;
using testing_support::ScreenLines;
using testing_support::SentBytes;

// The two dialogs run here against an in-memory game: a caller is logged in, a script of keys is
// fed in, and the result is compared with text spelled out in full. The history tests put their
// own history file in place first, and the settings tests also look at the two flags the dialog
// leaves on the door. Tests of colour build a separate remote game and compare the bytes sent to
// the caller, while the others read the local screen, where clearing shows up as a marker of five
// characters.
const std::string kRule = std::string(76, '-') + "\r\n";
// The prompt is wiped once it is answered, by one backspace, space, backspace for each of its 27
// characters. The loop count has to follow the length of the text.
const std::string kPrompt = [] {
  std::string prompt = "[C] to Continue [E] to Exit";
  for (int i = 0; i < 27; ++i) prompt += "\b \b";
  return prompt;
}();

class HistoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, GameWith({"Alice"}), "Alice"); }

  // Writes the file before the dialog opens it and returns what the dialog put on the screen. A
  // test of a missing file has to call the dialog directly.
  std::string Show(std::string_view file, std::string_view keys) {
    game.dir.WriteFile(data::kHistoryFile, file);
    RunDialog(game, keys, [&] { game::ShowCompanyHistories(game.session); });
    return game.TakeScreen();
  }

  InMemoryGame game{{.pacedKeys = true}};
};

// A line holding a single dash separates sections and is drawn as the full rule of 76 dashes.
constexpr std::string_view kThreeSections =
    "-\r\nAlpha\r\nA1\r\nA2\r\n-\r\nBeta\r\nB1\r\nB2\r\n-\r\nGamma\r\nG1\r\nG2\r\n";

// The separator on the first line opens the list without a prompt, so three sections need two
// keys. C counts in either case, and a list shown to its end closes with an empty line.
TEST_F(HistoriesTest, ThreeSectionsWithAPromptBeforeTheSecondAndTheThird) {
  EXPECT_EQ(Show(kThreeSections, "cC"), "<CLS>" + kRule + "Alpha\r\nA1\r\nA2\r\n" + kRule +
                                            kPrompt + "Beta\r\nB1\r\nB2\r\n" + kRule + kPrompt +
                                            "Gamma\r\nG1\r\nG2\r\n" + "\r\n");
}

TEST_F(HistoriesTest, ExitAtTheFirstPromptShowsNothingMore) {
  // The x is ignored and the e ends the list. No closing empty line follows the erased prompt
  // here.
  EXPECT_EQ(Show(kThreeSections, "xe"),
            "<CLS>" + kRule + "Alpha\r\nA1\r\nA2\r\n" + kRule + kPrompt);
}

// Text already stands above the first separator, so that one prompts too. The empty line in the
// file is shown as it is.
TEST_F(HistoriesTest, AFileThatDoesNotStartWithASeparatorPromptsAtItsFirstOne) {
  EXPECT_EQ(Show("Intro\r\n\r\n-\r\nAlpha\r\nA1\r\n", "C"),
            "<CLS>Intro\r\n\r\n" + kRule + kPrompt + "Alpha\r\nA1\r\n\r\n");
}

TEST_F(HistoriesTest, EveryLineOfALongFileIsShown) {
  std::string file;
  for (int n = 1; n <= 250; ++n) file += "Line " + std::to_string(n) + "\r\n";
  const std::string screen = Show(file, "");
  // 250 lines and the closing empty line make 251 line ends.
  EXPECT_EQ(Occurrences(screen, "\r\n"), 251);
  EXPECT_NE(screen.find("\r\nLine 201\r\n"), std::string::npos);
  EXPECT_EQ(screen.substr(screen.size() - 12), "Line 250\r\n\r\n");
}

TEST_F(HistoriesTest, AMissingFileIsReported) {
  RunDialog(game, "", [&] { game::ShowCompanyHistories(game.session); });
  EXPECT_EQ(game.TakeScreen(), "<CLS>BULVCOMP.HST Not Found...\r\n\r\n");
}

TEST(HistoriesColours, HeadingsInGreenAndTheRestInYellow) {
  InMemoryGame game({.remote = true});
  LogIn(game, GameWith({"Alice"}), "Alice", /*ansi=*/true);
  game.dir.WriteFile(data::kHistoryFile, "-\r\nHead\r\nBody\r\n");
  // Made before the dialog runs, while the door still holds the state its colour output will start
  // from.
  SentBytes expected(game.door.brightState);
  RunDialog(game, "", [&] { game::ShowCompanyHistories(game.session); });

  // Two colour changes in a row are expected before the rule, although no text stands between
  // them.
  expected.Text("\f\x1b[2J\x1b[H").Colour(2).Colour(1).Text(std::string(76, '-')).LineEnd();
  // The line after a separator is the heading and gets colour 5. The lines after it go back to
  // colour 2, and so does the closing empty line.
  expected.Colour(5).Text("Head").LineEnd();
  expected.Colour(2).Text("Body").LineEnd();
  expected.Colour(2).LineEnd();
  EXPECT_EQ(game.TakeSent(), expected.bytes());
}

// There is no login in a SetUp here, because one test logs in once per case and others use a
// remote game with the same files.
class SettingsTest : public ::testing::Test {
 protected:
  GameFiles files = GameWith({"Alice"});
  InMemoryGame game{{.pacedKeys = true}};
};

// In "xyzN" the x is skipped, y turns colours on, z is skipped and N turns line feeds off.
TEST_F(SettingsTest, YesInEitherCaseTurnsAnOptionOnAndOtherKeysAreIgnored) {
  const struct {
    const char* keys;
    bool ansiBefore, lineFeedsBefore, ansiAfter, lineFeedsAfter;
  } cases[] = {
      {"xyzN", false, true, true, false},
      {"Yy", false, false, true, true},
      {"n\rN", true, true, false, false},
  };
  for (const auto& c : cases) {
    LogIn(game, files, "Alice");
    // Set after the login, so that the dialog starts from the values of the case.
    game.door.AnsiEnabled = c.ansiBefore;
    game.door.LineFeedsEnabled = c.lineFeedsBefore;
    RunDialog(game, c.keys, [&] { game::PersonalSettings(game.session); });
    EXPECT_EQ(game.door.AnsiEnabled, c.ansiAfter) << c.keys;
    EXPECT_EQ(game.door.LineFeedsEnabled, c.lineFeedsAfter) << c.keys;

    const std::string screen = game.TakeScreen();
    EXPECT_EQ(screen.substr(0, 5), "<CLS>");
    // The status lines show the settings from before the answers, and the keys typed are not
    // echoed after the questions.
    EXPECT_EQ(ScreenLines(screen.substr(5)),
              (std::vector<std::string>{
                  "Alice's Current Settings",
                  "",
                  std::string("---===> Ansi Colors : ") + (c.ansiBefore ? "On" : "Off"),
                  std::string("---===> Line Feeds  : ") + (c.lineFeedsBefore ? "On" : "Off"),
                  "",
                  "---===> Do You Want Ansi Colors [Y/N]",
                  "---===> Do You Need Line Feeds [Y/N]",
              }))
        << c.keys;
  }
}

TEST_F(SettingsTest, ColoursTurnedOnWorkAtOnce) {
  InMemoryGame remote({.remote = true});
  LogIn(remote, files, "Alice", /*ansi=*/false);
  SentBytes expected(remote.door.brightState);
  RunDialog(remote, "YN", [&] { game::PersonalSettings(remote.session); });

  expected.Text(
      "Alice's Current Settings\r\n\r\n"
      "---===> Ansi Colors : Off\r\n"
      "---===> Line Feeds  : Off\r\n\r\n"
      "---===> Do You Want Ansi Colors [Y/N]");
  // The switch takes effect between the two questions: the line end after the Y is still plain,
  // and the second question is the first text in colour.
  expected.LineEnd();
  expected.Colour(3).Text("---===> ").Colour(0).Text("Do You Need Line Feeds [Y/N]").LineEnd();
  EXPECT_EQ(remote.TakeSent(), expected.bytes());
  EXPECT_TRUE(remote.door.AnsiEnabled);
}

TEST_F(SettingsTest, ColoursTurnedOffStopAtOnce) {
  InMemoryGame remote({.remote = true});
  LogIn(remote, files, "Alice", /*ansi=*/true);
  RunDialog(remote, "NN", [&] { game::PersonalSettings(remote.session); });
  const std::string sent = remote.TakeSent();
  // The arrow is left out of the search text, because with colours on a colour change may stand
  // between it and the question.
  const std::string question = "Do You Want Ansi Colors [Y/N]";
  const size_t at = sent.find(question);
  ASSERT_NE(at, std::string::npos) << sent;
  EXPECT_NE(sent.substr(0, at).find('\x1b'), std::string::npos) << "colours before the answer";
  // An exact comparison, so a single colour sequence after the N would make it fail.
  EXPECT_EQ(sent.substr(at + question.size()), "\r\n---===> Do You Need Line Feeds [Y/N]\r\n");
}

}  // namespace
}  // namespace players_test
