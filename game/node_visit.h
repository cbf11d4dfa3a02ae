#pragma once
// A visit among several callers at once (the sysop's BULVNODE.CFG above 1): the seat it takes for
// its whole run, the refusals at the door (every seat taken, the caller's name playing on another
// node), what its seat says the caller is doing, and what the other brokers did and wrote while he
// was busy. With one caller at a time none of this shows.

#include <string_view>
#include <vector>

#include "data/seats.h"
#include "data/session.h"
#include "data/whole_game.h"

namespace game {

using data::InUse;

// Another node's game (or every seat of it) or the sysop's reroll holds the game: the caller is
// told to try again later and goes back to the board, nothing written.
[[noreturn]] void RefuseGameInUse(data::Session& session, InUse why);

// Takes a seat for this visit, under the game lock (taken for it): the caller's name must not be
// playing on another node, and a seat must be free; else the caller goes back to the board with the
// screen that says which. The visit's node is NodeOfVisit's; one that differs from the BBS's is
// noted in the visit log ("node-taken"). The first visit to arrive when nobody plays begins a
// session of its own: the shared flags of the one before are cleared.
void TakeSeat(data::Session& session);

// The node a visit is shown and addressed by, so that no two callers in the game share one: the
// node the BBS gave (`givenNode`, from the drop file or the environment; 0 for none) unless another
// caller `present` holds it, else its seat's number, else the lowest number nobody holds.
int NodeOfVisit(int givenNode, int seat, const std::vector<data::Presence>& present);

// What a seat says from the caller's last save on (the closing screens): his visit changes the
// market no more.
inline constexpr std::string_view kLeaving = "Leaving";

// What the caller's seat says he is doing: "At The Prompt", a command's word. Nothing with one
// caller.
void ShowDoing(data::Session& session, std::string_view doing, const data::LockHeld& held);

// Before the command prompt, in its effect: how many trades other brokers made since the caller's
// last command, and the notes that wait for him. Nothing with one caller.
void TellOfOtherBrokers(data::Session& session, const data::LockHeld& held);

// Whether a note waits for the caller (a glance without the lock, for the key wait at the prompt).
bool NoteWaiting(data::Session& session);

// The notes that wait for the caller, taken from the file under the game lock, shown in the middle
// of his current line (the prompt he waits at is shown again after them).
void DeliverNotes(data::Session& session);

// Whether any other visit is in progress in the game and not yet leaving (past its last save).
bool OtherVisitsInProgress(data::Session& session, const data::LockHeld& held);

// The closing save, once no other visit is in progress short of its closing screens: the restart
// of fallen prices, and the shared flags cleared (the effect writes them). Every visit saves and
// says it is leaving before its closing save, so of visits that close together the last to save
// restarts the prices, whatever their closing screens' overlap; a closing save after the restart
// finds nothing fallen and nothing flagged, and changes nothing.
void CloseSharedSession(data::Session& session, const data::LockHeld& held);

}  // namespace game
