#include "pc/dos_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

// The run-time error for a file that cannot be opened.
int OpenErrorCode(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      const size_t slash = path.rfind('/');
      if (slash == std::string::npos) return kFileNotFound;
      struct stat info {};
      const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
      return stat(directory.c_str(), &info) == 0 ? kFileNotFound : kPathNotFound;
    }
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kAccessDenied;
  }
}

int OpenFlags(FileMode mode) {
  switch (mode) {
    case FileMode::kRead: return O_RDONLY;
    case FileMode::kReadWrite: return O_RDWR;
    case FileMode::kCreate: return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

struct OpenResult {
  int fd = -1;
  int code = 0;
  int error = 0;
};

OpenResult OpenHostFile(Machine& machine, std::string_view dosName, FileMode mode) {
  const std::string path = machine.HostPath(dosName);
  int fd;
  do {
    fd = open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      close(fd);
      return OpenResult{-1, kAccessDenied, EISDIR};
    }
    return OpenResult{fd, 0, 0};
  }
  const int error = errno;
  return OpenResult{-1, OpenErrorCode(error, path), error};
}

}  // namespace

DosFile::DosFile(Machine& machine, int fd, std::string dosName)
    : machine_(&machine), fd_(fd), dosName_(std::move(dosName)) {}

DosFile DosFile::Open(Machine& machine, std::string_view dosName, FileMode mode) {
  const OpenResult opened = OpenHostFile(machine, dosName, mode);
  if (opened.fd < 0) machine.RunTimeError(opened.code, dosName, opened.error);
  return DosFile(machine, opened.fd, std::string(dosName));
}

std::optional<DosFile> DosFile::TryOpen(Machine& machine, std::string_view dosName, FileMode mode) {
  const OpenResult opened = OpenHostFile(machine, dosName, mode);
  if (opened.fd < 0) return std::nullopt;
  return DosFile(machine, opened.fd, std::string(dosName));
}

DosFile::DosFile(DosFile&& other) noexcept
    : machine_(other.machine_), fd_(other.fd_), dosName_(other.dosName_) {
  // The name stays with the moved-from file too, so that using it reports which file is not open.
  other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    machine_ = other.machine_;
    fd_ = other.fd_;
    dosName_ = other.dosName_;
    other.fd_ = -1;
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) close(fd_);
}

int64_t DosFile::Size() {
  if (fd_ < 0) machine_->RunTimeError(kFileNotOpen, dosName_);
  struct stat info {};
  if (fstat(fd_, &info) != 0) machine_->RunTimeError(kDiskReadError, dosName_, errno);
  return info.st_size;
}

void DosFile::Read(int64_t offset, std::span<uint8_t> bytes) {
  if (fd_ < 0) machine_->RunTimeError(kFileNotOpen, dosName_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done,
                            static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Past the end of the file, or the disk failed.
      machine_->RunTimeError(kDiskReadError, dosName_, n < 0 ? errno : 0);
    }
  }
}

void DosFile::Write(int64_t offset, std::span<const uint8_t> bytes) {
  if (fd_ < 0) machine_->RunTimeError(kFileNotOpen, dosName_);
  ssize_t n;
  do {
    n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) machine_->RunTimeError(kDiskWriteError, dosName_, errno);
  // A short write means the disk is full (or the file may grow no further).
  if (static_cast<size_t>(n) != bytes.size()) machine_->RunTimeError(kDiskWriteError, dosName_, ENOSPC);
}

}  // namespace pc
