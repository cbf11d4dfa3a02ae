#pragma once
// BULVNODE.DAT, the values that every visit in progress of a game of several callers shares: which
// companies collapsed or went bankrupt while visits were in progress (so a bankrupt company stays
// at 0 for every caller until the last of them has ended), the count of trades (so a caller can be
// told how many trades other brokers made since his last command), the number of the last visit
// begun (each visit's own number, by which notes find their reader), and the notes that callers
// send each other. Read and written whole, under the game lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "data/market_entries.h"
#include "door/door.h"

namespace data {

inline constexpr char kSharedSessionFile[] = "BULVNODE.DAT";
constexpr int kNoteSlots = 32;  // notes waiting at once; a note to a full board is refused
constexpr size_t kNoteChars = 60;
constexpr size_t kNoteSenderChars = 25;

// A note from one caller to another, waiting for its reader.
struct Note {
  uint32_t toVisit = 0;
  int fromNode = 0;
  std::string fromName;
  std::string text;
  bool operator==(const Note&) const = default;
};

struct SharedSession {
  uint32_t visitsBegun = 0;
  uint32_t trades = 0;
  Companies<uint8_t> collapsed;
  Companies<uint8_t> bankrupt;
  std::vector<Note> notes;  // at most kNoteSlots, oldest first
  bool operator==(const SharedSession&) const = default;
};

constexpr int kSharedSessionSize = 8 + 4 + 4 + 17 + 17 + 1 + kNoteSlots * (4 + 2 + 26 + 61);

void EncodeSharedSession(const SharedSession& shared, uint8_t* bytes);  // kSharedSessionSize
// Nothing when the bytes are not such a file.
[[nodiscard]] std::optional<SharedSession> DecodeSharedSession(const uint8_t* bytes, size_t size);

// The file as it stands; a file that is missing, or that is not such a file, reads as a fresh one
// (no flags, no notes, counts at 0).
SharedSession ReadSharedSession(door::Door& door, const LockHeld& held);
// Writes the file whole with one write (made at its name, never through a link, when missing).
// Plans the write of `shared` over BULVNODE.DAT in the change open now, to be journaled with the
// change's other planned writes (pc/undo_journal.h).
void JournalSharedSessionAhead(door::Door& door, const SharedSession& shared, const LockHeld& held);

void WriteSharedSession(door::Door& door, const SharedSession& shared, const LockHeld& held);

// Whether the file holds a note for `visit`, read without the lock: a glance that a caller waiting
// for a key may take often. It may be wrong while a writer is at work; the notes are taken, under
// the lock, from the file read properly.
bool NoteWaitingFor(door::Door& door, uint32_t visit);

}  // namespace data
