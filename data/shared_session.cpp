#include "data/shared_session.h"

#include <algorithm>
#include <array>
#include <optional>

#include "data/record_codec.h"
#include "door/input.h"
#include "pc/dos_file.h"
#include "pc/plain_file.h"
#include "pc/undo_journal.h"

namespace data {
namespace {

using codec::kSizeOf;

constexpr char kMagic[] = "BULVNODE";  // the first 8 bytes of the file
constexpr int kMagicChars = 8;

struct NoteRecord {
  uint32_t toVisit = 0;
  int16_t fromNode = 0;
  ShortString<25> fromName;
  ShortString<60> text;
};

constexpr int kToVisitAt = 0;
constexpr int kFromNodeAt = kToVisitAt + kSizeOf<uint32_t>;
constexpr int kFromNameAt = kFromNodeAt + kSizeOf<int16_t>;
constexpr int kTextAt = kFromNameAt + kSizeOf<ShortString<25>>;
constexpr int kNoteSize = kTextAt + kSizeOf<ShortString<60>>;

template <class Record, class Visitor>
void NoteLayout(Record& r, const Visitor& field) {
  field(kToVisitAt, r.toVisit);
  field(kFromNodeAt, r.fromNode);
  field(kFromNameAt, r.fromName);
  field(kTextAt, r.text);
}

struct Header {
  uint32_t visitsBegun = 0;
  uint32_t trades = 0;
  Companies<uint8_t> collapsed;
  Companies<uint8_t> bankrupt;
  uint8_t noteCount = 0;
};

constexpr int kVisitsBegunAt = kMagicChars;
constexpr int kTradesAt = kVisitsBegunAt + kSizeOf<uint32_t>;
constexpr int kCollapsedAt = kTradesAt + kSizeOf<uint32_t>;
constexpr int kBankruptAt = kCollapsedAt + kSizeOf<Companies<uint8_t>>;
constexpr int kNoteCountAt = kBankruptAt + kSizeOf<Companies<uint8_t>>;
constexpr int kNotesAt = kNoteCountAt + 1;
static_assert(kNotesAt + kNoteSlots * kNoteSize == kSharedSessionSize);

template <class Record, class Visitor>
void HeaderLayout(Record& r, const Visitor& field) {
  field(kVisitsBegunAt, r.visitsBegun);
  field(kTradesAt, r.trades);
  field(kCollapsedAt, r.collapsed);
  field(kBankruptAt, r.bankrupt);
  field(kNoteCountAt, r.noteCount);
}

}  // namespace

void EncodeSharedSession(const SharedSession& shared, uint8_t* bytes) {
  std::fill(bytes, bytes + kSharedSessionSize, 0);
  std::copy(kMagic, kMagic + kMagicChars, bytes);
  Header header{shared.visitsBegun, shared.trades, shared.collapsed, shared.bankrupt,
                static_cast<uint8_t>(std::min<size_t>(shared.notes.size(), kNoteSlots))};
  HeaderLayout(header, codec::Encoder(bytes));
  for (int k = 0; k < header.noteCount; ++k) {
    const Note& note = shared.notes[static_cast<size_t>(k)];
    NoteRecord record;
    record.toVisit = note.toVisit;
    record.fromNode = static_cast<int16_t>(note.fromNode);
    record.fromName.Assign(note.fromName);
    record.text.Assign(note.text);
    NoteLayout(record, codec::Encoder(bytes + kNotesAt + k * kNoteSize));
  }
}

std::optional<SharedSession> DecodeSharedSession(const uint8_t* bytes, size_t size) {
  if (size != static_cast<size_t>(kSharedSessionSize)) return std::nullopt;
  if (!std::equal(kMagic, kMagic + kMagicChars, bytes)) return std::nullopt;
  Header header;
  HeaderLayout(header, codec::Decoder(bytes));
  SharedSession shared;
  shared.visitsBegun = header.visitsBegun;
  shared.trades = header.trades;
  shared.collapsed = header.collapsed;
  shared.bankrupt = header.bankrupt;
  for (int k = 0; k < std::min<int>(header.noteCount, kNoteSlots); ++k) {
    NoteRecord record;
    NoteLayout(record, codec::Decoder(bytes + kNotesAt + k * kNoteSize));
    shared.notes.push_back({record.toVisit, record.fromNode,
                            door::StorableText(record.fromName.Text()),
                            door::StorableText(record.text.Text())});
  }
  return shared;
}

SharedSession ReadSharedSession(door::Door& door, const LockHeld&) {
  std::optional<pc::DosFile> file =
      pc::DosFile::TryOpen(door.machine, kSharedSessionFile, pc::FileMode::kRead);
  if (!file || file->Size() != kSharedSessionSize) return {};
  std::array<uint8_t, kSharedSessionSize> bytes{};
  file->Read(0, bytes);
  return DecodeSharedSession(bytes.data(), bytes.size()).value_or(SharedSession{});
}

void JournalSharedSessionAhead(door::Door& door, const SharedSession& shared, const LockHeld&) {
  std::optional<pc::DosFile> file =
      pc::DosFile::TryOpen(door.machine, kSharedSessionFile, pc::FileMode::kRead);
  if (!file) return;  // made by its write, which has nothing to undo
  std::array<uint8_t, kSharedSessionSize> bytes{};
  EncodeSharedSession(shared, bytes.data());
  const pc::PlannedWrite write[] = {{*file, 0, bytes}};
  pc::JournalAhead(door.machine, write);
}

void WriteSharedSession(door::Door& door, const SharedSession& shared, const LockHeld&) {
  std::array<uint8_t, kSharedSessionSize> bytes{};
  EncodeSharedSession(shared, bytes.data());
  std::optional<pc::DosFile> file =
      pc::DosFile::TryOpen(door.machine, kSharedSessionFile, pc::FileMode::kReadWrite);
  if (!file) file = pc::DosFile::Open(door.machine, kSharedSessionFile, pc::FileMode::kCreate);
  file->Write(0, bytes);
}

bool NoteWaitingFor(door::Door& door, uint32_t visit) {
  int error = 0;
  const std::optional<std::string> bytes = pc::ReadWholeFile(
      door.machine, kSharedSessionFile, static_cast<size_t>(kSharedSessionSize), &error);
  if (!bytes) return false;
  const std::optional<SharedSession> shared =
      DecodeSharedSession(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (!shared) return false;
  return std::any_of(shared->notes.begin(), shared->notes.end(),
                     [visit](const Note& note) { return note.toVisit == visit; });
}

}  // namespace data
