#include "data/game_snapshot.h"

#include <cstring>

#include "pc/plain_file.h"

namespace data {
namespace {

// The bytes of a data file of `recordSize`-byte records, at least `minimumRecords` of them and at
// most `mostRecords`.
std::optional<std::string> RecordBytes(door::Door& door, const char* name, size_t recordSize,
                                       size_t minimumRecords, size_t mostRecords,
                                       std::string* problem) {
  int error = 0;
  std::optional<std::string> bytes =
      pc::ReadWholeFile(door.machine, name, mostRecords * recordSize, &error);
  if (!bytes) {
    *problem = std::string(name) + ": " + pc::FileErrorReason(error);
  } else if (bytes->size() < minimumRecords * recordSize || bytes->size() % recordSize != 0) {
    *problem = std::string(name) + " is damaged (not a whole number of records)";
    bytes.reset();
  }
  return bytes;
}

const uint8_t* At(const std::string& bytes, size_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

}  // namespace

std::optional<GameSnapshot> ReadGameSnapshot(door::Door& door, std::string* problem) {
  const auto config = RecordBytes(door, kGameConfigFile, kGameConfigSize, 1, 1, problem);
  if (!config) return std::nullopt;
  const auto table = RecordBytes(door, kCompanyTableFile, kCompanyTableSize, 1, 1, problem);
  if (!table) return std::nullopt;
  const auto players = RecordBytes(door, kPlayerFile, kPlayerRecordSize, 1,
                                   static_cast<size_t>(kMaxPlayerRecords), problem);
  if (!players) return std::nullopt;

  GameSnapshot snapshot;
  snapshot.config = DecodeGameConfig(At(*config, 0));
  snapshot.table = DecodeCompanyTable(At(*table, 0));
  for (size_t offset = 0; offset < players->size(); offset += kPlayerRecordSize) {
    snapshot.players.push_back(DecodePlayerRecord(At(*players, offset)));
  }
  return snapshot;
}

}  // namespace data
