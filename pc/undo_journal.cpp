#include "pc/undo_journal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/dos_file.h"
#include "pc/dos_path.h"
#include "pc/file_open.h"
#include "pc/machine.h"
#include "pc/monotonic_clock.h"
#include "pc/run_time_error.h"

namespace pc {
namespace {

// The journal file:
// - at 0 the header: kHeaderMark, the boot's id, the monotonic time of the last settling, the
//   mark of the records since (a random number drawn at each settling), a check;
// - at kSlotAt where the last done mark ends, with the same mark and a check: a quick look at the
//   journal reads the header, the slot and the few bytes after the done mark, nothing more;
// - from kBodyAt the records of the changes since the last settling, each change's entries and,
//   once it is done, its done mark. An entry: kEntryMark, the mark, the name's length (2 bytes)
//   and the name, the offset and the size before (8 bytes each), the old bytes' count (4 bytes) and
//   the old bytes, a check of all of it (4 bytes), so that an entry cut off while it was written
//   is known and not undone. A done mark: kDoneMark, the mark, its own offset, a check.
// The records end at the first that is not one of them (an older settling's, zeros, a record cut
// off). An earlier build's journal has no header and its entries (kEarlierEntryMark, no mark of a
// settling) begin at 0: they belong to a change not done.
constexpr uint32_t kHeaderMark = 0x484C4E4A;        // "JNLH"
constexpr uint32_t kEntryMark = 0x324C4E4A;         // "JNL2"
constexpr uint32_t kEarlierEntryMark = 0x314C4E4A;  // "JNL1"
constexpr uint32_t kDoneMark = 0x444C4E4A;          // "JNLD"
constexpr size_t kBootIdBytes = 36;                 // the kernel's boot id as it writes it
constexpr size_t kHeaderBytes = 4 + kBootIdBytes + 8 + 8 + 4;
constexpr int64_t kSlotAt = 64;
constexpr size_t kSlotBytes = 8 + 8 + 4;
constexpr int64_t kBodyAt = 96;
constexpr size_t kMostNameBytes = 255;
// No change of the game writes more than this: a journal that claims more is no journal of it.
constexpr int64_t kMostJournalBytes = int64_t{64} << 20;
constexpr mode_t kJournalMode = 0600;  // the BBS account's alone
// The journal is settled at the end of a change once its records reach this much, or once it is
// this old: what a power cut can take back stays small and recent.
constexpr int64_t kSettleBytes = int64_t{64} << 10;
constexpr int64_t kSettleAgeNs = int64_t{30} * 1'000'000'000;
// The size the journal file is made with, written out (not merely reserved) so that later writes
// inside it change nothing but its bytes.
constexpr int64_t kMadeBytes = 2 * kSettleBytes;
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
  uint64_t epoch = 0;
};

std::string HeaderBoot(const std::string& bootId) {
  std::string boot = bootId;
  boot.resize(kBootIdBytes, ' ');
  return boot;
}

bool ReadHeader(Reader& in, Header& header) {
  uint32_t mark = 0;
  std::span<const uint8_t> boot;
  if (!in.Get(mark) || mark != kHeaderMark || !in.Take(kBootIdBytes, boot) ||
      !in.Get(header.begunNs) || !in.Get(header.epoch) || !in.Checked(0)) {
    return false;
  }
  header.bootId.assign(boot.begin(), boot.end());
  return true;
}

// The slot: where the last done mark ends, when it is of `epoch`.
bool ReadSlot(Reader& in, uint64_t epoch, int64_t& doneEnd) {
  const size_t start = in.at;
  uint64_t slotEpoch = 0;
  return in.Get(doneEnd) && in.Get(slotEpoch) && in.Checked(start) && slotEpoch == epoch &&
         doneEnd >= kBodyAt;
}

// An entry; `epoch` 0 reads an earlier build's.
bool ReadEntry(Reader& in, uint64_t epoch, Entry& entry) {
  const size_t start = in.at;
  uint32_t mark = 0;
  uint64_t entryEpoch = 0;
  uint16_t nameLength = 0;
  uint32_t previousLength = 0;
  std::span<const uint8_t> name;
  if (!in.Get(mark)) return false;
  if (epoch == 0 ? mark != kEarlierEntryMark
                 : mark != kEntryMark || !in.Get(entryEpoch) || entryEpoch != epoch) {
    return false;
  }
  if (!in.Get(nameLength) || nameLength > kMostNameBytes || !in.Take(nameLength, name) ||
      !in.Get(entry.offset) || !in.Get(entry.sizeBefore) || !in.Get(previousLength) ||
      !in.Take(previousLength, entry.previous) || !in.Checked(start)) {
    return false;
  }
  if (entry.offset < 0 || entry.sizeBefore < 0) return false;
  entry.dosName.assign(name.begin(), name.end());
  return true;
}

bool ReadDoneMark(Reader& in, uint64_t epoch) {
  const size_t start = in.at;
  uint32_t mark = 0;
  uint64_t markEpoch = 0;
  int64_t at = -1;
  return in.Get(mark) && mark == kDoneMark && in.Get(markEpoch) && markEpoch == epoch &&
         in.Get(at) && at == static_cast<int64_t>(start) && in.Checked(start);
}

// What a journal holds: its header, when it has one, every entry in order, how many of them
// belong to changes marked done, where the last done mark ends and where the records end.
struct Journal {
  bool headed = false;
  Header header;
  std::vector<Entry> entries;
  size_t doneEntries = 0;
  size_t doneEnd = 0;
  size_t end = 0;
};

Journal Parse(std::span<const uint8_t> bytes) {
  Journal journal;
  Reader in{bytes};
  journal.headed = ReadHeader(in, journal.header);
  const uint64_t epoch = journal.headed ? journal.header.epoch : 0;
  in.at = journal.headed ? std::min<size_t>(kBodyAt, bytes.size()) : 0;
  journal.doneEnd = in.at;
  while (true) {
    const size_t start = in.at;
    Entry entry;
    if (ReadEntry(in, epoch, entry)) {
      journal.entries.push_back(std::move(entry));
      continue;
    }
    in.at = start;
    if (epoch == 0 || !ReadDoneMark(in, epoch)) break;
    journal.doneEntries = journal.entries.size();
    journal.doneEnd = in.at;
  }
  journal.end = in.at;
  return journal;
}

// The journal is only ever made under its own name, so it is looked for under that name alone
// (no search of the directory for another spelling when there is none).
std::string JournalPath() { return DosToLinuxPath(kUndoJournalFile); }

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

bool ThisBootWrote(Machine& machine, const Header& header) {
  return !ThisBoot(machine).empty() && header.bootId == HeaderBoot(ThisBoot(machine));
}

int64_t FileSize(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? info.st_size : 0;
}

bool ReadAt(int fd, std::span<uint8_t> bytes, int64_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = RetryOnInterrupt([&] {
      return pread(fd, bytes.data() + done, bytes.size() - done,
                   static_cast<off_t>(at + static_cast<int64_t>(done)));
    });
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// 0, or why the write failed (a short write at the size limit or a full disk included).
int WriteAt(int fd, std::span<const uint8_t> bytes, int64_t at) {
  const ssize_t n = RetryOnInterrupt(
      [&] { return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)); });
  if (n < 0) return errno;
  return static_cast<size_t>(n) == bytes.size() ? 0 : WhyShort(fd);
}

std::vector<uint8_t> ReadWhole(int fd, bool& ok) {
  std::vector<uint8_t> bytes;
  const int64_t size = FileSize(fd);
  ok = size <= kMostJournalBytes;
  if (!ok) return bytes;
  bytes.resize(static_cast<size_t>(size));
  ok = ReadAt(fd, bytes, 0);
  return bytes;
}

std::vector<uint8_t> SlotBytes(int64_t doneEnd, uint64_t epoch) {
  std::vector<uint8_t> slot;
  Put(slot, doneEnd);
  Put(slot, epoch);
  PutChecked(slot, 0);
  return slot;
}

// The header and the slot of a journal settled now: a new mark, nothing after kBodyAt that is of
// it. The file is made out to kMadeBytes the first time. 0, or why it could not be.
int Begin(Machine& machine, int fd) {
  std::random_device draw;
  const uint64_t epoch = (uint64_t{draw()} << 32) ^ draw() ^ static_cast<uint64_t>(MonotonicNs());
  std::vector<uint8_t> front;
  Put(front, kHeaderMark);
  const std::string boot = HeaderBoot(ThisBoot(machine));
  front.insert(front.end(), boot.begin(), boot.end());
  Put(front, MonotonicNs());
  Put(front, epoch);
  PutChecked(front, 0);
  front.resize(static_cast<size_t>(kSlotAt));
  const std::vector<uint8_t> slot = SlotBytes(kBodyAt, epoch);
  front.insert(front.end(), slot.begin(), slot.end());
  front.resize(static_cast<size_t>(kBodyAt));
  if (const int error = WriteAt(fd, front, 0); error != 0) return error;
  // Made out only as far as the process's size limit lets it: the records grow it further then.
  if (const int64_t size = FileSize(fd); size < kMadeBytes) {
    WriteAt(fd, std::vector<uint8_t>(static_cast<size_t>(kMadeBytes - size)), size);
  }
  return fdatasync(fd) == 0 ? 0 : errno;
}

// Whether the bytes at `at` begin an entry of `epoch`.
bool EntryAt(int fd, uint64_t epoch, int64_t at) {
  uint8_t start[4 + 8];
  if (!ReadAt(fd, start, at)) return false;
  uint32_t mark = 0;
  uint64_t entryEpoch = 0;
  std::memcpy(&mark, start, sizeof mark);
  std::memcpy(&entryEpoch, start + 4, sizeof entryEpoch);
  return mark == kEntryMark && entryEpoch == epoch;
}

// The journal's header and slot as read at its front; false when they are not whole.
bool ReadFront(int fd, Header& header, int64_t& doneEnd) {
  uint8_t front[kBodyAt];
  if (!ReadAt(fd, front, 0)) return false;
  Reader in{front};
  if (!ReadHeader(in, header)) return false;
  in.at = static_cast<size_t>(kSlotAt);
  return ReadSlot(in, header.epoch, doneEnd);
}

// Whether the file holds the old bytes already: a write that failed was taken back as it failed
// (and writing them again could fail the same way, at the file's size limit).
bool HoldsAlready(int fd, const Entry& entry) {
  std::vector<uint8_t> now(entry.previous.size());
  return ReadAt(fd, now, entry.offset) &&
         std::equal(now.begin(), now.end(), entry.previous.begin());
}

// Puts one file back as the entry says; 0, or the reason it could not be.
int PutBack(Machine& machine, const Entry& entry) {
  OpenedFile file = OpenExistingFile(machine.HostPath(entry.dosName), O_RDWR, Links::kNone);
  if (!file.fd.valid()) return file.reason == ENOENT ? 0 : file.reason;
  if (FileSize(file.fd.get()) > entry.sizeBefore &&
      ftruncate(file.fd.get(), entry.sizeBefore) != 0) {
    return errno;
  }
  if (HoldsAlready(file.fd.get(), entry)) return 0;
  return WriteAt(file.fd.get(), entry.previous, entry.offset);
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

// How many of the journal's entries are kept: those of the changes marked done, when this boot of
// the machine wrote them; none after a restart (any of their writes may be lost) or in an earlier
// build's journal.
size_t EntriesKept(Machine& machine, const Journal& journal) {
  return journal.headed && ThisBootWrote(machine, journal.header) ? journal.doneEntries : 0;
}

// Ends the journal at its last done mark: what follows is made zeros (an entry undone there must
// never be read again as one), the slot says where it ends, and it reaches the disk.
int EndAtLastDone(int fd, const Journal& journal, int64_t size) {
  const std::vector<uint8_t> zeros(static_cast<size_t>(size) - journal.doneEnd);
  if (const int error = WriteAt(fd, zeros, static_cast<int64_t>(journal.doneEnd)); error != 0) {
    return error;
  }
  const std::vector<uint8_t> slot =
      SlotBytes(static_cast<int64_t>(journal.doneEnd), journal.header.epoch);
  if (const int error = WriteAt(fd, slot, kSlotAt); error != 0) return error;
  return fdatasync(fd) == 0 ? 0 : errno;
}

// Undoes what the journal at `path` must have undone (see EntriesKept); then the journal keeps
// only the rest.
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
  const int error = keep > 0 || (journal.headed && ThisBootWrote(machine, journal.header))
                        ? EndAtLastDone(file.fd.get(), journal, static_cast<int64_t>(bytes.size()))
                        : Begin(machine, file.fd.get());
  if (error != 0) return {kDiskWriteError, error, kUndoJournalFile};
  return {};
}

// Quick look for the usual case: no journal, or one whose changes are all done on this boot (or,
// after a restart, one without changes).
bool NothingToUndo(Machine& machine, const std::string& path) {
  const OpenedFile file = OpenExistingFile(path, O_RDONLY, Links::kNone);
  if (!file.fd.valid()) return file.reason == ENOENT;
  if (FileSize(file.fd.get()) == 0) return true;
  Header header;
  int64_t doneEnd = 0;
  if (!ReadFront(file.fd.get(), header, doneEnd)) return false;
  if (EntryAt(file.fd.get(), header.epoch, doneEnd)) return false;
  return ThisBootWrote(machine, header) || doneEnd == kBodyAt;
}

// The directory that holds the journal reaches the disk, with the journal's name in it.
void SyncJournalsDirectory() {
  const OwnedDescriptor dir(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
}

// The journal opened for the change's first entry, with where its next record goes.
void OpenForChange(Machine& machine, std::string_view dosName) {
  UndoJournal& journal = machine.undoJournal();
  OpenedFile opened = OpenOrCreateFile(JournalPath(), O_RDWR, Links::kNone);
  if (!opened.fd.valid()) machine.RunTimeError(kDiskWriteError, dosName, opened.reason);
  fchmod(opened.fd.get(), kJournalMode);
  Header header;
  int64_t doneEnd = 0;
  // Taking the lock undid what was left and ended the journal at its last done mark; a journal
  // that is new (or not whole) begins now.
  if (!ReadFront(opened.fd.get(), header, doneEnd)) {
    const bool made = FileSize(opened.fd.get()) == 0;
    if (const int error = Begin(machine, opened.fd.get()); error != 0) {
      machine.RunTimeError(kDiskWriteError, dosName, error);
    }
    // A journal just made reaches the disk with its name, before any write it is to undo.
    if (made) SyncJournalsDirectory();
    if (!ReadFront(opened.fd.get(), header, doneEnd)) {
      machine.RunTimeError(kDiskWriteError, dosName, EIO);
    }
  }
  journal.fd = std::move(opened.fd);
  journal.end = doneEnd;
  journal.epoch = header.epoch;
  journal.begunNs = header.begunNs;
}

// Adds to `out` the entry of an in-place write of `dosName` at `offset`: `previous` (the bytes
// there now) and the file's size before the write.
void PutEntry(Machine& machine, std::vector<uint8_t>& out, std::string_view dosName, int64_t offset,
              int64_t sizeBefore, std::span<const uint8_t> previous) {
  UndoJournal& journal = machine.undoJournal();
  if (!journal.fd.valid()) OpenForChange(machine, dosName);
  if (std::find(journal.written.begin(), journal.written.end(), dosName) == journal.written.end()) {
    journal.written.emplace_back(dosName);
  }
  const size_t start = out.size();
  Put(out, kEntryMark);
  Put(out, journal.epoch);
  const size_t nameBytes = std::min(dosName.size(), kMostNameBytes);
  Put(out, static_cast<uint16_t>(nameBytes));
  out.insert(out.end(), dosName.begin(), dosName.begin() + static_cast<std::ptrdiff_t>(nameBytes));
  Put(out, offset);
  Put(out, sizeBefore);
  Put(out, static_cast<uint32_t>(previous.size()));
  out.insert(out.end(), previous.begin(), previous.end());
  PutChecked(out, start);
}

// The entries planned ahead added to the journal, and their writes then journaled. When they cannot
// be added (the disk or the size limit), each of those writes journals itself as it comes, and the
// one that cannot be journaled is the one reported.
void AddPlanned(Machine& machine) {
  UndoJournal& journal = machine.undoJournal();
  if (journal.pending.empty()) return;
  const std::vector<uint8_t> entries = std::move(journal.pending);
  std::vector<UndoJournal::Region> regions = std::move(journal.pendingRegions);
  journal.pending.clear();
  journal.pendingRegions.clear();
  if (WriteAt(journal.fd.get(), entries, journal.end) != 0) return;
  journal.end += static_cast<int64_t>(entries.size());
  if (fdatasync(journal.fd.get()) != 0) {
    machine.RunTimeError(kDiskWriteError, regions.front().dosName, errno);
  }
  journal.ahead.insert(journal.ahead.end(), regions.begin(), regions.end());
}

// Adds `entries` to the journal and waits until they have reached the disk. One write: a short
// one stops at a full disk or the size limit, where going on would cost the program SIGXFSZ. The
// failure is reported as the failure of the write the entries were to keep, `dosName` (that write
// is not made); the part of an entry that did reach the journal is known as cut off and left out.
void Append(Machine& machine, const std::vector<uint8_t>& entries, std::string_view dosName) {
  UndoJournal& journal = machine.undoJournal();
  AddPlanned(machine);
  if (const int error = WriteAt(journal.fd.get(), entries, journal.end); error != 0) {
    machine.RunTimeError(kDiskWriteError, dosName, error);
  }
  journal.end += static_cast<int64_t>(entries.size());
  if (fdatasync(journal.fd.get()) != 0) machine.RunTimeError(kDiskWriteError, dosName, errno);
}

// The change that just ended, marked done (no wait for the disk: on this boot the mark stays, and
// after a restart it is not believed); the journal settled when it is due.
void MarkDone(Machine& machine, UndoJournal& journal) noexcept {
  std::vector<uint8_t> mark;
  Put(mark, kDoneMark);
  Put(mark, journal.epoch);
  Put(mark, journal.end);
  PutChecked(mark, 0);
  bool marked = WriteAt(journal.fd.get(), mark, journal.end) == 0;
  journal.end += static_cast<int64_t>(mark.size());
  marked = marked && WriteAt(journal.fd.get(), SlotBytes(journal.end, journal.epoch), kSlotAt) == 0;
  const bool due = journal.settleAtEnd || journal.end >= kSettleBytes ||
                   MonotonicNs() - journal.begunNs >= kSettleAgeNs || ThisBoot(machine).empty();
  journal.fd.Reset();
  journal.settleAtEnd = false;
  // A mark that could not be written leaves the change to be undone by the next taker. Without a
  // boot to tell a restart by, every change is settled at once: its mark could not be believed.
  if (marked && due) SettleJournal(machine);
}

// Settles the journal; with `dosName`, only when the journal names that file.
void Settle(Machine& machine, std::string_view dosName) noexcept {
  UndoJournal& state = machine.undoJournal();
  if (state.depth > 0) {
    state.settleAtEnd = true;
    return;
  }
  try {
    const OpenedFile file = OpenExistingFile(JournalPath(), O_RDWR, Links::kNone);
    if (!file.fd.valid()) return;
    Header header;
    int64_t doneEnd = 0;
    if (!ReadFront(file.fd.get(), header, doneEnd) || doneEnd == kBodyAt) return;
    // Only a journal of changes all done is settled: one left to undo stays for the next taker.
    if (EntryAt(file.fd.get(), header.epoch, doneEnd)) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(doneEnd));
    if (!ReadAt(file.fd.get(), bytes, 0)) return;
    const Journal journal = Parse(bytes);
    std::set<std::string> names;
    for (const Entry& entry : journal.entries) names.insert(entry.dosName);
    if (!dosName.empty() && !names.count(std::string(dosName))) return;
    if (SyncFiles(machine, names) != 0) return;
    Begin(machine, file.fd.get());
  } catch (...) {
    // A name that cannot be made: the journal stays as it is.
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
  journal.written.clear();
  journal.ahead.clear();
  journal.pending.clear();  // planned, never written: nothing to undo
  journal.pendingRegions.clear();
  if (std::uncaught_exceptions() > exceptionsAtStart_ && journal.fd.valid()) {
    // The change was cut short: what it wrote is put back now, while the lock is still held. When
    // that fails the journal stays, to be undone when the lock is next taken.
    journal.fd.Reset();
    journal.settleAtEnd = false;
    try {
      Undo(machine_, JournalPath());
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

JournalPause::JournalPause(Machine& machine)
    : machine_(machine), wasPaused_(machine.undoJournal().paused) {
  machine.undoJournal().paused = true;
}

JournalPause::~JournalPause() { machine_.undoJournal().paused = wasPaused_; }

bool Journaling(Machine& machine) {
  const UndoJournal& journal = machine.undoJournal();
  return journal.depth > 0 && !journal.paused;
}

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
    const int64_t size = write.file.Size();
    const int64_t length = static_cast<int64_t>(write.bytes.size());
    // A write that appends is left to journal itself.
    if (write.offset < 0 || write.offset + length > size) continue;
    std::vector<uint8_t> previous(write.bytes.size());
    write.file.Read(write.offset, previous);
    if (std::equal(previous.begin(), previous.end(), write.bytes.begin())) continue;
    PutEntry(machine, entries, write.file.name(), write.offset, size, previous);
    regions.push_back({write.file.name(), write.offset, length, size});
  }
  journal.pending.insert(journal.pending.end(), entries.begin(), entries.end());
  journal.pendingRegions.insert(journal.pendingRegions.end(), regions.begin(), regions.end());
}

bool JournaledAhead(Machine& machine, std::string_view dosName, int64_t offset, int64_t length,
                    int64_t size) {
  AddPlanned(machine);
  const UndoJournal& journal = machine.undoJournal();
  return std::any_of(journal.ahead.begin(), journal.ahead.end(), [&](const auto& region) {
    return region.dosName == dosName && region.size == size && offset >= region.offset &&
           offset + length <= region.offset + region.length;
  });
}

void UndoLeftBehind(Machine& machine) {
  const std::string path = JournalPath();
  if (NothingToUndo(machine, path)) return;
  const Failure failed = Undo(machine, path);
  if (failed.code != 0) machine.RunTimeError(failed.code, failed.dosName, failed.reason);
}

bool ChangeLeftToUndo(Machine& machine) {
  const std::string path = JournalPath();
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
