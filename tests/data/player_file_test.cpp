// BULV.PLY: finding, loading and saving the caller, the names list and the record-level helpers.

#include "data/player_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_lock.h"
#include "data/session.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/record_image.h"

namespace {

using testing_support::Filled;
using testing_support::GameFiles;
using testing_support::InMemoryGame;
using testing_support::Player;
using testing_support::PlayerFileOf;

TEST(FindPlayer, ExactNameLowestRecordFirst) {
  struct Case {
    std::string caller;
    int lookup;
    int record;  // currentRecord afterwards (99 = left as it was)
  };
  const std::vector<Case> cases = {
      {"Alice", data::kPlayerFound, 2},         {"Bob", data::kPlayerFound, 3},
      {"Carol", data::kPlayerFound, 5},  // the last record
      {"Mr. BIG BUCKS", data::kPlayerFound, 1}, {"alice", data::kPlayerNotFound, 99},
      {"Alice ", data::kPlayerNotFound, 99},    {"Alic", data::kPlayerNotFound, 99},
      {"Zed", data::kPlayerNotFound, 99},       {"", data::kPlayerNotFound, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    InMemoryGame game;
    game.dir.WriteFile(data::kPlayerFile,
                       PlayerFileOf({Player("Mr. BIG BUCKS"), Player("Alice"), Player("Bob"),
                                     Player("Alice"), Player("Carol")}));
    game.door.caller.CallerName = c.caller;
    game.session.currentRecord = 99;
    data::FindPlayer(game.session);
    EXPECT_EQ(game.session.lookupResult, c.lookup);
    EXPECT_EQ(game.session.currentRecord, c.record);
    EXPECT_EQ(game.session.currentName, c.caller);
  }
}

data::PlayerRecord Rich(std::string_view name) {
  data::PlayerRecord r = Player(name);
  r.cash = Real48(1234.5);
  for (int i = 1; i <= kEntries; ++i) r.holdings[i] = Real48(i);
  r.netWorth = Real48(99);
  r.loanInstallment = Real48(250.25);
  r.installmentsLeft = 12;
  r.lastPlayedDay = 9;
  r.spareByte = 77;
  r.turnsLeft = 6;
  r.ansiColour = 1;
  r.lineFeeds = 1;
  return r;
}

TEST(LoadPlayer, CopiesTheRecordIntoTheWorkingCopy) {
  InMemoryGame game;
  game.dir.WriteFile(data::kPlayerFile, PlayerFileOf({Player("Mr. BIG BUCKS"), Rich("Alice")}));
  data::Session& s = game.session;
  s.currentRecord = 2;
  data::LoadPlayer(s);
  EXPECT_EQ(s.currentName, "Alice");
  EXPECT_EQ(s.player.cash, Real48(1234.5));
  for (int i = 1; i <= kEntries; ++i) EXPECT_EQ(s.player.holdings[i], Real48(i));
  EXPECT_EQ(s.player.loanInstallment, Real48(250.25));
  EXPECT_EQ(s.player.installmentsLeft, 12);
  EXPECT_EQ(s.player.spareByte, 77);
  EXPECT_EQ(s.turnsLeft, 6);
  EXPECT_TRUE(game.door.AnsiEnabled);
  EXPECT_TRUE(game.door.LineFeedsEnabled);
  EXPECT_EQ(s.recordBuffer.lastPlayedDay, 9);
  EXPECT_EQ(s.recordBuffer.netWorth, Real48(99));
}

// A game of the fresh files with a caller "Alice" in record 2, loaded.
struct LoadedGame {
  LoadedGame() {
    GameFiles files = GameFiles::Fresh();
    files.players.push_back(Rich("Alice"));
    files.Write();
    game.door.caller.CallerName = "Alice";
    data::LoadMarket(game.session);
    data::FindPlayer(game.session);
    data::LoadPlayer(game.session);
    game.session.today = 22;
  }
  data::PlayerRecord Stored(size_t record) { return GameFiles::Read().players.at(record); }
  InMemoryGame game;
};

TEST(SaveGame, NormalSaveStoresTheWorkingCopyAndNetWorthWithInstruments) {
  LoadedGame g;
  data::Session& s = g.game.session;
  s.player.cash = Real48(500.5);
  s.player.holdings = {};
  s.player.holdings[3] = Real48(10);  // 10 x 75
  s.player.holdings[18] = Real48(2);  // 2 x 1000
  s.player.holdings[20] = Real48(1);  // 1 x 10000
  s.player.loanInstallment = Real48(40);
  s.player.installmentsLeft = 3;
  s.player.spareByte = 51;
  s.turnsLeft = 4;
  g.game.door.AnsiEnabled = false;
  g.game.door.LineFeedsEnabled = true;
  s.market.price[7] = Real48(0);  // a normal save repairs nothing
  {
    const data::GameLock lock = data::WaitForGame(s.door);
    data::SaveGame(s, data::SaveMode::kNormal, lock.Held());
  }

  const data::PlayerRecord r = g.Stored(1);
  EXPECT_EQ(r.name.Text(), "Alice");
  EXPECT_EQ(r.netWorth, Real48(750 + 2000 + 10000 + 500.5));
  EXPECT_EQ(r.cash, Real48(500.5));
  EXPECT_EQ(r.holdings[3], Real48(10));
  EXPECT_EQ(r.holdings[4], Real48(0));
  EXPECT_EQ(r.holdings[18], Real48(2));
  EXPECT_EQ(r.loanInstallment, Real48(40));
  EXPECT_EQ(r.installmentsLeft, 3);
  EXPECT_EQ(r.lastPlayedDay, 22);
  EXPECT_EQ(r.spareByte, 51);
  EXPECT_EQ(r.turnsLeft, 4);
  EXPECT_EQ(r.ansiColour, 0);
  EXPECT_EQ(r.lineFeeds, 1);
  EXPECT_EQ(GameFiles::Read().table.price[7], Real48(0));
  EXPECT_EQ(GameFiles::Read().players.size(), 2u);
}

TEST(SaveGame, ClosingSaveRestartsPricesOfFallenCompanies) {
  LoadedGame g;
  data::Market& m = g.game.session.market;
  m.price[4] = Real48(0);  // price 0 and collapsed: 10, not 100
  m.collapsed[4] = 1;
  m.price[5] = Real48(0);   // price 0: 100
  m.price[6] = Real48(80);  // collapsed: 10
  m.collapsed[6] = 1;
  m.price[18] = Real48(0);  // the instruments are left alone
  g.game.session.player.holdings = {};
  g.game.session.player.holdings[4] = Real48(3);
  g.game.session.player.cash = Real48(0);
  {
    const data::GameLock lock = data::WaitForGame(g.game.session.door);
    data::SaveGame(g.game.session, data::SaveMode::kClosing, lock.Held());
  }

  const GameFiles after = GameFiles::Read();
  EXPECT_EQ(after.table.price[4], Real48(10));
  EXPECT_EQ(after.table.price[5], Real48(100));
  EXPECT_EQ(after.table.price[6], Real48(10));
  EXPECT_EQ(after.table.price[7], Real48(75));
  EXPECT_EQ(after.table.price[18], Real48(0));
  EXPECT_EQ(m.price[4], Real48(10));  // the market of the visit is repaired too
  EXPECT_EQ(after.players[1].netWorth, Real48(30));
}

TEST(SaveGame, RevaluationKeepsNameDayAndSpareByte) {
  LoadedGame g;
  data::Session& s = g.game.session;
  g.game.door.caller.CallerName = "Somebody Else";
  s.player.cash = Real48(100);
  s.player.holdings = {};
  s.player.holdings[1] = Real48(2);
  s.player.spareByte = 1;
  s.today = 3;
  {
    const data::GameLock lock = data::WaitForGame(s.door);
    data::SaveGame(s, data::SaveMode::kRevalue, lock.Held());
  }
  const data::PlayerRecord r = g.Stored(1);
  EXPECT_EQ(r.name.Text(), "Alice");
  EXPECT_EQ(r.lastPlayedDay, 9);
  EXPECT_EQ(r.spareByte, 77);
  EXPECT_EQ(r.netWorth, Real48(250));
  EXPECT_EQ(r.cash, Real48(100));
}

TEST(SaveGame, TableReadBackByLoadMarketBitForBit) {
  LoadedGame g;
  data::Market& m = g.game.session.market;
  for (int i = 1; i <= kEntries; ++i) {
    m.price[i] = Real48(1.0 / 3.0) * Real48(i * 100 + 7);
    m.ownerName[i] = Filled("Owner" + std::to_string(i) + " ", 40);
    m.ownerShares[i] = Real48(0.1) * Real48(i);
    m.runnerUpName[i] = i % 2 ? "" : "R" + std::to_string(i);
    m.runnerUpShares[i] = Real48(-0.7) * Real48(i);
    m.sharesOutstanding[i] = Real48(1e11) / Real48(i);
  }
  const data::Market saved = m;
  {
    const data::GameLock lock = data::WaitForGame(g.game.session.door);
    data::SaveGame(g.game.session, data::SaveMode::kNormal, lock.Held());
  }
  data::Session fresh(g.game.door);
  data::LoadMarket(fresh);
  for (int i = 1; i <= kEntries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fresh.market.price[i].ToBytes(), saved.price[i].ToBytes());
    EXPECT_EQ(fresh.market.ownerName[i], saved.ownerName[i]);
    EXPECT_EQ(fresh.market.ownerShares[i].ToBytes(), saved.ownerShares[i].ToBytes());
    EXPECT_EQ(fresh.market.runnerUpName[i], saved.runnerUpName[i]);
    EXPECT_EQ(fresh.market.runnerUpShares[i].ToBytes(), saved.runnerUpShares[i].ToBytes());
    EXPECT_EQ(fresh.market.sharesOutstanding[i].ToBytes(), saved.sharesOutstanding[i].ToBytes());
  }
}

TEST(PlayerFile, NamesAndRecordHelpers) {
  InMemoryGame game;
  game.dir.WriteFile(data::kPlayerFile, PlayerFileOf({Player("Mr. BIG BUCKS"), Player("Alice"),
                                                      Player(Filled("L", 40))}));
  data::LoadPlayerNames(game.session);
  EXPECT_EQ(game.session.playerCount, 3);
  EXPECT_EQ(game.session.playerNames.items,
            (std::vector<std::string>{"Mr. BIG BUCKS", "Alice", Filled("L", 40)}));
  EXPECT_EQ(data::CountPlayerRecords(game.door), 3);
  EXPECT_EQ(data::ReadPlayerRecord(game.door, 1).name.Text(), "Alice");

  {
    const data::GameLock lock = data::WaitForGame(game.door);
    data::WritePlayerRecord(game.door, 3, Rich("Dave"), lock.Held());  // appended
    data::PlayerRecord alice = data::ReadPlayerRecord(game.door, 1);
    alice.cash = Real48(5);
    data::WritePlayerRecord(game.door, 1, alice, lock.Held());  // in place
  }
  const std::vector<data::PlayerRecord> all = data::ReadAllPlayerRecords(game.door);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].cash, Real48(5));
  EXPECT_EQ(all[3].name.Text(), "Dave");
  EXPECT_EQ(all[3].spareByte, 77);
  EXPECT_EQ(game.dir.ReadFile(data::kPlayerFile).size(), 4u * data::kPlayerRecordSize);
}

TEST(PlayerFile, RewriteWritesOnlyTheChangedRecords) {
  InMemoryGame game;
  std::string file =
      PlayerFileOf({Player("Mr. BIG BUCKS"), Player("Alice"), Player("Bob"), Player("Carol")});
  file[2 * data::kPlayerRecordSize] = static_cast<char>(255);  // Bob's damaged length byte
  game.dir.WriteFile(data::kPlayerFile, file);
  std::vector<int> seen;
  const data::GameLock lock = data::WaitForGame(game.door);
  data::RewritePlayerRecords(
      game.door,
      [&](int record, data::PlayerRecord& r) {
        seen.push_back(record);
        if (record != 1 && record != 3) return false;
        r.cash = Real48(record * 10);
        return true;
      },
      lock.Held());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  const std::string after = game.dir.ReadFile(data::kPlayerFile);
  EXPECT_EQ(static_cast<uint8_t>(after[2 * data::kPlayerRecordSize]), 255);  // not rewritten
  const std::vector<data::PlayerRecord> all = data::ReadAllPlayerRecords(game.door);
  EXPECT_EQ(all[1].cash, Real48(10));
  EXPECT_EQ(all[3].cash, Real48(30));
  EXPECT_EQ(all[0].cash, Real48(0));
}

TEST(PlayerFile, CreateReplacesTheFileWithTheSentinel) {
  InMemoryGame game;
  game.dir.WriteFile(data::kPlayerFile, PlayerFileOf({Player("Old"), Player("Older")}));
  data::CreatePlayerFile(game.door, Rich("Mr. BIG BUCKS"));
  const std::string file = game.dir.ReadFile(data::kPlayerFile);
  ASSERT_EQ(file.size(), static_cast<size_t>(data::kPlayerRecordSize));
  EXPECT_EQ(data::ReadPlayerRecord(game.door, 0).name.Text(), "Mr. BIG BUCKS");
}

TEST(PlayerFile, NetWorthSumsEveryEntryThenCash) {
  Entries<Real48> holdings{}, price{};
  holdings[1] = Real48(3);
  price[1] = Real48(0.5);
  holdings[19] = Real48(2);
  price[19] = Real48(5000);
  holdings[20] = Real48(1);
  price[20] = Real48(0);
  EXPECT_EQ(data::NetWorthAt(Real48(7), holdings, price), Real48(10008.5));
}

}  // namespace
