// A remote caller whose terminal is of today's kind: bulv as a standard I/O door whose caller's
// screen is a tmux window (a terminal of the xterm family, which takes a form feed as a line feed,
// as PuTTY does). The screens clear as they do on a BBS terminal: the next screen starts at the
// top, with nothing of the last one left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game/game_files.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::TmuxWindow;

TEST(CallerTerminal, TheScreensClearInAnXtermLikeTerminal) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord sysop = GameFiles::NewPlayer("Sysop", Real48(1000));
  sysop.ansiColour = 1;
  files.players.push_back(sysop);
  game.WriteFiles(files);
  game.WriteDropFile("Sysop", /*remote=*/true);
  TmuxWindow window(game.dir.path(),
                    "exec env BULV_COM1=stdio LC_ALL=C ASAN_OPTIONS=verify_asan_link_order=0 " +
                        std::string(BULV_BINARY_DIR) + "/bulv /W 1",
                    80, 25);
  ASSERT_TRUE(window.WaitFor("PRESS SPACE"));  // the credits
  ASSERT_TRUE(window.Capture().find("By the") != std::string::npos) << window.Capture();

  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Messages and News"));  // the title and the news, on a clear screen
  const std::vector<std::string> rows = window.Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], std::string(42, '-')) << window.Capture();
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("By the"), std::string::npos) << window.Capture();
  }
}

}  // namespace
