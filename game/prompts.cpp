// The screen idiom of the game's dialogs.

#include "game/prompts.h"

#include "door/input.h"

namespace game {
namespace {

constexpr int kListedNumberDigits = 2;
constexpr int kAmountDigits = 8;
constexpr std::string_view kYesNoMarker = "--==> [Y/N] <==--";
constexpr std::string_view kYesNoKeys = "YNyn";

bool ReadYes(door::Door& door) { return door::WaitKeyIn(door, kYesNoKeys) == 'Y'; }

}  // namespace

void PrintArrow(door::Door& door, int colour) {
  door::SetColour(door, colour);
  door::Print(door, kArrow);
}

void ArrowLine(door::Door& door, int arrowColour, std::string_view text, int textColour) {
  PrintArrow(door, arrowColour);
  door::SetColour(door, textColour);
  door::PrintLine(door, text);
}

void InfoLine(door::Door& door, std::string_view text) { ArrowLine(door, kInformationArrow, text); }

void WarningLine(door::Door& door, std::string_view text) { ArrowLine(door, kWarningArrow, text); }

void PrintCashField(data::Session& session) {
  door::SetColour(session.door, door::kGreen);
  door::Print(session.door, "[ $ " + door::NumberText(session.player.cash) + " ] ");
}

bool AskYesNo(door::Door& door, std::string_view question, MarkerColour marker) {
  door::SetColour(door, door::kYellow);
  door::Print(door, question);
  door::SetColour(door, door::kLightMagenta);
  door::Print(door, kYesNoMarker);
  if (marker == MarkerColour::kTwice) door::SetColour(door, door::kLightMagenta);
  return ReadYes(door);
}

bool AskYesNoWithCash(data::Session& session, std::string_view question) {
  PrintCashField(session);
  const bool yes = AskYesNo(session.door, question);
  door::NewLine(session.door);
  return yes;
}

bool AskYesNoAfterArrow(door::Door& door, std::string_view question) {
  PrintArrow(door);
  door::SetColour(door, door::kWhite);
  door::Print(door, question);
  return ReadYes(door);
}

int AskListedNumber(door::Door& door, std::string_view question, std::string_view listHint) {
  door::SetColour(door, door::kYellow);
  door::Print(door, question);
  door::SetColour(door, door::kWhite);
  door::Print(door, listHint);
  door::SetColour(door, door::kLightMagenta);
  door::Print(door, kPromptArrow);
  return Trunc(door::ReadNumber(door, kListedNumberDigits));
}

Real48 AskAmount(data::Session& session, const AmountQuestion& question) {
  door::Door& door = session.door;
  while (true) {
    if (question.lineEndFirst) door::NewLine(door);
    if (question.cashField) PrintCashField(session);
    for (const PromptField& field : question.fields) {
      door::SetColour(door, field.colour);
      door::Print(door, field.text);
    }
    door::SetColour(door, door::kLightMagenta);
    door::Print(door, kPromptArrow);
    const Real48 answer = door::ReadNumber(door, kAmountDigits);
    if (answer != Real48(0) || question.closesNothing) {
      door::SetColour(door, door::kLightMagenta);
      door::PrintLine(door, question.closing);
    }
    if (answer == Real48(0) && question.nothingAlwaysTaken) return answer;
    if (answer >= Real48(0) && answer <= question.max) return answer;
  }
}

std::string_view EraseTypedNumber(int number) { return number > 9 ? "\b\b" : "\b"; }

void EchoChoice(door::Door& door, std::string_view erase, std::string_view text,
                std::string_view closing) {
  door::Print(door, erase);
  door::SetColour(door, door::kWhite);
  door::Print(door, text);
  door::SetColour(door, door::kLightMagenta);
  door::PrintLine(door, closing);
}

void EchoChosenName(door::Door& door, int number, std::string_view name) {
  EchoChoice(door, EraseTypedNumber(number), name, " <==-- ");
}

bool AsksPlayerAgain(const data::Session& session, int number) {
  return number == session.currentRecord || number < 0 || number > session.playerCount ||
         number > session.playerNames.size();
}

void ProgressDot(door::Door& door) {
  door::SetColour(door, door::kLightCyan);
  door::Print(door, ".");
}

}  // namespace game
