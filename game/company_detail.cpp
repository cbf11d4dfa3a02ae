// "View Company": one entry's row of the board, or the whole board for "?". Viewing never uses a
// turn.

#include "game/company_detail.h"

#include "door/input.h"
#include "door/output.h"
#include "game/market_board.h"
#include "game/prompts.h"

namespace game {

void CompanyDetail(data::Session& session) {
  door::Door& door = session.door;
  int k = 0;
  do {
    PrintCashField(session);
    k = AskListedNumber(door, "[ Company # ] ", "[ ? = Full List ] ");
    if (k == door::kListRequest) {
      door::ClearScreen(door);
      door::NewLine(door);
      ShowCompanyBoard(session, kWholeBoard);
      k = 0;
    }
    if (k >= 1 && k <= kEntries) {
      EchoChosenName(door, k, session.market.companyName[k]);
      door::NewLine(door);
      door::NewLine(door);
      ShowCompanyBoard(session, k);
    }
    session.turnEnded = false;
  } while (k > kEntries);  // a number past the last entry asks again
}

}  // namespace game
