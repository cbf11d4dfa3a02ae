// BULV_CHARSET=auto on a terminal that never answers the cursor position request (a pseudo-terminal
// nobody answers for): the probe and its erasure, half a second, and then exactly the bytes the
// same visit gets with the setting unset.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pc/line_charset.h"
#include "tests/support/game/game_files.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;

constexpr int kToday = 22;  // FakeDate's default day

// Alice's visit up to her first command prompt, with BULV_CHARSET as `setting` (nullptr: unset).
std::string OpeningWith(const char* setting) {
  if (setting) {
    setenv("BULV_CHARSET", setting, 1);
  } else {
    unsetenv("BULV_CHARSET");
  }
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord alice = GameFiles::NewPlayer("Alice", Real48(5000));
  alice.turnsLeft = 10;
  alice.lastPlayedDay = kToday - 1;
  alice.ansiColour = 1;
  files.players.push_back(alice);
  game.WriteFiles(files);
  game.WriteDropFile("Alice", /*remote=*/true);
  BulvSession s(game, BulvSession::Side::kRemote);
  std::string seen = s.Expect("PRESS SPACE");
  s.Type(" ");
  seen += s.Expect("PRESS SPACE");
  s.Type(" ");
  seen += s.Expect("10 Turns Remain] ");
  unsetenv("BULV_CHARSET");
  return seen;
}

TEST(AutoCharset, ATerminalThatNeverAnswersGetsTodaysBytes) {
  const std::string today = OpeningWith(nullptr);
  const std::string probed = OpeningWith("auto");
  const std::string question(pc::CharsetProbe::Question());
  const std::string erasure(pc::CharsetProbe::Erasure());
  ASSERT_TRUE(probed.starts_with(question + erasure)) << testing::PrintToString(probed);
  EXPECT_EQ(probed.substr(question.size() + erasure.size()), today);
}

}  // namespace
