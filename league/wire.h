#pragma once
// The league files' field codec: little-endian integers and length-prefixed texts, written to and
// read from a byte string. A reader never reads past its end: a field that does not fit marks the
// reader failed and reads as zero, so a damaged file is told apart from a good one once, at the
// end.

#include <cstdint>
#include <string>
#include <string_view>

namespace league {

class WireWriter {
 public:
  void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void I64(int64_t value);
  // A text of at most 255 bytes: its length byte, then the bytes (longer texts are cut).
  void Text(std::string_view text);
  void Raw(std::string_view raw) { bytes_.append(raw); }
  // Rewrites four bytes already written (a length known only afterwards).
  void PatchU32(size_t offset, uint32_t value);
  size_t size() const { return bytes_.size(); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class WireReader {
 public:
  explicit WireReader(std::string_view bytes) : bytes_(bytes) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int64_t I64();
  std::string Text();
  std::string Raw(size_t count);
  bool failed() const { return failed_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  size_t offset() const { return at_; }
  // Marks the reader failed: a field read well but holding a value that cannot be.
  void Fail() { failed_ = true; }

 private:
  bool Take(size_t count);
  std::string_view bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace league
