#pragma once
// Shared pieces of the session tests: the caller's name, and the game-level test helpers they stand
// on (a small game in memory, a whole visit run through the game's entry point with a local
// CHAIN.TXT, the screen split into lines as a terminal shows them, and the colour sequences a
// caller's terminal receives).

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/input.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_fixture.h"
#include "tests/support/game/paced_game.h"
#include "tests/support/game/screen.h"
#include "tests/support/game/visit.h"

namespace session_test {

using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::Occurrences;
using testing_support::PacedGame;
using testing_support::PlayVisit;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;
using testing_support::ScreenLines;
using testing_support::SentBytes;

inline constexpr char kCaller[] = "Alice";

}  // namespace session_test
