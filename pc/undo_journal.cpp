#include "pc/undo_journal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pc/file_open.h"
#include "pc/machine.h"
#include "pc/run_time_error.h"

namespace pc {
namespace {

// One entry: kEntryMark, the name's length (2 bytes) and the name, the offset and the size before
// (8 bytes each), the old bytes' count (4 bytes) and the old bytes, then a check of all of it (4
// bytes), so that an entry cut off while it was written is known and not undone.
constexpr uint32_t kEntryMark = 0x314C4E4A;  // "JNL1"
constexpr size_t kMostNameBytes = 255;
// No change of the game writes more than this: a journal that claims more is no journal of it.
constexpr int64_t kMostJournalBytes = int64_t{64} << 20;
constexpr mode_t kJournalMode = 0600;  // the BBS account's alone

// Why a write to `fd` came out short: the file reached the process's size limit, or the disk is
// full.
int WhyShort(int fd) {
  rlimit limit{};
  struct stat info {};
  const bool atLimit = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                       fstat(fd, &info) == 0 &&
                       static_cast<uint64_t>(info.st_size) >= limit.rlim_cur;
  return atLimit ? EFBIG : ENOSPC;
}

uint32_t Check(std::span<const uint8_t> bytes) {
  uint32_t hash = 2166136261U;  // FNV-1a
  for (const uint8_t b : bytes) hash = (hash ^ b) * 16777619U;
  return hash;
}

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  template <typename T>
  bool Get(T& value) {
    if (bytes.size() - at < sizeof(T)) return false;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
  bool Take(size_t count, std::span<const uint8_t>& out) {
    if (bytes.size() - at < count) return false;
    out = bytes.subspan(at, count);
    at += count;
    return true;
  }
};

struct Entry {
  std::string dosName;
  int64_t offset = 0;
  int64_t sizeBefore = 0;
  std::span<const uint8_t> previous;
};

bool ReadEntry(Reader& in, Entry& entry) {
  const size_t start = in.at;
  uint32_t mark = 0;
  uint16_t nameLength = 0;
  uint32_t previousLength = 0;
  std::span<const uint8_t> name;
  if (!in.Get(mark) || mark != kEntryMark || !in.Get(nameLength) || nameLength > kMostNameBytes ||
      !in.Take(nameLength, name) || !in.Get(entry.offset) || !in.Get(entry.sizeBefore) ||
      !in.Get(previousLength) || !in.Take(previousLength, entry.previous)) {
    return false;
  }
  const uint32_t expected = Check(in.bytes.subspan(start, in.at - start));
  uint32_t check = 0;
  if (!in.Get(check) || check != expected) return false;
  if (entry.offset < 0 || entry.sizeBefore < 0) return false;
  entry.dosName.assign(name.begin(), name.end());
  return true;
}

std::vector<uint8_t> ReadWhole(int fd, bool& ok) {
  std::vector<uint8_t> bytes;
  struct stat info {};
  ok = fstat(fd, &info) == 0 && info.st_size <= kMostJournalBytes;
  if (!ok) return bytes;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = RetryOnInterrupt([&] {
      return pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    });
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

// Whether the file holds the old bytes already: a write that failed was taken back as it failed
// (and writing them again could fail the same way, at the file's size limit).
bool HoldsAlready(int fd, const Entry& entry) {
  std::vector<uint8_t> now(entry.previous.size());
  const ssize_t n = RetryOnInterrupt(
      [&] { return pread(fd, now.data(), now.size(), static_cast<off_t>(entry.offset)); });
  return n == static_cast<ssize_t>(now.size()) &&
         std::equal(now.begin(), now.end(), entry.previous.begin());
}

// Puts one file back as the entry says; 0, or the reason it could not be.
int PutBack(Machine& machine, const Entry& entry) {
  OpenedFile file = OpenExistingFile(machine.HostPath(entry.dosName), O_RDWR, Links::kNone);
  if (!file.fd.valid()) return file.reason == ENOENT ? 0 : file.reason;
  struct stat info {};
  if (fstat(file.fd.get(), &info) != 0) return errno;
  if (info.st_size > entry.sizeBefore && ftruncate(file.fd.get(), entry.sizeBefore) != 0) {
    return errno;
  }
  if (HoldsAlready(file.fd.get(), entry)) return 0;
  size_t done = 0;
  while (done < entry.previous.size()) {
    const ssize_t n = RetryOnInterrupt([&] {
      return pwrite(file.fd.get(), entry.previous.data() + done, entry.previous.size() - done,
                    static_cast<off_t>(entry.offset + static_cast<int64_t>(done)));
    });
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return fsync(file.fd.get()) == 0 ? 0 : errno;
}

struct Failure {
  int code = 0;  // the run-time error, 0 when none
  int reason = 0;
  std::string dosName;
};

// Undoes the journal at `path`; the journal removed once every file is put back.
Failure Undo(Machine& machine, const std::string& path) {
  const OpenedFile journal = OpenExistingFile(path, O_RDONLY, Links::kNone);
  if (!journal.fd.valid()) {
    if (journal.reason == ENOENT) return {};
    return {kDiskReadError, journal.reason, kUndoJournalFile};
  }
  bool ok = false;
  const std::vector<uint8_t> bytes = ReadWhole(journal.fd.get(), ok);
  if (!ok) return {kDiskReadError, kTooLarge, kUndoJournalFile};
  std::vector<Entry> entries;
  Reader in{bytes};
  for (Entry entry; ReadEntry(in, entry);) entries.push_back(entry);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (const int reason = PutBack(machine, *it); reason != 0) {
      return {kDiskWriteError, reason, it->dosName};
    }
  }
  if (!RemoveName(path)) return {kDiskWriteError, errno, kUndoJournalFile};
  return {};
}

// The journal emptied of the change just ended or undone.
void Forget(Machine& machine, UndoJournal& journal) noexcept {
  if (!journal.fd.valid()) return;
  journal.fd.Reset();
  try {
    RemoveName(machine.HostPath(kUndoJournalFile));
  } catch (...) {
    // The name cannot be made: nothing was journaled under it.
  }
}

}  // namespace

UndoScope::UndoScope(Machine& machine)
    : machine_(machine), exceptionsAtStart_(std::uncaught_exceptions()) {
  machine.undoJournal().depth += 1;
}

UndoScope::~UndoScope() {
  UndoJournal& journal = machine_.undoJournal();
  if (--journal.depth > 0) return;
  if (std::uncaught_exceptions() > exceptionsAtStart_ && journal.fd.valid()) {
    // The change was cut short: what it wrote is put back now, while the lock is still held. When
    // that fails the journal stays, to be undone when the lock is next taken.
    journal.fd.Reset();
    try {
      Undo(machine_, machine_.HostPath(kUndoJournalFile));
    } catch (...) {
      // Left for the next time.
    }
    return;
  }
  Forget(machine_, journal);
}

bool Journaling(Machine& machine) { return machine.undoJournal().depth > 0; }

void JournalBeforeWrite(Machine& machine, std::string_view dosName, int64_t offset,
                        int64_t sizeBefore, std::span<const uint8_t> previous) {
  UndoJournal& journal = machine.undoJournal();
  if (!journal.fd.valid()) {
    const std::string path = machine.HostPath(kUndoJournalFile);
    // A journal still there was undone when the lock was taken; what has the name now is no
    // journal of this change.
    if (!RemoveName(path)) machine.RunTimeError(kDiskWriteError, kUndoJournalFile, errno);
    OpenedFile made = CreateNewFile(path, O_WRONLY | O_APPEND);
    if (!made.fd.valid()) machine.RunTimeError(kDiskWriteError, dosName, made.reason);
    fchmod(made.fd.get(), kJournalMode);
    journal.fd = std::move(made.fd);
  }
  std::vector<uint8_t> entry;
  Put(entry, kEntryMark);
  Put(entry, static_cast<uint16_t>(std::min(dosName.size(), kMostNameBytes)));
  entry.insert(
      entry.end(), dosName.begin(),
      dosName.begin() + static_cast<std::ptrdiff_t>(std::min(dosName.size(), kMostNameBytes)));
  Put(entry, offset);
  Put(entry, sizeBefore);
  Put(entry, static_cast<uint32_t>(previous.size()));
  entry.insert(entry.end(), previous.begin(), previous.end());
  Put(entry, Check(entry));
  // One write: a short one stops at a full disk or the size limit, where going on would cost the
  // program SIGXFSZ. The failure is reported as the failure of the write it was to keep (that write
  // is not made); the part of an entry that did reach the journal is known as cut off and left out.
  const ssize_t n =
      RetryOnInterrupt([&] { return write(journal.fd.get(), entry.data(), entry.size()); });
  if (n < 0 || static_cast<size_t>(n) != entry.size()) {
    machine.RunTimeError(kDiskWriteError, dosName, n < 0 ? errno : WhyShort(journal.fd.get()));
  }
  if (fdatasync(journal.fd.get()) != 0) machine.RunTimeError(kDiskWriteError, dosName, errno);
}

void UndoLeftBehind(Machine& machine) {
  const Failure failed = Undo(machine, machine.HostPath(kUndoJournalFile));
  if (failed.code != 0) machine.RunTimeError(failed.code, failed.dosName, failed.reason);
}

}  // namespace pc
