// Several callers at once in the in-memory rig (tests/support/game/crowd.h): two to four brokers
// with random plans, their visits interleaved key by key in a random order, end with the same files
// as the same visits replayed one effect at a time in the order their effects took the game lock,
// where nothing happens between a question and its effect.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "tests/support/game/crowd.h"
#include "tests/support/game/data_file_checks.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::Broker;
using testing_support::CrowdRun;
using testing_support::GameFiles;
using testing_support::Intent;
using Kind = Intent::Kind;

// BULV_CROWD_ROUNDS sets the number of rounds; BULV_CROWD_DUMP names a directory where the screens
// of a round that fails are left (i0.. of the interleaved run, r0.. of the replay).
int Rounds() {
  const char* value = std::getenv("BULV_CROWD_ROUNDS");
  return value != nullptr && *value != '\0' ? std::atoi(value) : 40;
}
const int kInterleavings = Rounds();
constexpr const char* kNames[] = {"Alice", "Bob", "Carol", "Dave"};
constexpr const char* kNewcomers[] = {"Eve", "Frank"};  // first-time callers: no record yet
constexpr int kFirstBroker = 2;  // player number of the first broker (1 is the sentinel)

// Brokers rich enough to buy whatever they plan, each holding a few shares of some companies.
GameFiles CrowdGame(int brokers) {
  GameFiles files = GameFiles::Fresh();
  for (int b = 0; b < brokers; ++b) {
    data::PlayerRecord record = GameFiles::NewPlayer(kNames[b], Real48(1'000'000));
    record.lastPlayedDay = 1;  // another day: ten fresh turns, and risks
    record.turnsLeft = 0;
    for (int c = 1 + b; c <= kCompanies; c += 4) {
      record.holdings[c] = Real48(30);
      files.table.sharesOutstanding[c] += Real48(30);
    }
    files.players.push_back(record);
  }
  return files;
}

// `brokers` players besides the sentinel have records to be named by number.
Intent RandomIntent(std::mt19937_64& pick, int brokers, int self) {
  auto draw = [&](int n) { return static_cast<int>(pick() % static_cast<uint64_t>(n)); };
  auto other = [&] {
    int n = 0;
    do {
      n = kFirstBroker - 1 + draw(brokers + 1);  // the sentinel or a broker
    } while (n == self);
    return n;
  };
  // Companies 1..6 only, so that the brokers meet on the same shares.
  const int company = 1 + draw(6);
  switch (draw(12)) {
    case 0:
    case 1:
    case 2:
      return {Kind::kBuy, company, 0, 1 + draw(40)};
    case 3:
    case 4:
      return {Kind::kSell, company, 0, 1 + draw(20)};
    case 5:
      return {Kind::kRisk};
    case 6:
      return {Kind::kGift, 0, other(), 1 + draw(5000)};
    case 7:
      return {Kind::kForce, company, other(), 1 + draw(10)};
    case 8:
      return {Kind::kExamine, 0, other()};
    case 9:
      return {Kind::kLoan, 0, 0, 1 + draw(20000)};
    case 10:
      return {Kind::kView, company};
    default:
      return {Kind::kWait};
  }
}

// `count` brokers with records, then `newcomers` first-time callers; their plans name only the
// players who have records.
std::vector<Broker> RandomBrokers(std::mt19937_64& pick, int count, int newcomers = 0) {
  std::vector<Broker> brokers;
  for (int b = 0; b < count + newcomers; ++b) {
    Broker broker;
    broker.name = b < count ? kNames[b] : kNewcomers[b - count];
    broker.drawSeed = pick();
    const int commands = 6 + static_cast<int>(pick() % 10);
    const int self = b < count ? kFirstBroker + b : 0;
    for (int k = 0; k < commands; ++k) broker.plan.push_back(RandomIntent(pick, count, self));
    broker.messageTo = pick() % 2 == 0
                           ? kFirstBroker + static_cast<int>(pick() % static_cast<uint64_t>(count))
                           : 0;
    brokers.push_back(broker);
  }
  return brokers;
}

// Where the two runs' files differ: the file and the first byte.
std::string FirstDifference(const testing_support::FileSet& a, const testing_support::FileSet& b) {
  for (const auto& [name, bytes] : a) {
    const std::string& other = b.at(name);
    if (bytes == other) continue;
    size_t at = 0;
    while (at < bytes.size() && at < other.size() && bytes[at] == other[at]) ++at;
    return name + " at byte " + std::to_string(at) + " (sizes " + std::to_string(bytes.size()) +
           " and " + std::to_string(other.size()) + ")";
  }
  return "";
}

int Count(const std::vector<std::string>& screens, std::string_view text) {
  int count = 0;
  for (const std::string& screen : screens) {
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
      ++count;
    }
  }
  return count;
}

TEST(Interleaving, EveryMixEndsAsItsEffectsOneAtATime) {
  int repriced = 0;
  int effectsBetween = 0;  // effects of one broker that came while another was between keys
  int tradesTold = 0;
  for (int round = 0; round < kInterleavings; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::mt19937_64 pick(1000 + static_cast<uint64_t>(round));
    // Every fourth round, two of the brokers call for the first time.
    const int newcomers = round % 4 == 3 ? 2 : 0;
    const int count = 2 + round % 3 - newcomers / 2;
    const std::vector<Broker> brokers = RandomBrokers(pick, count, newcomers);
    const GameFiles start = CrowdGame(count);

    testing_support::ScratchDirectory interleavedDir;
    start.Write();
    const std::string setting = std::to_string(brokers.size()) + "\r\n";  // a seat for each
    interleavedDir.WriteFile("BULVNODE.CFG", setting);
    const CrowdRun interleaved = testing_support::RunInterleaved(brokers, pick());
    EXPECT_EQ(interleaved.faults, std::vector<std::string>{});
    EXPECT_EQ(testing_support::CheckDataFiles(testing_support::ReadDataFiles()),
              std::vector<std::string>{});

    testing_support::ScratchDirectory replayDir;
    start.Write();
    replayDir.WriteFile("BULVNODE.CFG", setting);
    const CrowdRun replay = testing_support::RunOneAtATime(brokers, interleaved);
    EXPECT_EQ(replay.faults, std::vector<std::string>{});

    const auto mixed = testing_support::WhatCounts(interleaved.files);
    const auto serial = testing_support::WhatCounts(replay.files);
    EXPECT_TRUE(mixed == serial) << FirstDifference(mixed, serial);
    EXPECT_EQ(testing_support::GameFiles::Read().players.size(),
              static_cast<size_t>(1 + count + newcomers));

    repriced += Count(interleaved.screens, "At The New Price ]");
    tradesTold += Count(interleaved.screens, "Since Your Last Command.");
    for (size_t k = 1; k < interleaved.effectOrder.size(); ++k) {
      if (interleaved.effectOrder[k] != interleaved.effectOrder[k - 1]) ++effectsBetween;
    }
    if (HasFailure()) {
      if (const char* dump = std::getenv("BULV_CROWD_DUMP")) {
        for (size_t b = 0; b < brokers.size(); ++b) {
          std::ofstream(std::string(dump) + "/i" + std::to_string(b)) << interleaved.screens[b];
          std::ofstream(std::string(dump) + "/r" + std::to_string(b)) << replay.screens[b];
        }
      }
      break;
    }
  }
  // The rounds did mix the brokers: their effects alternated, prices moved under questions, and
  // the brokers were told of each other's trades.
  EXPECT_GT(effectsBetween, kInterleavings * 5);
  EXPECT_GT(repriced, 0);
  EXPECT_GT(tradesTold, kInterleavings);
}

// One broker alone in a game of several callers ends as the same broker in a game of one caller at
// a time: what an effect reads again and writes back is all there is of a command's change.
TEST(Interleaving, ALoneBrokerEndsAsInAGameOfOne) {
  for (int round = 0; round < kInterleavings; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::mt19937_64 pick(5000 + static_cast<uint64_t>(round));
    const std::vector<Broker> brokers = RandomBrokers(pick, 1);
    GameFiles start = CrowdGame(2);  // a second player to give to and force, who does not come

    testing_support::ScratchDirectory oneDir;
    start.Write();
    const CrowdRun one = testing_support::RunInterleaved(brokers, 1);
    EXPECT_EQ(one.faults, std::vector<std::string>{});

    testing_support::ScratchDirectory severalDir;
    start.Write();
    severalDir.WriteFile("BULVNODE.CFG", "4\r\n");
    const CrowdRun several = testing_support::RunInterleaved(brokers, 1);
    EXPECT_EQ(several.faults, std::vector<std::string>{});

    auto alone = testing_support::WhatCounts(one.files);
    auto among = testing_support::WhatCounts(several.files);
    alone.erase("BULVNODE.DAT");
    among.erase("BULVNODE.DAT");
    EXPECT_TRUE(alone == among) << FirstDifference(alone, among);
    if (HasFailure()) break;
  }
}

}  // namespace

namespace {

// Two first-time callers who arrive together at a game with room for one more record: each is
// asked his questions, and the record is made under the game lock, so that the second finds the
// file full and is told so; the file holds 100 records.
TEST(Interleaving, TheCapacityRuleHoldsForTwoNewcomersAtOnce) {
  for (uint64_t round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    GameFiles files = GameFiles::Fresh();
    for (int k = 1; k < data::kMaxPlayerRecords - 1; ++k) {
      files.players.push_back(GameFiles::NewPlayer("Player " + std::to_string(k), 1000));
    }
    testing_support::ScratchDirectory dir;
    files.Write();
    dir.WriteFile("BULVNODE.CFG", "2\r\n");
    std::vector<Broker> brokers(2);
    brokers[0].name = "Eve";
    brokers[1].name = "Frank";
    const CrowdRun run = testing_support::RunInterleaved(brokers, round);
    EXPECT_EQ(run.faults, std::vector<std::string>{});
    EXPECT_EQ(GameFiles::Read().players.size(), static_cast<size_t>(data::kMaxPlayerRecords));
    EXPECT_EQ(Count(run.screens, "Sorry Game is Running At Capacity..."), 1);
  }
}

}  // namespace
