#pragma once
// Running the game's dialogs in a test: a small game with named players, the caller logged in the
// way the session driver logs him in, and one dialog run with its keys typed in advance.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "real48/real48.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"

namespace testing_support {

// A fresh game: the sentinel and the given players (records 1.., players 2..), each with `cash`.
GameFiles GameWith(const std::vector<std::string>& names, Real48 cash = 1000);

// Writes the files and logs `caller` in as the session driver does before the first command: the
// market loaded, the caller's record found and loaded, the roster names read. A script that runs
// out of keys ends the program instead of waiting for ever.
void LogIn(InMemoryGame& game, const GameFiles& files, const std::string& caller,
           bool ansi = false);

// Runs one dialog with the keys typed in advance; it must come back by itself (no end of the
// program) and, in a local session, use up exactly the keys typed.
void RunDialog(InMemoryGame& game, std::string_view keys, const std::function<void()>& body);

}  // namespace testing_support
