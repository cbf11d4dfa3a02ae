#pragma once
// The undo journal: a change of the game's files that writes several of them in place (a gift, a
// purchase, a forced sale, a save of the caller and the market) is made whole or not at all.
//
// Before each in-place write of a change, what the write overwrites (the file, the offset, the old
// bytes and the file's size before it, so that what the write appends can be cut off again) is
// added to BULV.JNL and reaches the disk; then the write is made. A change that ends adds a mark
// that it is done. The journal keeps the changes made since it was last settled: settling makes
// every file it names reach the disk and then empties it. The journal file keeps its size (its
// records are told from older ones by the mark of their settling), so that waiting for it is a
// wait for its bytes alone and not for the file system's own journal too.
//
// When the game lock is next taken, a journal left behind is undone in reverse:
// - on the same boot of the machine (a kill, a crash of the program: what was written is in the
//   kernel's hands and stays), only the change that was not marked done;
// - after the machine restarted (a power cut: any write since the last settling may be lost, in
//   any order), every change since the last settling, which puts the files back as they were then.
// A run-time error that ends a change on the way undoes it at once.
//
// So every change costs one wait for the disk per write (its journal entry's), and the files
// themselves are waited for only when the journal is settled: when it has grown large or old, at
// the end of a visit, and when a sysop's tool takes the game.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/descriptor.h"

namespace pc {

class Machine;

inline constexpr char kUndoJournalFile[] = "BULV.JNL";

// The machine's journal: how many changes are open (one inside another counts once), the journal
// file once the first write of the change has been journaled, whether the journal is to be
// settled when the change ends, and this boot of the machine.
struct UndoJournal {
  int depth = 0;
  bool paused = false;  // a JournalPause lives
  OwnedDescriptor fd;
  std::vector<std::string> written;  // the files the change open now has written
  struct Region {
    std::string dosName;
    int64_t offset = 0;
    int64_t length = 0;
    int64_t size = 0;  // the file's size when it was journaled
  };
  std::vector<Region> ahead;  // what the change open now journaled before writing it
  // Entries planned ahead and not yet added: they go to the journal, with one wait for the disk,
  // before the change's next write of any file.
  std::vector<uint8_t> pending;
  std::vector<Region> pendingRegions;
  int64_t end = 0;      // while the journal is open: where its next record goes
  uint64_t epoch = 0;   // while the journal is open: the mark of its records since settling
  int64_t begunNs = 0;  // while the journal is open: when it was last settled
  bool settleAtEnd = false;
  bool bootKnown = false;
  std::string bootId;  // empty: the boot cannot be told, and every change is settled at its end
};

// One change: the writes of the files made while it lives are journaled. Ended normally, it is
// marked done; ended by an exception (the run-time error report, a hang-up), what the change wrote
// is undone before the exception goes on.
class UndoScope {
 public:
  explicit UndoScope(Machine& machine);
  ~UndoScope();
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;

 private:
  Machine& machine_;
  int exceptionsAtStart_;
};

// Inside a change, writes that each stand on their own (a message freed as it is shown stays
// freed, should the run end on the way): while it lives they are not journaled, and so never
// undone with the change.
class JournalPause {
 public:
  explicit JournalPause(Machine& machine);
  ~JournalPause();
  JournalPause(const JournalPause&) = delete;
  JournalPause& operator=(const JournalPause&) = delete;

 private:
  Machine& machine_;
  bool wasPaused_;
};

// Whether the writes of files are journaled now.
bool Journaling(Machine& machine);

// Whether the change open now has written the file `dosName`.
bool WrittenInChange(Machine& machine, std::string_view dosName);

// Journals what an in-place write of `dosName` at `offset` overwrites: `previous` (the bytes there
// now) and the file's size before the write. Ends the run with the run-time error report when the
// journal cannot be written, before anything of the write is made.
void JournalBeforeWrite(Machine& machine, std::string_view dosName, int64_t offset,
                        int64_t sizeBefore, std::span<const uint8_t> previous);

class DosFile;

// One in-place write a change is about to make, to a file the change has open.
struct PlannedWrite {
  DosFile& file;
  int64_t offset = 0;
  std::span<const uint8_t> bytes;
};

// Journals the writes a change is about to make together, with one wait for the disk instead of
// one each: those that would change their file get their entries, added to the journal before the
// change's next write of any file (so that writes planned by several calls share one wait), and
// are not journaled again when they are made. Nothing when none would change anything.
void JournalAhead(Machine& machine, std::span<const PlannedWrite> writes);

// Whether a write of `length` bytes at `offset` of `dosName`, whose size is `size` now, was
// journaled ahead in the change open now.
bool JournaledAhead(Machine& machine, std::string_view dosName, int64_t offset, int64_t length,
                    int64_t size);

// Undoes what a journal left behind must have undone (see above) and keeps the rest; nothing when
// there is none. A journal whose last entry was cut off while being written is undone up to it
// (that write was never made). A file that cannot be put back ends the run with the run-time error
// report, and the journal stays for the next time.
void UndoLeftBehind(Machine& machine);

// Whether a journal left behind holds a change that the next taker of the game lock will undo.
bool ChangeLeftToUndo(Machine& machine);

// Settles the journal under the game lock: every file it names reaches the disk, then it is
// emptied. Inside a change, when the change ends. A failure leaves the journal as it is, which
// loses nothing: it is settled another time.
void SettleJournal(Machine& machine) noexcept;

// The same, only when the journal names `dosName`: a file about to be replaced whole outside a
// change, whose old bytes an undo after a power cut must never write into the new one.
void SettleJournalNaming(Machine& machine, std::string_view dosName) noexcept;

}  // namespace pc
