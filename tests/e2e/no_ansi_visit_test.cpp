// A caller whose record says no ANSI colours, with line feeds on or off, plays a whole visit on the
// real bulv: the credits, the news, the board (whole and one company), a wait, his statistics, the
// rankings, the board at the end and the closing screen. Not one escape sequence reaches him.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/game/game_files.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;

constexpr int kToday = 22;  // FakeDate's default day

TEST(NoAnsiVisit, NotOneEscapeSequenceReachesTheCaller) {
  const struct {
    const char* what;
    bool newPlayer;  // answers the questions of a first visit: no colours, and his line feeds
    bool lineFeeds;
  } cases[] = {
      {"a player with line feeds", false, true},
      {"a player without line feeds", false, false},
      {"a new player who wants line feeds", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool lineFeeds = c.lineFeeds;
    GameDirectory game;
    GameFiles files = GameFiles::Fresh();
    data::PlayerRecord alice = GameFiles::NewPlayer("Alice", Real48(5000));
    alice.turnsLeft = 10;
    alice.lastPlayedDay = kToday - 1;
    alice.ansiColour = 0;
    alice.lineFeeds = lineFeeds ? 1 : 0;
    if (!c.newPlayer) files.players.push_back(alice);
    files.players.push_back(GameFiles::NewPlayer("BOB", Real48(5000)));  // one to write to
    game.WriteFiles(files);
    game.WriteDropFile("Alice", /*remote=*/true);
    BulvSession s(game, BulvSession::Side::kRemote);
    if (c.newPlayer) {
      s.Expect("Do You Want Ansi Colors [Y/N]");
      s.Type("n");
      s.Expect("Do You Need Line Feeds [Y/N]");
      s.Type(lineFeeds ? "y" : "n");
    }
    for (int pause = 0; pause < 2; ++pause) {
      s.Expect("[PRESS SPACE]");
      s.Type(" ");
    }
    s.Expect("10 Turns Remain] --==> ");
    s.Type("v");
    s.Expect("--==> ");
    s.Type("?");  // the whole board
    s.Expect("10 Turns Remain] --==> ");
    s.Type("v");
    s.Expect("--==> ");
    s.Type("3\r");  // one company
    s.Expect("10 Turns Remain] --==> ");
    s.Type("w");
    s.Expect("9 Turns Remain] --==> ");
    s.Type("y");  // his statistics
    s.Expect("Net Worth");
    s.Expect("9 Turns Remain] --==> ");
    s.Type("q");
    s.Expect("[ Exit Bullvane ] --==> [Y/N] <==--");
    s.Type("y");
    s.Expect("[ Send Message ] ");
    s.Type("n");
    s.Expect("[ View Company Board ] ");
    s.Type("y");
    s.Expect("[ View Player Rankings ] ");
    s.Type("y");
    s.Expect("Now returning you to");
    EXPECT_EQ(s.Finish(), 0);
    const std::string& seen = s.Transcript();
    EXPECT_EQ(seen.find('\x1b'), std::string::npos)
        << "at " << seen.find('\x1b') << ": "
        << testing::PrintToString(
               seen.substr(seen.find('\x1b') - std::min<size_t>(seen.find('\x1b'), 80), 160));
  }
}

}  // namespace
