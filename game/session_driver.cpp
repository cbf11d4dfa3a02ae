// The game program's spine: start-up, log-in, the once-a-day rule, the turn loop with its
// checkpoint before every command and the majority check after it, and the end of the visit.

#include "game/session_driver.h"

#include <optional>
#include <string>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/game_lock.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "door/random.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/sysop_note.h"
#include "door/viewer.h"
#include "game/command_numbers.h"
#include "game/commands.h"
#include "game/market_board.h"
#include "game/market_engine.h"
#include "game/menu.h"
#include "game/messages.h"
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

// Another node's game or the sysop's reroll holds the game: the caller is told to try again later
// and goes back to the board, nothing written.
[[noreturn]] void RefuseGameInUse(data::Session& session) {
  door::Door& door = session.door;
  NewLine(door);
  WarningLine(door, "Bullvane Is In Use On Another Node Right Now.");
  WarningLine(door, "Please Try Again Later...");
  NewLine(door);
  door::NoteRefusal(door, door::Refusal::kInUse);
  door::TellSysopOfRefusal(door, "the game is in use on another node: " +
                                     door::FullPath(door, data::kGameLockFile) + " is locked");
  door::LeaveDoor(door, 0);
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
  data::FindPlayer(session);
  const bool newPlayer = session.lookupResult == data::kPlayerNotFound;
  if (newPlayer) CreatePlayer(session);
  data::LoadPlayer(session);
  // A caller who left with turns unused may not come back for fresh risks: the stored count decides,
  // before the day's allowance is restored.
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

  session.turnsLeft -= 1;
  if (session.turnsLeft <= 0) session.sessionOver = true;
  if (session.command != kQuitCommand) {
    session.turnsPlayed += 1;  // quitting gives its turn back
    MovePrices(session);
    SettleTurn(session);
    ReportTurn(session);
    // What the turn did is saved at once: after the last turn the visit still asks questions, and
    // a hang-up there must not give the turn back. (Another turn begins with this checkpoint.)
    if (session.sessionOver) Checkpoint(session);
  }
}

// --- The end of the visit ---

void OfferMessages(data::Session& session) {
  door::Door& door = session.door;
  session.playerCount = data::CountPlayerRecords(door);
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
  data::RewritePlayerRecords(door, [&](int k, data::PlayerRecord& record) {
    if (k > 0) ProgressDot(door);  // the record before has been written back
    ProgressDot(door);
    record.netWorth = data::NetWorthAt(record.cash, record.holdings, session.market.price);
    session.recordBuffer = record;
    return true;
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

[[noreturn]] void EndSession(data::Session& session) {
  door::Door& door = session.door;
  NewLine(door);
  NewLine(door);
  InfoLine(door, "Game Over");
  NewLine(door);
  OfferMessages(session);
  data::SaveGame(session, data::SaveMode::kNormal);
  OfferBoard(session);
  data::SaveGame(session, data::SaveMode::kClosing);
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
  const std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(door);
  const Real48 best = StartingCashBase(records);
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

  const data::PlayerRecord record = NewPlayerRecord(door, best, door.AnsiEnabled, lineFeeds);
  const int position = static_cast<int>(records.size());
  data::WritePlayerRecord(door, position, record);
  session.currentRecord = position + 1;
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
  // Another node playing, or the sysop's reroll running, would overwrite this visit's checkpoints.
  const std::optional<data::GameLock> lock = data::LockGame(door);
  if (!lock) RefuseGameInUse(session);
  visitlog::LogVisitStart(door);
  CheckDataFiles(session);
  session.today = door::DayOfMonth(door);
  session.sessionOver = false;
  // The market is read before the name check so that its refusal can name the board.
  data::LoadMarket(session);
  if (NameIsRefused(door.caller.CallerName)) RefuseName(session);

  const bool newPlayer = LogIn(session);
  ShowCredits(session, kGameTitle, kGameVersion);
  if (!newPlayer) CheckPlayedToday(session);
  session.today = door::DayOfMonth(door);

  ShowTitle(session);
  ShowMessages(session);
  NewLine(door);
  data::LoadPlayerNames(session);
  door::RestartInactivityClock(door);

  while (!session.sessionOver) PlayTurn(session);
  EndSession(session);
}

}  // namespace game
