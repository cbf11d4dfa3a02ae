#include "bulvsys/removal.h"

#include "data/market_entries.h"

namespace bulvsys {
namespace {

// A post cuts its addressee to the length of a player's name, so the notices of a 25-character
// name are addressed to the name itself.
constexpr size_t kPostedAddresseeChars = 25;

}  // namespace

void TakeOutOfMarket(data::CompanyTable& table, const data::PlayerRecord& removed,
                     RemovalReport& report) {
  const std::string name = removed.name.Text();
  for (int i = 1; i <= kEntries; ++i) {
    table.sharesOutstanding[i] = table.sharesOutstanding[i] - removed.holdings[i];
    if (table.sharesOutstanding[i] < Real48(0)) table.sharesOutstanding[i] = Real48(0);
    if (i > kCompanies) continue;

    const bool owner = table.ownerName[i].Equals(name);
    const bool runnerUp = table.runnerUpName[i].Equals(name);
    if (runnerUp) {
      table.runnerUpName[i].Assign(data::kSentinelName);
      table.runnerUpShares[i] = Real48(0);
    }
    if (owner) {
      table.ownerName[i] = table.runnerUpName[i];
      table.ownerShares[i] = table.runnerUpShares[i];
      table.runnerUpName[i].Assign(data::kSentinelName);
      table.runnerUpShares[i] = Real48(0);
    }
    const bool touched = owner || runnerUp || removed.holdings[i] != Real48(0);
    if (touched && table.sharesOutstanding[i] == Real48(0) &&
        !table.ownerName[i].Equals(data::kNoOwnerName)) {
      table.ownerName[i].Assign(data::kNoOwnerName);
      table.ownerShares[i] = Real48(0);
      table.runnerUpName[i].Assign(data::kNoRunnerUpName);
      table.runnerUpShares[i] = Real48(0);
      ++report.companiesOwnerless;
    } else if (owner && !runnerUp) {
      ++report.companiesHandedOn;
    } else if (runnerUp) {
      ++report.placesFreed;
    }
  }
}

std::vector<std::string> AddresseesOf(const std::string& name) {
  if (name.empty()) return {};
  return {name.substr(0, kPostedAddresseeChars),
          (name + data::kNoticeSuffix).substr(0, kPostedAddresseeChars)};
}

}  // namespace bulvsys
