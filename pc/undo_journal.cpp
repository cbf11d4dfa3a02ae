#include "pc/undo_journal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "pc/file_open.h"
#include "pc/machine.h"
#include "pc/monotonic_clock.h"
#include "pc/run_time_error.h"

namespace pc {
namespace {

// The journal: a header (kHeaderMark, the boot's id, the monotonic time it was begun at, a check),
// then for each change its entries and, once it is done, a done mark. An entry: kEntryMark, the
// name's length (2 bytes) and the name, the offset and the size before (8 bytes each), the old
// bytes' count (4 bytes) and the old bytes, then a check of all of it (4 bytes), so that an entry
// cut off while it was written is known and not undone. A done mark: kDoneMark, its own offset in
// the journal (8 bytes) and a check, so that no tail of old bytes passes for one.
constexpr uint32_t kHeaderMark = 0x484C4E4A;  // "JNLH"
constexpr uint32_t kEntryMark = 0x314C4E4A;   // "JNL1"
constexpr uint32_t kDoneMark = 0x444C4E4A;    // "JNLD"
constexpr size_t kBootIdBytes = 36;           // the kernel's boot id as it writes it
constexpr size_t kHeaderBytes = 4 + kBootIdBytes + 8 + 4;
constexpr size_t kDoneMarkBytes = 4 + 8 + 4;
constexpr size_t kMostNameBytes = 255;
// No change of the game writes more than this: a journal that claims more is no journal of it.
constexpr int64_t kMostJournalBytes = int64_t{64} << 20;
constexpr mode_t kJournalMode = 0600;  // the BBS account's alone
// The journal is settled at the end of a change once it holds this much, or is this old: what a
// power cut can take back stays small and recent.
constexpr int64_t kSettleBytes = int64_t{64} << 10;
constexpr int64_t kSettleAgeNs = int64_t{30} * 1'000'000'000;
constexpr char kBootIdPath[] = "/proc/sys/kernel/random/boot_id";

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

void PutChecked(std::vector<uint8_t>& out, size_t start) {
  Put(out, Check(std::span(out).subspan(start)));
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
  bool Checked(size_t start) {
    const uint32_t expected = Check(bytes.subspan(start, at - start));
    uint32_t check = 0;
    return Get(check) && check == expected;
  }
};

struct Entry {
  std::string dosName;
  int64_t offset = 0;
  int64_t sizeBefore = 0;
  std::span<const uint8_t> previous;
};

struct Header {
  std::string bootId;
  int64_t begunNs = 0;
};

bool ReadHeader(Reader& in, Header& header) {
  uint32_t mark = 0;
  std::span<const uint8_t> boot;
  if (!in.Get(mark) || mark != kHeaderMark || !in.Take(kBootIdBytes, boot) ||
      !in.Get(header.begunNs) || !in.Checked(0)) {
    return false;
  }
  header.bootId.assign(boot.begin(), boot.end());
  return true;
}

bool ReadEntry(Reader& in, Entry& entry) {
  const size_t start = in.at;
  uint32_t mark = 0;
  uint16_t nameLength = 0;
  uint32_t previousLength = 0;
  std::span<const uint8_t> name;
  if (!in.Get(mark) || mark != kEntryMark || !in.Get(nameLength) || nameLength > kMostNameBytes ||
      !in.Take(nameLength, name) || !in.Get(entry.offset) || !in.Get(entry.sizeBefore) ||
      !in.Get(previousLength) || !in.Take(previousLength, entry.previous) || !in.Checked(start)) {
    return false;
  }
  if (entry.offset < 0 || entry.sizeBefore < 0) return false;
  entry.dosName.assign(name.begin(), name.end());
  return true;
}

bool ReadDoneMark(Reader& in) {
  const size_t start = in.at;
  uint32_t mark = 0;
  int64_t at = -1;
  return in.Get(mark) && mark == kDoneMark && in.Get(at) && at == static_cast<int64_t>(start) &&
         in.Checked(start);
}

void PutHeader(std::vector<uint8_t>& out, const std::string& bootId) {
  Put(out, kHeaderMark);
  std::string boot = bootId;
  boot.resize(kBootIdBytes, ' ');
  out.insert(out.end(), boot.begin(), boot.end());
  Put(out, MonotonicNs());
  PutChecked(out, 0);
}

// What a journal holds: its header, when it has one (a journal without is an earlier build's, whose
// every entry belongs to a change not done), every entry in order, how many of them belong to
// changes marked done, and where the last done mark ends.
struct Journal {
  bool headed = false;
  Header header;
  std::vector<Entry> entries;
  size_t doneEntries = 0;
  size_t doneEnd = 0;
};

Journal Parse(std::span<const uint8_t> bytes) {
  Journal journal;
  Reader in{bytes};
  journal.headed = ReadHeader(in, journal.header);
  if (!journal.headed) in.at = 0;
  journal.doneEnd = in.at;
  while (true) {
    const size_t start = in.at;
    Entry entry;
    if (ReadEntry(in, entry)) {
      journal.entries.push_back(std::move(entry));
      continue;
    }
    in.at = start;
    if (!ReadDoneMark(in)) break;
    journal.doneEntries = journal.entries.size();
    journal.doneEnd = in.at;
  }
  return journal;
}

const std::string& ThisBoot(Machine& machine) {
  UndoJournal& journal = machine.undoJournal();
  if (!journal.bootKnown) {
    journal.bootKnown = true;
    journal.bootId = machine.setup().bootId;
    if (journal.bootId.empty()) {
      const OwnedDescriptor fd(open(kBootIdPath, O_RDONLY | O_CLOEXEC));
      char text[kBootIdBytes] = {};
      if (fd.valid() && read(fd.get(), text, sizeof text) == static_cast<ssize_t>(sizeof text)) {
        journal.bootId.assign(text, sizeof text);
      }
    }
    if (journal.bootId.size() > kBootIdBytes) journal.bootId.resize(kBootIdBytes);
  }
  return journal.bootId;
}

std::string HeaderBoot(const std::string& bootId) {
  std::string boot = bootId;
  boot.resize(kBootIdBytes, ' ');
  return boot;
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
  return 0;
}

// Makes every file of `names` reach the disk; 0, or the reason one could not.
int SyncFiles(Machine& machine, const std::set<std::string>& names) {
  for (const std::string& name : names) {
    const OpenedFile file = OpenExistingFile(machine.HostPath(name), O_RDONLY, Links::kNone);
    if (!file.fd.valid()) {
      if (file.reason == ENOENT) continue;
      return file.reason;
    }
    if (fdatasync(file.fd.get()) != 0) return errno;
  }
  return 0;
}

struct Failure {
  int code = 0;  // the run-time error, 0 when none
  int reason = 0;
  std::string dosName;
};

// Undoes entries [from, end) newest first; the files they name reach the disk.
Failure UndoEntries(Machine& machine, const std::vector<Entry>& entries, size_t from) {
  std::set<std::string> names;
  for (size_t k = entries.size(); k > from; --k) {
    const Entry& entry = entries[k - 1];
    if (const int reason = PutBack(machine, entry); reason != 0) {
      return {kDiskWriteError, reason, entry.dosName};
    }
    names.insert(entry.dosName);
  }
  if (const int reason = SyncFiles(machine, names); reason != 0) {
    return {kDiskWriteError, reason, kUndoJournalFile};
  }
  return {};
}

// How many of the journal's entries are to be kept: after a restart of the machine (or in a
// journal of an earlier build) none, else those of the changes marked done.
size_t EntriesKept(Machine& machine, const Journal& journal) {
  const bool sameBoot = journal.headed && !ThisBoot(machine).empty() &&
                        journal.header.bootId == HeaderBoot(ThisBoot(machine));
  return sameBoot ? journal.doneEntries : 0;
}

// Undoes what the journal at `path` must have undone: after a restart of the machine (or a journal
// of an earlier build) every entry, else those of the change not marked done; then the journal
// keeps only what is left.
Failure Undo(Machine& machine, const std::string& path) {
  const OpenedFile file = OpenExistingFile(path, O_RDWR, Links::kNone);
  if (!file.fd.valid()) {
    if (file.reason == ENOENT) return {};
    return {kDiskReadError, file.reason, kUndoJournalFile};
  }
  bool ok = false;
  const std::vector<uint8_t> bytes = ReadWhole(file.fd.get(), ok);
  if (!ok) return {kDiskReadError, kTooLarge, kUndoJournalFile};
  if (bytes.empty()) return {};
  const Journal journal = Parse(bytes);
  const size_t keep = EntriesKept(machine, journal);
  if (const Failure failed = UndoEntries(machine, journal.entries, keep); failed.code != 0) {
    return failed;
  }
  const size_t keptBytes = keep > 0 ? journal.doneEnd : 0;
  if (keptBytes < bytes.size() && ftruncate(file.fd.get(), static_cast<off_t>(keptBytes)) != 0) {
    return {kDiskWriteError, errno, kUndoJournalFile};
  }
  return {};
}

// Quick look for the usual case: an empty journal, or one whose changes are all done on this boot.
bool NothingToUndo(Machine& machine, const std::string& path) {
  const OpenedFile file = OpenExistingFile(path, O_RDONLY, Links::kNone);
  if (!file.fd.valid()) return file.reason == ENOENT;
  struct stat info {};
  if (fstat(file.fd.get(), &info) != 0) return false;
  if (info.st_size == 0) return true;
  const std::string& boot = ThisBoot(machine);
  if (boot.empty() || info.st_size < static_cast<off_t>(kHeaderBytes + kDoneMarkBytes)) {
    return false;
  }
  uint8_t head[kHeaderBytes];
  uint8_t tail[kDoneMarkBytes];
  const off_t tailAt = info.st_size - static_cast<off_t>(kDoneMarkBytes);
  if (pread(file.fd.get(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
      pread(file.fd.get(), tail, sizeof tail, tailAt) != static_cast<ssize_t>(sizeof tail)) {
    return false;
  }
  Reader headIn{head};
  Header header;
  if (!ReadHeader(headIn, header) || header.bootId != HeaderBoot(boot)) return false;
  // The done mark is read where it lies, so that its own offset is what it says.
  std::vector<uint8_t> placed(static_cast<size_t>(tailAt) + sizeof tail);
  std::memcpy(placed.data() + tailAt, tail, sizeof tail);
  Reader tailIn{placed, static_cast<size_t>(tailAt)};
  return ReadDoneMark(tailIn);
}

int64_t JournalSize(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? info.st_size : 0;
}

// The change that just ended, marked done; the journal settled when it is due.
void MarkDone(Machine& machine, UndoJournal& journal) noexcept {
  const int64_t at = JournalSize(journal.fd.get());
  std::vector<uint8_t> mark;
  Put(mark, kDoneMark);
  Put(mark, at);
  PutChecked(mark, 0);
  const bool marked = RetryOnInterrupt([&] {
                        return write(journal.fd.get(), mark.data(), mark.size());
                      }) == static_cast<ssize_t>(mark.size());
  uint8_t head[kHeaderBytes];
  Reader headIn{head};
  Header header;
  const bool old =
      pread(journal.fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
      ReadHeader(headIn, header) && MonotonicNs() - header.begunNs >= kSettleAgeNs;
  journal.fd.Reset();
  // Without a boot to tell a restart by, a change is settled at once: a done mark could not be
  // trusted after a power cut. A mark that could not be written leaves the change to be undone.
  if (marked && (journal.settleAtEnd || old || at >= kSettleBytes || ThisBoot(machine).empty())) {
    journal.settleAtEnd = false;
    SettleJournal(machine);
  }
}

// Settles the journal; with `dosName`, only when the journal names that file.
void Settle(Machine& machine, std::string_view dosName) noexcept {
  UndoJournal& state = machine.undoJournal();
  if (state.depth > 0) {
    state.settleAtEnd = true;
    return;
  }
  try {
    const OpenedFile file =
        OpenExistingFile(machine.HostPath(kUndoJournalFile), O_RDWR, Links::kNone);
    if (!file.fd.valid()) return;
    bool ok = false;
    const std::vector<uint8_t> bytes = ReadWhole(file.fd.get(), ok);
    if (!ok || bytes.empty()) return;
    const Journal journal = Parse(bytes);
    // Only a journal of changes all done is emptied: one left to undo stays for the next taker.
    if (journal.doneEntries != journal.entries.size() || journal.doneEnd != bytes.size()) return;
    std::set<std::string> names;
    for (const Entry& entry : journal.entries) names.insert(entry.dosName);
    if (!dosName.empty() && !names.count(std::string(dosName))) return;
    if (SyncFiles(machine, names) != 0) return;
    if (ftruncate(file.fd.get(), 0) == 0) fdatasync(file.fd.get());
  } catch (...) {
    // A name that cannot be made: the journal stays as it is.
  }
}

// Appends to `out` the entry of an in-place write of `dosName` at `offset`: `previous` (the bytes
// there now) and the file's size before the write; the journal, once opened for the change, begins
// with this boot's header when it is empty.
void PutEntry(Machine& machine, std::vector<uint8_t>& out, std::string_view dosName, int64_t offset,
              int64_t sizeBefore, std::span<const uint8_t> previous) {
  UndoJournal& journal = machine.undoJournal();
  if (!journal.fd.valid()) {
    OpenedFile opened =
        OpenOrCreateFile(machine.HostPath(kUndoJournalFile), O_RDWR | O_APPEND, Links::kNone);
    if (!opened.fd.valid()) machine.RunTimeError(kDiskWriteError, dosName, opened.reason);
    fchmod(opened.fd.get(), kJournalMode);
    journal.fd = std::move(opened.fd);
    // The journal was undone and cut to its last done mark when the lock was taken: an empty one
    // begins with this boot's header.
    if (JournalSize(journal.fd.get()) == 0) PutHeader(out, ThisBoot(machine));
  }
  if (std::find(journal.written.begin(), journal.written.end(), dosName) == journal.written.end()) {
    journal.written.emplace_back(dosName);
  }
  const size_t start = out.size();
  Put(out, kEntryMark);
  const size_t nameBytes = std::min(dosName.size(), kMostNameBytes);
  Put(out, static_cast<uint16_t>(nameBytes));
  out.insert(out.end(), dosName.begin(), dosName.begin() + static_cast<std::ptrdiff_t>(nameBytes));
  Put(out, offset);
  Put(out, sizeBefore);
  Put(out, static_cast<uint32_t>(previous.size()));
  out.insert(out.end(), previous.begin(), previous.end());
  PutChecked(out, start);
}

// Appends `entries` to the journal and waits until they have reached the disk. One write: a short
// one stops at a full disk or the size limit, where going on would cost the program SIGXFSZ. The
// failure is reported as the failure of the write the entries were to keep, `dosName` (that write
// is not made); the part of an entry that did reach the journal is known as cut off and left out.
void Append(Machine& machine, const std::vector<uint8_t>& entries, std::string_view dosName) {
  const int fd = machine.undoJournal().fd.get();
  const ssize_t n = RetryOnInterrupt([&] { return write(fd, entries.data(), entries.size()); });
  if (n < 0 || static_cast<size_t>(n) != entries.size()) {
    machine.RunTimeError(kDiskWriteError, dosName, n < 0 ? errno : WhyShort(fd));
  }
  if (fdatasync(fd) != 0) machine.RunTimeError(kDiskWriteError, dosName, errno);
}

}  // namespace

UndoScope::UndoScope(Machine& machine)
    : machine_(machine), exceptionsAtStart_(std::uncaught_exceptions()) {
  machine.undoJournal().depth += 1;
}

UndoScope::~UndoScope() {
  UndoJournal& journal = machine_.undoJournal();
  if (--journal.depth > 0) return;
  journal.written.clear();
  journal.ahead.clear();
  if (std::uncaught_exceptions() > exceptionsAtStart_ && journal.fd.valid()) {
    // The change was cut short: what it wrote is put back now, while the lock is still held. When
    // that fails the journal stays, to be undone when the lock is next taken.
    journal.fd.Reset();
    journal.settleAtEnd = false;
    try {
      Undo(machine_, machine_.HostPath(kUndoJournalFile));
    } catch (...) {
      // Left for the next time.
    }
    return;
  }
  if (journal.fd.valid()) {
    MarkDone(machine_, journal);
  } else if (journal.settleAtEnd) {
    journal.settleAtEnd = false;
    SettleJournal(machine_);
  }
}

bool Journaling(Machine& machine) { return machine.undoJournal().depth > 0; }

bool WrittenInChange(Machine& machine, std::string_view dosName) {
  const UndoJournal& journal = machine.undoJournal();
  return journal.depth > 0 && std::find(journal.written.begin(), journal.written.end(), dosName) !=
                                  journal.written.end();
}

void JournalBeforeWrite(Machine& machine, std::string_view dosName, int64_t offset,
                        int64_t sizeBefore, std::span<const uint8_t> previous) {
  std::vector<uint8_t> entries;
  PutEntry(machine, entries, dosName, offset, sizeBefore, previous);
  Append(machine, entries, dosName);
}

void JournalAhead(Machine& machine, std::span<const PlannedWrite> writes) {
  UndoJournal& journal = machine.undoJournal();
  std::vector<uint8_t> entries;
  std::vector<UndoJournal::Region> regions;
  for (const PlannedWrite& write : writes) {
    const OpenedFile file =
        OpenExistingFile(machine.HostPath(write.dosName), O_RDONLY, Links::kNone);
    // A file that cannot be read is left to its own write, which reports it.
    if (!file.fd.valid()) continue;
    const int64_t size = JournalSize(file.fd.get());
    const int64_t length = static_cast<int64_t>(write.bytes.size());
    if (write.offset < 0 || write.offset + length > size) continue;
    std::vector<uint8_t> previous(write.bytes.size());
    const ssize_t n = RetryOnInterrupt([&] {
      return pread(file.fd.get(), previous.data(), previous.size(),
                   static_cast<off_t>(write.offset));
    });
    if (n != static_cast<ssize_t>(previous.size())) continue;
    if (std::equal(previous.begin(), previous.end(), write.bytes.begin())) continue;
    PutEntry(machine, entries, write.dosName, write.offset, size, previous);
    regions.push_back({std::string(write.dosName), write.offset, length, size});
  }
  if (regions.empty()) return;
  Append(machine, entries, regions.front().dosName);
  journal.ahead.insert(journal.ahead.end(), regions.begin(), regions.end());
}

bool JournaledAhead(Machine& machine, std::string_view dosName, int64_t offset, int64_t length,
                    int64_t size) {
  const UndoJournal& journal = machine.undoJournal();
  return std::any_of(journal.ahead.begin(), journal.ahead.end(), [&](const auto& region) {
    return region.dosName == dosName && region.size == size && offset >= region.offset &&
           offset + length <= region.offset + region.length;
  });
}

void UndoLeftBehind(Machine& machine) {
  const std::string path = machine.HostPath(kUndoJournalFile);
  if (NothingToUndo(machine, path)) return;
  const Failure failed = Undo(machine, path);
  if (failed.code != 0) machine.RunTimeError(failed.code, failed.dosName, failed.reason);
}

bool ChangeLeftToUndo(Machine& machine) {
  const std::string path = machine.HostPath(kUndoJournalFile);
  if (NothingToUndo(machine, path)) return false;
  const OpenedFile file = OpenExistingFile(path, O_RDONLY, Links::kNone);
  if (!file.fd.valid()) return file.reason != ENOENT;
  bool ok = false;
  const std::vector<uint8_t> bytes = ReadWhole(file.fd.get(), ok);
  if (!ok) return true;
  const Journal journal = Parse(bytes);
  return EntriesKept(machine, journal) < journal.entries.size();
}

void SettleJournal(Machine& machine) noexcept { Settle(machine, {}); }

void SettleJournalNaming(Machine& machine, std::string_view dosName) noexcept {
  Settle(machine, dosName);
}

}  // namespace pc
