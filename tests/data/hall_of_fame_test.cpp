// BULVFAME.DAT and BULVSEEN.DAT: their bytes at their offsets, what a damaged file reads as, and
// the hall's rule of the last fifty games.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/hall_of_fame.h"
#include "data/player_file.h"
#include "data/seen_players.h"

namespace {

using data::CalendarDay;
using data::HallGame;
using data::HallOfFame;

// Encodes halls and lists of seen players, checks chosen bytes by offset, then decodes them again,
// both whole and damaged. GameEnded supplies the hall's sample games and Word reads the two-byte
// numbers out of the encoded text. Decoding yields an optional value, so a refused file shows as
// nullopt. The tests of KeepGame work on the hall in memory first and encode it at the end.
HallGame GameEnded(int day, std::string champion) {
  HallGame game;
  game.ended = {2027, 1, day};
  game.began = {2026, 12, 31};
  game.daysPlayed = day;
  game.players = 3;
  game.places = {{std::move(champion), Real48(123456)}, {"Mr. BIG BUCKS", Real48(99)}};
  return game;
}

// Reads a low byte first: 2027 is 0x07EB, stored as EB 07. The casts to uint8_t come before the
// shift and the OR because char may be signed, and EB would then spread its sign over the high
// byte.
uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

TEST(HallOfFameFile, FieldsAtTheirOffsets) {
  HallOfFame hall;
  hall.currentGameBegan = {2027, 2, 1};
  hall.games.push_back(GameEnded(15, "Carol"));
  const std::string bytes = data::EncodeHallOfFame(hall);
  ASSERT_EQ(bytes.size(), data::kHallHeaderSize + data::kHallGameSize);
  EXPECT_EQ(bytes.substr(0, 8), "BULVFAME");
  EXPECT_EQ(bytes[8], 1);  // games
  EXPECT_EQ(Word(bytes, 9), 2027);
  EXPECT_EQ(bytes[11], 2);
  EXPECT_EQ(bytes[12], 1);
  const std::string game = bytes.substr(data::kHallHeaderSize);
  EXPECT_EQ(Word(game, 0), 2027);  // ended
  EXPECT_EQ(game[3], 15);
  EXPECT_EQ(Word(game, 4), 2026);  // began
  EXPECT_EQ(game[6], 12);
  EXPECT_EQ(Word(game, 8), 15);  // days played
  EXPECT_EQ(Word(game, 10), 3);  // players
  EXPECT_EQ(game[12], 2);        // places
  EXPECT_EQ(game.substr(13, 6), std::string("\x05"
                                            "Carol"));
  // A place takes 47 bytes, a length byte, 40 characters and a 6-byte Real48, so the second place
  // starts at 13 + 47 = 60.
  EXPECT_EQ(game.substr(13 + 47, 14), std::string("\x0D"
                                                  "Mr. BIG BUCKS"));
  // The worth follows the 41 bytes of the name, at 13 + 41 = 54 within the game.
  Real48 worth = Real48::FromBytes(reinterpret_cast<const uint8_t*>(game.data()) + 13 + 41);
  EXPECT_EQ(worth, Real48(123456));

  EXPECT_EQ(data::DecodeHallOfFame(bytes), hall);
  EXPECT_EQ(data::DecodeHallOfFame(data::EncodeHallOfFame({})), HallOfFame{});
}

TEST(HallOfFameFile, DamagedFilesAreNoHall) {
  HallOfFame hall;
  hall.games.push_back(GameEnded(15, "Carol"));
  const std::string good = data::EncodeHallOfFame(hall);
  auto with = [&](size_t at, char byte) {
    std::string bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  // Offsets below count from the first game's start: month at 2, day at 3, days played at 8 and 9,
  // places at 12. Setting byte 9 to FF turns the 15 days, 0x000F, into 0xFF0F, which is -241 as a
  // signed word.
  const size_t game = data::kHallHeaderSize;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"the header cut short", good.substr(0, 12)},
      {"a game cut short", good.substr(0, good.size() - 1)},
      {"another file's signature", with(0, 'X')},
      {"more games counted than held", with(8, 2)},
      {"an ending month 13", with(game + 2, 13)},
      {"an ending day 30 of February", with(game + 2, 2).replace(game + 3, 1, 1, 30)},
      {"no ending day", std::string(good).replace(game, 4, 4, '\0')},
      {"eleven places", with(game + 12, 11)},
      {"fewer days than none", with(game + 9, '\xFF')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::DecodeHallOfFame(c.bytes), std::nullopt) << c.what;
  }
  // The undamaged bytes must still decode, or the refusals above would prove nothing about the
  // damage.
  EXPECT_TRUE(data::DecodeHallOfFame(good));
}

TEST(HallOfFameFile, KeepsTheLastFiftyGamesAndNoGameTwice) {
  HallOfFame hall;
  for (int k = 1; k <= 60; ++k) {
    // The remainder keeps the day between 1 and 28 and gives neighbouring games different ending
    // dates; game 60 ends on 60 % 28 + 1 = 5.
    data::KeepGame(hall, GameEnded(k % 28 + 1, "Player " + std::to_string(k)));
  }
  ASSERT_EQ(hall.games.size(), data::kHallGamesKept);
  EXPECT_EQ(hall.games.front().places[0].name, "Player 11");
  EXPECT_EQ(hall.games.back().places[0].name, "Player 60");

  // A reroll run again after it was cut short meets the same ending game.
  HallGame again = GameEnded(3, "Player 60");
  // The repeat has the same beginning and places as the last game but ends on the 4th instead of
  // the 5th. The stored game stays as it was. The sixty games share one beginning date, so that
  // date alone can't mark a repeat.
  again.ended = {2027, 1, 4};
  data::KeepGame(hall, again);
  EXPECT_EQ(hall.games.size(), data::kHallGamesKept);
  EXPECT_EQ(hall.games.back().ended, (CalendarDay{2027, 1, 5}));

  const std::optional<HallOfFame> read = data::DecodeHallOfFame(data::EncodeHallOfFame(hall));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, hall);
}

TEST(HallOfFameFile, DaysBetweenCountsTheCalendar) {
  const struct {
    CalendarDay from, to;
    int days;
  } cases[] = {
      {{2027, 1, 1}, {2027, 1, 1}, 0},   {{2026, 12, 31}, {2027, 1, 1}, 1},
      {{2028, 2, 28}, {2028, 3, 1}, 2},  {{2027, 2, 28}, {2027, 3, 1}, 1},
      {{2027, 3, 1}, {2027, 2, 1}, -28},
  };
  // 2028 has a 29 February, so 28 February to 1 March is 2 days there and 1 in 2027. A date before
  // the start gives a negative count.
  for (const auto& c : cases) EXPECT_EQ(data::DaysBetween(c.from, c.to), c.days);
}

TEST(SeenPlayersFile, RecordsRoundTripAndDamageIsRefused) {
  const std::vector<data::SeenPlayer> seen = {
      {"Alice", 21, 0, Real48(5000), {2026, 12, 21}},
      {"Bob", data::kNeverPlayedDay, 10, Real48(1), {2027, 2, 28}},
  };
  const std::string bytes = data::EncodeSeenPlayers(seen);
  ASSERT_EQ(bytes.size(), 2 * data::kSeenPlayerSize);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x05"
                                            "Alice"));
  EXPECT_EQ(bytes[41], 21);
  EXPECT_EQ(Word(bytes, 49), 2026);
  EXPECT_EQ(data::DecodeSeenPlayers(bytes), seen);

  std::string badDay = bytes;
  // The first record's date starts at 49 with a two-byte year, then the month at 51 and the day at
  // 52. One impossible day refuses the whole list.
  badDay[52] = 32;
  EXPECT_EQ(data::DecodeSeenPlayers(badDay), std::nullopt);
  EXPECT_EQ(data::DecodeSeenPlayers(bytes.substr(1)), std::nullopt);
  // An empty file is a valid list of nobody, whereas an empty hall file is refused.
  EXPECT_EQ(data::DecodeSeenPlayers(""), std::vector<data::SeenPlayer>{});
}

}  // namespace
