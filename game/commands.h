#pragma once
// The command table: the number ReadCommand sets, and what the turn loop runs for it.

#include "data/session.h"

namespace game {

// The command numbers that ReadCommand sets (3, 8, 9 and 19 are not used).
enum CommandNumber : int {
  kPurchaseCommand = 1,
  kSellCommand = 2,
  kRiskCommand = 4,
  kViewCompanyCommand = 5,
  kWaitCommand = 6,
  kLoanCommand = 7,
  kStatisticsCommand = 10,
  kHistoriesCommand = 11,
  kExamineCommand = 12,
  kForceSaleCommand = 13,
  kMoneyCommand = 14,
  kQuitCommand = 15,
  kSettingsCommand = 16,
  kInformationCommand = 17,
  kDocumentationCommand = 18,
  kMenuCommand = 20,
};

struct Command {
  int number;
  void (*run)(data::Session& session);
};

// Runs command `number` (as set by ReadCommand); a number without a table entry does nothing.
void RunCommand(data::Session& session, int number);

}  // namespace game
