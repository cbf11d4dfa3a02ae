#pragma once
// The screen idiom of the game's dialogs, sent alike by every dialog, byte for byte: the arrows,
// the information and warning lines, the caller's cash field, the yes/no questions, a number
// question with what its "?" lists, the amount questions, the echo of a chosen name over the number
// typed for it, the check of a player number, and the progress dot.

#include <string>
#include <string_view>
#include <vector>

#include "data/session.h"
#include "door/door.h"
#include "door/output.h"

namespace game {

// --- Arrows and arrow lines ---

inline constexpr std::string_view kArrow = door::kArrow;    // starts an information line
inline constexpr std::string_view kPromptArrow = "--==> ";  // ends a question; the answer follows

// The arrow's colour: magenta on information lines, light red on news, notices and warnings.
inline constexpr int kInformationArrow = door::kLightMagenta;
inline constexpr int kWarningArrow = door::kLightRed;

// The arrow alone in `colour`, at the start of a line that goes on.
void PrintArrow(door::Door& door, int colour = kInformationArrow);

// An arrow line: the arrow in `arrowColour`, then `text` in `textColour` and the line end.
void ArrowLine(door::Door& door, int arrowColour, std::string_view text,
               int textColour = door::kYellow);
// An information line: the magenta arrow and the text in yellow.
void InfoLine(door::Door& door, std::string_view text);
// A warning line: the light red arrow and the text in yellow.
void WarningLine(door::Door& door, std::string_view text);

// --- Questions ---

// "[ $ cash ] " in green, the caller's cash before a question.
void PrintCashField(data::Session& session);

// Whether the marker's magenta is selected once more before the key is read (a colour sequence sent
// twice): so the exit question and the offers of a message and of the rankings at the end of a
// visit.
enum class MarkerColour { kOnce, kTwice };

// A yes/no question: `question` in yellow and "--==> [Y/N] <==--" in magenta; then the answer,
// with no line end. True for Y.
[[nodiscard]] bool AskYesNo(door::Door& door, std::string_view question,
                            MarkerColour marker = MarkerColour::kOnce);

// The cash field and AskYesNo; then the line end. True for Y.
[[nodiscard]] bool AskYesNoWithCash(data::Session& session, std::string_view question);

// The magenta arrow and `question` in white, which carries its own "[Y/N]"; then the answer, with
// no line end. True for Y.
[[nodiscard]] bool AskYesNoAfterArrow(door::Door& door, std::string_view question);

// A question for a number of one or two digits: `question` in yellow, `listHint` (what "?" shows)
// in white, the prompt arrow; then the typed number (door::kListRequest for "?", 0 for "Q" or
// nothing).
int AskListedNumber(door::Door& door, std::string_view question, std::string_view listHint);

// One bracketed field of a question, in its colour.
struct PromptField {
  int colour;
  std::string text;
};

// An amount question: a quantity to buy, sell or force from another player, a sum to send or to
// borrow. The fields before the prompt arrow and the closing after the answer differ; the loop is
// the same.
struct AmountQuestion {
  bool lineEndFirst = false;  // every asking starts with a line end
  bool cashField = false;     // the caller's cash before the fields
  std::vector<PromptField> fields;
  Real48 max;
  std::string_view closing = " <==--           ";  // in magenta after the answer, and a line end
  bool closesNothing = true;        // the closing follows an answer of 0 (also "Q" or nothing) too
  bool nothingAlwaysTaken = false;  // 0 gives up even when max is below 0
};

// Asks `question` until the answer (up to eight digits) lies in 0..max, or is 0 where that is
// always taken; "?" asks again.
[[nodiscard]] Real48 AskAmount(data::Session& session, const AmountQuestion& question);

// --- Answers ---

// The backspaces that step back over a number of one or two digits just typed, so that the chosen
// name overwrites it.
std::string_view EraseTypedNumber(int number);

// A choice shown over the answer typed for it: `erase` (the backspaces), `text` in white, then
// `closing` in magenta and the line end.
void EchoChoice(door::Door& door, std::string_view erase, std::string_view text,
                std::string_view closing);

// The chosen name in white over the number typed for it, closed by " <==-- " and the line end.
void EchoChosenName(door::Door& door, int number, std::string_view name);

// A player number that is asked again: the caller's own number, a negative answer (the list request
// among them) or a number past the roster. 0 (none) is taken.
bool AsksPlayerAgain(const data::Session& session, int number);

// --- Work in progress ---

// A "." in cyan, one step of the work before the rankings are shown.
void ProgressDot(door::Door& door);

}  // namespace game
