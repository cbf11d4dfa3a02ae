#include "data/record_file.h"

#include "pc/run_time_error.h"

namespace data {

RecordFile::RecordFile(door::Door& door, std::string_view dosName, int recordSize, int mostRecords,
                       pc::FileMode mode)
    : door_(door),
      file_(pc::DosFile::Open(door.machine, dosName, mode)),
      recordSize_(recordSize),
      mostRecords_(mostRecords),
      count_(mode == pc::FileMode::kCreate || mode == pc::FileMode::kReplace ? 0 : -1) {}

void RecordFile::Damaged() { door_.machine.RunTimeError(pc::kDiskReadError, file_.name()); }

int RecordFile::Count() {
  if (count_ < 0) {
    const int64_t size = file_.Size();
    if (size > int64_t{mostRecords_} * recordSize_) {
      door_.machine.RunTimeError(pc::kDiskReadError, file_.name(), pc::kTooLarge);
    }
    if (size < recordSize_ || size % recordSize_ != 0) Damaged();
    count_ = static_cast<int>(size / recordSize_);
  }
  return count_;
}

std::vector<uint8_t> RecordFile::ReadAll() {
  std::vector<uint8_t> bytes(static_cast<size_t>(Count()) * static_cast<size_t>(recordSize_));
  file_.Read(0, bytes);
  return bytes;
}

void RecordFile::Read(int record, std::span<uint8_t> bytes) {
  if (record < 0 || record >= Count()) Damaged();
  file_.Read(int64_t{record} * recordSize_, bytes);
}

void RecordFile::Write(int record, std::span<const uint8_t> bytes) {
  const int records = static_cast<int>(bytes.size() / static_cast<size_t>(recordSize_));
  if (record < 0 || record > Count()) Damaged();
  file_.Write(int64_t{record} * recordSize_, bytes);
  if (record + records > count_) count_ = record + records;
}

void ReplaceRecordFile(door::Door& door, std::string_view dosName, int recordSize,
                       std::span<const uint8_t> bytes) {
  const int records = static_cast<int>(bytes.size() / static_cast<size_t>(recordSize));
  RecordFile file(door, dosName, recordSize, records, pc::FileMode::kReplace);
  file.Write(0, bytes);
  file.Commit();
}

}  // namespace data
