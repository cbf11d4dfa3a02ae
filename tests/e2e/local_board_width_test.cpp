// The whole market board at the local console, in tmux windows of 80 and 120 columns: the PC screen
// wrapped after column 80, so the board's lines, which are 80 columns and carry no line end of
// their own, stand one under the other in a wider terminal too; a player who asked for line feeds
// gets no blank lines between them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::LocalBulvCommand;
using testing_support::TmuxWindow;

constexpr int kRows = 30;  // the board and the prompt, with room for a line feed
const std::string kFrame(80, '*');
const std::string kHeader =
    "*          Company Name        *  Current Owner  *   Shares * Price * Holdings *";

TEST(LocalBoardWidth, TheBoardStandsLineUnderLineInAnyWidth) {
  struct Case {
    int columns;
    bool lineFeeds;
  };
  for (const Case c : {Case{80, false}, Case{120, false}, Case{80, true}, Case{120, true}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns" + (c.lineFeeds ? ", line feeds" : ""));
    GameDirectory game;
    GameFiles files = GameFiles::Fresh();
    data::PlayerRecord sysop = GameFiles::NewPlayer("Sysop", 1000);
    sysop.ansiColour = 1;
    sysop.lineFeeds = c.lineFeeds ? 1 : 0;
    files.players.push_back(sysop);
    game.WriteFiles(files);
    game.WriteDropFile("Sysop", /*remote=*/false);

    TmuxWindow window(game.dir.path(), LocalBulvCommand(), c.columns, kRows);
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

    // Frame, header, 17 companies, frame, three instruments, frame: 24 rows of 80 columns, then
    // the prompt, which starts with a line end of its own: after the line feed of the last frame
    // that leaves a blank row.
    const std::vector<std::string> rows = window.Rows();
    ASSERT_GE(rows.size(), 26u);
    for (size_t row : {0u, 19u, 23u}) EXPECT_EQ(rows[row], kFrame) << row;
    EXPECT_EQ(rows[1], kHeader);
    for (size_t i = 1; i <= 17; ++i) {
      const std::string& row = rows[1 + i];
      EXPECT_EQ(row.rfind((i < 10 ? "*  " : "* ") + std::to_string(i) + " Company " +
                              std::to_string(i) + " ",
                          0),
                0u)
          << row;
      EXPECT_EQ(row.size(), 80u) << row;
      EXPECT_EQ(row.back(), '*') << row;
    }
    EXPECT_EQ(rows[20].rfind("* 18 Certificates of Deposit", 0), 0u) << rows[20];
    EXPECT_EQ(rows[22].rfind("* 20 Gold (10%)", 0), 0u) << rows[22];
    for (size_t row : {20u, 21u, 22u}) EXPECT_EQ(rows[row].size(), 80u) << rows[row];
    const size_t promptRow = c.lineFeeds ? 25 : 24;
    if (c.lineFeeds) {
      EXPECT_EQ(rows[24], "");
    }
    EXPECT_EQ(rows[promptRow].rfind("[ $ 1000 ] [ 10 Turns Remain] --==>", 0), 0u)
        << rows[promptRow];
  }
}

}  // namespace
