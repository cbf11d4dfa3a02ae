// The end of a visit: the messages offered, the board and the rankings, the closing save and the
// way back to the BBS.

#include "game/visit_end.h"

#include <string_view>

#include "data/player_file.h"
#include "data/session.h"
#include "door/exits.h"
#include "door/output.h"
#include "door/viewer.h"
#include "game/command_numbers.h"
#include "game/effects.h"
#include "game/market_board.h"
#include "game/messages.h"
#include "game/node_visit.h"
#include "game/prompts.h"
#include "game/rankings.h"

namespace game {
namespace {

using door::NewLine;
using door::Print;
using door::SetColour;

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
// file; each record shows a progress dot before it is revalued and one after (the first record's
// second dot comes with the second record's, the last one's after the pass).
void RevaluePlayers(data::Session& session) {
  door::Door& door = session.door;
  Effect(session, [&](const data::LockHeld& held) {
    data::RewritePlayerRecords(
        door,
        [&](int k, data::PlayerRecord& record) {
          if (k > 0) ProgressDot(door);  // the record before has been revalued
          ProgressDot(door);
          record.netWorth = data::NetWorthAt(record.cash, record.holdings, session.market.price);
          session.recordBuffer = record;
          return true;
        },
        held);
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

}  // namespace

void EndSession(data::Session& session) {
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
  door.visitLog.ending =
      session.command == kQuitCommand ? door::Ending::kQuit : door::Ending::kLastTurn;
  door::ReturnToBbs(door, session.bbsName);
}

}  // namespace game
