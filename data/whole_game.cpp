#include "data/whole_game.h"

#include <string_view>

#include "data/seats.h"
#include "door/output.h"

namespace data {
namespace {

constexpr std::string_view kGameInUseLines[] = {
    "Bullvane Is In Use On Another Node Right Now.",
    "Please Try Again Later...",
};

}  // namespace

WholeGame TakeWholeGame(door::Door& door) {
  WholeGame whole;
  whole.lock = LockGame(door);
  if (whole.lock && AnySeatHeld(door)) {
    whole.lock.reset();
    whole.inUse = InUse::kSeatsHeld;
  }
  // A sysop's change of the whole game begins from files that have reached the disk.
  if (whole.lock) SettleChanges(door, whole.lock->Held());
  return whole;
}

void ShowGameInUse(door::Door& door) {
  door::NewLine(door);
  for (std::string_view line : kGameInUseLines) {
    door::SetColour(door, door::kLightRed);
    door::Print(door, door::kArrow);
    door::SetColour(door, door::kYellow);
    door::PrintLine(door, line);
  }
  door::NewLine(door);
}

}  // namespace data
