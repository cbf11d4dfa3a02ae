#include "tests/support/game/market_game.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "data/company_table.h"
#include "data/market_entries.h"
#include "door/input.h"
#include "game/effects.h"

namespace testing_support {
namespace {

// The colour sequence the game sends at the start of `text`, as its ANSI foreground code ("" for
// white), and its length: white, and the foreground colours 31..36 with or without the brightness
// prefix that depends on the colour before. Nothing when no colour sequence starts there.
std::optional<std::pair<std::string, size_t>> ColourSequenceAt(std::string_view text) {
  constexpr std::string_view kWhite = "\x1b[0;1;40m";
  if (text.starts_with(kWhite)) return std::pair{std::string(), kWhite.size()};
  if (!text.starts_with("\x1b[")) return std::nullopt;
  size_t code = 2;
  if (text.size() > 3 && (text[2] == '0' || text[2] == '1') && text[3] == ';') code = 4;
  const std::string_view rest = text.substr(code);
  if (rest.size() < 6 || rest[0] != '3' || rest[1] < '1' || rest[1] > '6' ||
      rest.substr(2, 4) != ";40m") {
    return std::nullopt;
  }
  return std::pair{std::string(rest.substr(0, 2)), code + 6};
}

}  // namespace

using market_cast::kCaller;
using market_cast::kCallerRecord;
using market_cast::kOther;
using market_cast::kToday;

MarketGame::MarketGame(const std::function<void(GameFiles&)>& arrange, bool remote)
    : game({.remote = remote}),
      session(game.session),
      market(game.session.market),
      player(game.session.player) {
  // A prompt left without keys ends through the inactivity limit instead of waiting for ever.
  game.clock.advancePerReadMs = 1000;
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(GameFiles::NewPlayer(kCaller, 1000));
  files.players.push_back(GameFiles::NewPlayer(kOther, 500));
  if (arrange) arrange(files);
  files.Write();

  session.door.caller.CallerName = kCaller;
  Run([&] {
    data::LoadMarket(session);
    data::FindPlayer(session);
    data::LoadPlayer(session);
  });
  EXPECT_EQ(session.currentRecord, kCallerRecord + 1);
  session.today = kToday;
  session.door.AnsiEnabled = remote;
  door::RestartInactivityClock(session.door);  // as the start-up leaves it
  Screen();
  game.TakeSent();
  TakeDraws();
}

std::string MarketGame::Coloured() {
  static const std::map<std::string, std::string> colourOf = {
      {"", "{0}"}, {"36", "{1}"}, {"33", "{2}"}, {"35", "{3}"}, {"32", "{5}"}, {"31", "{6}"}};
  const std::string sent = game.TakeSent();
  std::string shown;
  size_t last = 0;
  for (size_t at = sent.find('\x1b'); at != std::string::npos; at = sent.find('\x1b', at + 1)) {
    const auto sequence = ColourSequenceAt(std::string_view(sent).substr(at));
    if (!sequence) continue;
    shown.append(sent, last, at - last);
    shown += colourOf.at(sequence->first);
    last = at + sequence->second;
  }
  shown.append(sent, last);
  return shown;
}

void MarketGame::Run(const std::function<void()>& body) {
  const std::optional<int> exitCode = game.Run(body);
  EXPECT_FALSE(exitCode.has_value()) << "the program ended with code " << exitCode.value_or(0)
                                     << "; screen: " << game.console.screen;
}

void MarketGame::Locked(const std::function<void(const data::LockHeld& held)>& body) {
  game::UnderGameLock(session, body);
}

std::vector<uint32_t> MarketGame::TakeDraws() {
  std::vector<uint32_t> ranges;
  for (const auto& draw : game.random.history) ranges.push_back(draw.reseed ? 0 : draw.range);
  game.random.history.clear();
  return ranges;
}

void MarketGame::ExpectDrawsUsedUp() const {
  EXPECT_TRUE(game.random.queued.empty()) << game.random.queued.size() << " draws left unused";
  EXPECT_TRUE(game.random.faults.empty()) << game.random.faults.size() << " draws unscripted";
}

std::vector<data::PlayerRecord> MarketGame::Players() {
  return data::ReadAllPlayerRecords(session.door);
}

std::vector<data::MessageRecord> MarketGame::Messages() {
  return data::ReadAllMessages(session.door);
}

std::vector<std::string> MarketGame::NewsTexts() {
  std::vector<std::string> texts;
  for (const auto& message : Messages()) {
    if (message.addressee.Equals(data::kNewsAddressee)) texts.push_back(message.text.Text());
  }
  return texts;
}

void QuietAllBut(data::Market& market, int company) {
  for (int i = 1; i <= kCompanies; ++i) {
    if (i == company) continue;
    market.maxStep[i] = 0;
    market.oddsRange[i] = 0;
    market.riseOdds[i] = 0;
  }
}

}  // namespace testing_support
