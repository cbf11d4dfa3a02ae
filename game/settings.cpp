// Command C: the caller's two terminal options, ANSI colours and extra line feeds. They take effect
// at once and are kept in his record at the next save.

#include "game/settings.h"

#include <string_view>

#include "door/output.h"
#include "game/prompts.h"

namespace game {
namespace {

void ShowSetting(door::Door& door, std::string_view label, bool on) {
  PrintArrow(door);
  door::SetColour(door, door::kWhite);
  door::Print(door, label);
  door::SetColour(door, door::kYellow);
  door::PrintLine(door, on ? "On" : "Off");
}

}  // namespace

void PersonalSettings(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  door::SetColour(door, door::kLightCyan);
  door::PrintLine(door, door.caller.CallerName + "'s Current Settings");
  door::NewLine(door);
  ShowSetting(door, "Ansi Colors : ", door.AnsiEnabled);
  ShowSetting(door, "Line Feeds  : ", door.LineFeedsEnabled);
  door::NewLine(door);

  door.AnsiEnabled = AskYesNoAfterArrow(door, "Do You Want Ansi Colors [Y/N]");
  door::NewLine(door);
  door.LineFeedsEnabled = AskYesNoAfterArrow(door, "Do You Need Line Feeds [Y/N]");
  door::NewLine(door);
}

}  // namespace game
