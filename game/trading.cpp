// The pieces that the Purchase and Sell dialogs share.

#include "game/trading.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/market_board.h"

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

int AskEntryNumber(data::Session& session) {
  door::Door& door = session.door;
  SetColour(door, 5);
  Print(door, "[ $ " + NumberText(session.player.cash) + " ] ");
  SetColour(door, 2);
  Print(door, "[ Company Number ] ");
  SetColour(door, 0);
  Print(door, "[ ? = List ] ");
  SetColour(door, 3);
  Print(door, "--==> ");
  return Trunc(door::ReadNumber(door, 2));
}

std::string_view EraseTypedNumber(int number) { return number > 9 ? "\b\b" : "\b"; }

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
    SetColour(door, 2);
    Print(door, "[ List Company (1-20) ] ");
    SetColour(door, 0);
    Print(door, "[ ? Full List ] ");
    SetColour(door, 3);
    Print(door, "--==> ");
    m = Trunc(door::ReadNumber(door, 2));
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
