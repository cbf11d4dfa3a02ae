#pragma once
// Byte images of records and files, built by hand for the tests of the record codecs and the file
// operations.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/message_file.h"
#include "data/player_file.h"
#include "real48/real48.h"
#include "tests/support/game/game_files.h"  // FileOf

namespace testing_support {

// A record image being built by hand at the offsets of the file format.
struct Image {
  explicit Image(size_t size, uint8_t fill = 0) : bytes(size, fill) {}
  std::vector<uint8_t> bytes;

  void Text(size_t offset, uint8_t length, std::string_view chars) {
    bytes.at(offset) = length;
    for (size_t i = 0; i < chars.size(); ++i)
      bytes.at(offset + 1 + i) = static_cast<uint8_t>(chars[i]);
  }
  void Number(size_t offset, Real48 value) { value.ToBytes(&bytes.at(offset)); }
  void Int16(size_t offset, int16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
  }
  void Byte(size_t offset, uint8_t value) { bytes.at(offset) = value; }
  const uint8_t* data() const { return bytes.data(); }
};

// The offset of entry `i` (numbered from 1) of a field repeated every `stride` bytes from `first`.
constexpr size_t EntryOffset(size_t first, size_t stride, int i) {
  return first + stride * static_cast<size_t>(i - 1);
}

// A text of `n` characters that shows where it came from: "<tag>" repeated and cut.
inline std::string Filled(std::string_view tag, size_t n) {
  std::string s;
  while (s.size() < n) s += tag;
  return s.substr(0, n);
}

inline std::string PlayerFileOf(const std::vector<data::PlayerRecord>& records) {
  return FileOf(records, data::kPlayerRecordSize, data::EncodePlayerRecord);
}

inline std::string MessageFileOf(const std::vector<data::MessageRecord>& records) {
  return FileOf(records, data::kMessageRecordSize, data::EncodeMessageRecord);
}

inline data::PlayerRecord Player(std::string_view name) {
  data::PlayerRecord r;
  r.name.Assign(name);
  return r;
}

}  // namespace testing_support
