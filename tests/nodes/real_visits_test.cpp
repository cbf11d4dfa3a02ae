// Several callers at once on the real program: bulv on pseudo-terminals, one per node, in one game
// directory whose BULVNODE.CFG lets them in together.

#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "tests/support/game/game_files.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using Side = BulvSession::Side;

constexpr char kPrompt[] = "Turns Remain] ";

// The credits' and the news' pauses, up to the first command prompt.
void ToFirstPrompt(BulvSession& s) {
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect(kPrompt);
}

TEST(RealVisits, TwoCallersPlayAtOnce) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(GameFiles::NewPlayer("Alice", Real48(5000)));
  files.players.push_back(GameFiles::NewPlayer("Bob", Real48(5000)));
  game.WriteFiles(files);
  game.dir.WriteFile("BULVNODE.CFG", "4\r\n");
  BulvSession alice(game, Side::kRemote, {}, "", game.WriteNodeDropFile("node1", "Alice", true));
  ToFirstPrompt(alice);
  BulvSession bob(game, Side::kRemote, {}, "", game.WriteNodeDropFile("node2", "Bob", true));
  ToFirstPrompt(bob);
  alice.Type("P");
  alice.Expect("--==> ");
  alice.Type("3\r");
  alice.Expect("Max ] --==> ");
  alice.Type("10\r");
  alice.Expect(kPrompt);
  bob.Type("B");
  bob.Expect("[Y/N]");
  std::printf("%s\n", bob.Transcript().c_str());
  bob.Type("N");
  bob.Expect(kPrompt);
  bob.Type("V");
  bob.Expect("--==> ");
  bob.Type("3\r");
  bob.Expect(kPrompt);
  bob.Type("W");
  bob.Expect(kPrompt);
  std::printf("%s\n", bob.Transcript().c_str());
  std::printf("%s\n", alice.Transcript().c_str());
}

}  // namespace
