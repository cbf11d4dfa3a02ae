// Pieces that many dialogs send alike.

#include "game/prompts.h"

#include <string>

#include "data/message_file.h"
#include "door/input.h"
#include "door/output.h"

namespace game {

constexpr int kListedNumberDigits = 2;

void PrintCashField(data::Session& session) {
  door::SetColour(session.door, 5);
  door::Print(session.door, "[ $ " + door::NumberText(session.player.cash) + " ] ");
}

bool AskYesNo(door::Door& door, std::string_view question) {
  door::SetColour(door, 2);
  door::Print(door, question);
  door::SetColour(door, 3);
  door::Print(door, "--==> [Y/N] <==--");
  return door::WaitKeyIn(door, "YNyn") == 'Y';
}

bool AskYesNoMagentaAgain(door::Door& door, std::string_view question) {
  door::SetColour(door, 2);
  door::Print(door, question);
  door::SetColour(door, 3);
  door::Print(door, "--==> [Y/N] <==--");
  door::SetColour(door, 3);
  return door::WaitKeyIn(door, "YNyn") == 'Y';
}

bool AskYesNoWithCash(data::Session& session, std::string_view question) {
  PrintCashField(session);
  const bool yes = AskYesNo(session.door, question);
  door::NewLine(session.door);
  return yes;
}

bool AskYesNoAfterArrow(door::Door& door, std::string_view question) {
  door::SetColour(door, 3);
  door::Print(door, "---===> ");
  door::SetColour(door, 0);
  door::Print(door, question);
  return door::WaitKeyIn(door, "YNyn") == 'Y';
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

void ArrowLine(door::Door& door, int arrowColour, std::string_view text) {
  door::SetColour(door, arrowColour);
  door::Print(door, "---===> ");
  door::SetColour(door, 2);
  door::PrintLine(door, text);
}

void InfoLine(door::Door& door, std::string_view text) { ArrowLine(door, 3, text); }

void WarningLine(door::Door& door, std::string_view text) { ArrowLine(door, 6, text); }

void ProgressDot(door::Door& door) {
  door::SetColour(door, 1);
  door::Print(door, ".");
}

void PostNews(door::Door& door, std::string_view text) {
  data::PostMessage(door, data::kNewsAddressee, text, data::kPostReuse);
}

}  // namespace game
