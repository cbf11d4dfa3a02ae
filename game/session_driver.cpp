// The game program's spine: start-up, then logging in (game/log_in.h), the turn loop with its
// checkpoint before every command and the majority check after it, and the end of the visit
// (game/visit_end.h).

#include "game/session_driver.h"

#include <optional>
#include <string>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/game_lock.h"
#include "data/message_file.h"
#include "data/node_setting.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/shared_session.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/random.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/sysop_note.h"
#include "door/viewer.h"
#include "game/command_numbers.h"
#include "game/commands.h"
#include "game/effects.h"
#include "game/log_in.h"
#include "game/market_board.h"
#include "game/market_engine.h"
#include "game/menu.h"
#include "game/messages.h"
#include "game/node_visit.h"
#include "game/opening_screens.h"
#include "game/ownership.h"
#include "game/prompts.h"
#include "game/rankings.h"
#include "game/session_texts.h"
#include "game/visit_end.h"
#include "visitlog/visit_log.h"

namespace game {
namespace {

using door::NewLine;
using door::Print;
using door::PrintLine;
using door::SetColour;

constexpr const char* kDataFiles[] = {data::kCompanyTableFile, data::kGameConfigFile,
                                      data::kMessageFile, data::kPlayerFile};

constexpr std::string_view kAtThePrompt = "At The Prompt";

// How many callers may play at once, from the sysop's BULVNODE.CFG. A file that cannot be used
// counts as one caller at a time, and the sysop is told so.
void ApplyNodeSetting(data::Session& session) {
  door::Door& door = session.door;
  const data::NodeSetting setting = data::ReadNodeSetting(door);
  session.callersAtOnce = setting.callers;
  if (setting.problem.empty()) return;
  door.machine.NoteForSysop(setting.problem + "; one caller at a time");
  visitlog::LogEvent(
      door, "setting",
      visitlog::LogQuoted("problem", setting.problem) + visitlog::LogField("callers", "1"));
}

// One caller at a time: the visit holds the game lock for its whole run. A visit of a game of
// several callers still in progress (the setting changed under it) keeps the game too.
std::optional<data::GameLock> HoldGameForTheVisit(data::Session& session) {
  door::Door& door = session.door;
  std::optional<data::GameLock> lock = data::LockGame(door);
  if (!lock) RefuseGameInUse(session, InUse::kLocked);
  if (door::FileExists(door, data::kSharedSessionFile) && data::AnySeatHeld(door)) {
    lock.reset();
    RefuseGameInUse(session, InUse::kSeatsHeld);
  }
  return lock;
}

// The market and the caller's record written, and the record read back.
void Checkpoint(data::Session& session) {
  data::SaveGame(session, data::SaveMode::kNormal);
  data::LoadPlayer(session);
}

// The turn's end: the turn counted and, unless the caller quit, the market's end-of-turn update.
void EndTurn(data::Session& session) {
  session.turnsLeft -= 1;
  if (session.turnsLeft <= 0) session.sessionOver = true;
  if (session.command == kQuitCommand) return;
  session.turnsPlayed += 1;  // quitting gives its turn back
  MovePrices(session);
  SettleTurn(session);
  ReportTurn(session);
}

void PlayTurn(data::Session& session) {
  do {
    Checkpoint(session);
    session.turnEnded = false;
    ReadCommand(session);
    ReviewCompanies(session);
    session.turnEnded = false;
    RunCommand(session, session.command);
    MajorityCheck(session);
  } while (!session.turnEnded);

  EndTurn(session);
  // What the turn did is saved at once: after the last turn the visit still asks questions, and
  // a hang-up there must not give the turn back. (Another turn begins with this checkpoint.)
  if (session.command != kQuitCommand && session.sessionOver) Checkpoint(session);
}

// Before the command prompt, with several callers: the seat says the caller waits there, and he
// is told how many trades the others made and given the notes they sent.
void ReachPrompt(data::Session& session) {
  ShowDoing(session, kAtThePrompt);
  TellOfOtherBrokers(session);
}

// The turn with several callers: the same steps, each change an effect of its own between two
// keys; what follows a command up to the next prompt (the majority check, the end of the turn when
// it has ended, the checkpoint) is one effect. The visit's first prompt is reached in an effect of
// its own (RunGame's).
void PlayTurnAmongOthers(data::Session& session) {
  do {
    session.turnEnded = false;
    ReadCommand(session);
    Effect(session, [&] {
      ShowDoing(session, CommandWord(session.command));
      ReviewCompanies(session);
    });
    session.turnEnded = false;
    RunCommand(session, session.command);
    Effect(session, [&] {
      MajorityCheck(session);
      if (session.turnEnded) EndTurn(session);
      if (!session.sessionOver) ReachPrompt(session);
    });
  } while (!session.turnEnded);
}

}  // namespace

void CheckDataFiles(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreenBeforeLogIn(door);
  std::string missing;
  for (const char* name : kDataFiles) {
    if (door::FileExists(door, name)) continue;
    missing += " " + door::FullPath(door, name);
    PrintLine(door, std::string(name) + " Not Found");
  }
  if (missing.empty()) return;
  NewLine(door);
  PrintLine(door, "Please Tell Sysop To Reroll This Game via BULVRR.EXE...");
  NewLine(door);
  PrintLine(door, "Game Aborted...");
  door::NoteRefusal(door, door::Refusal::kMissingDataFiles);
  door::TellSysopOfRefusal(door, "data files not found (bulvrr makes a new game):" + missing);
  door::LeaveDoor(door, 0);
}

void RunGame(data::Session& session, const std::vector<std::string>& args) {
  door::Door& door = session.door;
  session.risksTaken = 0;
  door::Randomize(door);
  door::StartDoor(door, args);
  // A caller who comes with less than two minutes left hears of it at his first command prompt,
  // not over the credits, which the next screen clears.
  door.clocks.timeWarningsHeld = true;
  ApplyNodeSetting(session);
  // With one caller at a time, another node playing or the sysop's reroll running would overwrite
  // this visit's checkpoints: the visit holds the game. With several, it holds a seat, and the game
  // only for each effect.
  std::optional<data::GameLock> lock;
  if (data::SeveralCallers(session)) {
    TakeSeat(session);
  } else {
    lock = HoldGameForTheVisit(session);
  }
  visitlog::LogVisitStart(door);
  CheckDataFiles(session);
  session.today = door::DayOfMonth(door);
  session.sessionOver = false;
  // The market is read before the name check so that its refusal can name the board.
  UnderGameLock(session, [&] { data::LoadMarket(session); });
  CheckCallerName(session);

  const bool newPlayer = LogIn(session);
  ShowCredits(session, kGameTitle, kGameVersion);
  if (!newPlayer) CheckPlayedToday(session);
  session.today = door::DayOfMonth(door);

  ShowTitle(session);
  ShowMessages(session);
  NewLine(door);
  UnderGameLock(session, [&] { data::LoadPlayerNames(session); });
  door::RestartInactivityClock(door);

  if (data::SeveralCallers(session)) {
    Effect(session, [&] { ReachPrompt(session); });
    while (!session.sessionOver) PlayTurnAmongOthers(session);
  } else {
    while (!session.sessionOver) PlayTurn(session);
  }
  EndSession(session);
}

}  // namespace game
