#pragma once
// Shared pieces of the tests of the commands between players: the game-level test helpers they
// stand on (a small game logged in the way the session driver logs a caller in, at a keyboard that
// types as a person does, the screen split into lines, and the colour sequences a caller's terminal
// receives), and the messages on file.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "data/history_file.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_fixture.h"
#include "tests/support/game/paced_game.h"
#include "tests/support/game/screen.h"
#include "tests/support/game/visit.h"

namespace players_test {

using testing_support::FileOf;
using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::Message;
using testing_support::Occurrences;
using testing_support::PacedGame;
using testing_support::PlayVisit;
using testing_support::Rendered;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;
using testing_support::ScreenLines;
using testing_support::SentBytes;

inline std::vector<data::MessageRecord> MessagesWith(std::string_view addressee) {
  std::vector<data::MessageRecord> found;
  for (const data::MessageRecord& m : GameFiles::Read().messages) {
    if (m.addressee.Equals(addressee)) found.push_back(m);
  }
  return found;
}

}  // namespace players_test
