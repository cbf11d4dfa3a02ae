// The credit box and the title that open a visit, and the banner lines of the title and the options
// menu.

#include "game/opening_screens.h"

#include <algorithm>
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/prompts.h"
#include "game/session_texts.h"

namespace game {
namespace {

using door::PrintLineStoppable;
using door::PrintStoppable;
using door::SetColour;

constexpr int kCreditsInnerWidth = 32;
constexpr int kTitleRuleWidth = 42;

// CP437 double-line box characters.
constexpr char kBoxTopLeft = '\xC9';
constexpr char kBoxTopRight = '\xBB';
constexpr char kBoxBottomLeft = '\xC8';
constexpr char kBoxBottomRight = '\xBC';
constexpr char kBoxTeeLeft = '\xCC';
constexpr char kBoxTeeRight = '\xB9';
constexpr char kBoxVertical = '\xBA';
constexpr char kBoxHorizontal = '\xCD';

// --- The credit box ---

std::string Spaces(int count) { return std::string(static_cast<size_t>(std::max(count, 0)), ' '); }

void BoxRule(door::Door& door, char left, char right) {
  SetColour(door, door::kLightMagenta);
  PrintLineStoppable(door, left + std::string(kCreditsInnerWidth, kBoxHorizontal) + right);
}

// One line inside the box: centred in its 32 columns, in the line's colour between the box's sides.
void BoxLine(door::Door& door, int colour, std::string_view text) {
  const int before = (kCreditsInnerWidth - static_cast<int>(text.size())) / 2 + 1;
  const int after = kCreditsInnerWidth - before - static_cast<int>(text.size());
  SetColour(door, door::kLightMagenta);
  PrintStoppable(door, std::string(1, kBoxVertical));
  SetColour(door, colour);
  PrintStoppable(door, Spaces(before) + std::string(text) + Spaces(after));
  SetColour(door, door::kLightMagenta);
  PrintLineStoppable(door, std::string(1, kBoxVertical));
}

// One line of the plain credits: indented to sit in the middle of the 34-column rules.
void PlainLine(door::Door& door, int colour, std::string_view text) {
  SetColour(door, colour);
  PrintLineStoppable(door, Spaces((kCreditsInnerWidth - static_cast<int>(text.size())) / 2 + 2) +
                               std::string(text));
}

void PlainRule(door::Door& door) {
  SetColour(door, door::kWhite);
  PrintLineStoppable(door, std::string(kCreditsInnerWidth + 2, '='));
}

void BoxedCredits(door::Door& door, std::string_view title, std::string_view version) {
  BoxRule(door, kBoxTopLeft, kBoxTopRight);
  BoxLine(door, door::kWhiteOnBlue, title);
  BoxLine(door, door::kWhiteOnBlue, version);
  BoxRule(door, kBoxTeeLeft, kBoxTeeRight);
  BoxLine(door, door::kLightCyan, kCreditsAuthorLine);
  BoxRule(door, kBoxTeeLeft, kBoxTeeRight);
  for (std::string_view line : kCreditsContactLines) BoxLine(door, door::kYellow, line);
  BoxRule(door, kBoxBottomLeft, kBoxBottomRight);
}

void PlainCredits(door::Door& door, std::string_view title, std::string_view version) {
  PlainRule(door);
  PlainLine(door, door::kYellow, title);
  PlainLine(door, door::kYellow, version);
  PlainLine(door, door::kLightCyan, kCreditsAuthorLine);
  PlainRule(door);
  for (std::string_view line : kCreditsContactLines) PlainLine(door, door::kYellow, line);
  PlainRule(door);
}

// --- The title ---

void TitleRule(door::Door& door) {
  SetColour(door, door::kLightMagenta);
  PrintLineStoppable(door, std::string(kTitleRuleWidth, '-'));
}

}  // namespace

void ShowCredits(data::Session& session, std::string_view title, std::string_view version) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  // Not a listing of its own: a space during the credits stops the output up to the title.
  door::ResumeOutput(door);
  if (door.AnsiEnabled) {
    BoxedCredits(door, title, version);
  } else {
    PlainCredits(door, title, version);
  }
  door::PressSpace(door);
}

void ShowTitle(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  const door::StoppableListing listing(door);
  TitleRule(door);
  BannerLines(door, "");
  TitleRule(door);
}

void BannerLine(door::Door& door, std::string_view indent, int colour, std::string_view middle) {
  SetColour(door, door::kLightMagenta);
  PrintStoppable(door, std::string(indent) + std::string(kArrow));
  SetColour(door, colour);
  PrintStoppable(door, middle);
  SetColour(door, door::kLightMagenta);
  PrintLineStoppable(door, " <===--- ");
}

void BannerLines(door::Door& door, std::string_view indent) {
  BannerLine(door, indent, door::kYellow, kTitleBannerText);
  BannerLine(door, indent, door::kYellow, kVersionBannerText);
  BannerLine(door, indent, door::kLightCyan, kCreditBannerText);
}

}  // namespace game
