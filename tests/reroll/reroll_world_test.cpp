// The fresh world of a reroll, built in memory with a scripted random source: the exact order of
// the draws, the prices, stakes and cash they give, the records as they land in the files, and
// the screen of a whole reroll byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "reroll/reroll.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/machine/source_tree.h"

namespace {

using testing_support::InMemoryGame;
using testing_support::kSysopChainTxt;
using testing_support::SampleText;
using Draw = pc::ScriptedRandom::Draw;

// The draws of one company: a step of 0..14, its sign (1 = downwards), a stake of 50 + 0..79.
struct CompanyDraws {
  uint32_t step;
  uint32_t downwards;
  uint32_t stake;
  int price;  // what the reroll must make of them
  int ownerShares;
};

// The extremes of both ranges, and a step of 0 with either sign.
const CompanyDraws kDraws[kCompanies] = {
    {14, 1, 0, 61, 50},  {14, 0, 79, 89, 129}, {0, 1, 5, 75, 55},  {0, 0, 6, 75, 56},
    {1, 1, 7, 74, 57},   {1, 0, 8, 76, 58},    {13, 1, 9, 62, 59}, {13, 0, 10, 88, 60},
    {7, 1, 11, 68, 61},  {7, 0, 12, 82, 62},   {2, 1, 13, 73, 63}, {3, 0, 14, 78, 64},
    {4, 1, 15, 71, 65},  {5, 0, 16, 80, 66},   {6, 1, 17, 69, 67}, {8, 0, 18, 83, 68},
    {9, 1, 78, 66, 128},
};

void QueueCompanyDraws(pc::ScriptedRandom& random) {
  for (const CompanyDraws& d : kDraws) random.Queue({d.step, d.downwards, d.stake});
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(RerollWorld, CompaniesDrawInOrderAndLandInTheTable) {
  InMemoryGame game;
  QueueCompanyDraws(game.random);

  const data::CompanyTable table = reroll::RerollCompanies(game.door);

  // A reseed first, then per company: the step, its sign, the stake; nothing for 18..20.
  ASSERT_TRUE(game.random.faults.empty());
  ASSERT_EQ(game.random.history.size(), 1u + 3u * kCompanies);
  EXPECT_TRUE(game.random.history[0].reseed);
  for (size_t i = 0; i < kCompanies; ++i) {
    EXPECT_EQ(game.random.history[1 + 3 * i].range, 15u) << "company " << i + 1;
    EXPECT_EQ(game.random.history[2 + 3 * i].range, 2u) << "company " << i + 1;
    EXPECT_EQ(game.random.history[3 + 3 * i].range, 80u) << "company " << i + 1;
  }

  for (int i = 1; i <= kCompanies; ++i) {
    SCOPED_TRACE("company " + std::to_string(i));
    EXPECT_EQ(table.price[i], Real48(kDraws[i - 1].price));
    EXPECT_EQ(table.ownerName[i].Text(), data::kSentinelName);
    EXPECT_EQ(table.runnerUpName[i].Text(), data::kSentinelName);
    EXPECT_EQ(table.ownerShares[i], Real48(kDraws[i - 1].ownerShares));
    EXPECT_EQ(table.runnerUpShares[i], table.ownerShares[i]);
    EXPECT_EQ(table.sharesOutstanding[i], table.ownerShares[i]);
  }
  const int instrumentPrice[] = {1000, 5000, 10000};
  for (int i = kCertificates; i <= kGold; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(table.price[i], Real48(instrumentPrice[i - kCertificates]));
    EXPECT_EQ(table.ownerName[i].length, 0);
    EXPECT_EQ(table.runnerUpName[i].length, 0);
    EXPECT_EQ(table.ownerShares[i], Real48(0));
    EXPECT_EQ(table.runnerUpShares[i], Real48(0));
    EXPECT_EQ(table.sharesOutstanding[i], Real48(0));
  }

  // The file holds exactly that table as its one record, unused bytes zero.
  const std::string file = game.dir.ReadFile(data::kCompanyTableFile);
  ASSERT_EQ(file.size(), static_cast<size_t>(data::kCompanyTableSize));
  std::string expected(data::kCompanyTableSize, '\0');
  data::EncodeCompanyTable(table, reinterpret_cast<uint8_t*>(expected.data()));
  EXPECT_EQ(file, expected);
}

TEST(RerollWorld, FounderHoldsEveryStakeAndIsWorthCashPlusStocks) {
  // The lowest and the highest cash the founder can get.
  const struct {
    uint32_t cashDraw;
    double cash;
  } cases[] = {{0, 6577664.0}, {9999, 11697152.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("cash draw " + std::to_string(c.cashDraw));
    InMemoryGame game;
    QueueCompanyDraws(game.random);
    const data::CompanyTable table = reroll::RerollCompanies(game.door);
    game.random.Queue(c.cashDraw);

    reroll::RerollPlayers(game.door, table);

    ASSERT_TRUE(game.random.faults.empty());
    ASSERT_EQ(game.random.history.size(), 2u + 3u * kCompanies);
    EXPECT_FALSE(game.random.history.back().reseed);
    EXPECT_EQ(game.random.history.back().range, 10000u);

    const std::string file = game.dir.ReadFile(data::kPlayerFile);
    ASSERT_EQ(file.size(), static_cast<size_t>(data::kPlayerRecordSize));
    const data::PlayerRecord founder = data::DecodePlayerRecord(Bytes(file));
    EXPECT_EQ(founder.name.Text(), data::kSentinelName);
    EXPECT_EQ(founder.cash, Real48(c.cash));
    double stocks = 0;
    for (int i = 1; i <= kCompanies; ++i) {
      EXPECT_EQ(founder.holdings[i], Real48(kDraws[i - 1].ownerShares)) << "company " << i;
      stocks += kDraws[i - 1].ownerShares * kDraws[i - 1].price;
    }
    for (int i = kCertificates; i <= kGold; ++i) EXPECT_EQ(founder.holdings[i], Real48(0));
    EXPECT_EQ(founder.netWorth, Real48(c.cash + stocks));
    EXPECT_EQ(founder.loanInstallment, Real48(0));
    EXPECT_EQ(founder.installmentsLeft, 0);
    EXPECT_EQ(founder.lastPlayedDay, data::kNeverPlayedDay);
    EXPECT_EQ(founder.spareByte, 0);
    EXPECT_EQ(founder.turnsLeft, 0);
    EXPECT_EQ(founder.ansiColour, 0);
    EXPECT_EQ(founder.lineFeeds, 1);
  }
}

TEST(RerollWorld, MessageFileHoldsOnlyTheWelcomeNews) {
  InMemoryGame game;
  reroll::RerollMessages(game.door);

  const std::string file = game.dir.ReadFile(data::kMessageFile);
  ASSERT_EQ(file.size(), static_cast<size_t>(data::kMessageRecordSize));
  const data::MessageRecord welcome = data::DecodeMessageRecord(Bytes(file));
  EXPECT_EQ(welcome.addressee.Text(), "NEWS");
  EXPECT_EQ(welcome.text.Text(), "Welcome To Bullvane Version 3.00");
  EXPECT_EQ(welcome.postedDay, 1);
  EXPECT_TRUE(game.random.history.empty());
}

// The text split at its line ends; the piece after the last line end comes last.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  lines.push_back(text.substr(from));
  return lines;
}

std::string Erased(size_t characters) {
  std::string erase;
  for (size_t i = 0; i < characters; ++i) erase += "\b \b";
  return erase;
}

TEST(RerollWorld, WholeRerollShowsItsStepsAndWritesTheSampleBoard) {
  InMemoryGame game;
  game.dir.WriteFile("CHAIN.TXT", kSysopChainTxt);
  game.dir.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));
  for (int i = 0; i < 3 * kCompanies + 1; ++i) game.random.Queue(0);
  game.TypeKeys("xy?7");  // keys outside a prompt's set are ignored; y counts as Y

  const std::optional<int> code = game.Run([&] { reroll::RerollMain(game.door, {"/W", "1"}); });

  ASSERT_EQ(code, 0);
  const std::string screen = game.TakeScreen();
  const std::string question = "Are You Sure You Want To Reroll? [Y/N]";
  const std::string riskPrompt = "Enter Maximum Risks Per Person Per Day [0..9] : ";
  const std::string head = "<CLS>Bullvane REROLL Version 3.30\r\n";
  ASSERT_EQ(screen.substr(0, head.size()), head);
  const size_t credit = screen.find("\r\n\r\n" + question, head.size());
  ASSERT_NE(credit, std::string::npos) << screen;
  EXPECT_GT(credit, head.size()) << "a credit line follows the title";
  const std::string rest =
      question + Erased(question.size()) + riskPrompt + "7" + Erased(riskPrompt.size() + 1) +
      "Reading BULVTXT.CFG... Converting BULVTXT.CFG to BULV.CFG... Converted...\r\n\r\n"
      "BULV.CMP  Rerolled\r\nBULV.PLY  Rerolled\r\nBULV.MSG  Rerolled\r\n\r\n"
      "Game is Now Ready For Playing...\r\n\r\n";
  const size_t restAt = credit + 4;
  ASSERT_EQ(screen.substr(restAt, rest.size()), rest);
  // Then the two contact lines, and nothing after them.
  const std::vector<std::string> contact = Lines(screen.substr(restAt + rest.size()));
  ASSERT_EQ(contact.size(), 3u) << screen.substr(restAt + rest.size());
  EXPECT_FALSE(contact[0].empty());
  EXPECT_FALSE(contact[1].empty());
  EXPECT_EQ(contact[2], "");

  EXPECT_EQ(data::ReadGameConfig(game.door).maxRisksPerDay, 7);
  EXPECT_EQ(game.dir.ReadFile(data::kPlayerFile).size(),
            static_cast<size_t>(data::kPlayerRecordSize));
  EXPECT_EQ(game.dir.ReadFile(data::kMessageFile).size(),
            static_cast<size_t>(data::kMessageRecordSize));
  EXPECT_TRUE(game.random.faults.empty());
  EXPECT_TRUE(game.random.queued.empty()) << "every draw of the Part and no more";
}

}  // namespace
