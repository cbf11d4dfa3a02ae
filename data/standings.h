#pragma once
// The order of the standings, which the game's rankings and the score bulletin both show: every
// record of BULV.PLY, the founding shareholder included, richest first, equal worths in record
// order.

#include <string>
#include <vector>

#include "data/player_file.h"
#include "real48/real48.h"

namespace data {

// A name in the standings is cut to 25 characters.
constexpr size_t kRankedNameChars = 25;

struct Standing {
  std::string name;  // cut to kRankedNameChars
  Real48 worth;
};

// The record's name as the standings show it.
std::string RankedName(const PlayerRecord& record);

// `standings`, given in record order, put richest first; equal worths keep their record order.
void RankByWorth(std::vector<Standing>& standings);

}  // namespace data
