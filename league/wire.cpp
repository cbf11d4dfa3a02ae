/*
 * Writes integers low byte first, building each width from the one below, and reads them back the
 * same way. Reads go through Take, so after one failure the later ones give zeros or empty
 * strings.
 */
#include "league/wire.h"

namespace league {

void WireWriter::U16(uint16_t value) {
  U8(static_cast<uint8_t>(value));
  U8(static_cast<uint8_t>(value >> 8));
}

void WireWriter::U32(uint32_t value) {
  U16(static_cast<uint16_t>(value));
  U16(static_cast<uint16_t>(value >> 16));
}

void WireWriter::I64(int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
}

void WireWriter::Text(std::string_view text) {
  const std::string_view kept = text.substr(0, 255);
  U8(static_cast<uint8_t>(kept.size()));
  bytes_.append(kept);
}

void WireWriter::PatchU32(size_t offset, uint32_t value) {
  for (int k = 0; k < 4; ++k)
    bytes_[offset + static_cast<size_t>(k)] = static_cast<char>(value >> (8 * k));
}

// at_ never passes the end, so the subtraction cannot wrap, and a refused Take moves nothing.
bool WireReader::Take(size_t count) {
  if (failed_ || bytes_.size() - at_ < count) {
    failed_ = true;
    return false;
  }
  return true;
}

uint8_t WireReader::U8() {
  if (!Take(1)) return 0;
  return static_cast<uint8_t>(bytes_[at_++]);
}

uint16_t WireReader::U16() {
  // The low byte is read in its own statement, since C++ does not fix the order in which the
  // operands of | are evaluated.
  const uint16_t low = U8();
  return static_cast<uint16_t>(low | (U8() << 8));
}

uint32_t WireReader::U32() {
  const uint32_t low = U16();
  return low | (static_cast<uint32_t>(U16()) << 16);
}

int64_t WireReader::I64() {
  const uint64_t low = U32();
  return static_cast<int64_t>(low | (static_cast<uint64_t>(U32()) << 32));
}

std::string WireReader::Text() {
  const size_t length = U8();
  return Raw(length);
}

std::string WireReader::Raw(size_t count) {
  if (!Take(count)) return {};
  std::string raw(bytes_.substr(at_, count));
  at_ += count;
  return raw;
}

}  // namespace league
