#pragma once
// A data file of fixed-size records, opened for one operation and closed when the object goes. A
// file that a crash, a disk fault or a hand edit has left shorter than one record, or not a whole
// number of records, ends the run with the run-time error report instead of being read as garbage.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "pc/dos_file.h"

namespace data {

class RecordFile {
 public:
  RecordFile(door::Door& door, std::string_view dosName, int recordSize, pc::FileMode mode);

  // Whole records in the file; a damaged file ends the run.
  int Count();
  // The whole file in one read, `Count()` records of `recordSize` bytes.
  std::vector<uint8_t> ReadAll();
  // Record `record` (0-based), which must exist.
  void Read(int record, std::span<uint8_t> bytes);
  // One or more whole records starting at `record`, with one write: in place, or appended right
  // after the last record (a write past the end would leave a hole of garbage records).
  void Write(int record, std::span<const uint8_t> bytes);

  [[noreturn]] void Damaged();

 private:
  door::Door& door_;
  pc::DosFile file_;
  int recordSize_;
  int count_ = -1;  // not yet known
};

}  // namespace data
