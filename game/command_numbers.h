#pragma once
// The command numbers that ReadCommand sets and the turn loop runs (3, 8 and 9 are not used; 19
// is a key only while several callers may play at once, 21 only once the hall of fame holds a
// game, 22 only on a board of a league).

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
  kBrokersCommand = 19,
  kMenuCommand = 20,
  kHallOfFameCommand = 21,  // a key only while the hall of fame holds a game
  kLeagueCommand = 22,      // a key only on a board of a league
};

}  // namespace game
