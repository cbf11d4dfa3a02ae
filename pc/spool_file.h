#pragma once
// Files the league keeps outside the game's DOS names: the mailer's outbound and inbound, the
// league's kept packets and its keys. Paths are Linux paths. Every file is opened by the rules of
// pc/file_open.h (trusted links only, regular files only, made exclusively); a failure comes back
// as its reason (an errno value or a FileRefusalReason), never as the end of the run.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The file's bytes when it holds at most `capBytes`; `*tooLarge` says it held more (nothing read
// beyond the cap).
std::optional<std::string> ReadBoundedFile(const std::string& path, size_t capBytes, int* error,
                                           bool* tooLarge);

// Writes the file anew: built under a name of this process's own beside it, on the disk, then
// renamed into place, so nothing half-written ever has the name. `privateFile` makes it 0600 before
// any byte is written. 0, or the reason.
int WriteFileWhole(const std::string& path, std::string_view bytes, bool privateFile = false);

// Makes `path` exclusively and empty (a busy flag): 0, EEXIST when anything has the name, or the
// reason.
int MakeFlagFile(const std::string& path);

// Appends `bytes` with one write to the file opened with O_APPEND (made when missing). 0 or the
// reason.
int AppendToFile(const std::string& path, std::string_view bytes);

// Renames within one file system; false with errno set when it fails.
bool RenameFile(const std::string& from, const std::string& to);

// Makes the directory (and those above it) when missing; false when it cannot be made.
bool MakeDirectories(const std::string& path);

// The regular files of a directory, by name in byte order (links only where trusted).
std::vector<std::string> RegularFilesIn(const std::string& directory);

// True when the path names a directory.
bool IsDirectory(const std::string& path);

// True when the file exists and neither its group nor others may read or write it.
bool OnlyOwnerMayRead(const std::string& path);

}  // namespace pc
