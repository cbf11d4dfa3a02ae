#include "pc/file_open.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pc/run_time_error.h"

namespace pc {
namespace {

// Links in a row that are followed before the chain counts as a loop.
constexpr int kMostLinks = 8;
// Another program may put a file or a link at the name between two steps of an open; a few
// rounds always see it settle. The bound only keeps a hostile directory from holding the run.
constexpr int kOpenRounds = 4;

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a link's text leads, seen from the directory that holds the link.
std::string LinkTarget(const std::string& linkPath, const std::string& text) {
  if (text.front() == '/' || linkPath.find('/') == std::string::npos) return text;
  return DirectoryOf(linkPath) + "/" + text;
}

bool LinkIsTrusted(const struct stat& link, const std::string& directory) {
  if (link.st_uid == 0) return true;
  struct stat owner {};
  return stat(directory.c_str(), &owner) == 0 && owner.st_uid == link.st_uid;
}

// The text of the link open on `fd` (an O_PATH descriptor of the link itself, so the link judged
// is the link read, whatever happens to the name meanwhile); empty when it cannot be read (errno
// says why: a link's text is never empty).
std::string LinkText(int fd) {
  std::vector<char> text(256);
  for (;;) {
    const ssize_t n = readlinkat(fd, "", text.data(), text.size());
    if (n < 0) return "";
    const auto length = static_cast<size_t>(n);
    if (length < text.size()) return std::string(text.data(), length);
    text.resize(text.size() * 2);
  }
}

OpenedFile Failed(int reason) { return OpenedFile{OwnedDescriptor(), reason, {}}; }

bool Writes(int access) { return (access & O_ACCMODE) != O_RDONLY; }

// What was opened must be a regular file (and, when it is one of the game's own written in place,
// one of a single name); its descriptor then blocks as usual again. `openFlags` are the flags it
// was opened with: the status flags set again are those, without O_NONBLOCK, with no call to ask.
OpenedFile RegularOnly(OwnedDescriptor fd, int openFlags, std::string path, bool singleName) {
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return Failed(errno);
  if (S_ISDIR(info.st_mode)) return Failed(EISDIR);
  if (!S_ISREG(info.st_mode)) return Failed(kNotRegularFile);
  if (singleName && info.st_nlink > 1) return Failed(kManyHardLinks);
  if (fcntl(fd.get(), F_SETFL, openFlags & ~O_NONBLOCK) != 0) return Failed(errno);
  return OpenedFile{std::move(fd), 0, std::move(path)};
}

OwnedDescriptor OpenNoFollow(const std::string& path, int access) {
  return OwnedDescriptor(RetryOnInterrupt([&] { return open(path.c_str(), access | kOpenFlags); }));
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

ResolvedPath FollowTrustedLinks(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    const OwnedDescriptor link(
        RetryOnInterrupt([&] { return open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    struct stat info {};
    // Nothing there, or no link: the open that follows finds out what it is.
    if (!link.valid() || fstat(link.get(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return ResolvedPath{current, 0};
    }
    if (!LinkIsTrusted(info, DirectoryOf(current))) return ResolvedPath{current, kUntrustedLink};
    const std::string text = LinkText(link.get());
    if (text.empty()) return ResolvedPath{current, errno};
    current = LinkTarget(current, text);
  }
  return ResolvedPath{path, ELOOP};
}

int OwnFileLinkRefusal(const std::string& path) {
  if (!IsLink(path)) return 0;
  const ResolvedPath target = FollowTrustedLinks(path);
  return target.reason == kUntrustedLink ? kUntrustedLink : kOwnFileLink;
}

OpenedFile OpenExistingFile(const std::string& path, int access, Links links) {
  OwnedDescriptor fd = OpenNoFollow(path, access);
  const bool own = links == Links::kNone;
  if (fd.valid())
    return RegularOnly(std::move(fd), access | kOpenFlags, path, own && Writes(access));
  if (own && errno == ELOOP) {
    // A link where a file of the game's own should be: refused, but a link to nothing is a file
    // that is not there (and that is never made through the link).
    const int refusal = OwnFileLinkRefusal(path);
    if (refusal == kUntrustedLink) return Failed(refusal);
    struct stat target {};
    const bool leadsNowhere = stat(path.c_str(), &target) != 0 && errno == ENOENT;
    return Failed(leadsNowhere ? ENOENT : refusal == 0 ? ELOOP : refusal);
  }
  for (int round = 0; round < kOpenRounds && errno == ELOOP; ++round) {
    // The name is a link: followed only as far as its links are trusted, then opened where it
    // ends, again without following (a link put there meanwhile is judged in the next round).
    const ResolvedPath target = FollowTrustedLinks(path);
    if (target.reason != 0) return Failed(target.reason);
    fd = OpenNoFollow(target.path, access);
    if (fd.valid()) return RegularOnly(std::move(fd), access | kOpenFlags, target.path, false);
  }
  // Opening a FIFO for writing without waiting fails when nobody reads it.
  return Failed(errno == ENXIO ? kNotRegularFile : errno);
}

OpenedFile CreateNewFile(const std::string& path, int access) {
  OwnedDescriptor fd(RetryOnInterrupt(
      [&] { return open(path.c_str(), access | O_CREAT | O_EXCL | kOpenFlags, 0666); }));
  if (!fd.valid()) return Failed(errno);
  return RegularOnly(std::move(fd), access | kOpenFlags, path, false);
}

OpenedFile OpenOrCreateFile(const std::string& path, int access, Links links) {
  for (int round = 0; round < kOpenRounds; ++round) {
    OpenedFile existing = OpenExistingFile(path, access, links);
    if (existing.reason != ENOENT) return existing;
    if (IsLink(path)) return Failed(kDanglingLink);
    OpenedFile made = CreateNewFile(path, access);
    if (made.reason != EEXIST) return made;
    // Another program made it meanwhile: the next round opens it.
  }
  return Failed(EEXIST);
}

int OpenErrorCode(int reason, const std::string& path) {
  switch (reason) {
    case ENOENT: {
      const size_t slash = path.rfind('/');
      if (slash == std::string::npos) return kFileNotFound;
      struct stat info {};
      const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
      return stat(directory.c_str(), &info) == 0 ? kFileNotFound : kPathNotFound;
    }
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:
      return kAccessDenied;
  }
}

bool RemoveName(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace pc
