#pragma once
// The run time's error report: the number and name of a failed file or number operation, the file
// it concerns and, where it helps the sysop, the system's reason, on one line. The line is shown on
// the local screen and written to standard error; the run then ends with the number as its code.

#include <string>
#include <string_view>

#include "pc/console.h"

namespace pc {

// Run-time error numbers of the file and number operations (the exit code of the report).
enum RunTimeErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kInvalidNumericFormat = 106,
};

// Why a file was refused where the system saw no error: pc's own reasons, negative so that they
// never meet an errno value. Each is carried and reported like the system's error numbers.
enum FileRefusalReason : int {
  kNotRegularFile = -1,   // a FIFO, a device, a socket: opening or reading it could hold the run
  kUntrustedLink = -2,    // a symbolic link that neither root nor its directory's owner made
  kDanglingLink = -3,     // a symbolic link to nothing, where a file would be created through it
  kOwnFileLink = -4,      // a symbolic link in place of one of the game's own files
  kManyHardLinks = -5,    // a file written in place that has another name as well
  kTooLarge = -6,         // a file larger than its format allows, refused before it is read
  kLockHeldTooLong = -7,  // a lock another program held past the longest wait for it
};

// The run time's name of error `code`; "Run-time error" for a number it has no name for.
const char* RunTimeErrorText(int code);

// The reason in words: the system's text for an errno value, pc's own for a FileRefusalReason.
std::string FileErrorReason(int reason);

// The report's line, without a line end: "Runtime error 101: Disk write error (BULV.PLY: ...)".
// `systemError` (an errno value or a FileRefusalReason, 0 for none) is named for every error but
// the two not-found ones.
std::string RunTimeErrorLine(int code, std::string_view fileName, int systemError);

// Standard error shows on the same terminal as standard output: the report needs no copy on the
// local screen.
bool StandardErrorIsTheScreen();

// Shows `line` on the local screen unless `screenIsStandardError`, then writes it to standard error
// (ending with CR LF on a terminal, LF elsewhere).
void ReportRunTimeError(Console& console, bool screenIsStandardError, const std::string& line);

// Writes `line` to standard error, ending with CR LF on a terminal (which may be in raw mode), LF
// elsewhere.
void WriteStandardErrorLine(const std::string& line);

// A line for the sysop on standard error: the program's name, ": " and `text`, ended as
// WriteStandardErrorLine ends it. The one way the programs write to the sysop there; where the
// machine runs, pc::Machine::NoteForSysop decides first whether standard error is the sysop's.
void WriteSysopLine(std::string_view text);

}  // namespace pc
