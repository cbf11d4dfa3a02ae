// "View Company": one entry's row of the board, or the whole board for "?". Viewing never uses a turn.

#include "door/input.h"
#include "door/output.h"
#include "game/market_board.h"
#include "game/session_driver.h"
#include "game/trading.h"

namespace game {

void CompanyDetail(data::Session& session) {
  door::Door& door = session.door;
  int k = 0;
  do {
    door::SetColour(door, 5);
    door::Print(door, "[ $ " + door::NumberText(session.player.cash) + " ] ");
    door::SetColour(door, 2);
    door::Print(door, "[ Company # ] ");
    door::SetColour(door, 0);
    door::Print(door, "[ ? = Full List ] ");
    door::SetColour(door, 3);
    door::Print(door, "--==> ");
    k = Trunc(door::ReadNumber(door, 2));
    if (k == -2) {
      door::ClearScreen(door);
      door::NewLine(door);
      ShowCompanyBoard(session, kWholeBoard);
      k = 0;
    }
    if (k >= 1 && k <= kEntries) {
      door::Print(door, EraseTypedNumber(k));
      door::SetColour(door, 0);
      door::Print(door, session.market.companyName[k]);
      door::SetColour(door, 3);
      door::PrintLine(door, " <==-- ");
      door::NewLine(door);
      door::NewLine(door);
      ShowCompanyBoard(session, k);
    }
    session.turnEnded = false;
  } while (k > kEntries);  // a number past the last entry asks again
}

}  // namespace game
