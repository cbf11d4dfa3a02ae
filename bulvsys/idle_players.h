#pragma once
// Which players have not played for a number of days. A player record keeps only the day of the
// month of its last visit, so the nightly event keeps what it saw of each record (BULVSEEN.DAT):
// when the day, the turns or the net worth of a record differ from what it saw last night, the
// player has played since, on the latest day up to today that bears his record's day of the month;
// when they are the same, he has not, and his idle days grow. A player met for the first time is
// taken to have played on the latest such day (the fewest idle days his record allows).

#include <vector>

#include "data/hall_of_fame.h"
#include "data/player_file.h"
#include "data/seen_players.h"

namespace bulvsys {

// The latest day up to `today` whose day of the month is `dayOfMonth`; today for a record that
// was never played (or a day that no month of the last two holds).
data::CalendarDay LastDayOfMonthDay(int dayOfMonth, const data::CalendarDay& today);

// What the nightly event sees of the players `records` (the founding shareholder, record 0, left
// out) today, given what it saw before: one entry per player, in record order.
std::vector<data::SeenPlayer> SeePlayers(const std::vector<data::PlayerRecord>& records,
                                         const std::vector<data::SeenPlayer>& before,
                                         const data::CalendarDay& today);

}  // namespace bulvsys
