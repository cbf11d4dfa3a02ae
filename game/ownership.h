#pragma once
// Company control in the game. Every company records a leader (ownerName, ownerShares: the board's
// "Current Owner", paid the ownership yield) and a runner-up (runnerUpName, runnerUpShares). A
// recorded stake is the share count a name brought when it took its place, not anybody's present
// holding. Every rule of the game that moves a name between the two places, and every change of a
// recorded stake, is here, side by side; the moves themselves, which the sysop's removal of a
// player shares, are in data/company_control.h (ClearControl among them).

#include <functional>
#include <string_view>

#include "data/company_control.h"
#include "data/session.h"

namespace game {

// --- Who leads ---

// The purchase rule, after every purchase dialog for a company: a holding of the caller's above
// the leader's recorded stake takes the lead, the leader moving to second place with his stake
// (also when the leader is the caller himself).
void TakeLeadIfAhead(data::Session& session, int company);

// The sale rule, after every sale dialog: a leading caller whose holding fell below the runner-up's
// recorded stake hands him the lead with that stake and takes second place with what he holds.
void GiveUpLeadIfBehind(data::Session& session, int company);

// The end-of-turn rule for companies 1..17: the purchase rule, then the sale rule. Also run after
// the risk events that change holdings.
void RecheckOwnership(data::Session& session);

// The control check after every command, for companies 1..17: a holding above half the shares
// outstanding takes control whoever leads now; the leader's entry moves to second place with half
// its stake.
void MajorityCheck(data::Session& session);

// Insider trading: the caller takes the convicted leader's place with his holding; the convicted
// leader is recorded second with nothing.
void TakeLeadFromConvicted(data::Session& session, int company);

// --- The recorded stakes ---

using StakeChange = std::function<Real48(Real48 stake)>;

// The recorded stakes of `name` in `entry` (in whichever place he holds) changed; then both stakes
// cut to whole numbers, whoever holds them.
void ChangeStakesOf(data::Market& market, int entry, std::string_view name,
                    const StakeChange& change);

// At the end of a turn the caller's recorded stakes in `entry` become his holding, and both stakes
// whole numbers.
void RecordHoldingAsStakes(data::Session& session, int entry);

// Both recorded stakes changed, whoever holds them, and cut to whole numbers.
void ChangeStakes(data::Market& market, int company, const StakeChange& change);

// A split doubles both recorded stakes.
void DoubleStakes(data::Market& market, int company);

}  // namespace game
