#pragma once
// The pieces that the Purchase and Sell dialogs share: the entry prompt with its refusals, the list
// prompt behind its "?", the echo of a chosen entry and the quantity prompt.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/session.h"

namespace game {

// An entry number of the board: a company 1..17 or an instrument 18..20.
bool IsEntry(int k);

// "[ $ cash ] [ Company Number ] [ ? = List ] --==> ", then the typed entry number (2 digits at
// most; -2 for "?", 0 for "Q" or nothing).
int AskEntryNumber(data::Session& session);

// Why a chosen entry is refused at the entry prompt, or nothing when it may be traded.
using EntryRefusal = std::function<std::optional<std::string>(int entry)>;

// The entry prompt, asked until `accepted` takes an answer that was neither refused nor the list
// request: a chosen entry is echoed and, when `refusal` gives a reason, refused with it; "?" opens
// the list prompt; a blank line closes every pass.
int ChooseEntry(data::Session& session, const EntryRefusal& refusal,
                const std::function<bool(int answer)>& accepted);

// The chosen entry's name over its typed number, closed by " <==--", and a blank line.
void EchoChosenEntry(data::Session& session, int entry);

// A refusal at the entry prompt: a red arrow and the text in white.
void RefuseEntry(data::Session& session, std::string_view text);

// The list prompt that "?" opens at the entry prompt: one entry's row or the whole board; the entry
// prompt comes again afterwards.
void AskCompanyList(data::Session& session);

// The quantity prompt, asked until the answer lies in 0..max; sets turnEnded when it is not 0.
Real48 AskQuantity(data::Session& session, int entry, Real48 max);

// How a trade's effect went on the market as it stood (with one caller at a time it is always
// done). Its checks come in the order of the dialog's, and a check that fails does what the dialog
// does when its question is answered with nothing.
enum class TradeOutcome {
  kDone,        // made
  kPriceMoved,  // not made: the price moved since the question (the caller is asked again)
  kGone,        // not made: what was chosen could no longer be chosen (a line has said why)
  kCut,         // made as a trade of nothing: the quantity could no longer be given (a line has
                // said why), and control is looked at as after an answer of 0
};

// Whether the outcome changed the game (and is written).
inline bool Made(TradeOutcome outcome) {
  return outcome == TradeOutcome::kDone || outcome == TradeOutcome::kCut;
}

// The price of company `entry` moved between the question and the effect: the new price is shown
// and the caller asked once more whether to trade `q` shares at it, `verb` ("[ Buy ", "[ Sell ")
// opening the question. True for Y.
bool AgreeToNewPrice(data::Session& session, int entry, Real48 q, Real48 price,
                     std::string_view verb);

// A trade of `q` shares of company `entry`, asked at `price`, made by `trade` as an effect on the
// market as it stands. While the price has moved under the question the caller is shown the new
// one and asked once more (`verb` opens the question); an answer of N trades nothing. A trade that
// could no longer be made costs no turn.
using Trade = TradeOutcome (*)(data::Session& session, int entry, Real48 q, Real48 price,
                               const data::LockHeld& held);
void TradeUntilSettled(data::Session& session, int entry, Real48 q, Real48 price,
                       std::string_view verb, Trade trade);

}  // namespace game
