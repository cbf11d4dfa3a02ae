#pragma once
// Shared pieces of the tests of the commands between players: a small game logged in the way the
// session driver logs a caller in, the screen split into lines, and the colour sequences a caller's
// terminal receives.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "data/history_file.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "tests/support/game/game_fixture.h"

namespace players_test {

using testing_support::GameFiles;
using testing_support::InMemoryGame;

// The sysop's screen and keyboard, with keys typed as a person types them: each key is pressed only
// once the program waits for one (it asks the keyboard twice with nothing shown in between), so a
// listing that drops the keys pressed while it runs does not eat the answers to the questions after
// it. With `spacesAtOnce`, a space is pressed at once instead: that is how a listing is cut short.
class PromptKeyboard final : public pc::Console {
 public:
  void Write(uint8_t ch) override {
    screen.push_back(static_cast<char>(ch));
    waiting_ = false;
  }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override {
    screen += "<CLS>";
    waiting_ = false;
  }
  void NewLine() override {
    screen += "\r\n";
    waiting_ = false;
  }
  bool KeyWaiting() override {
    if (keys.empty()) return false;
    const bool pressed = waiting_ || (spacesAtOnce && keys.front() == ' ');
    waiting_ = true;
    return pressed;
  }
  uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    const uint8_t key = keys.front();
    keys.pop_front();
    return key;
  }
  bool InputEnded() override { return keys.empty() && keyboardEnds; }
  void SetSilent(bool) override {}

  std::string screen;
  std::deque<uint8_t> keys;
  bool keyboardEnds = true;
  bool spacesAtOnce = false;

 private:
  bool waiting_ = false;
};

// A local game in memory like testing_support::InMemoryGame, at the keyboard above.
struct LocalGame {
  LocalGame() : machine(Setup()), door(machine), session(door) {}

  void TypeKeys(std::string_view typed) { keys().insert(keys().end(), typed.begin(), typed.end()); }
  std::string TakeScreen() { return std::exchange(console.screen, std::string()); }
  std::string TakeSent() { return ""; }
  std::optional<int> Run(const std::function<void()>& body) {
    try {
      body();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }
  std::deque<uint8_t>& keys() { return console.keys; }

  testing_support::ScratchDirectory dir;
  PromptKeyboard console;
  pc::ScriptedClock clock;
  pc::ScriptedRandom random;
  pc::Machine machine;
  door::Door door;
  data::Session session;

 private:
  pc::MachineSetup Setup() {
    pc::MachineSetup setup;
    setup.clock = &clock;
    setup.random = &random;
    setup.console = &console;
    setup.openLine = [](int) -> std::unique_ptr<pc::Line> { return nullptr; };
    return setup;
  }
};

// A fresh game with the sentinel and the given players (records 1.., players 2..), each with `cash`.
inline GameFiles GameWith(const std::vector<std::string>& names, Real48 cash = 1000) {
  GameFiles files = GameFiles::Fresh();
  for (const std::string& name : names) files.players.push_back(GameFiles::NewPlayer(name, cash));
  return files;
}

// Writes the files and logs `caller` in as the session driver does before the first command: the
// market loaded, the caller's record found and loaded, the roster names read. A script that runs out
// of keys ends the program instead of waiting for ever.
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

// Runs one command with the keys typed in advance; it must come back by itself (no end of the
// program) and, in a local session, use up exactly the keys typed.
template <class Game>
void RunCommand(Game& game, std::string_view keys, const std::function<void()>& command) {
  game.TypeKeys(keys);
  const std::optional<int> exitCode = game.Run(command);
  EXPECT_FALSE(exitCode.has_value()) << "the program ended with code " << exitCode.value_or(-1)
                                     << "; screen so far:\n" << game.console.screen;
  if (!game.door.caller.Remote) EXPECT_TRUE(game.console.keys.empty()) << "keys left over";
}

// The screen's lines: split at every line end, each line as a terminal shows it (a backspace steps
// back one column, a lone carriage return goes back to the first, the next byte overwrites).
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
    if (ch == '\r') {
      column = 0;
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

// The whole screen as lines joined by "\n", each line as shown.
inline std::string Rendered(std::string_view screen) {
  std::string text;
  for (const std::string& line : ScreenLines(screen)) text += line + "\n";
  return text;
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

// The bytes a caller's terminal receives, built piece by piece: texts, and the sequence of each
// colour number as the door kit sends it, keeping track of whether the last sequence left the
// terminal in bold.
class SentBytes {
 public:
  explicit SentBytes(bool bright) : bright_(bright) {}

  SentBytes& Colour(int colour) {
    const bool wasBright = bright_;
    auto bold = [&](const char* code) {
      bright_ = true;
      return std::string("\x1b[") + (wasBright ? "" : "1;") + code + ";40m";
    };
    switch (colour) {
      case 1: bytes_ += bold("36"); break;
      case 2: bytes_ += bold("33"); break;
      case 3: bytes_ += bold("35"); break;
      case 4: bright_ = true; bytes_ += "\x1b[0;1;40m\x1b[44m"; break;
      case 5:
        bright_ = false;
        bytes_ += std::string("\x1b[") + (wasBright ? "0;" : "") + "32;40m";
        break;
      case 6:
      case 7: bytes_ += bold("31"); break;
      default: bright_ = true; bytes_ += "\x1b[0;1;40m"; break;
    }
    return *this;
  }
  SentBytes& Text(std::string_view text) {
    bytes_ += text;
    return *this;
  }
  SentBytes& LineEnd() { return Text("\r\n").Colour(0); }  // CR LF, then white
  const std::string& str() const { return bytes_; }

 private:
  bool bright_;
  std::string bytes_;
};

inline std::vector<data::MessageRecord> MessagesWith(std::string_view addressee) {
  std::vector<data::MessageRecord> found;
  for (const data::MessageRecord& m : GameFiles::Read().messages) {
    if (m.addressee.Equals(addressee)) found.push_back(m);
  }
  return found;
}

inline data::MessageRecord Message(std::string_view addressee, std::string_view text, int day) {
  data::MessageRecord m;
  m.addressee.Assign(addressee);
  m.text.Assign(text);
  m.postedDay = static_cast<uint8_t>(day);
  return m;
}

}  // namespace players_test
