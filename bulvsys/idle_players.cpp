#include "bulvsys/idle_players.h"

#include <chrono>
#include <optional>
#include <string>

namespace bulvsys {
namespace {

constexpr int kDaysLookedBack = 62;  // two months hold every day of the month

bool SameRecord(const data::SeenPlayer& seen, const data::PlayerRecord& record) {
  return seen.lastPlayedDay == record.lastPlayedDay && seen.turnsLeft == record.turnsLeft &&
         seen.netWorth == record.netWorth;
}

}  // namespace

data::CalendarDay LastDayOfMonthDay(int dayOfMonth, const data::CalendarDay& today) {
  using namespace std::chrono;
  const sys_days start{year{today.year} / month{static_cast<unsigned>(today.month)} /
                       day{static_cast<unsigned>(today.day)}};
  for (int back = 0; back <= kDaysLookedBack; ++back) {
    const year_month_day ymd{start - days{back}};
    if (static_cast<int>(static_cast<unsigned>(ymd.day())) == dayOfMonth) {
      return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
              dayOfMonth};
    }
  }
  return today;
}

std::vector<data::SeenPlayer> SeePlayers(const std::vector<data::PlayerRecord>& records,
                                         const std::vector<data::SeenPlayer>& before,
                                         const data::CalendarDay& today) {
  std::vector<bool> matched(before.size(), false);
  std::vector<data::SeenPlayer> seen;
  for (size_t k = 1; k < records.size(); ++k) {
    const data::PlayerRecord& record = records[k];
    const std::string name = record.name.Text();
    std::optional<data::CalendarDay> played;
    for (size_t b = 0; b < before.size(); ++b) {
      if (matched[b] || before[b].name != name) continue;
      matched[b] = true;
      if (SameRecord(before[b], record)) played = before[b].played;
      break;
    }
    if (!played) played = LastDayOfMonthDay(record.lastPlayedDay, today);
    seen.push_back({name, record.lastPlayedDay, record.turnsLeft, record.netWorth, *played});
  }
  return seen;
}

}  // namespace bulvsys
