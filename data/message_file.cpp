#include "data/message_file.h"

#include <algorithm>
#include <array>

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

using RecordBytes = std::array<uint8_t, kMessageRecordSize>;

RecordFile OpenMessages(door::Door& door, pc::FileMode mode) {
  return RecordFile(door, kMessageFile, kMessageRecordSize, mode);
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

}  // namespace

MessageRecord DecodeMessageRecord(const uint8_t* bytes) {
  MessageRecord record;
  Layout(record, codec::Decoder(bytes));
  return record;
}

void EncodeMessageRecord(const MessageRecord& record, uint8_t* bytes) {
  Layout(record, codec::Encoder(bytes));
}

void PostMessage(door::Door& door, std::string_view addressee, std::string_view message, int mode) {
  addressee = addressee.substr(0, kPostedAddresseeChars);
  message = message.substr(0, kMessageChars);

  RecordFile file = OpenMessages(door, pc::FileMode::kReadWrite);
  const std::vector<uint8_t> all = file.ReadAll();
  const int count = file.Count();
  auto record = [&](int k) { return all.data() + static_cast<size_t>(k) * kMessageRecordSize; };

  if (mode != kPostAlways) {
    for (int k = 0; k < count; ++k) {
      if (TextEquals(record(k), message)) return;  // the same text is stored already
    }
  }
  int slot = count;
  if (mode == kPostReuse) {
    for (int k = kFirstReusableRecord; k < count; ++k) {
      if (IsFree(record(k))) {
        slot = k;
        break;
      }
    }
  }

  MessageRecord post;
  post.addressee.Assign(addressee);
  post.text.Assign(message);
  post.postedDay = static_cast<uint8_t>(door::DayOfMonth(door));
  WriteRecord(file, slot, post);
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
  RecordFile file = OpenMessages(door, pc::FileMode::kReadWrite);
  const std::vector<uint8_t> all = file.ReadAll();
  for (int k = 0; k < file.Count(); ++k) {
    MessageRecord value = RecordAt(all, k);
    if (change(k, value)) WriteRecord(file, k, value);
  }
}

void CreateMessageFile(door::Door& door, const MessageRecord& first) {
  RecordBytes bytes{};
  EncodeMessageRecord(first, bytes.data());
  ReplaceRecordFile(door, kMessageFile, kMessageRecordSize, bytes);
}

}  // namespace data
