#pragma once
// Running the game's dialogs in a test: a small game with named players, the caller logged in the
// way the session driver logs him in, one dialog run with its keys typed in advance, and the drop
// file of a local visit. The games are InMemoryGame (tests/support/game/game_fixture.h) and
// PacedGame (tests/support/game/paced_game.h), which share the members used here.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/player_file.h"
#include "data/session.h"
#include "door/input.h"
#include "tests/support/game/game_fixture.h"

namespace testing_support {

// A fresh game: the sentinel and the given players (records 1.., players 2..), each with `cash`.
inline GameFiles GameWith(const std::vector<std::string>& names, Real48 cash = 1000) {
  GameFiles files = GameFiles::Fresh();
  for (const std::string& name : names) files.players.push_back(GameFiles::NewPlayer(name, cash));
  return files;
}

// Writes the files and logs `caller` in as the session driver does before the first command: the
// market loaded, the caller's record found and loaded, the roster names read. A script that runs
// out of keys ends the program instead of waiting for ever.
template <class Game>
void LogIn(Game& game, const GameFiles& files, const std::string& caller, bool ansi = false) {
  files.Write();
  game.console.keyboardEnds = true;
  game.clock.advancePerReadMs = 500;  // a remote script that runs dry meets the inactivity limit
  game.door.caller.CallerName = caller;
  data::LoadMarket(game.session);
  data::FindPlayer(game.session);
  ASSERT_EQ(game.session.lookupResult, data::kPlayerFound) << caller;
  data::LoadPlayer(game.session);
  data::LoadPlayerNames(game.session);
  game.session.today = door::DayOfMonth(game.door);
  game.session.turnEnded = false;
  game.door.AnsiEnabled = ansi;
  game.door.LineFeedsEnabled = false;
  game.door.LastKeyTime = door::TimeOfDaySeconds(game.door);  // the inactivity clock starts now
  game.TakeScreen();
  game.TakeSent();
}

// Runs one dialog with the keys typed in advance; it must come back by itself (no end of the
// program) and, in a local session, use up exactly the keys typed.
template <class Game>
void RunDialog(Game& game, std::string_view keys, const std::function<void()>& body) {
  game.TypeKeys(keys);
  game.door.LastKeyTime = door::TimeOfDaySeconds(game.door);
  const std::optional<int> exitCode = game.Run(body);
  EXPECT_FALSE(exitCode.has_value()) << "the program ended with code " << exitCode.value_or(-1)
                                     << "; screen so far:\n" << game.console.screen;
  if (!game.door.caller.Remote) {
    EXPECT_TRUE(game.console.keys.empty()) << "keys left over";
  }
}

}  // namespace testing_support
