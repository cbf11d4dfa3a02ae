#pragma once
// The soak's journal of file writes: the game in the child process notes every write in it just
// before making it (through the machine's beforeFileWrite seam), so the test knows what the files
// must hold after the child is cut off. An entry is framed by a mark at each end, so one that the
// cut left half written is recognised and left out.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/game/data_file_checks.h"

namespace testing_support {

struct JournaledWrite {
  std::string file;
  int64_t offset = 0;
  std::string bytes;
};

// Appends one entry to the journal open on `fd`, with one write() (async-signal-safe enough for a
// process that may be killed at any moment: no buffering of its own).
void JournalWrite(int fd, std::string_view file, int64_t offset, std::span<const uint8_t> bytes);

// The whole entries of a journal file, in order.
std::vector<JournaledWrite> ReadJournal(const std::string& path);

// `files` with the writes applied in order.
FileSet Replay(FileSet files, const std::vector<JournaledWrite>& writes);

}  // namespace testing_support
