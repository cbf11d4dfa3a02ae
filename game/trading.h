#pragma once
// The pieces that the Purchase and Sell dialogs share: the entry prompt, the list prompt behind its
// "?", the echo of a chosen entry and the quantity prompt.

#include <string_view>

#include "data/session.h"

namespace game {

// "[ $ cash ] [ Company Number ] [ ? = List ] --==> ", then the typed entry number (2 digits at most;
// -2 for "?", 0 for "Q" or nothing).
int AskEntryNumber(data::Session& session);

// The backspaces that step back over a number of one or two digits just typed, so that the chosen
// name overwrites it.
std::string_view EraseTypedNumber(int number);

// The chosen entry's name over its typed number, closed by " <==--", and a blank line.
void EchoChosenEntry(data::Session& session, int entry);

// A refusal at the entry prompt: a red arrow and the text in white.
void RefuseEntry(data::Session& session, std::string_view text);

// The list prompt that "?" opens at the entry prompt: one entry's row or the whole board; the entry
// prompt comes again afterwards.
void AskCompanyList(data::Session& session);

// The quantity prompt, asked until the answer lies in 0..max; sets turnEnded when it is not 0.
Real48 AskQuantity(data::Session& session, int entry, Real48 max);

}  // namespace game
