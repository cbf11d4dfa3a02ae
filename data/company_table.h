#pragma once
// BULV.CMP, the company table (one 2120-byte record), and the game's in-memory Market.

#include <cstdint>
#include <string>
#include <vector>

#include "data/market_entries.h"
#include "door/door.h"
#include "real48/real48.h"
#include "real48/short_string.h"

namespace data {

struct Session;

constexpr int kCompanyTableSize = 2120;
inline constexpr char kCompanyTableFile[] = "BULV.CMP";

struct CompanyTable {
  Entries<Real48> price;
  Entries<ShortString<40>> ownerName;
  Entries<Real48> ownerShares;
  Entries<ShortString<40>> runnerUpName;
  Entries<Real48> runnerUpShares;
  Entries<Real48> sharesOutstanding;
};

CompanyTable DecodeCompanyTable(const uint8_t* bytes);  // kCompanyTableSize bytes
void EncodeCompanyTable(const CompanyTable& table, uint8_t* bytes);

// Creates BULV.CMP anew holding `table` as record 0 (the reroll).
void CreateCompanyTableFile(door::Door& door, const CompanyTable& table);
// Record 0 of the existing BULV.CMP, and its rewriting in place with one write (as SaveGame
// writes).
CompanyTable ReadCompanyTable(door::Door& door);
void WriteCompanyTable(door::Door& door, const CompanyTable& table);

// The names an ownerless company records (nobody holds a share of it): 15 and 14 dashes.
inline constexpr char kNoOwnerName[] = "---------------";
inline constexpr char kNoRunnerUpName[] = "--------------";

// Names of the three fixed instruments, entries 18..20.
inline constexpr char kCertificatesName[] = "Certificates of Deposit (6%) [$ 1000 Min]";
inline constexpr char kBondsName[] = "US Savings Bonds (8%)        [$ 5000 Min]";
inline constexpr char kGoldName[] = "Gold (10%)                   [$10000 Min]";

// The market of one visit: the stored columns of the company table, the configuration's per-company
// values, and the session flags of the end-of-turn update.
struct Market {
  Entries<std::string> companyName;  // up to 42 characters
  Entries<Real48> price;
  Entries<std::string> ownerName;  // up to 40 characters
  Entries<Real48> ownerShares;
  Entries<std::string> runnerUpName;
  Entries<Real48> runnerUpShares;
  Entries<Real48> sharesOutstanding;

  Companies<int16_t> riseOdds;
  Companies<int16_t> oddsRange;
  Companies<int16_t> maxStep;
  Entries<Real48> holdingLimit;  // 0 = no limit; always 0 for 18..20

  Entries<int16_t> collapsed;     // the price fell below 1 in this session
  Entries<uint8_t> bankrupt;      // went bankrupt in this session: the price is held at 0
  Entries<uint8_t> splitDue;      // the price is above 749: the report splits the company
  std::vector<int> bankruptList;  // companies that went bankrupt at this end of turn, in order
};

// Reads BULV.CFG and BULV.CMP into session.market, session.maxRisksPerDay and session.bbsName.
void LoadMarket(Session& session);
// The same files read again into session.market, for a game of several callers: the market as it
// stands now. The session flags (collapsed, bankrupt, the splits due) stay as they are.
void ReloadMarket(Session& session);

// The six stored columns of `market` as a table record (what SaveGame writes); names longer than
// 40 characters are cut.
CompanyTable StoredColumns(const Market& market);

}  // namespace data
