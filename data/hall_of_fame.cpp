#include "data/hall_of_fame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "data/record_codec.h"
#include "door/startup.h"
#include "pc/plain_file.h"

namespace data {
namespace {

using codec::kSizeOf;

constexpr int kNameField = static_cast<int>(kHallNameChars);

// The stored forms: a day as year, month, day; a place as its name and worth.
struct StoredDay {
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};
struct StoredPlace {
  ShortString<kNameField> name;
  Real48 worth;
};
struct StoredHeader {
  uint8_t games = 0;
  StoredDay currentGameBegan;
};
struct StoredGame {
  StoredDay ended;
  StoredDay began;
  int16_t daysPlayed = 0;
  int16_t players = 0;
  uint8_t places = 0;
  StoredPlace place[kHallPlaces];
};

// The header, field by field.
constexpr char kSignature[] = "BULVFAME";
constexpr size_t kSignatureSize = sizeof kSignature - 1;
constexpr int kSignatureAt = 0;
constexpr int kGamesAt = kSignatureAt + static_cast<int>(kSignatureSize);
constexpr int kCurrentBeganAt = kGamesAt + 1;
constexpr int kHeaderEnd = kCurrentBeganAt + 4;  // three reserved bytes (0) follow
static_assert(kHeaderEnd <= static_cast<int>(kHallHeaderSize));

// A day within a record.
constexpr int kYearAt = 0;
constexpr int kMonthAt = kYearAt + kSizeOf<int16_t>;
constexpr int kDayAt = kMonthAt + 1;
constexpr int kDaySize = kDayAt + 1;

// A place within a game's record.
constexpr int kPlaceNameAt = 0;
constexpr int kPlaceWorthAt = kPlaceNameAt + kSizeOf<ShortString<kNameField>>;
constexpr int kPlaceSize = kPlaceWorthAt + kSizeOf<Real48>;

// A game's record, field by field.
constexpr int kEndedAt = 0;
constexpr int kBeganAt = kEndedAt + kDaySize;
constexpr int kDaysPlayedAt = kBeganAt + kDaySize;
constexpr int kPlayersAt = kDaysPlayedAt + kSizeOf<int16_t>;
constexpr int kPlacesCountAt = kPlayersAt + kSizeOf<int16_t>;
constexpr int kPlacesAt = kPlacesCountAt + 1;
constexpr int kGameEnd = kPlacesAt + static_cast<int>(kHallPlaces) * kPlaceSize;
static_assert(kPlaceSize == 47 && kPlacesAt == 13);
static_assert(kGameEnd == static_cast<int>(kHallGameSize));

template <class Day, class Visitor>
void DayLayout(int at, Day& d, const Visitor& field) {
  field(at + kYearAt, d.year);
  field(at + kMonthAt, d.month);
  field(at + kDayAt, d.day);
}

template <class Header, class Visitor>
void HeaderLayout(Header& h, const Visitor& field) {
  field(kGamesAt, h.games);
  DayLayout(kCurrentBeganAt, h.currentGameBegan, field);
}

template <class Game, class Visitor>
void GameLayout(Game& g, const Visitor& field) {
  DayLayout(kEndedAt, g.ended, field);
  DayLayout(kBeganAt, g.began, field);
  field(kDaysPlayedAt, g.daysPlayed);
  field(kPlayersAt, g.players);
  field(kPlacesCountAt, g.places);
  for (size_t k = 0; k < kHallPlaces; ++k) {
    const int at = kPlacesAt + static_cast<int>(k) * kPlaceSize;
    field(at + kPlaceNameAt, g.place[k].name);
    field(at + kPlaceWorthAt, g.place[k].worth);
  }
}

StoredDay Stored(const CalendarDay& d) {
  return {static_cast<int16_t>(d.year), static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day)};
}

// A stored day read back: a day of the calendar, or year 0 (not known); nothing when it is
// neither.
std::optional<CalendarDay> Read(const StoredDay& d) {
  if (d.year == 0 && d.month == 0 && d.day == 0) return CalendarDay{};
  const CalendarDay day{d.year, d.month, d.day};
  if (!IsCalendarDay(day)) return std::nullopt;
  return day;
}

StoredGame Stored(const HallGame& game) {
  StoredGame s;
  s.ended = Stored(game.ended);
  s.began = Stored(game.began);
  s.daysPlayed = static_cast<int16_t>(game.daysPlayed);
  s.players = static_cast<int16_t>(game.players);
  s.places = static_cast<uint8_t>(std::min(game.places.size(), kHallPlaces));
  for (size_t k = 0; k < s.places; ++k) {
    s.place[k].name.Assign(game.places[k].name);
    s.place[k].worth = game.places[k].worth;
  }
  return s;
}

std::optional<HallGame> Read(const StoredGame& s) {
  const std::optional<CalendarDay> ended = Read(s.ended);
  const std::optional<CalendarDay> began = Read(s.began);
  if (!ended || !ended->Known() || !began || s.daysPlayed < 0 || s.players < 0 ||
      s.places > kHallPlaces) {
    return std::nullopt;
  }
  HallGame game{*ended, *began, s.daysPlayed, s.players, {}};
  for (size_t k = 0; k < s.places; ++k) {
    game.places.push_back({s.place[k].name.Text(), s.place[k].worth});
  }
  return game;
}

const uint8_t* Bytes(std::string_view bytes, size_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

}  // namespace

CalendarDay DayOf(const pc::DosDate& date) { return {date.year, date.month, date.day}; }

bool IsCalendarDay(const CalendarDay& d) {
  using namespace std::chrono;
  const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)},
                           day{static_cast<unsigned>(d.day)}};
  return d.year >= 1980 && d.month >= 1 && d.day >= 1 && ymd.ok();
}

int DaysBetween(const CalendarDay& from, const CalendarDay& to) {
  using namespace std::chrono;
  auto days = [](const CalendarDay& d) {
    return sys_days{year{d.year} / month{static_cast<unsigned>(d.month)} /
                    day{static_cast<unsigned>(d.day)}};
  };
  return static_cast<int>((days(to) - days(from)).count());
}

std::string EncodeHallOfFame(const HallOfFame& hall) {
  const size_t games = std::min(hall.games.size(), kHallGamesKept);
  std::string bytes(kHallHeaderSize + games * kHallGameSize, '\0');
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  std::memcpy(out + kSignatureAt, kSignature, kSignatureSize);
  const StoredHeader header{static_cast<uint8_t>(games), Stored(hall.currentGameBegan)};
  HeaderLayout(header, codec::Encoder(out));
  // The newest games are the ones kept.
  const size_t first = hall.games.size() - games;
  for (size_t k = 0; k < games; ++k) {
    const StoredGame game = Stored(hall.games[first + k]);
    GameLayout(game, codec::Encoder(out + kHallHeaderSize + k * kHallGameSize));
  }
  return bytes;
}

std::optional<HallOfFame> DecodeHallOfFame(std::string_view bytes) {
  if (bytes.size() < kHallHeaderSize || bytes.size() > kHallFileMostBytes ||
      (bytes.size() - kHallHeaderSize) % kHallGameSize != 0 ||
      bytes.substr(kSignatureAt, kSignatureSize) != kSignature) {
    return std::nullopt;
  }
  StoredHeader header;
  HeaderLayout(header, codec::Decoder(Bytes(bytes, 0)));
  const std::optional<CalendarDay> began = Read(header.currentGameBegan);
  if (!began || header.games != (bytes.size() - kHallHeaderSize) / kHallGameSize) {
    return std::nullopt;
  }
  HallOfFame hall{*began, {}};
  for (size_t k = 0; k < header.games; ++k) {
    StoredGame stored;
    GameLayout(stored, codec::Decoder(Bytes(bytes, kHallHeaderSize + k * kHallGameSize)));
    std::optional<HallGame> game = Read(stored);
    if (!game) return std::nullopt;
    hall.games.push_back(std::move(*game));
  }
  return hall;
}

std::optional<HallOfFame> ReadHallOfFame(door::Door& door, std::string* problem) {
  int error = 0;
  const std::optional<std::string> bytes =
      pc::ReadWholeFile(door.machine, kHallOfFameFile, kHallFileMostBytes, &error);
  if (!bytes) {
    if (error == ENOENT) return HallOfFame{};
    *problem = std::string(kHallOfFameFile) + ": " + pc::FileErrorReason(error);
    return std::nullopt;
  }
  std::optional<HallOfFame> hall = DecodeHallOfFame(*bytes);
  if (!hall) *problem = std::string(kHallOfFameFile) + " is damaged (no hall of fame)";
  return hall;
}

bool HallHoldsAGame(door::Door& door) {
  if (!door::FileExists(door, kHallOfFameFile)) return false;
  std::string problem;
  const std::optional<HallOfFame> hall = ReadHallOfFame(door, &problem);
  return hall && !hall->games.empty();
}

std::string WriteHallOfFame(door::Door& door, const HallOfFame& hall) {
  const int error = pc::ReplaceWholeFile(door.machine, kHallOfFameFile, EncodeHallOfFame(hall));
  return error == 0 ? "" : std::string(kHallOfFameFile) + ": " + pc::FileErrorReason(error);
}

void KeepGame(HallOfFame& hall, HallGame game) {
  if (!hall.games.empty()) {
    const HallGame& newest = hall.games.back();
    if (newest.began == game.began && newest.players == game.players &&
        newest.places == game.places) {
      return;
    }
  }
  if (game.places.size() > kHallPlaces) game.places.resize(kHallPlaces);
  hall.games.push_back(std::move(game));
  if (hall.games.size() > kHallGamesKept) {
    hall.games.erase(hall.games.begin(),
                     hall.games.end() - static_cast<std::ptrdiff_t>(kHallGamesKept));
  }
}

}  // namespace data
