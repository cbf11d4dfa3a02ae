// A player's six-line summary: name, cash, companies controlled, shares held, their value at
// today's prices, and the net worth stored at his record's last save.

#include "game/statistics.h"

#include <string>
#include <string_view>

#include "door/output.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr int kLabelColour = door::kGreen;
constexpr int kMarkerColour = door::kLightMagenta;
constexpr int kValueColour = door::kYellow;
constexpr int kAlignmentPowers = 10;  // values up to 9 999 999 999 end in one column

void Label(door::Door& door, std::string_view label) {
  door::SetColour(door, kLabelColour);
  door::Print(door, label);
  door::SetColour(door, kMarkerColour);
  door::Print(door, kPromptArrow);
}

// One space for every power of ten from 10 to 10^10 above the value, then a backspace over the
// column that NumberText pads a one-digit value with. The value is compared as it is, unrounded.
void RightAlign(door::Door& door, Real48 value) {
  std::string spaces;
  double power = 1.0;
  for (int k = 1; k <= kAlignmentPowers; ++k) {
    power *= 10.0;
    if (value.value() < power) spaces += ' ';
  }
  if (value.value() < 10.0) spaces += '\b';
  door::Print(door, spaces);
}

void MoneyValue(door::Door& door, Real48 amount) {
  door::SetColour(door, kLabelColour);
  door::Print(door, "$ ");
  RightAlign(door, amount);
  door::SetColour(door, kValueColour);
  door::PrintLine(door, door::NumberText(amount));
}

void CountValue(door::Door& door, Real48 count) {
  RightAlign(door, count);
  door::SetColour(door, kValueColour);
  door::PrintLine(door, "  " + door::NumberText(count));
}

}  // namespace

void ShowStatistics(data::Session& session) {
  door::Door& door = session.door;
  const data::PlayerRecord& record = session.recordBuffer;
  const data::Market& market = session.market;

  int companiesOwned = 0;
  Real48 shares;
  Real48 stockValue;
  for (int i = 1; i <= kCompanies; ++i) {
    if (record.name.Equals(market.ownerName[i])) ++companiesOwned;
    shares += record.holdings[i];
    stockValue += record.holdings[i] * market.price[i];
  }

  Label(door, "           Name  ");
  door::SetColour(door, kValueColour);
  door::PrintLine(door, record.name.Text());

  Label(door, "   Cash on Hand  ");
  MoneyValue(door, record.cash);

  Label(door, " Companies Owned ");
  CountValue(door, companiesOwned);

  Label(door, "Number of Stocks ");
  CountValue(door, shares);

  Label(door, " Value of Stocks ");
  MoneyValue(door, stockValue);

  Label(door, "       Net Worth ");
  MoneyValue(door, record.netWorth);
}

}  // namespace game
