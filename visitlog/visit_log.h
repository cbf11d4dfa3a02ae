#pragma once
// BULV.LOG, the visit log in the game directory: one plain line per event, for the sysop to read or
// grep. Each line is the date and time, the program and its process number, the place (the caller's
// COM port, "local" for a local session, "-" when there is none), the event, and its fields as
// name=value pairs (a name in double quotes):
//
//   2026-12-22 12:00:05 bulv[4242] COM1 start name="John Smith" drop="/bbs/node1/CHAIN.TXT"
//   2026-12-22 12:09:41 bulv[4242] COM1 end name="John Smith" turns=10 worth=123456 how=last-turn
//   2026-12-22 12:11:00 bulv[4250] COM2 refused name="Jane Doe" why=in-use
//   2026-12-22 12:30:00 bulvrr[4301] local reroll name="Sysop" how=done
//
// When several callers may play at once (BULVNODE.CFG), a visit's lines name its node first:
//
//   2026-12-22 12:00:07 bulv[4260] COM3 start node=3 name="Jane Doe" drop="/bbs/node3/DOOR.SYS"
//
// Lines are appended with O_APPEND; past about a megabyte the log is rotated once to BULV.LOG.1. A
// log that cannot be written never ends or spoils the run: the sysop is told so once, in one line
// on standard error where that is not the caller's line.

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "real48/real48.h"

namespace visitlog {

inline constexpr char kLogFile[] = "BULV.LOG";
inline constexpr char kRotatedLogFile[] = "BULV.LOG.1";
constexpr int64_t kRotateBytes = int64_t{1} << 20;

// One event line, stamped with the machine's clock; `fields` as LogField and LogName make them.
void LogEvent(door::Door& door, std::string_view event, std::string_view fields);

// " name=value", and " name=\"text\"" with the text's quotes, backslashes and bytes outside
// printable ASCII written as \" \\ \xNN, so that every line stays one plain line.
std::string LogField(std::string_view name, std::string_view value);
std::string LogQuoted(std::string_view name, std::string_view text);

// The caller's visit begins, once the game is his: his name and the drop file.
void LogVisitStart(door::Door& door);

// The figures of a visit for its closing line.
struct VisitFigures {
  int turnsPlayed = 0;
  Real48 netWorth;
};

// The closing line of a run of the game, from the way it ended (door.visitLog.ending, and
// `exitCode`: a non-zero code is the run-time error report's): "end" with the figures when the
// visit had begun, "refused" with the reason when the door sent the caller back. Nothing for a run
// that never reached a caller (--help).
void LogVisitEnd(door::Door& door, int exitCode, const VisitFigures& figures);

// The line of a run of the reroll utility: how it ended (a new game, aborted, refused and why).
void LogReroll(door::Door& door, int exitCode);

}  // namespace visitlog
