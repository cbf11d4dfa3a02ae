#pragma once
// DOS file names on Linux: a backslash separates directories, a drive letter ("C:") names no Linux
// place and is dropped with its colon, and a file name that does not exist as spelled finds a file
// in the same directory whose name differs only in letter case (BBS packages write drop files in
// lower case, sysops write bulv.doc). The exact spelling wins; the directories above are taken as
// spelled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The Linux form of a DOS path, with no look at the file system.
std::string DosToLinuxPath(std::string_view dosPath);

// The names in the Linux directory `directory` ("." and ".." among them); none when it cannot be
// read.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// Which of `entries` (the names in one directory) the file name `wanted` means: the exact spelling
// when present, otherwise a name that differs only in letter case (the first in byte order when
// there are several); nothing when none matches.
std::optional<std::string> MatchFileName(std::string_view wanted,
                                         const std::vector<std::string>& entries);

// The Linux path of the DOS name, with the letter-case rule applied against the file system. A file
// that does not exist in any case keeps its spelling (and is created so).
std::string ResolveHostPath(std::string_view dosName);

}  // namespace pc
