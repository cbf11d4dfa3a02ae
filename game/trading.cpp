// The pieces that the Purchase and Sell dialogs share.

#include "game/trading.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/market_board.h"
#include "game/prompts.h"

namespace game {
namespace {

using door::NewLine;
using door::NumberText;
using door::Print;
using door::PrintLine;
using door::SetColour;

void QuantityTitle(data::Session& session, int k) {
  door::Door& door = session.door;
  switch (k) {
    case kCertificates:
      SetColour(door, 3);
      Print(door, "[ $1000 Certificates ] ");
      break;
    case kBonds:
      SetColour(door, 3);
      Print(door, "[ $5000 Bonds ] ");
      break;
    case kGold:
      SetColour(door, 3);
      Print(door, "[ $10000 Blocks of Gold ] ");
      break;
    default:
      SetColour(door, 2);
      Print(door, "[ " + session.market.companyName[k] + " ] ");
  }
}

}  // namespace

bool IsEntry(int k) { return k >= 1 && k <= kEntries; }

int AskEntryNumber(data::Session& session) {
  PrintCashField(session);
  return AskListedNumber(session.door, "[ Company Number ] ", "[ ? = List ] ");
}

void EchoChosenEntry(data::Session& session, int entry) {
  door::Door& door = session.door;
  Print(door, EraseTypedNumber(entry));
  SetColour(door, 0);
  Print(door, session.market.companyName[entry]);
  SetColour(door, 3);
  PrintLine(door, " <==--");
  NewLine(door);
}

void RefuseEntry(data::Session& session, std::string_view text) {
  door::Door& door = session.door;
  SetColour(door, 6);
  Print(door, "---===> ");
  SetColour(door, 0);
  Print(door, text);
  NewLine(door);
}

void AskCompanyList(data::Session& session) {
  door::Door& door = session.door;
  int m = 0;
  do {
    SetColour(door, 0);
    Print(door, "\bList ");
    SetColour(door, 3);
    PrintLine(door, "<==--");
    NewLine(door);
    m = AskListedNumber(door, "[ List Company (1-20) ] ", "[ ? Full List ] ");
  } while (!(m > -3 && m <= kEntries));

  if (m == -2) {
    Print(door, "\b");
    SetColour(door, 0);
    Print(door, "Full List ");
    SetColour(door, 3);
    PrintLine(door, "<==--");
    NewLine(door);
    ShowCompanyBoard(session, kWholeBoard);
  } else if (m >= 1) {
    EchoChosenEntry(session, m);
    ShowCompanyBoard(session, m);
  }
}

int ChooseEntry(data::Session& session, const EntryRefusal& refusal,
                const std::function<bool(int answer)>& accepted) {
  while (true) {
    const int k = AskEntryNumber(session);
    bool rejected = false;
    if (IsEntry(k)) {
      EchoChosenEntry(session, k);
      if (const std::optional<std::string> reason = refusal(k)) {
        RefuseEntry(session, *reason);
        rejected = true;
      }
    }
    if (k == -2) {
      AskCompanyList(session);
      rejected = true;
    }
    NewLine(session.door);
    if (!rejected && accepted(k)) return k;
  }
}

Real48 AskQuantity(data::Session& session, int entry, Real48 max) {
  door::Door& door = session.door;
  Real48 q;
  do {
    QuantityTitle(session, entry);
    SetColour(door, 5);
    Print(door, "[ " + NumberText(max) + " Max ] ");
    SetColour(door, 3);
    Print(door, "--==> ");
    q = door::ReadNumber(door, 8);
    if (q != Real48(0)) {
      SetColour(door, 3);
      PrintLine(door, " <==--            ");
    }
    session.turnEnded = q != Real48(0);
  } while (!(q >= Real48(0) && q <= max));
  return q;
}

}  // namespace game
