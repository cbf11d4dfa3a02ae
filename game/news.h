#pragma once
// What the game itself leaves in BULV.MSG: news for every caller, and notices to one player (his
// name and "+"), shown at his next visit and then removed.

#include <string>
#include <string_view>

#include "data/game_lock.h"
#include "door/door.h"

namespace game {

// `text` posted to the news: dropped when a record holds it already, else put in the first free
// record.
void PostNews(door::Door& door, std::string_view text, const data::LockHeld& held);

// The addressee of `player`'s notices.
std::string NoticesOf(std::string_view player);

// `text` posted as a notice to `player`, placed as `mode` (a data::PostMode) says.
void PostNotice(door::Door& door, std::string_view player, std::string_view text, int mode,
                const data::LockHeld& held);

}  // namespace game
