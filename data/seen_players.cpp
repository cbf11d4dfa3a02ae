/*
 * Turns the list of seen players into a file of fixed-size records and back. WriteSeenPlayers
 * encodes the whole list and replaces the file with it, while ReadSeenPlayers loads the file and
 * has DecodeSeenPlayers check it. Decoding is all or nothing: one bad record refuses the whole
 * file, so a caller never works from part of a list.
 */
#include "data/seen_players.h"

#include <cerrno>

#include "data/record_codec.h"
#include "pc/plain_file.h"

namespace data {
namespace {

using codec::kSizeOf;

struct StoredSeen {
  ShortString<40> name;
  uint8_t lastPlayedDay = 0;
  uint8_t turnsLeft = 0;
  Real48 netWorth;
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};

// The record, field by field.
constexpr int kNameAt = 0;
// The name takes 41 bytes with its length byte, so the day of last play is at 41, the turns at 42,
// the net worth at 43, the year at 49, the month at 51 and the day at 52. The record ends at 53,
// and the assertion below stops the build if a change moves that end.
constexpr int kLastPlayedDayAt = kNameAt + kSizeOf<ShortString<40>>;
constexpr int kTurnsLeftAt = kLastPlayedDayAt + 1;
constexpr int kNetWorthAt = kTurnsLeftAt + 1;
constexpr int kYearAt = kNetWorthAt + kSizeOf<Real48>;
constexpr int kMonthAt = kYearAt + kSizeOf<int16_t>;
constexpr int kDayAt = kMonthAt + 1;
constexpr int kRecordEnd = kDayAt + 1;
static_assert(kRecordEnd == static_cast<int>(kSeenPlayerSize));

template <class Record, class Visitor>
void Layout(Record& r, const Visitor& field) {
  field(kNameAt, r.name);
  field(kLastPlayedDayAt, r.lastPlayedDay);
  field(kTurnsLeftAt, r.turnsLeft);
  field(kNetWorthAt, r.netWorth);
  field(kYearAt, r.year);
  field(kMonthAt, r.month);
  field(kDayAt, r.day);
}

}  // namespace

// Record k starts at k * 53. The list must hold no more than kMostSeenPlayers, since
// DecodeSeenPlayers refuses a longer file.
std::string EncodeSeenPlayers(const std::vector<SeenPlayer>& players) {
  std::string bytes(players.size() * kSeenPlayerSize, '\0');
  for (size_t k = 0; k < players.size(); ++k) {
    const SeenPlayer& player = players[k];
    StoredSeen stored;
    stored.name.Assign(player.name);
    stored.lastPlayedDay = static_cast<uint8_t>(player.lastPlayedDay);
    stored.turnsLeft = static_cast<uint8_t>(player.turnsLeft);
    stored.netWorth = player.netWorth;
    stored.year = static_cast<int16_t>(player.played.year);
    stored.month = static_cast<uint8_t>(player.played.month);
    stored.day = static_cast<uint8_t>(player.played.day);
    Layout(stored, codec::Encoder(reinterpret_cast<uint8_t*>(bytes.data()) + k * kSeenPlayerSize));
  }
  return bytes;
}

std::optional<std::vector<SeenPlayer>> DecodeSeenPlayers(std::string_view bytes) {
  // 106 bytes are two records and 107 are refused, as is anything above 100 * 53 = 5300. No bytes
  // at all pass and give an empty list.
  if (bytes.size() % kSeenPlayerSize != 0 || bytes.size() > kMostSeenPlayers * kSeenPlayerSize) {
    return std::nullopt;
  }
  std::vector<SeenPlayer> players;
  for (size_t at = 0; at < bytes.size(); at += kSeenPlayerSize) {
    StoredSeen stored;
    Layout(stored, codec::Decoder(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
    const CalendarDay played{stored.year, stored.month, stored.day};
    if (!IsCalendarDay(played)) return std::nullopt;
    players.push_back(
        {stored.name.Text(), stored.lastPlayedDay, stored.turnsLeft, stored.netWorth, played});
  }
  return players;
}

std::optional<std::vector<SeenPlayer>> ReadSeenPlayers(door::Door& door, std::string* problem) {
  int error = 0;
  const std::optional<std::string> bytes =
      pc::ReadWholeFile(door.machine, kSeenPlayersFile, kMostSeenPlayers * kSeenPlayerSize, &error);
  if (!bytes) {
    // A missing file is no fault: before the first write nobody has been seen. Any other error
    // must be reported, or the caller would take an unreadable file for an empty one.
    if (error == ENOENT) return std::vector<SeenPlayer>{};
    *problem = std::string(kSeenPlayersFile) + ": " + pc::FileErrorReason(error);
    return std::nullopt;
  }
  std::optional<std::vector<SeenPlayer>> players = DecodeSeenPlayers(*bytes);
  if (!players) *problem = std::string(kSeenPlayersFile) + " is damaged (not whole records)";
  return players;
}

std::string WriteSeenPlayers(door::Door& door, const std::vector<SeenPlayer>& players) {
  const int error =
      pc::ReplaceWholeFile(door.machine, kSeenPlayersFile, EncodeSeenPlayers(players));
  return error == 0 ? "" : std::string(kSeenPlayersFile) + ": " + pc::FileErrorReason(error);
}

}  // namespace data
