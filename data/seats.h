#pragma once
// The seats of a game that several callers may play at once: one lock file per seat in the game
// directory, BULVSEAT.01 to BULVSEAT.99, held (pc/file_lock.h) by a visit's process for the whole
// visit. A visit that ends in any way, a SIGKILL included, frees its seat at once. The file's first
// record, written by the holder, says who sits there: the node, the name, since when and what he is
// doing; a seat whose lock is free is empty whatever its file holds. Seats are taken, and looked
// at, under the game lock, so that two callers who arrive together never take one seat, nor one
// name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "door/door.h"
#include "pc/file_lock.h"

namespace data {

constexpr int kPresenceRecordSize = 128;
constexpr size_t kDoingChars = 30;

// BULVSEAT.01 .. BULVSEAT.99.
std::string SeatFileName(int seat);

// Who sits in a seat, as his seat's file says.
struct Presence {
  int seat = 0;        // not stored: the file's number
  int node = 0;        // the drop file's node number, or the seat's
  uint32_t visit = 0;  // the visit's number in the game (see SharedSession::visitsBegun)
  uint32_t processId = 0;
  uint32_t startedSeconds = 0;  // local time, seconds since the start of 1980
  std::string name;
  std::string doing;  // "At The Prompt", a command's word, ...
};

void EncodePresence(const Presence& presence, uint8_t* bytes);  // kPresenceRecordSize bytes
// Nothing when the bytes are no presence record (a file never written, or damaged).
[[nodiscard]] std::optional<Presence> DecodePresence(const uint8_t* bytes, int seat);

// A seat held by this visit.
class Seat {
 public:
  Seat(int number, pc::FileLock lock) : number_(number), lock_(std::move(lock)) {}
  int number() const { return number_; }
  // What the seat says of its holder, written over the old record; a failed write ends the run
  // with the run-time error report.
  void Show(door::Door& door, const Presence& presence);
  // The seat's file is still there under its name: nobody deleted or replaced it (a seat whose
  // file went is seen by nobody, and its seat number is free to the next caller).
  bool StillThere(door::Door& door) const;

 private:
  int number_;
  pc::FileLock lock_;
};

// The lowest of the seats 1..`seats` that nobody holds, now held; nothing when all are taken.
[[nodiscard]] std::optional<Seat> TakeFreeSeat(door::Door& door, int seats, const LockHeld& held);

// Everybody who holds one of the seats 1..`seats`, in seat order. A held seat whose record cannot
// be read is left out.
std::vector<Presence> PresentCallers(door::Door& door, int seats, const LockHeld& held);

// Tells the holder of `seat`, waiting for a key, that something waits for him (a note): his
// seat file's bell (pc/bell.h) rings; its record stays as it is.
void RingSeat(door::Door& door, int seat);

// Whether any seat 1..99 is held: a visit of a game of several callers runs.
bool AnySeatHeld(door::Door& door);

// This program's process number, as a presence record keeps it.
uint32_t ThisProcessId();

// The machine's local time as seconds since the start of 1980 (what a presence record keeps).
uint32_t SecondsSince1980(door::Door& door);

}  // namespace data
