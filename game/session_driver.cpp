// The game program's spine: start-up, log-in, the once-a-day rule, the turn loop with its
// checkpoint before every command and the majority check after it, and the end of the visit.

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
#include "visitlog/visit_log.h"

namespace game {
namespace {

using door::NewLine;
using door::Print;
using door::PrintLine;
using door::SetColour;

constexpr int kNoRisksThisSession = 10;  // above any daily risk limit (0..9)
constexpr int kStartingCashDraw = 3000;
constexpr double kStartingCashFloor = 4000.0;
constexpr int kRichestShareDivisor = 30;

constexpr const char* kDataFiles[] = {data::kCompanyTableFile, data::kGameConfigFile,
                                      data::kMessageFile, data::kPlayerFile};

// --- Start-up ---

constexpr std::string_view kAtThePrompt = "At The Prompt";
constexpr std::string_view kLeaving = "Leaving";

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

// --- Log-in ---

// A name that stands for somebody else: the founding shareholder, the whole board (the news and
// the messages to all), another player's notices ("Bob+"), or nobody (an empty name, whose
// messages would be stored as free records).
bool NameIsRefused(const std::string& name) {
  return name == data::kSentinelName || name.empty() || data::IsAddressingName(name);
}

[[noreturn]] void RefuseName(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  PrintLine(door, "Dont Cheat, It is Not Nice...");
  const bool sentinel = door.caller.CallerName == data::kSentinelName;
  door::NoteRefusal(door, sentinel ? door::Refusal::kSentinelName : door::Refusal::kReservedName);
  const std::string whose = sentinel ? "the founding shareholder's" : "a reserved";
  door::TellSysopOfRefusal(
      door, whose + " name in the drop file " + door::FullPath(door, door.dropFileName));
  door::ReturnToBbs(door, session.bbsName);
}

// A first-time caller's starting cash: a thirtieth of the richest player's net worth (the sentinel
// not counted), raised by 4000 when that is below 4000; 4000 when there is nobody to compare with.
Real48 StartingCashBase(const std::vector<data::PlayerRecord>& records) {
  Real48 best(kStartingCashFloor);
  for (size_t k = 1; k < records.size(); ++k) {
    if (k == 1 || records[k].netWorth > best) best = records[k].netWorth;
  }
  if (best != Real48(kStartingCashFloor)) {
    best = Int(best / Real48(kRichestShareDivisor));
    if (best < Real48(kStartingCashFloor)) best = best + Real48(kStartingCashFloor);
  }
  return best;
}

// A first-time caller's record: his name, his starting cash (the base and a random part), the
// day's turns and his two terminal settings.
data::PlayerRecord NewPlayerRecord(door::Door& door, Real48 cashBase, bool ansi, bool lineFeeds) {
  data::PlayerRecord record;
  record.name.Assign(door.caller.CallerName);
  door::Randomize(door);
  record.cash = cashBase + Real48(static_cast<int>(door::Random(door, kStartingCashDraw)));
  record.netWorth = record.cash;
  record.lastPlayedDay = data::kNeverPlayedDay;
  record.spareByte = data::kNeverPlayedDay;
  record.turnsLeft = data::kTurnsPerDay;
  record.ansiColour = ansi ? 1 : 0;
  record.lineFeeds = lineFeeds ? 1 : 0;
  return record;
}

[[noreturn]] void RefuseAtCapacity(data::Session& session) {
  door::Door& door = session.door;
  PrintLine(door, "Sorry Game is Running At Capacity...");
  NewLine(door);
  SetColour(door, door::kLightCyan);
  PrintLine(door, "Now Returning You To " + session.bbsName + "...");
  door::NoteRefusal(door, door::Refusal::kAtCapacity);
  door::TellSysopOfRefusal(door, "a new player, and the player file " +
                                     door::FullPath(door, data::kPlayerFile) + " is full");
  door::ReturnToBbs(door, session.bbsName);
}

// The caller's record found, or made for a first-time caller, and loaded; true for a first-time
// caller.
bool LogIn(data::Session& session) {
  UnderGameLock(session, [&] { data::FindPlayer(session); });
  const bool newPlayer = session.lookupResult == data::kPlayerNotFound;
  if (newPlayer) CreatePlayer(session);
  UnderGameLock(session, [&] { data::LoadPlayer(session); });
  // A caller who left with turns unused may not come back for fresh risks: the stored count
  // decides, before the day's allowance is restored.
  if (session.turnsLeft >= 1 && session.turnsLeft < data::kTurnsPerDay) {
    session.risksTaken = kNoRisksThisSession;
  }
  return newPlayer;
}

// --- The turn loop ---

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

// --- The end of the visit ---

void OfferMessages(data::Session& session) {
  door::Door& door = session.door;
  UnderGameLock(session, [&] { session.playerCount = data::CountPlayerRecords(door); });
  if (session.playerCount <= 2) return;  // nobody to write to but oneself
  while (true) {
    const bool send = AskYesNo(door, "[ Send Message ] ", MarkerColour::kTwice);
    NewLine(door);
    NewLine(door);
    if (!send) return;
    SendMessage(session);
  }
}

void OfferBoard(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  if (AskYesNo(door, "[ View Company Board ] ")) {
    door::ClearScreen(door);
    ShowCompanyBoard(session, kWholeBoard);
  }
}

// Every record's net worth recomputed at the closing prices, so that the ranking compares like with
// like. Works on its own copies: the caller's session values stay as they are. One pass over the
// file; each record shows a progress dot before it is revalued and one after it is written back.
void RevaluePlayers(data::Session& session) {
  door::Door& door = session.door;
  Effect(session, [&] {
    data::RewritePlayerRecords(door, [&](int k, data::PlayerRecord& record) {
      if (k > 0) ProgressDot(door);  // the record before has been written back
      ProgressDot(door);
      record.netWorth = data::NetWorthAt(record.cash, record.holdings, session.market.price);
      session.recordBuffer = record;
      return true;
    });
  });
  ProgressDot(door);
}

void OfferRankings(data::Session& session) {
  door::Door& door = session.door;
  NewLine(door);
  NewLine(door);
  if (!AskYesNo(door, "[ View Player Rankings ] ", MarkerColour::kTwice)) return;
  door::ClearScreen(door);
  InfoLine(door, "Ranking Players");
  PrintArrow(door);  // the progress dots follow on its line
  RevaluePlayers(session);
  ShowRankings(session);
}

// The save after the messages; with several callers the seat says the caller is leaving.
void SaveBeforeLeaving(data::Session& session) {
  if (!data::SeveralCallers(session)) {
    data::SaveGame(session, data::SaveMode::kNormal);
    return;
  }
  Effect(session, [&] { ShowDoing(session, kLeaving); });
}

// The closing save restarts the prices of fallen companies; with several callers only the last
// visit in progress to close does, for all of them.
void ClosingSave(data::Session& session) {
  if (!data::SeveralCallers(session)) {
    data::SaveGame(session, data::SaveMode::kClosing);
    return;
  }
  Effect(session, [&] { CloseSharedSession(session); });
}

[[noreturn]] void EndSession(data::Session& session) {
  door::Door& door = session.door;
  NewLine(door);
  NewLine(door);
  InfoLine(door, "Game Over");
  NewLine(door);
  OfferMessages(session);
  SaveBeforeLeaving(session);
  OfferBoard(session);
  ClosingSave(session);
  OfferRankings(session);
  if (session.turnsLeft != 0) {
    NewLine(door);
    NewLine(door);
    SetColour(door, door::kWhite);
    Print(door, "You Have " + door::NumberText(Real48(session.turnsLeft)) +
                    " Turn(s) Remaining Today...");
  }
  NewLine(door);
  door.ending = session.command == kQuitCommand ? door::Ending::kQuit : door::Ending::kLastTurn;
  door::ReturnToBbs(door, session.bbsName);
}

}  // namespace

void CheckDataFiles(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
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

void CreatePlayer(data::Session& session) {
  door::Door& door = session.door;
  std::vector<data::PlayerRecord> records;
  UnderGameLock(session, [&] { records = data::ReadAllPlayerRecords(door); });
  Real48 best = StartingCashBase(records);
  door.AnsiEnabled = false;
  door.LineFeedsEnabled = false;
  if (static_cast<int>(records.size()) >= data::kMaxPlayerRecords) RefuseAtCapacity(session);

  door::ClearScreen(door);
  PrintLine(door, "Welcome, " + door.caller.CallerName + " To Bullvane");
  NewLine(door);
  // Asked without colours: they stay off until the answer.
  door.AnsiEnabled = AskYesNoAfterArrow(door, "Do You Want Ansi Colors [Y/N]");
  NewLine(door);
  const bool lineFeeds = AskYesNoAfterArrow(door, "Do You Need Line Feeds [Y/N]");

  // Appended to the file as it stands now: another first-time caller may have been added since
  // the questions, and the richest player's worth may have moved.
  bool full = false;
  UnderGameLock(session, [&] {
    records = data::ReadAllPlayerRecords(door);
    full = static_cast<int>(records.size()) >= data::kMaxPlayerRecords;
    if (full) return;
    best = StartingCashBase(records);
    const data::PlayerRecord record = NewPlayerRecord(door, best, door.AnsiEnabled, lineFeeds);
    const int position = static_cast<int>(records.size());
    data::WritePlayerRecord(door, position, record);
    session.currentRecord = position + 1;
  });
  if (full) RefuseAtCapacity(session);
}

void CheckPlayedToday(data::Session& session) {
  door::Door& door = session.door;
  const int lastPlayedDay = session.recordBuffer.lastPlayedDay;
  if (session.turnsLeft == 0 && lastPlayedDay == session.today) {
    door::ClearScreen(door);
    SetColour(door, door::kLightCyan);
    PrintLine(door, "Sorry, You Have Already Played Once Today");
    door::NoteRefusal(door, door::Refusal::kPlayedToday);
    door::TellSysopOfRefusal(door, "the caller of the drop file " +
                                       door::FullPath(door, door.dropFileName) +
                                       " has played his turns today");
    door::ReturnToBbs(door, session.bbsName);
  }
  if (lastPlayedDay != session.today) session.turnsLeft = data::kTurnsPerDay;
}

void RunGame(data::Session& session, const std::vector<std::string>& args) {
  door::Door& door = session.door;
  session.risksTaken = 0;
  door::Randomize(door);
  door::StartDoor(door, args);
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
  if (NameIsRefused(door.caller.CallerName)) RefuseName(session);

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
