// The local console in a real terminal emulator: a local session of bulv in an 80 x 25 tmux window
// under a UTF-8 locale. What tmux shows is what the sysop sees: the credit box drawn with the
// double-line characters, the title and the board in their colours, every row as wide as the game
// drew it.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::CellOf;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kBlue;
using testing_support::kCyan;
using testing_support::kGreen;
using testing_support::kMagenta;
using testing_support::kWhite;
using testing_support::kYellow;
using testing_support::LocalBulvCommand;
using testing_support::ParseScreen;
using testing_support::RowText;
using testing_support::ScreenCell;
using testing_support::ScreenRow;
using testing_support::TmuxWindow;

constexpr int kColumns = 80;
constexpr int kRows = 25;

std::string Repeat(std::string_view glyph, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += glyph;
  return text;
}

void PrepareGame(const GameDirectory& game) {
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord sysop = GameFiles::NewPlayer("Sysop", 1000);
  sysop.ansiColour = 1;
  files.players.push_back(sysop);
  game.WriteFiles(files);
  game.WriteDropFile("Sysop", /*remote=*/false);
}

TEST(LocalConsole, TheCreditBoxAndTheTitleInAUtf8Terminal) {
  GameDirectory game;
  PrepareGame(game);
  TmuxWindow window(game.dir.path(), LocalBulvCommand(), kColumns, kRows);
  ASSERT_TRUE(window.WaitFor("PRESS SPACE"));

  // The credit box: 32 double lines between its corners, its sides and tees on every row.
  const std::vector<ScreenRow> credits = ParseScreen(window.Capture(true));
  ASSERT_GE(credits.size(), 11u);
  const std::string rule = Repeat("═", 32);
  EXPECT_EQ(RowText(credits[0]), "╔" + rule + "╗");
  EXPECT_EQ(RowText(credits[3]), "╠" + rule + "╣");
  EXPECT_EQ(RowText(credits[5]), "╠" + rule + "╣");
  EXPECT_EQ(RowText(credits[9]), "╚" + rule + "╝");
  for (size_t row : {1u, 2u, 4u, 6u, 7u, 8u}) {
    SCOPED_TRACE(row);
    ASSERT_EQ(credits[row].size(), 34u) << RowText(credits[row]);
    EXPECT_EQ(credits[row].front().glyph, "║");
    EXPECT_EQ(credits[row].back().glyph, "║");
  }
  // The box in light magenta, the game's name in white on blue, the author line in light cyan.
  const ScreenCell& corner = credits[0].front();
  EXPECT_EQ(corner.foreground, kMagenta);
  EXPECT_TRUE(corner.bold);
  const ScreenCell& name = CellOf(credits[1], "Bullvane");
  EXPECT_EQ(name.foreground, kWhite);
  EXPECT_EQ(name.background, kBlue);
  EXPECT_EQ(CellOf(credits[4], "By the").foreground, kCyan);
  EXPECT_EQ(credits[1].back().foreground, kMagenta);
  EXPECT_NE(credits[1].back().background, kBlue);

  // The title: arrows in light magenta around the name in yellow and the credit line in cyan.
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Messages and News"));  // the news, drawn after the title
  const std::vector<ScreenRow> title = ParseScreen(window.Capture(true));
  ASSERT_GE(title.size(), 5u);
  EXPECT_EQ(RowText(title[0]), std::string(42, '-'));
  EXPECT_EQ(RowText(title[1]), "---===>  Bullvane  <===---");
  const ScreenCell& arrow = CellOf(title[1], "---===>");
  EXPECT_EQ(arrow.foreground, kMagenta);
  EXPECT_TRUE(arrow.bold);
  const ScreenCell& titleName = CellOf(title[1], "Bullvane");
  EXPECT_EQ(titleName.foreground, kYellow);
  EXPECT_TRUE(titleName.bold);
  EXPECT_EQ(CellOf(title[3], "Bullvane for Linux").foreground, kCyan);
  EXPECT_EQ(CellOf(title[3], "<===---").foreground, kMagenta);
}

TEST(LocalConsole, TheBoardFillsTheScreenInItsColours) {
  GameDirectory game;
  PrepareGame(game);
  TmuxWindow window(game.dir.path(), LocalBulvCommand(), kColumns, kRows);
  ASSERT_TRUE(window.WaitFor("PRESS SPACE"));
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Messages and News"));
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Turns Remain]"));
  window.Type("v");
  ASSERT_TRUE(window.WaitFor("Full List"));
  window.Type("?");
  ASSERT_TRUE(window.WaitFor("Gold (10%)"));  // the board clears the screen first
  ASSERT_TRUE(window.WaitFor("Turns Remain] --==>"));

  // Frame, header, 17 companies, frame, three instruments, frame, prompt: 25 rows of 80 columns.
  const std::vector<ScreenRow> board = ParseScreen(window.Capture(true));
  ASSERT_GE(board.size(), 25u);
  for (size_t row : {0u, 19u, 23u})
    EXPECT_EQ(RowText(board[row]), std::string(kColumns, '*')) << row;
  for (size_t row = 0; row < 24; ++row) EXPECT_EQ(board[row].size(), 80u) << RowText(board[row]);
  EXPECT_NE(RowText(board[2]).find("*  1 Company 1 "), std::string::npos) << RowText(board[2]);
  EXPECT_NE(RowText(board[18]).find("* 17 Company 17 "), std::string::npos) << RowText(board[18]);
  EXPECT_EQ(RowText(board[24]).rfind("[ $ 1000 ] [ 10 Turns Remain] --==>", 0), 0u);

  // The frame in light cyan, the company in light magenta, the owner in green, numbers in yellow.
  const ScreenRow& company = board[2];
  EXPECT_EQ(company.front().foreground, kCyan);
  EXPECT_TRUE(company.front().bold);
  EXPECT_EQ(CellOf(company, "Company 1").foreground, kMagenta);
  const ScreenCell& owner = CellOf(company, "Mr. BIG BUCKS");
  EXPECT_EQ(owner.foreground, kGreen);
  EXPECT_FALSE(owner.bold);
  EXPECT_EQ(CellOf(company, "75").foreground, kYellow);
  EXPECT_EQ(CellOf(board[24], "[ $").foreground, kGreen);
}

}  // namespace
