#include "pc/plain_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "pc/descriptor.h"
#include "pc/file_open.h"
#include "pc/undo_journal.h"

namespace pc {
namespace {

constexpr char kBuildSuffix[] = ".new";
// A line for the log may find the file rotated under it once for every other program that logs at
// the same moment (each rotation is one round); the bound is generous for that and still keeps a
// broken file system from holding the program.
constexpr int kLogRounds = 64;
// A log line waits for the log's lock for a moment at most: twenty tries 5 ms apart.
constexpr int kLogLockTries = 20;
constexpr long kLogLockPauseNs = 5'000'000;

int OpenRetrying(const std::string& path, int flags) {
  return RetryOnInterrupt([&] { return open(path.c_str(), flags | O_CLOEXEC, 0666); });
}

// Writes every byte at the descriptor's position; the system's error number, or 0. A write that
// stops short without an error is a full disk or the file's size limit.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        RetryOnInterrupt([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const OwnedDescriptor dir(OpenRetrying(directory, O_RDONLY | O_DIRECTORY));
  if (dir.valid()) fsync(dir.get());
}

// The log's write lock, owned by the open file, tried for a moment at most.
bool LockForAMoment(int fd) {
  for (int tries = 0; tries < kLogLockTries; ++tries) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    const timespec pause{0, kLogLockPauseNs};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> ReadWholeFile(Machine& machine, std::string_view dosName,
                                         size_t mostBytes, int* error) {
  *error = 0;
  const OpenedFile opened = OpenExistingFile(machine.HostPath(dosName), O_RDONLY, Links::kNone);
  const OwnedDescriptor& file = opened.fd;
  if (!file.valid()) {
    *error = opened.reason;
    return std::nullopt;
  }
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    *error = errno;
    return std::nullopt;
  }
  if (static_cast<uint64_t>(info.st_size) > mostBytes) {
    *error = kTooLarge;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[16384];
  while (true) {
    const ssize_t n = RetryOnInterrupt([&] { return read(file.get(), buffer, sizeof buffer); });
    if (n == 0) return bytes;
    if (n < 0) {
      *error = errno;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > mostBytes) {  // it grew while it was read
      *error = kTooLarge;
      return std::nullopt;
    }
  }
}

int ReplaceWholeFile(Machine& machine, std::string_view dosName, std::string_view bytes) {
  const std::string path = machine.HostPath(dosName);
  if (const int refusal = OwnFileLinkRefusal(path); refusal != 0) return refusal;
  SettleJournalNaming(machine, dosName);  // no undo may write the old file's bytes into the new
  // The new file is made exclusively (what a cut-off run left under its name is removed first, a
  // link without following it), so only a file just made here gets the old one's permissions.
  const std::string build = path + "." + std::to_string(getpid()) + kBuildSuffix;
  if (!RemoveName(build)) return errno;
  OpenedFile made = CreateNewFile(build, O_WRONLY);
  if (!made.fd.valid()) return made.reason;
  OwnedDescriptor& file = made.fd;
  if (struct stat old{}; lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (fchown(file.get(), old.st_uid, old.st_gid) != 0) {
      // Not allowed for this user: the new file stays his.
    }
    fchmod(file.get(), old.st_mode & 07777);
  }
  int error = WriteAll(file.get(), bytes);
  if (error == 0 && fsync(file.get()) != 0) error = errno;
  file.Reset();
  if (error == 0 && rename(build.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(build.c_str());
    return error;
  }
  SyncDirectoryOf(path);
  return 0;
}

int AppendToLog(Machine& machine, std::string_view dosName, std::string_view rotatedDosName,
                int64_t rotateBytes, std::string_view line, std::string_view* failedDosName) {
  const std::string path = machine.HostPath(dosName);
  const std::string text = std::string(line) + "\n";
  int rotationError = 0;
  if (failedDosName != nullptr) *failedDosName = dosName;
  for (int round = 0; round < kLogRounds; ++round) {
    const OpenedFile file = OpenOrCreateFile(path, O_WRONLY | O_APPEND, Links::kNone);
    const OwnedDescriptor& log = file.fd;
    if (!log.valid()) return file.reason;
    if (!LockForAMoment(log.get())) {
      // Another program holds the log longer than a line takes (or someone who should not): the
      // line goes on without the lock, whole, as one write to the end of the file.
      return WriteAll(log.get(), text);
    }

    // Another program may have rotated the file while this one waited for the lock: then the name
    // is the new file's, and the lock is taken again there.
    struct stat opened {};
    struct stat named {};
    if (fstat(log.get(), &opened) != 0) return errno;
    if (stat(path.c_str(), &named) != 0 || !SameFile(opened, named)) continue;
    if (opened.st_size >= rotateBytes && rotationError == 0) {
      if (rename(path.c_str(), machine.HostPath(rotatedDosName).c_str()) == 0) continue;
      // The older file's name cannot be had: the line goes on at the end of this one, and the
      // reason names the file that could not be made.
      rotationError = errno;
    }

    if (const int error = WriteAll(log.get(), text); error != 0) {
      if (ftruncate(log.get(), opened.st_size) != 0) {
        // Nothing more can be done about it; the error is reported.
      }
      return error;
    }
    if (rotationError != 0 && failedDosName != nullptr) *failedDosName = rotatedDosName;
    return rotationError;
  }
  return EAGAIN;
}

std::string ProgramTag() {
  return std::string(program_invocation_short_name) + "[" + std::to_string(getpid()) + "]";
}

int ProcessId() { return static_cast<int>(getpid()); }

}  // namespace pc
