// Pieces that many dialogs send alike.

#include "game/prompts.h"

#include <string>

#include "door/input.h"
#include "door/output.h"

namespace game {

constexpr int kListedNumberDigits = 2;

void PrintCashField(data::Session& session) {
  door::SetColour(session.door, 5);
  door::Print(session.door, "[ $ " + door::NumberText(session.player.cash) + " ] ");
}

bool AskYesNoWithCash(data::Session& session, std::string_view question) {
  door::Door& door = session.door;
  PrintCashField(session);
  door::SetColour(door, 2);
  door::Print(door, question);
  door::SetColour(door, 3);
  door::Print(door, "--==> [Y/N] <==--");
  const char answer = door::WaitKeyIn(door, "YNyn");
  door::NewLine(door);
  return answer == 'Y';
}

int AskListedNumber(door::Door& door, std::string_view question, std::string_view listHint) {
  door::SetColour(door, 2);
  door::Print(door, question);
  door::SetColour(door, 0);
  door::Print(door, listHint);
  door::SetColour(door, 3);
  door::Print(door, "--==> ");
  return Trunc(door::ReadNumber(door, kListedNumberDigits));
}

std::string_view EraseTypedNumber(int number) { return number > 9 ? "\b\b" : "\b"; }

void EchoChosenName(door::Door& door, int number, std::string_view name) {
  door::Print(door, EraseTypedNumber(number));
  door::SetColour(door, 0);
  door::Print(door, name);
  door::SetColour(door, 3);
  door::PrintLine(door, " <==-- ");
}

bool AsksPlayerAgain(const data::Session& session, int number) {
  return number == session.currentRecord || number < 0 || number > session.playerCount ||
         number > session.playerNames.size();
}

void InfoLine(door::Door& door, std::string_view text) {
  door::SetColour(door, 3);
  door::Print(door, "---===> ");
  door::SetColour(door, 2);
  door::PrintLine(door, text);
}

void WarningLine(door::Door& door, std::string_view text) {
  door::SetColour(door, 6);
  door::Print(door, "---===> ");
  door::SetColour(door, 2);
  door::PrintLine(door, text);
}

}  // namespace game
