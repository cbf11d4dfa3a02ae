#include "data/message_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "data/record_codec.h"
#include "data/record_file.h"
#include "door/input.h"

namespace data {

namespace {

using codec::kSizeOf;

// The record of BULV.MSG, field by field.
constexpr int kAddresseeAt = 0;
constexpr int kTextAt = kAddresseeAt + kSizeOf<ShortString<40>>;
constexpr int kPostedDayAt = kTextAt + kSizeOf<ShortString<70>>;
static_assert(kTextAt == 41 && kPostedDayAt == 112);
static_assert(kPostedDayAt + 1 == kMessageRecordSize);

template <class Record, class Visitor>
void Layout(Record& r, const Visitor& field) {
  field(kAddresseeAt, r.addressee);
  field(kTextAt, r.text);
  field(kPostedDayAt, r.postedDay);
}

// A post's addressee is cut to the length of a player's name; a notice addressee ("name+") of a
// 25-character name loses its "+".
constexpr size_t kPostedAddresseeChars = 25;
constexpr size_t kMessageChars = ShortString<70>::kCapacity;
// Record 0 is never reused: posts look for a free record from here on.
constexpr int kFirstReusableRecord = 1;
// NEWS and ALL live until the day of the month is two past the day of posting; a post late in the
// month expires on day 1 or 2 of the next.
constexpr int kLifetimeDays = 2;
constexpr int kLatePostedDay = 26;

// A long file is read a block of records at a time through one buffer: one system call per block,
// not per record, and no copy of the whole file in memory.
constexpr int kBlockRecords = 512;

using RecordBytes = std::array<uint8_t, kMessageRecordSize>;

RecordFile OpenMessages(door::Door& door, pc::FileMode mode) {
  return RecordFile(door, kMessageFile, kMessageRecordSize, kMostMessageRecords, mode);
}

MessageRecord RecordAt(const std::vector<uint8_t>& all, int record) {
  return DecodeMessageRecord(all.data() + static_cast<size_t>(record) * kMessageRecordSize);
}

void WriteRecord(RecordFile& file, int record, const MessageRecord& value) {
  RecordBytes bytes{};
  EncodeMessageRecord(value, bytes.data());
  file.Write(record, bytes);
}

// The text of a record as the duplicate test sees it: a length byte past the field is cut to it.
bool TextEquals(const uint8_t* record, std::string_view text) {
  const size_t length = std::min<size_t>(record[kTextAt], kMessageChars);
  return length == text.size() && std::equal(text.begin(), text.end(), record + kTextAt + 1);
}

bool IsFree(const uint8_t* record) { return record[kAddresseeAt] == 0; }

// The addressee of a record equals `name`, as ShortString::Equals compares a decoded one.
bool AddressedTo(const uint8_t* record, std::string_view name) {
  const size_t length = std::min<size_t>(record[kAddresseeAt], ShortString<40>::kCapacity);
  return length == name.size() && std::equal(name.begin(), name.end(), record + kAddresseeAt + 1);
}

// Hands every record of the file to `visit(record, bytes)` in order, a block at a time, until
// `visit` returns false.
template <class Visit>
void VisitRecords(RecordFile& file, const Visit& visit) {
  const int count = file.Count();
  const size_t blockRecords = static_cast<size_t>(std::min(count, kBlockRecords));
  std::vector<uint8_t> block(blockRecords * kMessageRecordSize);
  for (int first = 0; first < count; first += kBlockRecords) {
    const int records = std::min(kBlockRecords, count - first);
    const std::span<uint8_t> bytes(block.data(), static_cast<size_t>(records) * kMessageRecordSize);
    file.Read(first, bytes);
    for (int k = 0; k < records; ++k) {
      if (!visit(first + k, bytes.data() + static_cast<size_t>(k) * kMessageRecordSize)) return;
    }
  }
}

// The rewriting pass: `change` gets each record that `wanted` picks, decoded; each one it reports
// changed is written back in place at once.
template <class Wanted>
void RewritePicked(door::Door& door, const Wanted& wanted,
                   const std::function<bool(int record, MessageRecord& value)>& change) {
  RecordFile file = OpenMessages(door, pc::FileMode::kReadWrite);
  VisitRecords(file, [&](int k, const uint8_t* bytes) {
    if (!wanted(bytes)) return true;
    MessageRecord value = DecodeMessageRecord(bytes);
    if (change(k, value)) WriteRecord(file, k, value);
    return true;
  });
}

}  // namespace

MessageRecord DecodeMessageRecord(const uint8_t* bytes) {
  MessageRecord record;
  Layout(record, codec::Decoder(bytes));
  return record;
}

void EncodeMessageRecord(const MessageRecord& record, uint8_t* bytes) {
  Layout(record, codec::Encoder(bytes));
}

void PostMessage(door::Door& door, std::string_view addressee, std::string_view message, int mode,
                 const LockHeld&) {
  addressee = addressee.substr(0, kPostedAddresseeChars);
  message = message.substr(0, kMessageChars);

  // One pass does the duplicate test and the search for a free record together.
  RecordFile file = OpenMessages(door, pc::FileMode::kReadWrite);
  const int count = file.Count();
  bool duplicate = false;
  int slot = count;
  VisitRecords(file, [&](int k, const uint8_t* record) {
    if (mode != kPostAlways && TextEquals(record, message)) {
      duplicate = true;  // the same text is stored already
      return false;
    }
    const bool searching = mode == kPostReuse && slot == count && k >= kFirstReusableRecord;
    if (searching && IsFree(record)) slot = k;
    return true;
  });
  // A file at its most records takes no more: it stays one the game can read.
  if (duplicate || slot >= kMostMessageRecords) return;

  MessageRecord post;
  post.addressee.Assign(addressee);
  post.text.Assign(message);
  post.postedDay = static_cast<uint8_t>(door::DayOfMonth(door));
  WriteRecord(file, slot, post);
}

bool IsAddressingName(std::string_view name) {
  return name == kNewsAddressee || name == kAllAddressee || name.ends_with(kNoticeSuffix);
}

bool MessageExpired(const MessageRecord& record, int today) {
  if (!record.addressee.Equals(kNewsAddressee) && !record.addressee.Equals(kAllAddressee)) {
    return false;
  }
  const int posted = record.postedDay;
  return today >= posted + kLifetimeDays || (posted > kLatePostedDay && (today == 1 || today == 2));
}

void FreeMessage(MessageRecord& record) {
  record.addressee.length = 0;
  record.text.length = 0;
}

std::vector<MessageRecord> ReadAllMessages(door::Door& door) {
  RecordFile file = OpenMessages(door, pc::FileMode::kRead);
  const std::vector<uint8_t> all = file.ReadAll();
  std::vector<MessageRecord> records;
  records.reserve(static_cast<size_t>(file.Count()));
  for (int k = 0; k < file.Count(); ++k) records.push_back(RecordAt(all, k));
  return records;
}

void WriteMessageRecord(door::Door& door, int record, const MessageRecord& value) {
  RecordFile file = OpenMessages(door, pc::FileMode::kReadWrite);
  if (record >= file.Count()) file.Damaged();
  WriteRecord(file, record, value);
}

void RewriteMessages(door::Door& door,
                     const std::function<bool(int record, MessageRecord& value)>& change) {
  RewritePicked(
      door, [](const uint8_t*) { return true; }, change);
}

void RewriteMessagesTo(door::Door& door, std::span<const std::string> addressees,
                       const std::function<bool(int record, MessageRecord& value)>& change) {
  RewritePicked(
      door,
      [addressees](const uint8_t* bytes) {
        return std::any_of(addressees.begin(), addressees.end(),
                           [bytes](const std::string& name) { return AddressedTo(bytes, name); });
      },
      change);
}

void CreateMessageFile(door::Door& door, const MessageRecord& first) {
  RecordBytes bytes{};
  EncodeMessageRecord(first, bytes.data());
  ReplaceRecordFile(door, kMessageFile, kMessageRecordSize, bytes);
}

}  // namespace data
