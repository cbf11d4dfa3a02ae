#pragma once
// The screens that open a visit: the credit box, then the title; and the banner lines that the
// title and the options menu share.

#include <string_view>

#include "data/session.h"
#include "door/door.h"

namespace game {

// The credit box (a double-line box with ANSI colours, plain rules without), closed by the pause
// prompt.
void ShowCredits(data::Session& session, std::string_view title, std::string_view version);

// The title banner between two rules.
void ShowTitle(data::Session& session);

// One banner line, stoppable: `indent`, the arrow in magenta, `middle` in `colour`, and the arrow
// back.
void BannerLine(door::Door& door, std::string_view indent, int colour, std::string_view middle);

// The game's name, its version and the credit, each on a banner line after `indent`.
void BannerLines(door::Door& door, std::string_view indent);

}  // namespace game
