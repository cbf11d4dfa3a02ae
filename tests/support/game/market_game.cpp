#include "tests/support/game/market_game.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "data/company_table.h"
#include "data/market_entries.h"
#include "door/input.h"

namespace testing_support {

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
  // White, and the foreground colours by their ANSI code, with or without the brightness prefix
  // that depends on the colour before.
  static const std::regex sequence("\x1b\\[(?:0;1;40m|(?:[01];)?(3[1-6]);40m)");
  static const std::map<std::string, std::string> colourOf = {
      {"", "{0}"}, {"36", "{1}"}, {"33", "{2}"}, {"35", "{3}"}, {"32", "{5}"}, {"31", "{6}"}};
  const std::string sent = game.TakeSent();
  std::string shown;
  size_t last = 0;
  for (auto it = std::sregex_iterator(sent.begin(), sent.end(), sequence);
       it != std::sregex_iterator(); ++it) {
    const auto at = static_cast<size_t>(it->position(0));
    shown.append(sent, last, at - last);
    shown += colourOf.at((*it)[1].str());
    last = at + static_cast<size_t>(it->length(0));
  }
  shown.append(sent, last);
  return shown;
}

void MarketGame::Run(const std::function<void()>& body) {
  const std::optional<int> exitCode = game.Run(body);
  EXPECT_FALSE(exitCode.has_value()) << "the program ended with code " << exitCode.value_or(0)
                                     << "; screen: " << game.console.screen;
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
