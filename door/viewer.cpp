// The text file viewer (the players' instructions, page by page) and the normal way back to the
// BBS.

#include "door/viewer.h"

#include <optional>
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "pc/text_file.h"

namespace door {
namespace {

constexpr int kLinesPerPage = 24;
constexpr size_t kLineLength = 255;
constexpr std::string_view kIndent = "    ";

constexpr size_t kBannerRuleLength = 23;
constexpr uint8_t kDoubleLine = 0xCD;
constexpr std::string_view kClosingBanner = "Thank You For Playing Bullvane";
constexpr size_t kBbsNameLength = 50;
// The closing screen asks for two numbers past the eight colour numbers: both show white.
constexpr int kClosingBannerColour = 11;
constexpr int kReturningColour = 12;

}  // namespace

void ShowTextFile(Door& door, std::string_view name) {
  std::optional<pc::TextFile> file = pc::TextFile::TryOpen(door.machine, name);
  if (!file) {
    PrintLine(door, std::string(name) + " Not Found...");
  } else {
    int lines = 0;
    while (!file->AtEnd()) {
      ++lines;
      std::string line = file->ReadLine(kLineLength);
      if (!line.empty()) line.erase(0, 1);
      PrintLine(door, std::string(kIndent) + line);
      if (lines % kLinesPerPage == 0) {
        NewLine(door);
        PressSpace(door);
        NewLine(door);
      }
    }
  }
  NewLine(door);
  NewLine(door);
}

void ReturnToBbs(Door& door, std::string_view bbsName) {
  NewLine(door);
  if (door.AnsiEnabled) {
    const std::string rule(kBannerRuleLength, static_cast<char>(kDoubleLine));
    SetColour(door, kLightCyan);
    Print(door, rule + " ");
    SetColour(door, kClosingBannerColour);
    Print(door, std::string(kClosingBanner) + " ");
    SetColour(door, kLightCyan);
    PrintLine(door, rule);
  } else {
    const std::string rule(kBannerRuleLength, '-');
    PrintLine(door, rule + " " + std::string(kClosingBanner) + " " + rule);
  }
  NewLine(door);
  SetColour(door, kReturningColour);
  PrintLine(door, "Now returning you to " + std::string(bbsName.substr(0, kBbsNameLength)) + "...");
  LeaveDoor(door, 0);
}

}  // namespace door
