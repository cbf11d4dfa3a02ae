/*
 * Cuts names to their display length and sorts standings by worth; the stable sort keeps equal
 * worths in order.
 */
#include "data/standings.h"

#include <algorithm>

namespace data {

std::string RankedName(const PlayerRecord& record) {
  return record.name.Text().substr(0, kRankedNameChars);
}

void RankByWorth(std::vector<Standing>& standings) {
  std::stable_sort(standings.begin(), standings.end(),
                   [](const Standing& a, const Standing& b) { return b.worth < a.worth; });
}

}  // namespace data
