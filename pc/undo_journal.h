#pragma once
// The undo journal: a change of the game's files that writes several of them in place (a gift, a
// purchase, a forced sale, a save of the caller and the market) is made whole or not at all. Before
// each in-place write of a change, what the write overwrites (the file, the offset, the old bytes
// and the file's size before it, so that what the write appends can be cut off again) is appended
// to BULV.JNL and reaches the disk; the write itself reaches the disk before the next; when the
// change is done the journal is removed. A journal left behind by a change cut short (a kill, a
// power cut) is undone in reverse when the game lock is next taken, and at once when a run-time
// error ends the change on the way.

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/descriptor.h"

namespace pc {

class Machine;

inline constexpr char kUndoJournalFile[] = "BULV.JNL";

// The machine's journal: how many changes are open (one inside another counts once) and the
// journal file once the first write of the change has been journaled.
struct UndoJournal {
  int depth = 0;
  OwnedDescriptor fd;
};

// One change: the writes of the files made while it lives are journaled. Ended normally, the
// journal is removed; ended by an exception (the run-time error report, a hang-up), what the change
// wrote is undone before the exception goes on.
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

// Whether the writes of files are journaled now.
bool Journaling(Machine& machine);

// Journals what an in-place write of `dosName` at `offset` overwrites: `previous` (the bytes there
// now) and the file's size before the write. Ends the run with the run-time error report when the
// journal cannot be written, before anything of the write is made.
void JournalBeforeWrite(Machine& machine, std::string_view dosName, int64_t offset,
                        int64_t sizeBefore, std::span<const uint8_t> previous);

// Undoes a journal left behind, newest write first, and removes it; nothing when there is none. A
// journal whose last entry was cut off while being written is undone up to it (that write was
// never made). A file that cannot be put back ends the run with the run-time error report, and the
// journal stays for the next time.
void UndoLeftBehind(Machine& machine);

}  // namespace pc
