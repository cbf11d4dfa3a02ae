#include "game/hall_of_fame.h"

#include <optional>
#include <string>

#include "bulletin/canvas.h"
#include "data/hall_of_fame.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/prompts.h"
#include "game/rankings.h"

namespace game {
namespace {

constexpr char kRule[] = "----------------------------------------------------------------";
constexpr char kHeading[] = "                     Bullvane Hall Of Fame";

// A name from the files as a caller may be shown it: control bytes become spaces.
std::string Shown(std::string text) {
  for (char& ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
  }
  return text;
}

std::string GameLine(const data::HallGame& game) {
  const data::CalendarDay& ended = game.ended;
  std::string line = "Game Ended " + bulletin::draw::DayText(ended.year, ended.month, ended.day);
  line += game.daysPlayed > 0 ? ": " + std::to_string(game.daysPlayed) +
                                    (game.daysPlayed == 1 ? " Day, " : " Days, ")
                              : ": ";
  line += std::to_string(game.players) + (game.players == 1 ? " Player" : " Players");
  return line;
}

}  // namespace

bool HallOfFameShown(data::Session& session) {
  if (!session.hallOfFameShown) {
    session.hallOfFameShown = data::HallHoldsAGame(session.door);
  }
  return *session.hallOfFameShown;
}

void ShowHallOfFame(data::Session& session) {
  door::Door& door = session.door;
  std::string problem;
  std::optional<data::HallOfFame> hall;
  UnderGameLock(session, [&] { hall = data::ReadHallOfFame(door, &problem); });
  const door::StoppableListing listing(door);
  door::ClearScreen(door);
  door::SetColour(door, door::kLightCyan);
  door::PrintLineStoppable(door, kHeading);
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRule);
  if (hall) {
    for (auto game = hall->games.rbegin(); game != hall->games.rend(); ++game) {
      door::SetColour(door, kInformationArrow);
      door::PrintStoppable(door, kArrow);
      door::SetColour(door, door::kYellow);
      door::PrintLineStoppable(door, GameLine(*game));
      for (size_t place = 0; place < game->places.size(); ++place) {
        ShowRankedLine(door, place + 1, Shown(game->places[place].name), game->places[place].worth);
      }
      door::NewLineStoppable(door);
    }
  }
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRule);
}

}  // namespace game
