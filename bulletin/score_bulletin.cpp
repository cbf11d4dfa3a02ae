#include "bulletin/score_bulletin.h"

#include <algorithm>
#include <optional>

#include "data/market_entries.h"

namespace bulletin {
namespace {

using namespace draw;

constexpr size_t kListedRows = kCompanies;  // one row per company; as many brokers beside them
static_assert(kListedRows == kPanelRows);

constexpr size_t kRankWidth = 2;
constexpr size_t kBrokerWidth = 17;
constexpr size_t kWorthWidth = 11;
constexpr size_t kCompanyWidth = 19;
constexpr size_t kPriceWidth = 5;
constexpr size_t kOwnerWidth = 14;

void ColumnHeadings(Canvas& canvas) {
  canvas.Frame(kVertical);
  canvas.Text(Ink::kHeading, " " + Right("#", kRankWidth) + " " + Left("Broker", kBrokerWidth) +
                                 " " + Right("Net Worth", kWorthWidth) + " ");
  canvas.Frame(kVertical);
  canvas.Text(Ink::kHeading, " " + Left("Company", kCompanyWidth) + " " +
                                 Right("Price", kPriceWidth) + " " + Left("Owner", kOwnerWidth) +
                                 " ");
  canvas.Frame(kVertical);
  canvas.EndLine();
}

void BrokerCell(Canvas& canvas, const std::vector<Standing>& ranking, size_t row) {
  if (row >= ranking.size()) {
    canvas.Text(Ink::kName, std::string(kLeftPanel, ' '));
    return;
  }
  const Standing& standing = ranking[row];
  canvas.Text(Ink::kRank, " " + Right(std::to_string(row + 1), kRankWidth) + " ");
  canvas.Text(Ink::kName, Left(standing.name, kBrokerWidth) + " ");
  canvas.Text(Ink::kMoney, Amount(standing.worth, kWorthWidth) + " ");
}

void CompanyCell(Canvas& canvas, const data::GameSnapshot& game, int company) {
  canvas.Text(Ink::kCompany,
              " " + Left(game.config.companyName[company].Text(), kCompanyWidth) + " ");
  canvas.Text(Ink::kMoney, Amount(game.table.price[company], kPriceWidth) + " ");
  canvas.Text(Ink::kOwner, Left(game.table.ownerName[company].Text(), kOwnerWidth) + " ");
}

}  // namespace

std::vector<Standing> RankPlayers(const data::GameSnapshot& game) {
  std::vector<Standing> ranking;
  for (const data::PlayerRecord& record : game.players) {
    ranking.push_back({data::RankedName(record),
                       data::NetWorthAt(record.cash, record.holdings, game.table.price)});
  }
  data::RankByWorth(ranking);
  return ranking;
}

Bulletin DrawBulletin(const data::GameSnapshot& game, const pc::DosDate& date,
                      const pc::DosTime& time) {
  const std::vector<Standing> ranking = RankPlayers(game);
  Canvas canvas;
  Rule(canvas, kTopLeft, std::nullopt, kTopRight);
  std::string title = " Bullvane Standings";
  if (ranking.size() > kListedRows) {
    title += " (top " + std::to_string(kListedRows) + " of " + std::to_string(ranking.size()) + ")";
  }
  Heading(canvas, game.config.bbsName.Text(), title, date, time);
  Rule(canvas, kTeeLeft, kTeeDown, kTeeRight);
  ColumnHeadings(canvas);
  for (size_t row = 0; row < kListedRows; ++row) {
    canvas.Frame(kVertical);
    BrokerCell(canvas, ranking, row);
    canvas.Frame(kVertical);
    CompanyCell(canvas, game, static_cast<int>(row) + 1);
    canvas.Frame(kVertical);
    canvas.EndLine();
  }
  Rule(canvas, kBottomLeft, kTeeUp, kBottomRight);
  if (!ranking.empty()) {
    canvas.Text(Ink::kBoard, "The Current Bullvane Stock Master is ");
    canvas.Text(Ink::kName, ranking.front().name);
    canvas.Text(Ink::kBoard, ".");
    canvas.EndLine();
  }
  return canvas.Finish();
}

std::string WriteBulletin(door::Door& door) {
  std::string problem;
  const std::optional<data::GameSnapshot> game = data::ReadGameSnapshot(door, &problem);
  if (!game) return problem;
  const Bulletin drawn = DrawBulletin(*game, door.machine.GetDate(), door.machine.GetTime());
  return WriteBoth(door, drawn, kAnsiBulletin, kAsciiBulletin);
}

}  // namespace bulletin
