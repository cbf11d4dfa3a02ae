#include "pc/dos_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "pc/file_open.h"
#include "pc/undo_journal.h"

namespace pc {
namespace {

int AccessFlags(FileMode mode) { return mode == FileMode::kRead ? O_RDONLY : O_RDWR; }

constexpr char kBuildSuffix[] = ".new";

struct OpenResult {
  OwnedDescriptor fd;
  int code = 0;
  int reason = 0;
  std::string hostPath;
  std::string buildPath;
};

OpenResult Refused(int reason, const std::string& path) {
  return OpenResult{{}, OpenErrorCode(reason, path), reason, path, {}};
}

OwnedDescriptor OpenDirectory(const std::string& path) {
  return OwnedDescriptor(
      RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

// A file that replaces another is built beside the file it replaces (never a link: a data file is
// one of the game's own) under the name with ".new" added. A ".new" left there (by a run that was
// cut off, or put there by someone else, a link among them) is removed first, without following it;
// the new file is made exclusively, so nothing but a file this run has just made is ever written or
// given the old file's permissions and (where allowed) its owner, so the door can still write what
// the sysop's reroll has made.
OpenResult OpenReplacement(const std::string& path) {
  if (const int refusal = OwnFileLinkRefusal(path); refusal != 0) return Refused(refusal, path);
  struct stat old {};
  const bool exists = lstat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Refused(EISDIR, path);
  if (exists && !S_ISREG(old.st_mode)) return Refused(kNotRegularFile, path);

  const std::string build = path + kBuildSuffix;
  if (!RemoveName(build)) return Refused(errno, build);
  OpenedFile made = CreateNewFile(build, O_RDWR);
  if (!made.fd.valid()) return Refused(made.reason, build);
  if (exists) {
    if (fchown(made.fd.get(), old.st_uid, old.st_gid) != 0) {
      // Not allowed for this user: the new file stays his.
    }
    fchmod(made.fd.get(), old.st_mode & 07777);
  }
  return OpenResult{std::move(made.fd), 0, 0, path, build};
}

// A new empty file: the file there emptied, or one made at the name.
OpenResult OpenEmptied(const std::string& path) {
  OpenedFile opened = OpenOrCreateFile(path, O_RDWR, Links::kNone);
  if (!opened.fd.valid()) return Refused(opened.reason, path);
  if (ftruncate(opened.fd.get(), 0) != 0) return Refused(errno, path);
  return OpenResult{std::move(opened.fd), 0, 0, std::move(opened.path), {}};
}

OpenResult OpenHostFile(Machine& machine, std::string_view dosName, FileMode mode) {
  const std::string path = machine.HostPath(dosName);
  if (mode == FileMode::kReplace) return OpenReplacement(path);
  if (mode == FileMode::kCreate) return OpenEmptied(path);
  OpenedFile opened = OpenExistingFile(path, AccessFlags(mode), Links::kNone);
  if (!opened.fd.valid()) return Refused(opened.reason, path);
  return OpenResult{std::move(opened.fd), 0, 0, std::move(opened.path), {}};
}

// The file may grow no further than this offset (a size limit on the process).
bool AtSizeLimit(int64_t offset) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<uint64_t>(offset) >= limit.rlim_cur;
}

ssize_t WriteAt(int fd, const uint8_t* bytes, size_t count, int64_t offset) {
  return RetryOnInterrupt([&] { return pwrite(fd, bytes, count, static_cast<off_t>(offset)); });
}

}  // namespace

DosFile::DosFile(Machine& machine, OwnedDescriptor fd, std::string dosName, std::string hostPath,
                 std::string buildPath)
    : machine_(&machine),
      fd_(std::move(fd)),
      dosName_(std::move(dosName)),
      hostPath_(std::move(hostPath)),
      buildPath_(std::move(buildPath)) {}

DosFile DosFile::Open(Machine& machine, std::string_view dosName, FileMode mode) {
  OpenResult opened = OpenHostFile(machine, dosName, mode);
  if (!opened.fd.valid()) machine.RunTimeError(opened.code, dosName, opened.reason);
  return DosFile(machine, std::move(opened.fd), std::string(dosName), std::move(opened.hostPath),
                 std::move(opened.buildPath));
}

std::optional<DosFile> DosFile::TryOpen(Machine& machine, std::string_view dosName, FileMode mode) {
  OpenResult opened = OpenHostFile(machine, dosName, mode);
  if (!opened.fd.valid()) return std::nullopt;
  return DosFile(machine, std::move(opened.fd), std::string(dosName), std::move(opened.hostPath),
                 std::move(opened.buildPath));
}

bool FileExists(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  const OpenedFile opened = OpenExistingFile(path, O_RDONLY, Links::kTrusted);
  if (opened.fd.valid()) return true;
  const int code = OpenErrorCode(opened.reason, path);
  if (code == kFileNotFound || code == kPathNotFound) return false;
  machine.RunTimeError(code, dosName, opened.reason);
}

DosFile::DosFile(DosFile&& other) noexcept
    : machine_(other.machine_),
      fd_(std::move(other.fd_)),
      dosName_(other.dosName_),
      hostPath_(std::move(other.hostPath_)),
      buildPath_(std::move(other.buildPath_)) {
  // The name stays with the moved-from file too, so that using it reports which file is not open.
  other.buildPath_.clear();
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    machine_ = other.machine_;
    fd_ = std::move(other.fd_);
    dosName_ = other.dosName_;
    hostPath_ = std::move(other.hostPath_);
    buildPath_ = std::move(other.buildPath_);
    other.buildPath_.clear();
  }
  return *this;
}

DosFile::~DosFile() { Close(); }

void DosFile::Close() noexcept {
  fd_.Reset();
  if (!buildPath_.empty()) unlink(buildPath_.c_str());
  buildPath_.clear();
}

int64_t DosFile::Size() {
  if (!fd_.valid()) machine_->RunTimeError(kFileNotOpen, dosName_);
  struct stat info {};
  if (fstat(fd_.get(), &info) != 0) machine_->RunTimeError(kDiskReadError, dosName_, errno);
  return info.st_size;
}

void DosFile::Read(int64_t offset, std::span<uint8_t> bytes) {
  if (!fd_.valid()) machine_->RunTimeError(kFileNotOpen, dosName_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = RetryOnInterrupt([&] {
      return pread(fd_.get(), bytes.data() + done, bytes.size() - done,
                   static_cast<off_t>(offset + static_cast<int64_t>(done)));
    });
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      // Past the end of the file, or the disk failed.
      machine_->RunTimeError(kDiskReadError, dosName_, n < 0 ? errno : 0);
    }
  }
}

void DosFile::Write(int64_t offset, std::span<const uint8_t> bytes) {
  if (!fd_.valid()) machine_->RunTimeError(kFileNotOpen, dosName_);
  if (const auto& observe = machine_->setup().beforeFileWrite) observe(dosName_, offset, bytes);
  const int64_t sizeBefore = Size();
  // What the write overwrites, kept so that a write that fails part way can be taken back.
  const size_t overwritten =
      offset < sizeBefore ? std::min(bytes.size(), static_cast<size_t>(sizeBefore - offset)) : 0;
  std::vector<uint8_t> previous(overwritten);
  if (overwritten > 0) Read(offset, previous);
  // A write of what the file holds already changes nothing: neither journaled nor made.
  if (overwritten == bytes.size() && std::equal(previous.begin(), previous.end(), bytes.begin())) {
    return;
  }
  // A file built beside the one it replaces is not the game's until its rename: nothing to undo.
  const bool journaled =
      buildPath_.empty() && Journaling(*machine_) &&
      !JournaledAhead(*machine_, dosName_, offset, static_cast<int64_t>(bytes.size()), sizeBefore);
  if (journaled) JournalBeforeWrite(*machine_, dosName_, offset, sizeBefore, previous);

  const ssize_t n = WriteAt(fd_.get(), bytes.data(), bytes.size(), offset);
  if (n >= 0 && static_cast<size_t>(n) == bytes.size()) return;
  // A short write stops where the disk filled up or where the file reached its size limit; it is
  // not taken further, as a write past the limit would cost the program SIGXFSZ.
  const size_t done = n > 0 ? static_cast<size_t>(n) : 0;
  const int64_t reached = offset + static_cast<int64_t>(done);
  const int error = n < 0 ? errno : AtSizeLimit(reached) ? EFBIG : ENOSPC;

  // Take back what did reach the file before the report: the appended part is cut off and the
  // overwritten part is put back.
  if (reached > sizeBefore && ftruncate(fd_.get(), sizeBefore) != 0) {
    // Nothing more can be done about it; the report follows.
  }
  const size_t restore = std::min(done, overwritten);
  if (restore > 0) WriteAt(fd_.get(), previous.data(), restore, offset);
  machine_->RunTimeError(kDiskWriteError, dosName_, error);
}

// The file this one replaces kept whole in the journal of the change, so that its undo writes the
// old bytes back over the new file. Nothing is kept of a file that was not there.
void DosFile::JournalReplaced() {
  std::optional<DosFile> old = TryOpen(*machine_, dosName_, FileMode::kRead);
  if (!old) return;
  const int64_t size = old->Size();
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) old->Read(0, bytes);
  JournalBeforeWrite(*machine_, dosName_, 0, size, bytes);
}

void DosFile::Commit() {
  if (!fd_.valid()) machine_->RunTimeError(kFileNotOpen, dosName_);
  if (buildPath_.empty()) return;
  if (fsync(fd_.get()) != 0) machine_->RunTimeError(kDiskWriteError, dosName_, errno);
  if (Journaling(*machine_)) {
    JournalReplaced();
  } else {
    SettleJournalNaming(*machine_, dosName_);
  }
  if (rename(buildPath_.c_str(), hostPath_.c_str()) != 0) {
    machine_->RunTimeError(kDiskWriteError, dosName_, errno);
  }
  buildPath_.clear();
  // The rename itself reaches the disk with the directory.
  const size_t slash = hostPath_.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : hostPath_.substr(0, slash + 1);
  const OwnedDescriptor dir = OpenDirectory(directory);
  if (dir.valid()) fsync(dir.get());
}

}  // namespace pc
