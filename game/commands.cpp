// The command table: what the turn loop runs for each command number that ReadCommand sets.

#include "game/commands.h"

#include "door/output.h"
#include "door/viewer.h"
#include "game/brokers_online.h"
#include "game/buying.h"
#include "game/company_detail.h"
#include "game/effects.h"
#include "game/examine.h"
#include "game/forced_sale.h"
#include "game/hall_of_fame.h"
#include "game/histories.h"
#include "game/league_visit.h"
#include "game/loans.h"
#include "game/menu.h"
#include "game/money.h"
#include "game/prompts.h"
#include "game/risks.h"
#include "game/selling.h"
#include "game/settings.h"
#include "game/statistics.h"

namespace game {
namespace {

// Purchase opens only when at least one entry is affordable; a bankrupt company's price of 0
// counts.
void Purchase(data::Session& session) {
  int dearer = 0;
  for (int i = 1; i <= kEntries; ++i) {
    if (session.market.price[i] > session.player.cash) ++dearer;
  }
  if (dearer != kEntries) {
    BuyShares(session);
    return;
  }
  ArrowLine(session.door, kInformationArrow, "You Do Not Have Enough Money To Buy Anything.",
            door::kLightCyan);
}

void Wait(data::Session& session) { session.turnEnded = true; }

// The caller's own statistics: saved first, so that the record shown is the current one.
void YourStatistics(data::Session& session) {
  Effect(session, [&](const data::LockHeld& held) {
    data::SaveGame(session, data::SaveMode::kNormal, held);
  });
  ShowStatistics(session);
}

// Quitting costs no turn: the turn loop takes back the one added here.
void Quit(data::Session& session) {
  door::Door& door = session.door;
  door::NewLine(door);
  if (AskYesNo(door, "[ Exit Bullvane ] ", MarkerColour::kTwice)) {
    session.turnEnded = true;
    session.turnsLeft += 1;
    session.sessionOver = true;
  } else {
    door::NewLine(door);
    session.turnEnded = false;
  }
}

void OnlineDocumentation(data::Session& session) {
  door::ClearScreen(session.door);
  door::ShowTextFile(session.door, "BULV.DOC");
}

constexpr Command kCommands[] = {
    {kPurchaseCommand, Purchase},
    {kSellCommand, SellShares},
    {kRiskCommand, TakeRisk},
    {kViewCompanyCommand, CompanyDetail},
    {kWaitCommand, Wait},
    {kLoanCommand, TakeLoan},
    {kStatisticsCommand, YourStatistics},
    {kHistoriesCommand, ShowCompanyHistories},
    {kExamineCommand, Examine},
    {kForceSaleCommand, ForceSale},
    {kMoneyCommand, SendMoney},
    {kQuitCommand, Quit},
    {kSettingsCommand, PersonalSettings},
    {kInformationCommand, ShowInformation},
    {kDocumentationCommand, OnlineDocumentation},
    {kMenuCommand, ShowMenu},
    {kBrokersCommand, ShowBrokersOnline},   // a key only while several callers may play at once
    {kHallOfFameCommand, ShowHallOfFame},   // a key only while the hall of fame holds a game
    {kLeagueCommand, ShowLeagueStandings},  // a key only on a board of a league
};

}  // namespace

void RunCommand(data::Session& session, int number) {
  for (const Command& command : kCommands) {
    if (command.number == number) {
      command.run(session);
      return;
    }
  }
}

}  // namespace game
