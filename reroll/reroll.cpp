// The reroll utility: asks the sysop to confirm, converts BULVTXT.CFG into BULV.CFG with the daily
// risk limit he types, and writes a fresh market, the founding shareholder and the welcome news.

#include "reroll/reroll.h"

#include <optional>
#include <string>
#include <string_view>

#include "bulletin/hall_bulletin.h"
#include "data/game_lock.h"
#include "data/game_snapshot.h"
#include "data/hall_of_fame.h"
#include "data/market_entries.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/whole_game.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/random.h"
#include "door/serial.h"
#include "door/startup.h"
#include "door/sysop_note.h"
#include "league/league_config.h"
#include "league/league_state.h"

namespace reroll {
namespace {

constexpr std::string_view kTitle = "Bullvane REROLL Version 3.30";
constexpr std::string_view kCreditLine =
    "Bullvane for Linux - rebuilt by the Bullvane for Linux project";
constexpr std::string_view kContactLines[] = {
    "Bullvane for Linux: send questions, bug reports and ideas to the project's",
    "issue tracker, named in the README.md that came with your copy.",
};
constexpr std::string_view kConfirmQuestion = "Are You Sure You Want To Reroll? [Y/N]";
constexpr std::string_view kRiskPrompt = "Enter Maximum Risks Per Person Per Day [0..9] : ";
constexpr std::string_view kBackspaceErase = "\b \b";

// A fresh company's price is 75 plus or minus 0..14; its founding stake is 50..129 shares.
constexpr int kBasePrice = 75;
constexpr uint32_t kPriceSpread = 15;
constexpr int kFirstStake = 50;
constexpr uint32_t kStakeSpread = 80;
// The instruments' fixed prices, entries 18..20.
constexpr int kCertificatePrice = 1000;
constexpr int kBondPrice = 5000;
constexpr int kGoldPrice = 10000;
// The founding shareholder's cash: 512 x (12847 + 0..9999), 6 577 664 .. 11 697 152.
constexpr int kCashUnit = 512;
constexpr int kCashBase = 12847;
constexpr uint32_t kCashSpread = 10000;
constexpr uint8_t kWelcomeDay = 1;
constexpr int kContactColour = door::kLightCyan;

// Takes back `characters` characters of a prompt: backspace, space, backspace for each.
void Erase(door::Door& door, size_t characters) {
  for (size_t i = 0; i < characters; ++i) door::Print(door, kBackspaceErase);
}

void ShowContactLines(door::Door& door) {
  for (std::string_view line : kContactLines) {
    door::SetColour(door, kContactColour);
    door::PrintLine(door, line);
  }
}

// Every way out gives the caller's port back first when one was opened.
[[noreturn]] void EndReroll(door::Door& door) { door::LeaveDoor(door, 0); }

// The sysop's daily risk limit, 0..9, typed as one digit and echoed.
uint8_t AskRiskLimit(door::Door& door) {
  door::Print(door, kRiskPrompt);
  const char digit = door::WaitKeyIn(door, "0123456789");
  door::Print(door, std::string(1, digit));
  Erase(door, kRiskPrompt.size() + 1);
  return static_cast<uint8_t>(digit - '0');
}

// The game that the reroll ends, as its files hold it: nothing when there is none (a first reroll)
// or it cannot be read, and then nothing of it is kept.
std::optional<data::GameSnapshot> EndingGame(door::Door& door) {
  std::string problem;
  std::optional<data::GameSnapshot> game = data::ReadGameSnapshot(door, &problem);
  if (game && game->players.size() < 2) game.reset();  // nobody but the founding shareholder
  return game;
}

}  // namespace

void KeepInHallOfFame(door::Door& door, const std::optional<data::GameSnapshot>& ending) {
  std::string problem;
  std::optional<data::HallOfFame> hall = data::ReadHallOfFame(door, &problem);
  if (!hall) {
    // A damaged hall is left for the sysop to look at rather than replaced by an empty one.
    door::PrintLine(door, "BULVFAME.DAT Not Updated: " + problem);
    door.machine.NoteForSysop("hall of fame not updated: " + problem);
    return;
  }
  const data::CalendarDay today = data::DayOf(door.machine.GetDate());
  if (ending) data::KeepGame(*hall, bulletin::FinalStandings(*ending, *hall, today));
  hall->currentGameBegan = today;
  problem = data::WriteHallOfFame(door, *hall);
  if (problem.empty() && ending) problem = bulletin::WriteHallBulletin(door);
  if (!problem.empty()) {
    door::PrintLine(door, "BULVFAME.DAT Not Updated: " + problem);
    door.machine.NoteForSysop("hall of fame not updated: " + problem);
  } else if (ending) {
    door::PrintLine(door, "BULVFAME  Ending Game Kept");
  }
}

void RerollMain(door::Door& door, const std::vector<std::string>& args) {
  door::StartDoor(door, args);
  // A game being played on a node would be overwritten under the caller's feet: a visit of a game
  // of one caller at a time holds the lock, the visits of a game of several hold their seats.
  const data::WholeGame whole = data::TakeWholeGame(door);
  if (!whole.lock) {
    data::ShowGameInUse(door);
    door::NoteRefusal(door, door::Refusal::kInUse);
    door::TellSysopOfRefusal(door,
                             "the game is in use on another node: " +
                                 (whole.inUse == data::InUse::kSeatsHeld
                                      ? std::string("callers are playing (their seats are held)")
                                      : door::FullPath(door, data::kGameLockFile) + " is locked"));
    EndReroll(door);
  }
  door::RestartInactivityClock(door);

  if (!door::FileExists(door, data::kTextConfigFile)) {
    door::PrintLine(door, "BULVTXT.CFG Not Found...");
    door::NewLine(door);
    door::PrintLine(door, "Read BULVCFG.DOC For Further Instructions...");
    door::NewLine(door);
    ShowContactLines(door);
    door::NoteRefusal(door, door::Refusal::kNoTextConfig);
    door::TellSysopOfRefusal(
        door, "text configuration not found: " + door::FullPath(door, data::kTextConfigFile));
    EndReroll(door);
  }

  door::ClearScreen(door);
  door::PrintLine(door, kTitle);
  door::PrintLine(door, kCreditLine);
  door::NewLine(door);

  door::Print(door, kConfirmQuestion);
  if (door::WaitKeyIn(door, "YNyn") == 'N') {
    door::NewLine(door);
    door::NewLine(door);
    door::PrintLine(door, "Reroll Aborted...");
    door.visitLog.ending = door::Ending::kAborted;
    EndReroll(door);
  }
  Erase(door, kConfirmQuestion.size());

  data::GameConfig config;
  config.maxRisksPerDay = AskRiskLimit(door);

  // Read before the conversion writes the new game's BULV.CFG, kept once it has succeeded.
  const std::optional<data::GameSnapshot> ending = EndingGame(door);
  door::Print(door, "Reading BULVTXT.CFG... Converting BULVTXT.CFG to BULV.CFG... ");
  data::ConvertTextConfig(door, config);  // on an error in the text it reports and ends the run
  door::PrintLine(door, "Converted...");
  door::NewLine(door);

  KeepInHallOfFame(door, ending);

  const data::CompanyTable table = RerollCompanies(door);
  door::PrintLine(door, "BULV.CMP  Rerolled");
  RerollPlayers(door, table);
  door::PrintLine(door, "BULV.PLY  Rerolled");
  RerollMessages(door);
  door::PrintLine(door, "BULV.MSG  Rerolled");
  // A board of a league tells the others that its old game is over: its packets from now on are
  // of a new generation, and the old generation's late packets are refused.
  if (door::FileExists(door, league::kLeagueConfigFile)) league::RaiseGeneration(door);

  door::NewLine(door);
  door::PrintLine(door, "Game is Now Ready For Playing...");
  door::NewLine(door);
  ShowContactLines(door);
  door.visitLog.ending = door::Ending::kDone;
  EndReroll(door);
}

data::CompanyTable RerollCompanies(door::Door& door) {
  door::Randomize(door);
  data::CompanyTable table;
  for (int i = 1; i <= kEntries; ++i) {
    if (i <= kCompanies) {
      // Both draws of the price come before the draw of the stake.
      int step = static_cast<int>(door::Random(door, kPriceSpread));
      if (door::Random(door, 2) == 1) step = -step;
      table.price[i] = Real48(kBasePrice + step);
      const Real48 stake(kFirstStake + static_cast<int>(door::Random(door, kStakeSpread)));
      table.ownerName[i].Assign(data::kSentinelName);
      table.ownerShares[i] = stake;
      table.runnerUpName[i].Assign(data::kSentinelName);
      table.runnerUpShares[i] = stake;
      table.sharesOutstanding[i] = stake;
    } else if (i == kCertificates) {
      table.price[i] = Real48(kCertificatePrice);
    } else if (i == kBonds) {
      table.price[i] = Real48(kBondPrice);
    } else {
      table.price[i] = Real48(kGoldPrice);
    }
  }
  data::CreateCompanyTableFile(door, table);
  return table;
}

void RerollPlayers(door::Door& door, const data::CompanyTable& table) {
  data::PlayerRecord sentinel;
  sentinel.name.Assign(data::kSentinelName);
  sentinel.lastPlayedDay = data::kNeverPlayedDay;
  for (int i = 1; i <= kCompanies; ++i) sentinel.holdings[i] = table.ownerShares[i];
  sentinel.loanInstallment = Real48(0);
  sentinel.installmentsLeft = 0;
  sentinel.lineFeeds = 1;
  sentinel.ansiColour = 0;
  sentinel.cash =
      Real48(kCashUnit) * Real48(kCashBase + static_cast<int>(door::Random(door, kCashSpread)));
  Real48 stocks(0);
  for (int i = 1; i <= kCompanies; ++i) stocks += sentinel.holdings[i] * table.price[i];
  sentinel.netWorth = sentinel.cash + stocks;
  sentinel.turnsLeft = 0;
  sentinel.spareByte = 0;
  data::CreatePlayerFile(door, sentinel);
}

void RerollMessages(door::Door& door) {
  data::MessageRecord welcome;
  welcome.addressee.Assign(data::kNewsAddressee);
  welcome.text.Assign(data::kWelcomeText);
  welcome.postedDay = kWelcomeDay;
  data::CreateMessageFile(door, welcome);
}

}  // namespace reroll
