#pragma once
// What every state of a game's four data files must look like, whatever happened to the program
// that wrote them: whole records, every Real48 a number the game can have written (finite, its
// bytes as the codec writes them), no length byte past its field, no negative holding, whole
// prices, and the small counters within their ranges. No test framework here: the fuzzers use it as
// well.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "data/market_entries.h"

namespace testing_support {

// The four data files by name ("BULV.CFG" .. "BULV.MSG"): their bytes, "" for a missing one.
using FileSet = std::map<std::string, std::string>;

FileSet ReadDataFiles();  // from the current directory

// Every fault found, one line each; empty when the files are sound.
std::vector<std::string> CheckDataFiles(const FileSet& files);
// The same for one of the four files, by its name.
std::vector<std::string> CheckDataFile(const std::string& name, const std::string& bytes);

// What a kill must never make or lose: the players' money (every record's cash, the founding
// shareholder's too) and, for each company, its shares outstanding and the shares its holders hold.
// No equality between these holds in every game the rules make (a holding limit cuts the
// outstanding shares alone, the end of a turn cuts the caller's fractions of a share, insider
// trading hands over the owner's recorded stake, a player's cash may fall below 0), so a ledger is
// compared with the ledger of the files as whole changes left them.
struct Ledger {
  double money = 0;
  std::array<double, kCompanies + 1> outstanding{};  // by company, 1..17
  std::array<double, kCompanies + 1> held{};

  bool operator==(const Ledger&) const = default;
};

// The ledger of BULV.CMP and BULV.PLY in `files` (nothing of a file that is not whole records).
Ledger LedgerOf(const FileSet& files);
// What differs between `found` and `expected`, one line; empty when nothing does.
std::string LedgerDifference(const Ledger& found, const Ledger& expected);

}  // namespace testing_support
