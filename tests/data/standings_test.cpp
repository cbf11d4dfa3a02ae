// The order of the standings: richest first, equal worths in record order.

#include "data/standings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct OrderCase {
  std::vector<int> worths;  // in record order; the records are named "0", "1", ...
  std::string ranked;       // the record numbers, richest first
};

TEST(Standings, RichestFirstAndEqualWorthsInRecordOrder) {
  const OrderCase cases[] = {
      {{}, ""},
      {{7}, "0"},
      {{1, 2, 3}, "210"},
      {{5, 5}, "01"},
      {{3, 5, 3}, "102"},
      {{5, 3, 5, 3, 5}, "02413"},
      {{0, 9, 0, 9, 0, 9}, "135024"},
  };
  for (const OrderCase& c : cases) {
    std::vector<data::Standing> standings;
    for (size_t k = 0; k < c.worths.size(); ++k) {
      standings.push_back({std::to_string(k), Real48(c.worths[k])});
    }
    data::RankByWorth(standings);
    std::string ranked;
    for (const data::Standing& standing : standings) ranked += standing.name;
    EXPECT_EQ(ranked, c.ranked);
  }
}

TEST(Standings, ANameIsCutToTwentyFiveCharacters) {
  data::PlayerRecord record;
  record.name.Assign("Abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(data::RankedName(record), "Abcdefghijklmnopqrstuvwxy");
  record.name.Assign("Bob");
  EXPECT_EQ(data::RankedName(record), "Bob");
}

}  // namespace
