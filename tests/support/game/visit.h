#pragma once
// A whole local visit in memory, from the BBS's command line to the return to the board.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "game/session_driver.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/in_memory_game.h"

namespace testing_support {

// Runs the game as a BBS starts it for a local caller with a WWIV drop file ("/W 1"), on the data
// files already in the game's directory. With paced keys the keyboard ends after `keys`, so a
// script that runs dry hangs up instead of waiting. Returns the exit code.
inline int PlayVisit(InMemoryGame& game, std::string_view caller, std::string_view keys) {
  game.dir.WriteFile("CHAIN.TXT", WwivChainTxt(caller, /*remote=*/false));
  game.TypeKeys(keys);
  const std::optional<int> code = game.Run([&] { ::game::RunGame(game.session, {"/W", "1"}); });
  if (!code.has_value()) ADD_FAILURE() << "RunGame came back";
  return code.value_or(-1);
}

}  // namespace testing_support
