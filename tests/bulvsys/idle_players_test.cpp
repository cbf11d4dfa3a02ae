// The nightly event's rule of when a player last played: his record's day of the month placed in
// the calendar, and what the nights before saw of the record.

#include <gtest/gtest.h>

#include <vector>

#include "bulvsys/idle_players.h"
#include "data/player_file.h"

namespace {

using data::CalendarDay;

TEST(IdlePlayers, TheLatestDayOfTheRecordsDayOfTheMonth) {
  const struct {
    int dayOfMonth;
    CalendarDay today, played;
  } cases[] = {
      {22, {2026, 12, 22}, {2026, 12, 22}},  // today
      {21, {2026, 12, 22}, {2026, 12, 21}},
      {23, {2026, 12, 22}, {2026, 11, 23}},  // last month
      {31, {2027, 3, 15}, {2027, 1, 31}},    // February has no 31st
      {29, {2027, 3, 1}, {2027, 1, 29}},     // nor, in 2027, a 29th
      {29, {2028, 3, 1}, {2028, 2, 29}},
      {31, {2027, 1, 5}, {2026, 12, 31}},  // across the year
      {data::kNeverPlayedDay, {2027, 1, 5}, {2027, 1, 5}},
      {0, {2027, 1, 5}, {2027, 1, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bulvsys::LastDayOfMonthDay(c.dayOfMonth, c.today), c.played)
        << "day " << c.dayOfMonth << " seen on " << c.today.year << "-" << c.today.month << "-"
        << c.today.day;
  }
}

TEST(IdlePlayers, ARecordUnchangedSinceTheNightBeforeWasNotPlayed) {
  const CalendarDay today{2027, 2, 15};
  std::vector<data::PlayerRecord> records(4);
  records[0].name.Assign(data::kSentinelName);
  records[1].name.Assign("Alice");  // unchanged since December
  records[1].lastPlayedDay = 21;
  records[1].netWorth = Real48(5000);
  records[2].name.Assign("Bob");  // played again on a 21st: his net worth moved
  records[2].lastPlayedDay = 21;
  records[2].netWorth = Real48(6100);
  records[3].name.Assign("Carol");  // not seen before
  records[3].lastPlayedDay = 10;
  const std::vector<data::SeenPlayer> before = {
      {"Bob", 21, 0, Real48(6000), {2026, 12, 21}},
      {"Alice", 21, 0, Real48(5000), {2026, 12, 21}},
      {"Zed", 3, 0, Real48(1), {2026, 12, 3}},  // removed since: forgotten
  };
  const std::vector<data::SeenPlayer> seen = bulvsys::SeePlayers(records, before, today);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].name, "Alice");
  EXPECT_EQ(seen[0].played, (CalendarDay{2026, 12, 21}));
  EXPECT_EQ(seen[1].name, "Bob");
  EXPECT_EQ(seen[1].played, (CalendarDay{2027, 1, 21}));
  EXPECT_EQ(seen[1].netWorth, Real48(6100));
  EXPECT_EQ(seen[2].name, "Carol");
  EXPECT_EQ(seen[2].played, (CalendarDay{2027, 2, 10}));
}

}  // namespace
