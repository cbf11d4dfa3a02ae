#pragma once
// Who controls a company: every company records a leader (ownerName, ownerShares: the board's
// "Current Owner", paid the ownership yield) and a runner-up (runnerUpName, runnerUpShares). These
// are the moves of names and stakes between the two places that the game's rules
// (game/ownership.h) and the sysop's removal of a player (bulvsys/removal.h) are made of. They work
// on any table with the four control columns, the game's Market (names as text) and the stored
// company table (names as the file holds them) alike, so that each move is written once.

#include <string>
#include <string_view>

#include "data/company_table.h"
#include "real48/real48.h"
#include "real48/short_string.h"

namespace data {

inline bool IsName(const std::string& stored, std::string_view name) { return stored == name; }
template <int N>
bool IsName(const ShortString<N>& stored, std::string_view name) {
  return stored.Equals(name);
}
inline void SetName(std::string& stored, std::string_view name) { stored = name; }
// The bytes after the name stay as they were, as a record buffer keeps them.
template <int N>
void SetName(ShortString<N>& stored, std::string_view name) {
  stored.Assign(name);
}

// `name` takes the lead with `stake`; the leader moves to second place with `formerLeaderStake`.
template <typename Table>
void Displace(Table& table, int company, std::string_view name, Real48 stake,
              Real48 formerLeaderStake) {
  table.runnerUpName[company] = table.ownerName[company];
  table.runnerUpShares[company] = formerLeaderStake;
  SetName(table.ownerName[company], name);
  table.ownerShares[company] = stake;
}

// The runner-up takes the lead with his recorded stake; `name` takes second place with `stake`.
template <typename Table>
void HandLeadToRunnerUp(Table& table, int company, std::string_view name, Real48 stake) {
  table.ownerName[company] = table.runnerUpName[company];
  table.ownerShares[company] = table.runnerUpShares[company];
  SetName(table.runnerUpName[company], name);
  table.runnerUpShares[company] = stake;
}

// Second place taken by `name` with `stake`.
template <typename Table>
void SetRunnerUp(Table& table, int company, std::string_view name, Real48 stake) {
  SetName(table.runnerUpName[company], name);
  table.runnerUpShares[company] = stake;
}

// A company without shares outstanding has nobody in either place: dashes and no stakes.
template <typename Table>
void ClearControl(Table& table, int company) {
  SetName(table.ownerName[company], kNoOwnerName);
  table.ownerShares[company] = Real48(0);
  SetName(table.runnerUpName[company], kNoRunnerUpName);
  table.runnerUpShares[company] = Real48(0);
}

template <typename Table>
bool Ownerless(const Table& table, int company) {
  return IsName(table.ownerName[company], kNoOwnerName);
}

}  // namespace data
