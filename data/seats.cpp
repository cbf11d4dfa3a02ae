#include "data/seats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "data/node_setting.h"
#include "data/record_codec.h"
#include "door/input.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"

namespace data {
namespace {

using codec::kSizeOf;

constexpr char kSeatTag[] = "BULVSEAT";

// The presence record, field by field; the rest of its 128 bytes is 0.
struct PresenceRecord {
  ShortString<8> tag;
  int16_t node = 0;
  uint32_t visit = 0;
  uint32_t processId = 0;
  uint32_t startedSeconds = 0;
  ShortString<40> name;
  ShortString<30> doing;
};

constexpr int kTagAt = 0;
constexpr int kNodeAt = kTagAt + kSizeOf<ShortString<8>>;
constexpr int kVisitAt = kNodeAt + kSizeOf<int16_t>;
constexpr int kProcessIdAt = kVisitAt + kSizeOf<uint32_t>;
constexpr int kStartedAt = kProcessIdAt + kSizeOf<uint32_t>;
constexpr int kNameAt = kStartedAt + kSizeOf<uint32_t>;
constexpr int kDoingAt = kNameAt + kSizeOf<ShortString<40>>;
static_assert(kDoingAt + kSizeOf<ShortString<30>> <= kPresenceRecordSize);

template <class Record, class Visitor>
void Layout(Record& r, const Visitor& field) {
  field(kTagAt, r.tag);
  field(kNodeAt, r.node);
  field(kVisitAt, r.visit);
  field(kProcessIdAt, r.processId);
  field(kStartedAt, r.startedSeconds);
  field(kNameAt, r.name);
  field(kDoingAt, r.doing);
}

// The seats whose files are in the game directory, in seat order (a seat file, once made, stays).
std::vector<int> SeatFiles(door::Door& door) {
  std::vector<int> seats;
  for (const std::string& name : door.machine.FileNamesIn("")) {
    if (name.size() != 11) continue;
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.compare(0, 9, "BULVSEAT.") != 0) continue;
    const char tens = upper[9];
    const char ones = upper[10];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') continue;
    const int seat = (tens - '0') * 10 + (ones - '0');
    if (seat >= 1 && seat <= kMostCallersAtOnce) seats.push_back(seat);
  }
  std::sort(seats.begin(), seats.end());
  seats.erase(std::unique(seats.begin(), seats.end()), seats.end());
  return seats;
}

}  // namespace

std::string SeatFileName(int seat) {
  char name[16];
  std::snprintf(name, sizeof name, "BULVSEAT.%02d", seat);
  return name;
}

void EncodePresence(const Presence& presence, uint8_t* bytes) {
  std::fill(bytes, bytes + kPresenceRecordSize, 0);
  PresenceRecord record;
  record.tag.Assign(kSeatTag);
  record.node = static_cast<int16_t>(presence.node);
  record.visit = presence.visit;
  record.processId = presence.processId;
  record.startedSeconds = presence.startedSeconds;
  record.name.Assign(presence.name);
  record.doing.Assign(presence.doing);
  Layout(record, codec::Encoder(bytes));
}

std::optional<Presence> DecodePresence(const uint8_t* bytes, int seat) {
  PresenceRecord record;
  Layout(record, codec::Decoder(bytes));
  if (!record.tag.Equals(kSeatTag)) return std::nullopt;
  return Presence{seat,
                  record.node,
                  record.visit,
                  record.processId,
                  record.startedSeconds,
                  door::StorableText(record.name.Text()),
                  door::StorableText(record.doing.Text())};
}

bool Seat::StillThere(door::Door& door) const {
  return lock_.StillNamed(door.machine, SeatFileName(number_));
}

void Seat::Show(door::Door& door, const Presence& presence) {
  std::array<uint8_t, kPresenceRecordSize> bytes{};
  EncodePresence(presence, bytes.data());
  if (!lock_.WriteAt(0, bytes)) {
    door.machine.RunTimeError(pc::kDiskWriteError, SeatFileName(number_), errno);
  }
}

std::optional<Seat> TakeFreeSeat(door::Door& door, int seats, const LockHeld&) {
  for (int seat = 1; seat <= seats; ++seat) {
    std::optional<pc::FileLock> lock = pc::FileLock::TryLock(door.machine, SeatFileName(seat));
    if (lock) return Seat(seat, std::move(*lock));
  }
  return std::nullopt;
}

std::vector<Presence> PresentCallers(door::Door& door, int seats, const LockHeld&) {
  std::vector<Presence> present;
  for (const int seat : SeatFiles(door)) {
    if (seat > seats) continue;
    const std::string name = SeatFileName(seat);
    if (!pc::FileLock::Held(door.machine, name)) continue;
    int error = 0;
    const std::optional<std::string> bytes =
        pc::ReadWholeFile(door.machine, name, static_cast<size_t>(kPresenceRecordSize), &error);
    if (!bytes || bytes->size() < static_cast<size_t>(kPresenceRecordSize)) continue;
    const std::optional<Presence> presence =
        DecodePresence(reinterpret_cast<const uint8_t*>(bytes->data()), seat);
    if (presence) present.push_back(*presence);
  }
  return present;
}

bool AnySeatHeld(door::Door& door) {
  for (const int seat : SeatFiles(door)) {
    if (pc::FileLock::Held(door.machine, SeatFileName(seat))) return true;
  }
  return false;
}

uint32_t ThisProcessId() { return static_cast<uint32_t>(pc::ProcessId()); }

uint32_t SecondsSince1980(door::Door& door) {
  using namespace std::chrono;
  const pc::DosDate date = door.machine.GetDate();
  const pc::DosTime time = door.machine.GetTime();
  const sys_days today{year{date.year} / month{static_cast<unsigned>(date.month)} /
                       day{static_cast<unsigned>(date.day)}};
  const auto days = (today - sys_days{year{1980} / January / 1}).count();
  return static_cast<uint32_t>(days) * 86400u +
         static_cast<uint32_t>(time.hours * 3600 + time.minutes * 60 + time.seconds);
}

void RingSeat(door::Door& door, int seat) { door.machine.RingBell(SeatFileName(seat)); }

}  // namespace data
