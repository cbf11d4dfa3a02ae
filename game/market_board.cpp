// The market board: the 17 companies and the three instruments as an 80-column table framed with
// asterisks, as the caller sees them. It only reads the market and the caller's holdings.

#include "game/market_board.h"

#include <initializer_list>
#include <string>

#include "door/output.h"
#include "game/effects.h"

namespace game {
namespace {

using door::NumberText;
using door::PrintStoppable;
using door::SetColour;

constexpr int kBoardWidth = 80;
constexpr size_t kCompanyNameField = 25;
constexpr size_t kInstrumentNameField = 42;
constexpr size_t kOwnerField = 15;
constexpr char kHeader[] =
    "*          Company Name        *  Current Owner  *   Shares * Price * Holdings *";

// The fixed field widths below count on NumberText's minimum width of two.
constexpr std::initializer_list<double> kSharesThresholds = {1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
constexpr std::initializer_list<double> kPriceThresholds = {1e2, 1e3};
constexpr std::initializer_list<double> kHoldingThresholds = {1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::initializer_list<double> kInstrumentThresholds = {1e2, 1e3, 1e4, 1e5, 1e6};
constexpr double kNinthDigit = 1e8;  // shares from here on take the shorter separator
constexpr double kTenthDigit = 1e9;  // holdings from here on take the shorter closing separator

// One space for every threshold above the value: right-aligns it in a fixed field.
std::string AlignmentSpaces(Real48 value, std::initializer_list<double> thresholds) {
  std::string spaces;
  for (double threshold : thresholds) {
    if (Real48(threshold) > value) spaces += ' ';
  }
  return spaces;
}

std::string PaddedTo(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The entry's number, a space and the name, then spaces up to the name's field (none for a longer
// name).
std::string NumberedName(const std::string& prefix, int i, const std::string& name, size_t field) {
  return prefix + std::to_string(i) + " " + PaddedTo(name, field);
}

void EndBoardLine(door::Door& door) { door::ExtraLineFeed(door); }

void FrameLine(door::Door& door) {
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, std::string(kBoardWidth, '*'));
  EndBoardLine(door);
}

void HeaderLine(door::Door& door) {
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, kHeader);
  EndBoardLine(door);
}

void CompanyRow(data::Session& session, int i) {
  door::Door& door = session.door;
  const data::Market& market = session.market;
  const Real48 shares = market.sharesOutstanding[i];
  const Real48 holding = session.player.holdings[i];

  SetColour(door, door::kLightCyan);
  PrintStoppable(door, i < 10 ? "*  " : "* ");
  SetColour(door, door::kLightMagenta);
  PrintStoppable(door, NumberedName("", i, market.companyName[i], kCompanyNameField));
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, " * ");
  SetColour(door, door::kGreen);
  PrintStoppable(door, PaddedTo(market.ownerName[i].substr(0, kOwnerField), kOwnerField));
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, " * ");
  PrintStoppable(door, AlignmentSpaces(shares, kSharesThresholds));
  SetColour(door, door::kYellow);
  PrintStoppable(door, NumberText(shares));
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, shares < Real48(kNinthDigit) ? " * " : "* ");
  PrintStoppable(door, AlignmentSpaces(market.price[i], kPriceThresholds));
  SetColour(door, door::kYellow);
  PrintStoppable(door, NumberText(market.price[i]) + "  ");
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, "*");
  PrintStoppable(door, AlignmentSpaces(holding, kHoldingThresholds));
  SetColour(door, door::kYellow);
  PrintStoppable(door, NumberText(holding));
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, holding < Real48(kTenthDigit) ? " *" : "*");
  EndBoardLine(door);
}

const char* UnitWord(int i) {
  switch (i) {
    case kCertificates:
      return " Certificates   ";
    case kBonds:
      return " Bonds          ";
    default:
      return " Blocks of Gold ";
  }
}

void InstrumentRow(data::Session& session, int i) {
  door::Door& door = session.door;
  const Real48 holding = session.player.holdings[i];

  SetColour(door, door::kLightCyan);
  PrintStoppable(door, "*");
  SetColour(door, door::kLightMagenta);
  PrintStoppable(door, NumberedName(" ", i, session.market.companyName[i], kInstrumentNameField));
  SetColour(door, door::kGreen);
  PrintStoppable(door, "Total of ");
  PrintStoppable(door, AlignmentSpaces(holding, kInstrumentThresholds));
  SetColour(door, door::kYellow);
  PrintStoppable(door, NumberText(holding) + UnitWord(i));
  SetColour(door, door::kLightCyan);
  PrintStoppable(door, "*");
  EndBoardLine(door);
}

}  // namespace

void ShowCompanyBoard(data::Session& session, int selection) {
  door::Door& door = session.door;
  SeeWorldNow(session);
  const door::StoppableListing listing(door);
  if (selection == kWholeBoard) {
    door::ClearScreen(door);
  } else {
    door::NewLine(door);
  }
  const bool whole = selection == kWholeBoard;
  if (whole || selection <= kCompanies) {
    FrameLine(door);
    HeaderLine(door);
  }
  for (int i = 1; i <= kCompanies; ++i) {
    if (whole || selection == i) CompanyRow(session, i);
  }
  FrameLine(door);
  for (int i = kCertificates; i <= kGold; ++i) {
    if (whole || selection == i) InstrumentRow(session, i);
  }
  if (selection > kCompanies) FrameLine(door);
}

}  // namespace game
