#pragma once
// A small game for the market engine's tests: the fresh test world (17 companies at price 75, 100
// shares each held by the sentinel) with two players, "Alice" (record 1, the caller, cash 1000) and
// "Bob" (record 2, cash 500), loaded into a session as a visit would load it. Draws are scripted
// one by one; every test checks that the draws it queued were all taken and no other was made.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "data/session.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"

namespace testing_support {

// Who is who in the market game, and its day.
namespace market_cast {
inline constexpr char kCaller[] = "Alice";
inline constexpr char kOther[] = "Bob";
inline constexpr int kSentinelRecord = 0;
inline constexpr int kCallerRecord = 1;
inline constexpr int kOtherRecord = 2;
inline constexpr int kToday = 22;  // the day of the month the session is on
}  // namespace market_cast

class MarketGame {
 public:
  // `arrange` may change the files before they are written and loaded. A remote game has a caller
  // on COM1 with ANSI colour on.
  explicit MarketGame(const std::function<void(GameFiles&)>& arrange = {}, bool remote = false);

  InMemoryGame game;
  data::Session& session;
  data::Market& market;
  data::CurrentPlayer& player;

  void Queue(std::initializer_list<uint32_t> draws) { game.random.Queue(draws); }
  void Type(const std::string& keys) { game.TypeKeys(keys); }
  std::string Screen() { return game.TakeScreen(); }
  // What the remote caller received, every colour sequence shown as "{n}" with its colour number.
  std::string Coloured();
  // Runs `body` and fails the test when the program ended inside it.
  void Run(const std::function<void()>& body);
  // Runs `body` under the game lock with its proof, as a visit runs the market's work.
  void Locked(const std::function<void(const data::LockHeld& held)>& body);

  // The ranges n of the draws Random(n) made so far, a reseed shown as 0; then forgets them.
  std::vector<uint32_t> TakeDraws();
  // Every queued draw was taken, none was out of range, and no draw was made beyond them.
  void ExpectDrawsUsedUp() const;

  std::vector<data::PlayerRecord> Players();
  std::vector<data::MessageRecord> Messages();
  std::vector<std::string> NewsTexts();  // texts of the records addressed to NEWS, in file order
};

// Every company but `company` gets no step and no odds, so that a price walk draws for it alone.
void QuietAllBut(data::Market& market, int company);

}  // namespace testing_support
