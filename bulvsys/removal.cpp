#include "bulvsys/removal.h"

#include "data/company_control.h"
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

    const bool owner = data::IsName(table.ownerName[i], name);
    const bool runnerUp = data::IsName(table.runnerUpName[i], name);
    if (runnerUp) data::SetRunnerUp(table, i, data::kSentinelName, Real48(0));
    if (owner) data::HandLeadToRunnerUp(table, i, data::kSentinelName, Real48(0));
    const bool touched = owner || runnerUp || removed.holdings[i] != Real48(0);
    if (touched && table.sharesOutstanding[i] == Real48(0) && !data::Ownerless(table, i)) {
      data::ClearControl(table, i);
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
