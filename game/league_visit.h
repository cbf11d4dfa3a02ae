#pragma once
// A visit on a board of a league (BULVLEAG.CFG): the league's standings ([G] in the options menu),
// the other boards' news and the notes of their players at the start of the visit, and notes to a
// player of another board (NAME@BOARD at the message question). The league's files are the
// league's own (league/league_state.h); without BULVLEAG.CFG nothing here runs.

#include <string_view>

#include "data/session.h"

namespace game {

// At the start of a visit: whether a league is set up. A BULVLEAG.CFG with a fault is named with
// its line to the sysop (one line on standard error where that is not the caller's, and in the
// visit log), and the visit plays on as without a league.
void StartLeagueVisit(data::Session& session);

// After the board's own news: the other boards' news received since the caller's last visit, each
// board's under its name, then the notes other boards' players sent him (each shown once).
void ShowLeagueNewsAndNotes(data::Session& session);

// [G] League Standings: the top 20 of the league by net worth with their boards, the caller's own
// place, and every board's total.
void ShowLeagueStandings(data::Session& session);

// Whether the answer to the message question names a player of another board ("Bob@2",
// "Bob@The Ledge").
bool NamesOtherBoard(std::string_view answer);
// A note to that player: the board looked up by its number or name (any letter case); refused at
// once with one line when the league has no such board, else the note typed and kept for the next
// send.
void WriteLeagueNote(data::Session& session, std::string_view answer);

}  // namespace game
