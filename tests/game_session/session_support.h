#pragma once
// Shared pieces of the session tests: a small game in memory, a whole visit run through the game's
// entry point with a local CHAIN.TXT, the screen split into lines as a terminal shows them, and the
// colour sequences a caller's terminal receives.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "door/door.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/input.h"
#include "game/session_driver.h"
#include "tests/support/game/game_fixture.h"

namespace session_test {

using testing_support::GameFiles;
using testing_support::InMemoryGame;

inline constexpr char kCaller[] = "Alice";

// A fresh game with the sentinel and the given players (records 1.., players 2..), each with `cash`.
inline GameFiles GameWith(const std::vector<std::string>& names, Real48 cash = 1000) {
  GameFiles files = GameFiles::Fresh();
  for (const std::string& name : names) files.players.push_back(GameFiles::NewPlayer(name, cash));
  return files;
}

// A WWIV drop file for a local session (line 15 = 0) of `caller`.
inline std::string LocalChainTxt(std::string_view caller) {
  std::string text = "1\r\n" + std::string(caller) + "\r\nAlice Real\r\nALIAS\r\n30\r\nM\r\n0\r\n";
  text += "12/22/26\r\n80\r\n24\r\n255\r\n0\r\n0\r\n0\r\n0\r\n";  // lines 8..15
  text += "3540.00\r\nC:\\BBS\\\r\nC:\\BBS\\DATA\\\r\nNODE1.LOG\r\n";
  return text;
}

// A keyboard that hands over its next key only once the program waits for one: a poll right after
// something was written (as a stoppable listing polls after every byte) finds no key, a second poll
// in a row does. So a script typed in advance reaches the prompts it is meant for instead of being
// taken, key by key, by the listings before them.
class PacedConsole final : public pc::Console {
 public:
  void Write(uint8_t ch) override {
    screen.push_back(static_cast<char>(ch));
    wrote_ = true;
  }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override {
    screen += "<CLS>";
    wrote_ = true;
  }
  void NewLine() override {
    screen += "\r\n";
    wrote_ = true;
  }
  bool KeyWaiting() override {
    const bool idle = !wrote_;
    wrote_ = false;
    return idle && !keys.empty();
  }
  uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    const uint8_t key = static_cast<uint8_t>(keys.front());
    keys.erase(0, 1);
    return key;
  }
  bool InputEnded() override { return keys.empty(); }
  void SetSilent(bool) override {}

  std::string screen;
  std::string keys;

 private:
  bool wrote_ = false;
};

// A whole local visit in memory, run from the game's command line with a WWIV drop file.
class PacedVisit {
 public:
  PacedVisit() : machine(Setup()), door(machine), session(door) {}

  testing_support::ScratchDirectory dir;
  PacedConsole console;
  pc::ScriptedClock clock;
  pc::ScriptedRandom random;
  pc::Machine machine;
  door::Door door;
  data::Session session;

  // The keyboard ends after `keys`, so a script that runs dry hangs up instead of waiting. Returns
  // the exit code.
  int Play(std::string_view caller, std::string_view keys) {
    dir.WriteFile("CHAIN.TXT", LocalChainTxt(caller));
    console.keys = keys;
    try {
      game::RunGame(session, {"/W", "1"});
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    ADD_FAILURE() << "RunGame came back";
    return -1;
  }
  std::string TakeScreen() {
    std::string taken;
    taken.swap(console.screen);
    return taken;
  }

  // Logs `caller` in as the session driver does before the first command, without the screens.
  void LogIn(const GameFiles& files, const std::string& caller) {
    files.Write();
    door.caller.CallerName = caller;
    data::LoadMarket(session);
    data::FindPlayer(session);
    ASSERT_EQ(session.lookupResult, data::kPlayerFound) << caller;
    data::LoadPlayer(session);
    data::LoadPlayerNames(session);
    session.today = door::DayOfMonth(door);
    door.AnsiEnabled = false;
    door.LineFeedsEnabled = false;
  }
  // Runs one dialog with the keys typed in advance; it must come back by itself, using them all.
  void RunDialog(std::string_view keys, const std::function<void()>& body) {
    console.keys = keys;
    door.LastKeyTime = door::TimeOfDaySeconds(door);
    try {
      body();
    } catch (const pc::ProgramExit& exit) {
      ADD_FAILURE() << "the program ended with code " << exit.code << "; screen so far:\n"
                    << console.screen;
    }
    EXPECT_TRUE(console.keys.empty()) << "keys left over";
  }

 private:
  pc::MachineSetup Setup() {
    pc::MachineSetup setup;
    setup.console = &console;
    setup.clock = &clock;
    setup.random = &random;
    setup.openLine = [](int) -> std::unique_ptr<pc::Line> { return nullptr; };
    return setup;
  }
};

// Logs `caller` in as the session driver does before the first command, without the screens.
inline void LogIn(InMemoryGame& game, const GameFiles& files, const std::string& caller,
                  bool ansi = false) {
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
  game.door.LastKeyTime = door::TimeOfDaySeconds(game.door);
  game.TakeScreen();
  game.TakeSent();
}

// Runs one dialog with the keys typed in advance; it must come back by itself and, in a local
// session, use up exactly the keys typed.
inline void RunDialog(InMemoryGame& game, std::string_view keys, const std::function<void()>& body) {
  game.TypeKeys(keys);
  game.door.LastKeyTime = door::TimeOfDaySeconds(game.door);
  const std::optional<int> exitCode = game.Run(body);
  EXPECT_FALSE(exitCode.has_value()) << "the program ended with code " << exitCode.value_or(-1)
                                     << "; screen so far:\n" << game.console.screen;
  if (!game.door.caller.Remote) {
    EXPECT_TRUE(game.console.keys.empty()) << "keys left over";
  }
}

// The screen's lines: split at every line end, each line as a terminal shows it (a backspace steps
// back one column, the next byte overwrites). A clear of the screen is kept as the text "<CLS>".
inline std::vector<std::string> ScreenLines(std::string_view screen) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen.substr(i, 2) == "\r\n") {
      lines.push_back(line);
      line.clear();
      column = 0;
      ++i;
      continue;
    }
    const char ch = screen[i];
    if (ch == '\b') {
      if (column > 0) --column;
      continue;
    }
    if (column < line.size()) {
      line[column] = ch;
    } else {
      line.push_back(ch);
    }
    ++column;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

inline bool ScreenHasLine(std::string_view screen, std::string_view wanted) {
  for (const std::string& line : ScreenLines(screen)) {
    if (line == wanted) return true;
  }
  return false;
}

inline int Occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The bytes a caller's terminal receives for each colour number, keeping track of whether the last
// sequence left it in bold, as the door kit does. Starts, like the door kit, not bold.
class AnsiColours {
 public:
  std::string operator()(int colour) {
    const bool wasBright = bright_;
    auto bold = [&](const char* code) {
      bright_ = true;
      return std::string("\x1b[") + (wasBright ? "" : "1;") + code + ";40m";
    };
    switch (colour) {
      case 1: return bold("36");
      case 2: return bold("33");
      case 3: return bold("35");
      case 4: bright_ = true; return "\x1b[0;1;40m\x1b[44m";
      case 5: bright_ = false; return std::string("\x1b[") + (wasBright ? "0;" : "") + "32;40m";
      case 6:
      case 7: return bold("31");
      default: bright_ = true; return "\x1b[0;1;40m";
    }
  }
  // A line end: CR LF, then white.
  std::string LineEnd() { return "\r\n" + (*this)(0); }

 private:
  bool bright_ = false;
};

// The bytes a caller should receive, built in the order they are sent (colour, text, line end), so
// that the colour sequences follow the terminal's bold state as the door kit's do.
class Sent {
 public:
  Sent& Colour(int colour) {
    bytes_ += ansi_(colour);
    return *this;
  }
  Sent& Text(std::string_view text) {
    bytes_ += text;
    return *this;
  }
  Sent& LineEnd() {
    bytes_ += ansi_.LineEnd();
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  AnsiColours ansi_;
  std::string bytes_;
};

}  // namespace session_test
