#include "bulletin/hall_bulletin.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bulletin/score_bulletin.h"

namespace bulletin {
namespace {

using namespace draw;

constexpr size_t kRankWidth = 2;
constexpr size_t kBrokerWidth = 17;
constexpr size_t kWorthWidth = 11;
constexpr size_t kEndedWidth = 18;
constexpr size_t kChampionWidth = 13;
constexpr size_t kChampionWorthWidth = 7;
constexpr size_t kLabelWidth = 10;
constexpr size_t kFactsRow = 11;  // the last game's dates, days and players, below its top ten

std::string DayOrUnknown(const data::CalendarDay& day) {
  return day.Known() ? DayText(day.year, day.month, day.day) : "not known";
}

std::string CountOrUnknown(int count) { return count > 0 ? std::to_string(count) : "not known"; }

void ColumnHeadings(Canvas& canvas) {
  canvas.Frame(kVertical);
  canvas.Text(Ink::kHeading, " " + Right("#", kRankWidth) + " " + Left("Broker", kBrokerWidth) +
                                 " " + Right("Net Worth", kWorthWidth) + " ");
  canvas.Frame(kVertical);
  canvas.Text(Ink::kHeading, " " + Left("Game Ended", kEndedWidth) + " " +
                                 Left("Champion", kChampionWidth) + " " +
                                 Right("Worth", kChampionWorthWidth) + " ");
  canvas.Frame(kVertical);
  canvas.EndLine();
}

// The left panel's row: the last game's top ten, then what it was.
void LastGameCell(Canvas& canvas, const data::HallGame& game, size_t row) {
  if (row < game.places.size()) {
    const data::HallPlace& place = game.places[row];
    canvas.Text(Ink::kRank, " " + Right(std::to_string(row + 1), kRankWidth) + " ");
    canvas.Text(Ink::kName, Left(place.name, kBrokerWidth) + " ");
    canvas.Text(Ink::kMoney, Amount(place.worth, kWorthWidth) + " ");
    return;
  }
  const struct {
    const char* label;
    std::string value;
  } facts[] = {
      {"Ended:", DayOrUnknown(game.ended)},
      {"Began:", DayOrUnknown(game.began)},
      {"Days:", CountOrUnknown(game.daysPlayed)},
      {"Players:", std::to_string(game.players)},
  };
  if (row < kFactsRow || row >= kFactsRow + std::size(facts)) {
    canvas.Text(Ink::kName, std::string(kLeftPanel, ' '));
    return;
  }
  const auto& fact = facts[row - kFactsRow];
  canvas.Text(Ink::kHeading, " " + Left(fact.label, kLabelWidth));
  canvas.Text(Ink::kDate, Left(fact.value, kLeftPanel - 1 - kLabelWidth));
}

// The right panel's row: one game's champion, newest game first.
void ChampionCell(Canvas& canvas, const data::HallOfFame& hall, size_t row) {
  if (row >= hall.games.size()) {
    canvas.Text(Ink::kName, std::string(kRightPanel, ' '));
    return;
  }
  const data::HallGame& game = hall.games[hall.games.size() - 1 - row];
  canvas.Text(Ink::kCompany, " " + Left(DayOrUnknown(game.ended), kEndedWidth) + " ");
  if (game.places.empty()) {
    canvas.Text(Ink::kName, std::string(kRightPanel - 2 - kEndedWidth, ' '));
    return;
  }
  canvas.Text(Ink::kName, Left(game.places.front().name, kChampionWidth) + " ");
  canvas.Text(Ink::kMoney, Amount(game.places.front().worth, kChampionWorthWidth) + " ");
}

}  // namespace

data::HallGame FinalStandings(const data::GameSnapshot& game, const data::HallOfFame& hall,
                              const data::CalendarDay& ended) {
  data::HallGame standings;
  standings.ended = ended;
  standings.began = hall.currentGameBegan;
  if (standings.began.Known()) {
    standings.daysPlayed = std::max(1, data::DaysBetween(standings.began, ended));
  }
  standings.players = static_cast<int>(game.players.size()) - 1;  // the founding shareholder
  const std::vector<Standing> ranking = RankPlayers(game);
  for (size_t k = 0; k < ranking.size() && k < data::kHallPlaces; ++k) {
    standings.places.push_back({ranking[k].name, ranking[k].worth});
  }
  return standings;
}

Bulletin DrawHallBulletin(const data::HallOfFame& hall, std::string_view board,
                          const pc::DosDate& date, const pc::DosTime& time) {
  Canvas canvas;
  Rule(canvas, kTopLeft, std::nullopt, kTopRight);
  const size_t games = hall.games.size();
  Heading(canvas, board,
          " Bullvane Hall Of Fame (" + std::to_string(games) + (games == 1 ? " Game)" : " Games)"),
          date, time);
  Rule(canvas, kTeeLeft, kTeeDown, kTeeRight);
  ColumnHeadings(canvas);
  const data::HallGame& last = hall.games.back();
  for (size_t row = 0; row < kPanelRows; ++row) {
    canvas.Frame(kVertical);
    LastGameCell(canvas, last, row);
    canvas.Frame(kVertical);
    ChampionCell(canvas, hall, row);
    canvas.Frame(kVertical);
    canvas.EndLine();
  }
  Rule(canvas, kBottomLeft, kTeeUp, kBottomRight);
  if (!last.places.empty()) {
    canvas.Text(Ink::kBoard, "The Stock Master Of The Last Game Was ");
    canvas.Text(Ink::kName, last.places.front().name);
    canvas.Text(Ink::kBoard, ".");
    canvas.EndLine();
  }
  return canvas.Finish();
}

std::string WriteHallBulletin(door::Door& door) {
  std::string problem;
  const std::optional<data::HallOfFame> hall = data::ReadHallOfFame(door, &problem);
  if (!hall) return problem;
  if (hall->games.empty()) return "";
  std::string board;
  if (const std::optional<data::GameSnapshot> game = data::ReadGameSnapshot(door, &problem)) {
    board = game->config.bbsName.Text();
  }
  const Bulletin drawn =
      DrawHallBulletin(*hall, board, door.machine.GetDate(), door.machine.GetTime());
  return WriteBoth(door, drawn, kAnsiHallBulletin, kAsciiHallBulletin);
}

}  // namespace bulletin
