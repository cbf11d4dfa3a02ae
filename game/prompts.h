#pragma once
// Pieces that many dialogs send alike, byte for byte: the caller's cash field, the yes/no questions
// (plain, beside the cash field, after an arrow), a number question with what its "?" lists, the
// echo of a chosen name over the number typed for it, the check of a player number, the arrow lines
// of information and warning, and the progress dot; and the posting of a news item.

#include <string_view>

#include "data/session.h"
#include "door/door.h"

namespace game {

// "[ $ cash ] " in green, the caller's cash before a question.
void PrintCashField(data::Session& session);

// `question` in yellow and the yes/no marker in magenta; then the answer, with no line end. True
// for Y.
bool AskYesNo(door::Door& door, std::string_view question);

// As AskYesNo, with magenta sent once more before the answer is read: the exit question and the
// offers of a message and of the rankings at the end of a visit.
bool AskYesNoMagentaAgain(door::Door& door, std::string_view question);

// The cash field and AskYesNo; then the line end. True for Y.
bool AskYesNoWithCash(data::Session& session, std::string_view question);

// "---===> " in magenta and `question` in white, which carries its own "[Y/N]"; then the answer,
// with no line end. True for Y.
bool AskYesNoAfterArrow(door::Door& door, std::string_view question);

// A question for a number of one or two digits: `question` in yellow, `listHint` (what "?" shows)
// in white, the arrow; then the typed number (-2 for "?", 0 for "Q" or nothing).
int AskListedNumber(door::Door& door, std::string_view question, std::string_view listHint);

// The backspaces that step back over a number of one or two digits just typed, so that the chosen
// name overwrites it.
std::string_view EraseTypedNumber(int number);

// The chosen name in white over the number typed for it, closed by " <==-- " and the line end.
void EchoChosenName(door::Door& door, int number, std::string_view name);

// A player number that is asked again: the caller's own number, a negative answer (the list request
// among them) or a number past the roster. 0 (none) is taken.
bool AsksPlayerAgain(const data::Session& session, int number);

// "---===> " in `arrowColour`, then a line of text in yellow.
void ArrowLine(door::Door& door, int arrowColour, std::string_view text);
// "---===> " in magenta, then a line of text in yellow.
void InfoLine(door::Door& door, std::string_view text);
// "---===> " in red, then a line of text in yellow.
void WarningLine(door::Door& door, std::string_view text);

// A "." in cyan, one step of the work before the rankings are shown.
void ProgressDot(door::Door& door);

// `text` posted to the news in BULV.MSG: dropped when a record holds it already, else put in the
// first free record.
void PostNews(door::Door& door, std::string_view text);

}  // namespace game
