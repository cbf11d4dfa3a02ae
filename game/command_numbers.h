#pragma once
// The command numbers that ReadCommand sets and the turn loop runs (3, 8, 9 and 19 are not used).

namespace game {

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

}  // namespace game
