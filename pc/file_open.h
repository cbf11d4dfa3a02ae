#pragma once
// How the programs open every file they keep or read: the game's data files, the game lock, the
// visit log, the score bulletin, the text files and the BBS's drop file. Three rules hold for all:
// - A symbolic link is followed only when root or the owner of the directory that holds it made it
//   (the rule Linux applies to links in sticky directories). A user who may write the game
//   directory cannot lead the programs to another file through a link of his own.
// - Only a regular file is opened. The open never waits (on a FIFO it would wait for a writer for
//   ever, the game lock held); a FIFO, a device, a socket or a directory is refused.
// - A file the programs make is made exclusively at its own name: never through a link, never over
//   a file that is there.
// A failure comes back as its reason: an errno value or a pc::FileRefusalReason.

#include <cstdint>
#include <string>

#include "pc/descriptor.h"

namespace pc {

// Whose file a name is: one of the game's own, or one handed over.
enum class Links : uint8_t {
  kTrusted,  // a handed-over file: trusted links are followed
  kNone,     // one of the game's own files: no link is followed, no file of two names written
};

struct OpenedFile {
  OwnedDescriptor fd;
  int reason = 0;    // why `fd` is not valid
  std::string path;  // the file opened: `path` itself, or the file its trusted links lead to
};

struct ResolvedPath {
  std::string path;  // where the trusted links end; that file need not exist
  int reason = 0;    // kUntrustedLink, or ELOOP for a chain too long
};

// The path that `path` leads to: itself when it is not a symbolic link, else the end of its chain
// of trusted links.
ResolvedPath FollowTrustedLinks(const std::string& path);

// Why the name of one of the game's own files may not be used: 0 when it is no symbolic link (or
// nothing has it), else kUntrustedLink or kOwnFileLink.
int OwnFileLinkRefusal(const std::string& path);

// An existing regular file, opened with `access` (O_RDONLY, O_WRONLY or O_RDWR, O_APPEND).
OpenedFile OpenExistingFile(const std::string& path, int access, Links links);

// A new regular file made at `path` with `access` (mode 0666 less the umask): EEXIST when anything
// has the name already, a link included.
OpenedFile CreateNewFile(const std::string& path, int access);

// The existing file, or a new one made at the name when nothing has it. A name that is a link to
// nothing gives kDanglingLink: the file is never made through it.
OpenedFile OpenOrCreateFile(const std::string& path, int access, Links links);

// The run-time error number for a file at `path` that could not be opened for `reason`: not found
// (or its directory not found), too many open files, or access denied for every other reason.
int OpenErrorCode(int reason, const std::string& path);

// Removes whatever has the name (a link itself, never what it points at); true when nothing has
// the name afterwards.
bool RemoveName(const std::string& path);

}  // namespace pc
