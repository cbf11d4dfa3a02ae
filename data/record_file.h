#pragma once
// A data file of fixed-size records, opened for one operation and closed when the object goes. A
// file that a crash, a disk fault or a hand edit has left shorter than one record, or not a whole
// number of records, ends the run with the run-time error report instead of being read as garbage;
// so does a file of more records than its format allows, refused by its size before a byte of it is
// read (a huge file, a sparse one among them, costs the program nothing).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "pc/dos_file.h"

namespace data {

// The most records of a file that holds one record only (BULV.CFG, BULV.CMP).
inline constexpr int kOneRecord = 1;

class RecordFile {
 public:
  // `mostRecords`: the most records the file can hold.
  RecordFile(door::Door& door, std::string_view dosName, int recordSize, int mostRecords,
             pc::FileMode mode);

  // Whole records in the file; a damaged file, or one of more than `mostRecords`, ends the run.
  int Count();
  // The whole file in one read, `Count()` records of `recordSize` bytes.
  std::vector<uint8_t> ReadAll();
  // Record `record` (0-based), which must exist.
  void Read(int record, std::span<uint8_t> bytes);
  // One or more whole records starting at `record`, with one write: in place, or appended right
  // after the last record (a write past the end would leave a hole of garbage records). A write
  // that fails is taken back before the run ends, so the file keeps its whole records.
  void Write(int record, std::span<const uint8_t> bytes);
  // The open file itself, for a change that journals its writes ahead (pc/undo_journal.h).
  pc::DosFile& file() { return file_; }
  // A file opened with pc::FileMode::kReplace takes the place of the old one.
  void Commit() { file_.Commit(); }

  [[noreturn]] void Damaged();

 private:
  door::Door& door_;
  pc::DosFile file_;
  int recordSize_;
  int mostRecords_;
  int count_ = -1;  // not yet known
};

// Creates the data file `dosName` anew holding `bytes` (whole records): the new file is built
// beside the old one and takes its place only once it is complete, so a run that ends on the way (a
// full disk, a crash) leaves the old file whole.
void ReplaceRecordFile(door::Door& door, std::string_view dosName, int recordSize,
                       std::span<const uint8_t> bytes);

}  // namespace data
