#include "tests/support/game/dialogs.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/company_table.h"
#include "data/player_file.h"
#include "door/input.h"

namespace testing_support {

GameFiles GameWith(const std::vector<std::string>& names, Real48 cash) {
  GameFiles files = GameFiles::Fresh();
  for (const std::string& name : names) files.players.push_back(GameFiles::NewPlayer(name, cash));
  return files;
}

void LogIn(InMemoryGame& game, const GameFiles& files, const std::string& caller, bool ansi) {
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
  door::RestartInactivityClock(game.door);  // the inactivity clock starts now
  game.TakeScreen();
  game.TakeSent();
}

void RunDialog(InMemoryGame& game, std::string_view keys, const std::function<void()>& body) {
  game.TypeKeys(keys);
  door::RestartInactivityClock(game.door);
  const std::optional<int> exitCode = game.Run(body);
  EXPECT_FALSE(exitCode.has_value())
      << "the program ended with code " << exitCode.value_or(-1) << "; screen so far:\n"
      << game.console.screen;
  if (!game.door.caller.Remote) {
    EXPECT_TRUE(game.console.keys.empty()) << "keys left over";
  }
}

}  // namespace testing_support
