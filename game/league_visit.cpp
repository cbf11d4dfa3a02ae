#include "game/league_visit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/game_snapshot.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/prompts.h"
#include "league/exchange.h"
#include "league/league_config.h"
#include "league/league_state.h"
#include "league/standings.h"
#include "visitlog/visit_log.h"

namespace game {
namespace {

constexpr int kLeagueLockWaitMs = 2000;
constexpr size_t kShownPlaces = 20;
constexpr size_t kShownNewsLines = 30;
constexpr size_t kNameColumns = 25;
constexpr size_t kBoardColumns = 20;
constexpr int kNoteChars = 70;
constexpr char kRule[] = "------------------------------------------------------------------------";

std::string Padded(std::string_view text, size_t columns) {
  std::string padded(text.substr(0, columns));
  padded.resize(columns, ' ');
  return padded;
}

std::optional<league::LeagueConfig> Config(data::Session& session) {
  if (!session.leagueSetUp) return std::nullopt;
  return league::ReadLeagueConfig(session.door).config;
}

void TellSysop(data::Session& session, const std::string& fault) {
  session.door.machine.NoteForSysop(fault);
  visitlog::LogEvent(
      session.door, "league-refused",
      visitlog::LogQuoted("file", league::kLeagueConfigFile) + visitlog::LogQuoted("why", fault));
}

void StandingRow(door::Door& door, size_t place, const std::string& name, const std::string& board,
                 int64_t worth) {
  door::SetColour(door, door::kLightMagenta);
  door::PrintStoppable(door, std::string(kArrow) + " ");
  door::SetColour(door, door::kLightCyan);
  std::string placeText = std::to_string(place);
  placeText.insert(0, placeText.size() < 4 ? 4 - placeText.size() : 0, ' ');
  door::PrintStoppable(door, placeText + "  ");
  door::SetColour(door, door::kYellow);
  door::PrintStoppable(door, Padded(name, kNameColumns) + " ");
  door::SetColour(door, door::kWhite);
  door::PrintStoppable(door, Padded(board, kBoardColumns) + " ");
  door::SetColour(door, door::kGreen);
  door::PrintLineStoppable(door, "$ " + door::NumberText(Real48(static_cast<double>(worth))));
}

}  // namespace

void StartLeagueVisit(data::Session& session) {
  const league::ConfigReading reading = league::ReadLeagueConfig(session.door);
  if (!reading.present) return;
  if (!reading.config) {
    TellSysop(session, reading.fault);
    return;
  }
  session.leagueSetUp = true;
}

void ShowLeagueNewsAndNotes(data::Session& session) {
  const std::optional<league::LeagueConfig> config = Config(session);
  if (!config) return;
  door::Door& door = session.door;
  const std::string caller = door.caller.CallerName;
  std::vector<league::LeagueNewsLine> news;
  std::vector<league::ArrivedNote> notes;
  std::map<uint16_t, std::string> boardNames;
  std::string fault;
  const bool read = league::ChangeLeagueState(
      door, kLeagueLockWaitMs,
      [&](league::LeagueState& state) {
        auto reader = std::find_if(state.readers.begin(), state.readers.end(),
                                   [&](const league::NewsReader& r) { return r.player == caller; });
        if (reader == state.readers.end()) {
          state.readers.push_back({caller, state.newsSerial});  // his first visit: news from now on
        } else {
          for (const league::LeagueNewsLine& line : state.news) {
            if (line.serial > reader->serial) news.push_back(line);
          }
          reader->serial = state.newsSerial;
        }
        std::erase_if(state.notesIn, [&](const league::ArrivedNote& note) {
          if (note.note.toName != caller) return false;
          notes.push_back(note);
          return true;
        });
        for (const league::BoardRecord& record : state.boards)
          boardNames[record.board] = record.name;
        return true;
      },
      &fault);
  if (!read) {
    door.machine.NoteForSysop(fault);
    return;
  }
  if (news.size() > kShownNewsLines) news.erase(news.begin(), news.end() - kShownNewsLines);
  std::stable_sort(news.begin(), news.end(),
                   [](const auto& a, const auto& b) { return a.board < b.board; });
  const auto nameOf = [&](uint16_t board) {
    const auto found = boardNames.find(board);
    return found != boardNames.end() ? found->second : "Board " + std::to_string(board);
  };
  if (news.empty() && notes.empty()) return;
  door::NewLine(door);
  uint16_t heading = 0;
  for (const league::LeagueNewsLine& line : news) {
    if (line.board != heading) {
      heading = line.board;
      door::SetColour(door, door::kWhite);
      door::PrintLine(door, "News From " + nameOf(line.board));
    }
    ArrowLine(door, kWarningArrow, line.text);
  }
  for (const league::ArrivedNote& note : notes) {
    door::SetColour(door, door::kWhite);
    door::PrintLine(door, "Note From " + note.note.fromName + " Of " + nameOf(note.fromBoard));
    ArrowLine(door, kInformationArrow, note.note.text);
  }
  door::NewLine(door);
  door::PressSpace(door);
}

void ShowLeagueStandings(data::Session& session) {
  door::Door& door = session.door;
  {  // the standings are one listing a space cuts short; the prompt after it is not
    const door::StoppableListing listing(door);
    const std::optional<league::LeagueConfig> config = Config(session);
    std::string fault;
    std::optional<data::GameSnapshot> game;
    std::optional<league::LeagueState> state;
    if (config) {
      UnderGameLock(session, [&] { game = data::ReadGameSnapshot(door, &fault); });
      state = league::ReadLeagueState(door, &fault);
    }
    if (!game || !state) {
      InfoLine(door, "The League Standings Cannot Be Read Now.");
      return;
    }
    const std::vector<league::LeaguePlayer> own =
        league::OwnStandings(*game, door.machine.GetDate().day);
    const std::vector<league::BoardStandings> boards =
        league::LeagueBoards(*state, config->boardNumber, config->boardName, own);
    const league::LeagueTable table =
        league::RankLeague(boards, kShownPlaces, config->boardNumber, door.caller.CallerName);

    door::ClearScreen(door);
    door::SetColour(door, door::kLightCyan);
    door::PrintLineStoppable(door, "League Standings: " + config->leagueName);
    door::PrintLineStoppable(door,
                             "        Name                      Board                Net Worth");
    door::SetColour(door, door::kLightMagenta);
    door::PrintLineStoppable(door, kRule);
    for (const league::RankedPlayer& ranked : table.top) {
      StandingRow(door, ranked.place, ranked.player->name, ranked.board->boardName,
                  ranked.player->netWorth);
    }
    if (table.caller && table.caller->place > kShownPlaces) {
      StandingRow(door, table.caller->place, table.caller->player->name,
                  table.caller->board->boardName, table.caller->player->netWorth);
    }
    door::SetColour(door, door::kLightMagenta);
    door::PrintLineStoppable(door, kRule);
    door::SetColour(door, door::kLightCyan);
    door::PrintLineStoppable(door,
                             "        Board                     Brokers              Net Worth");
    for (const league::BoardTotal& total : table.totals) {
      door::SetColour(door, door::kLightMagenta);
      door::PrintStoppable(door, std::string(kArrow) + "       ");
      door::SetColour(door, door::kWhite);
      door::PrintStoppable(door, Padded(total.board->boardName, kNameColumns) + " ");
      door::SetColour(door, door::kYellow);
      door::PrintStoppable(door, Padded(std::to_string(total.players), kBoardColumns) + " ");
      door::SetColour(door, door::kGreen);
      door::PrintLineStoppable(
          door, "$ " + door::NumberText(Real48(static_cast<double>(total.netWorth))));
    }
  }
  door::NewLine(door);
  door::PressSpace(door);
}

bool NamesOtherBoard(std::string_view answer) {
  const size_t at = answer.find('@');
  return at != std::string_view::npos && at > 0 && at + 1 < answer.size();
}

void WriteLeagueNote(data::Session& session, std::string_view answer) {
  door::Door& door = session.door;
  const std::optional<league::LeagueConfig> config = Config(session);
  const size_t at = answer.find('@');
  const std::string name(answer.substr(0, at));
  const std::string boardText = door::AsciiLowered(answer.substr(at + 1));
  std::string fault;
  const std::optional<league::MemberList> list = league::ReadMemberList(door, &fault);
  const league::Member* board = nullptr;
  if (config && list) {
    for (const league::Member& member : list->members) {
      if (member.board == config->boardNumber) continue;
      if (door::AsciiLowered(member.name) == boardText ||
          std::to_string(member.board) == boardText) {
        board = &member;
      }
    }
  }
  if (!board) {
    InfoLine(door, "No Board " + std::string(answer.substr(at + 1)) + " In The League.");
    return;
  }
  door::SetColour(door, door::kYellow);
  door::Print(door, "Enter Message To ");
  door::SetColour(door, door::kWhite);
  door::Print(door, name + " Of " + board->name);
  door::SetColour(door, door::kYellow);
  door::PrintLine(door, " On Next Line ");
  PrintArrow(door);
  const std::string text = door::ReadText(door, kNoteChars, door::kWhite);
  if (text.empty()) return;
  const league::Note note{board->board, name, door.caller.CallerName, text};
  const bool kept = league::ChangeLeagueState(
      door, kLeagueLockWaitMs,
      [&](league::LeagueState& state) {
        state.notesOut.push_back(note);
        return true;
      },
      &fault);
  if (!kept) {
    door.machine.NoteForSysop(fault);
    InfoLine(door, "The Note Could Not Be Kept; Try Again Later.");
  }
}

}  // namespace game
