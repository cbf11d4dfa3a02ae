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
#include "data/whole_game.h"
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
#include "game/league_visit.h"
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

// How the visit shares the game, decided here once: with one caller at a time, another node
// playing or the sysop's reroll running would overwrite this visit's checkpoints, so the visit
// holds the whole game; with several, it holds a seat, and the game only for each effect.
void DecideSharing(data::Session& session) {
  if (session.callersAtOnce > 1) {
    session.share.how = data::Sharing::kAmongOthers;
    TakeSeat(session);
    return;
  }
  session.share.how = data::Sharing::kWholeGame;
  data::WholeGame whole = data::TakeWholeGame(session.door);
  if (!whole.lock) RefuseGameInUse(session, whole.inUse);
  session.share.wholeGame = std::move(whole.lock);
  session.share.held = &session.share.wholeGame->Held();
}

// The game held for the visit is given back as the run ends, however it ends, before the visit's
// closing work (the score bulletin) takes the lock again.
struct GiveBackTheGame {
  data::Session& session;
  ~GiveBackTheGame() {
    session.share.held = nullptr;
    session.share.wholeGame.reset();
  }
};

// The turn's end: the turn counted and, unless the caller quit, the market's end-of-turn update.
void EndTurn(data::Session& session, const data::LockHeld& held) {
  session.turnsLeft -= 1;
  if (session.turnsLeft <= 0) session.sessionOver = true;
  if (session.command == kQuitCommand) return;
  session.turnsPlayed += 1;  // quitting gives its turn back
  MovePrices(session);
  SettleTurn(session);
  ReportTurn(session, held);
}

// Before the command prompt, with several callers: the seat says the caller waits there, and he
// is told how many trades the others made and given the notes they sent.
void ReachPrompt(data::Session& session, const data::LockHeld& held) {
  ShowDoing(session, kAtThePrompt, held);
  TellOfOtherBrokers(session, held);
}

// One turn: commands until one ends the turn. Before each the checkpoint (with one caller the
// working copies saved and the record read back); the review of the companies with the command's
// word on the seat; the command; then, as one effect up to the next prompt, the majority check,
// the end of the turn when it has ended, and the prompt reached.
void PlayTurn(data::Session& session) {
  do {
    Checkpoint(session);
    session.turnEnded = false;
    ReadCommand(session);
    Effect(session, [&](const data::LockHeld& held) {
      ShowDoing(session, CommandWord(session.command), held);
      ReviewCompanies(session, held);
    });
    session.turnEnded = false;
    RunCommand(session, session.command);
    Effect(session, [&](const data::LockHeld& held) {
      MajorityCheck(session);
      if (session.turnEnded) EndTurn(session, held);
      if (!session.sessionOver) ReachPrompt(session, held);
    });
  } while (!session.turnEnded);
  // What the turn did is saved at once: after the last turn the visit still asks questions, and
  // a hang-up there must not give the turn back. (Another turn begins with this checkpoint.)
  if (session.command != kQuitCommand && session.sessionOver) Checkpoint(session);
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
  GiveBackTheGame giveBack{session};
  DecideSharing(session);
  visitlog::LogVisitStart(door);
  StartLeagueVisit(session);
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
  ShowLeagueNewsAndNotes(session);
  NewLine(door);
  UnderGameLock(session, [&] { data::LoadPlayerNames(session); });
  door::RestartInactivityClock(door);

  Effect(session, [&](const data::LockHeld& held) { ReachPrompt(session, held); });
  while (!session.sessionOver) PlayTurn(session);
  EndSession(session);
}

}  // namespace game
