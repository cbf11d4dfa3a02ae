// Command E: for a fee of one eighteenth of his cash the caller sees another player's statistics,
// and that player is told who looked.

#include "game/examine.h"

#include <string>

#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/news.h"
#include "game/prompts.h"
#include "game/roster.h"
#include "game/statistics.h"

namespace game {
namespace {

constexpr int kFeeDivisor = 18;
constexpr int kPlayerNumberDigits = 2;

// The number of the player to examine, 0 for none; the roster has been shown.
int ChooseExamined(data::Session& session) {
  door::Door& door = session.door;
  int n = 0;
  do {
    door::NewLine(door);
    door::SetColour(door, door::kYellow);
    door::Print(door, "[ Examine Player Number ] ");
    door::SetColour(door, door::kLightMagenta);
    door::Print(door, kPromptArrow);
    n = Trunc(door::ReadNumber(door, kPlayerNumberDigits));
  } while (AsksPlayerAgain(session, n));
  return n;
}

// The fee is paid, player n is told, and his record is read for the statistics.
void ExaminePlayer(data::Session& session, int n, Real48 fee, const data::LockHeld& held) {
  door::Door& door = session.door;
  const std::string& examined = session.playerNames[n];
  if (examined != data::kSentinelName) {
    PostNotice(door, examined, door.caller.CallerName + " Examined Your Stats.", data::kPostReuse,
               held);
  }
  session.turnEnded = true;
  session.player.cash -= fee;
  session.recordBuffer = data::ReadPlayerRecord(door, n - 1);
  door::NewLine(door);
}

void OfferExamination(data::Session& session) {
  door::Door& door = session.door;
  const Real48 fee = session.player.cash / Real48(kFeeDivisor);
  const bool wanted =
      AskYesNoWithCash(session, "To Examine It Will Cost [ $ " + door::NumberText(fee) + " ] ");
  door::NewLine(door);
  if (!wanted) return;
  ShowPlayerList(session);
  const int n = ChooseExamined(session);
  if (n == 0) return;
  // The fee is a share of the cash as it stands when the examination is made: when the cash has
  // moved since the question (a gift, a forced sale), the new fee is asked for once more.
  Real48 asked = fee;
  while (true) {
    Real48 feeNow;
    const bool made = TryEffect(session, [&](const data::LockHeld& held) {
      feeNow = session.player.cash / Real48(kFeeDivisor);
      if (feeNow != asked) return false;
      ExaminePlayer(session, n, asked, held);
      return true;
    });
    if (made) return;
    asked = feeNow;
    InfoLine(door, "The Fee Is Now $ " + door::NumberText(asked) + ".");
    const bool still = AskYesNoWithCash(session, "[ Examine At The New Fee ] ");
    door::NewLine(door);
    if (!still) return;
  }
}

void RefuseOnlyPlayer(data::Session& session) {
  door::Door& door = session.door;
  PrintArrow(door);
  door::SetColour(door, door::kYellow);
  door::Print(door, "Option Unavailable. You Are The Only Player ");
  door::SetColour(door, door::kLightMagenta);
  door::Print(door, "<===--- ");
  session.turnEnded = false;
}

}  // namespace

void Examine(data::Session& session) {
  ExamineBroker(session);
  if (session.turnEnded) ShowStatistics(session);
}

void ExamineBroker(data::Session& session) {
  int count = 0;
  UnderGameLock(session, [&] {
    data::LoadPlayerNames(session);
    count = data::CountPlayerRecords(session.door);
  });
  if (count > 1) {
    OfferExamination(session);
  } else if (count == 1) {
    RefuseOnlyPlayer(session);
  }
  door::NewLine(session.door);
}

}  // namespace game
