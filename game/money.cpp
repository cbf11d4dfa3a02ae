// Command M: the player gives part or all of his cash to another player. The receiver's record is
// credited at once and he finds a notice at his next visit; the gift never uses up the turn.

#include "game/money.h"

#include <string>

#include "data/effect_world.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/news.h"
#include "game/prompts.h"
#include "game/roster.h"

namespace game {
namespace {

// The receiver's number, or 0 when the player gives up. The own number, numbers beyond the roster
// and the list request are asked again.
int ChooseReceiver(data::Session& session) {
  door::Door& door = session.door;
  int n = 0;
  do {
    door::NewLine(door);
    // The roster as it is when the number is asked: a player who arrived since the visit began is
    // one to give to as well.
    UnderGameLock(session, [&] { data::LoadPlayerNames(session); });
    n = AskListedNumber(door, "[ Send Money To Player Number ] ", "[ ? = List ] ");
    if (n == door::kListRequest) {
      door::Print(door, "\b");
      door::SetColour(door, door::kWhite);
      door::PrintLine(door, "List");
      ShowPlayerList(session);
    }
  } while (AsksPlayerAgain(session, n));
  return n;
}

// The amount, at most the player's cash; 0 (also "Q" or an empty entry) gives up. A player in debt
// can only give up, so 0 always ends the question.
Real48 ChooseAmount(data::Session& session, const std::string& receiver) {
  return AskAmount(session, {.cashField = true,
                             .fields = {{door::kYellow, "[ Send " + receiver + " How Much ] "}},
                             .max = session.player.cash,
                             .nothingAlwaysTaken = true});
}

// The gift, made on the cash as it stands: a gift larger than that sends nothing (false).
bool Give(data::Session& session, int n, Real48 amount, const data::LockHeld& held) {
  door::Door& door = session.door;
  const std::string& receiver = session.playerNames[n];
  if (amount > session.player.cash) {
    WarningLine(door, "You No Longer Have $ " + door::NumberText(amount) + ". Nothing Was Sent.");
    return false;
  }

  const bool written = data::ChangePlayerRecord(
      door, n - 1,
      [amount](data::PlayerRecord& record) {
        record.cash += amount;
        return true;
      },
      held);
  if (!written) return false;
  session.player.cash -= amount;

  door::NewLine(door);
  InfoLine(door, receiver + " Says Thank You.");
  PostNotice(door, receiver,
             door.caller.CallerName + " Sent You $ " + door::NumberText(amount) + " ",
             data::kPostReuse, held);
  return true;
}

}  // namespace

void SendMoney(data::Session& session) {
  door::Door& door = session.door;
  if (AskYesNoWithCash(session, "[ Sending Money ] ")) {
    const int n = ChooseReceiver(session);
    if (n != 0) {
      EchoChosenName(door, n, session.playerNames[n]);
      door::NewLine(door);

      const Real48 amount = ChooseAmount(session, session.playerNames[n]);
      if (amount != Real48(0))
        TryEffect(session,
                  [&](const data::LockHeld& held) { return Give(session, n, amount, held); });
    }
  }
  door::PrintLine(door, "");
}

}  // namespace game
