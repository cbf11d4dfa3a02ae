#pragma once
// Plain files that the programs keep beside the game's data files for the sysop: the score
// bulletin and the visit log, and the data files read whole for them. Unlike DosFile, a failure
// here never ends the run: it is handed back as its reason (the system's error number or a
// FileRefusalReason, in words by FileErrorReason), for the caller to report in one line, since a
// bulletin or a log that cannot be written must not end or spoil a visit. Files are opened as
// pc/file_open.h says for the game's own files: no links, a file appended to of one name only,
// regular files only, without waiting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc {

// The whole file as bytes; nothing when it cannot be opened or read (the reason in `*error`). A
// file of more than `mostBytes` (more than its format allows) is refused before it is read, with
// kTooLarge: a huge file, a sparse one among them, costs the program no memory.
std::optional<std::string> ReadWholeFile(Machine& machine, std::string_view dosName,
                                         size_t mostBytes, int* error);

// Writes the file anew with `bytes`: built beside it under a name of this process's own, its bytes
// on the disk, then renamed into its place, so that a reader (a BBS showing a bulletin) sees the
// old file or the new one and never part of one, and two programs writing it at once never mix
// their bytes. The new file takes the old one's permissions; a symbolic link at the name is
// refused. 0, or the reason (the old file stays).
int ReplaceWholeFile(Machine& machine, std::string_view dosName, std::string_view bytes);

// Appends `line` and a line end to a log file (made when missing) with one write to a descriptor
// opened with O_APPEND, under a kernel write lock on the file, so that the lines of programs that
// log at once never tear and the rotation below never loses one. The lock is waited for a moment at
// most: held longer (by anyone), the line is appended without it, whole all the same, as one
// write. When the file holds `rotateBytes` or more already, it is first renamed to
// `rotatedDosName` (replacing the one rotated before) and a new file is begun, made at its name
// and never through a link: the log keeps at most one older file; when the older file's name
// cannot be had, the line is appended all the same and the rename's reason comes back. A write that
// fails part way is cut off again. 0, or the reason; `*failedDosName` (when given) names the file
// the reason is about.
int AppendToLog(Machine& machine, std::string_view dosName, std::string_view rotatedDosName,
                int64_t rotateBytes, std::string_view line,
                std::string_view* failedDosName = nullptr);

// This program's short name and process number, as a log names who wrote a line: "bulv[4242]".
std::string ProgramTag();

// This program's process number alone.
int ProcessId();

}  // namespace pc
