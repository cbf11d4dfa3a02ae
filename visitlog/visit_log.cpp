/*
 * Turns the state kept in the door into single log lines. The visit and reroll functions choose an
 * event word and join their fields, starting with the caller's; LogEvent then adds the stamp,
 * program tag and place, and appends the line. They share door.visitLog: its dropFileName decides
 * whether a caller is named, and visitBegun, set by LogVisitStart, steers LogVisitEnd, so the
 * start must be logged before the end.
 */
#include "visitlog/visit_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "door/output.h"
#include "door/sysop_note.h"
#include "pc/plain_file.h"

namespace visitlog {
namespace {

struct EndingWord {
  door::Ending ending;
  std::string_view word;
};
// Searched from the top, so the order of rows carries no meaning. An ending without a row is
// logged as "left", the same word as kNone.
constexpr std::array<EndingWord, 10> kEndingWords = {{
    {door::Ending::kNone, "left"},
    {door::Ending::kQuit, "quit"},
    {door::Ending::kLastTurn, "last-turn"},
    {door::Ending::kHangUp, "hang-up"},
    {door::Ending::kInactivity, "inactivity"},
    {door::Ending::kTimeUp, "time-up"},
    {door::Ending::kStalled, "stalled"},
    {door::Ending::kRefused, "refused"},
    {door::Ending::kDone, "done"},
    {door::Ending::kAborted, "aborted"},
}};

struct RefusalWord {
  door::Refusal refusal;
  std::string_view word;
};
// A run marked kRefused whose refusal is still kNone is logged as why=unknown.
constexpr std::array<RefusalWord, 14> kRefusalWords = {{
    {door::Refusal::kNone, "unknown"},
    {door::Refusal::kBadSwitch, "bad-switch"},
    {door::Refusal::kNoDropFile, "no-drop-file"},
    {door::Refusal::kNoSerialPort, "no-serial-port"},
    {door::Refusal::kInUse, "in-use"},
    {door::Refusal::kPlayingElsewhere, "playing-elsewhere"},
    {door::Refusal::kMissingDataFiles, "missing-data-files"},
    {door::Refusal::kSentinelName, "sentinel-name"},
    {door::Refusal::kReservedName, "reserved-name"},
    {door::Refusal::kAtCapacity, "at-capacity"},
    {door::Refusal::kPlayedToday, "played-today"},
    {door::Refusal::kNoTextConfig, "no-text-config"},
    {door::Refusal::kBadTextConfig, "bad-text-config"},
    {door::Refusal::kNoCallerSocket, "no-caller-socket"},
}};

std::string_view WordOf(door::Ending ending) {
  for (const EndingWord& entry : kEndingWords) {
    if (entry.ending == ending) return entry.word;
  }
  return "left";
}

std::string_view WordOf(door::Refusal refusal) {
  for (const RefusalWord& entry : kRefusalWords) {
    if (entry.refusal == refusal) return entry.word;
  }
  return "unknown";
}

std::string RunTimeErrorWord(int exitCode) { return "run-time-error-" + std::to_string(exitCode); }

std::string Stamp(door::Door& door) {
  const pc::DosDate date = door.machine.GetDate();
  const pc::DosTime time = door.machine.GetTime();
  // The usual stamp, such as "2026-12-22 09:05:07", takes 19 characters and a terminator; snprintf
  // cuts off anything past the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                time.hours, time.minutes, time.seconds);
  return text;
}

// Where the caller is: his COM port, "local" at the sysop's keyboard, "-" before the command line
// has named one.
std::string Place(const door::Door& door) {
  // Remote is tested first, so a remote caller gets his port even while the drop file name is
  // empty.
  if (door.caller.Remote) return "COM" + std::to_string(door.caller.PortNumber);
  if (!door.visitLog.dropFileName.empty()) return "local";
  return "-";
}

// The caller's name, and the node he plays on when several callers play at once.
std::string CallerField(const door::Door& door) {
  // Without a drop file name there is no caller to name, and the line goes straight to its other
  // fields, as in "- refused why=bad-switch".
  if (door.visitLog.dropFileName.empty()) return "";
  std::string fields;
  if (door.visitLog.loggedNode > 0)
    fields += LogField("node", std::to_string(door.visitLog.loggedNode));
  return fields + LogQuoted("name", door.caller.CallerName);
}

}  // namespace

// The value is not escaped here, so text that may hold spaces or quotes must come through
// LogQuoted. For an empty or all-blank value the search gives npos; the min brings that down to
// the size, so substr yields an empty value instead of throwing.
std::string LogField(std::string_view name, std::string_view value) {
  // A number the game pads for its screens goes in without its padding.
  const size_t first = std::min(value.find_first_not_of(' '), value.size());
  return " " + std::string(name) + "=" + std::string(value.substr(first));
}

std::string LogQuoted(std::string_view name, std::string_view text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    // Without the unsigned cast, a CP437 byte such as 0x81 could be negative where char is signed
    // and print as FFFFFF81 instead of 81.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
      quoted += ch;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += ch;
    }
  }
  // The opening quote comes first, so LogField's trimming never removes blanks that belong to the
  // text.
  return LogField(name, quoted + "\"");
}

void LogEvent(door::Door& door, std::string_view event, std::string_view fields) {
  const std::string line = Stamp(door) + " " + pc::ProgramTag() + " " + Place(door) + " " +
                           std::string(event) + std::string(fields);
  std::string_view failed;
  // On an error, `failed` holds the name of the file that caused it, which may be the rotated log
  // rather than the log itself.
  const int error =
      pc::AppendToLog(door.machine, kLogFile, kRotatedLogFile, kRotateBytes, line, &failed);
  if (error == 0 || door.visitLog.logTroubleNoted) return;
  door.visitLog.logTroubleNoted = true;
  door.machine.NoteForSysop("cannot write the visit log " + std::string(failed) + ": " +
                            pc::FileErrorReason(error));
}

void LogVisitStart(door::Door& door) {
  LogEvent(door, "start",
           CallerField(door) + LogQuoted("drop", door::FullPath(door, door.visitLog.dropFileName)));
  // Set even when the line could not be written, since the closing line depends on the visit and
  // not on the log.
  door.visitLog.visitBegun = true;
}

void LogVisitEnd(door::Door& door, int exitCode, const VisitFigures& figures) {
  // A refusal after the visit began still closes as "refused", without figures. Otherwise a
  // non-zero exit code outranks the recorded ending: code 101 gives how=run-time-error-101
  // whatever the ending says.
  if (door.visitLog.visitBegun && door.visitLog.ending != door::Ending::kRefused) {
    const std::string how =
        exitCode != 0 ? RunTimeErrorWord(exitCode) : std::string(WordOf(door.visitLog.ending));
    LogEvent(door, "end",
             CallerField(door) + LogField("turns", std::to_string(figures.turnsPlayed)) +
                 LogField("worth", door::NumberText(figures.netWorth)) + LogField("how", how));
  } else if (exitCode != 0) {
    // The exit code also outranks a recorded refusal, so code 106 before a visit gives
    // why=run-time-error-106.
    LogEvent(door, "refused", CallerField(door) + LogField("why", RunTimeErrorWord(exitCode)));
  } else if (door.visitLog.ending == door::Ending::kRefused) {
    LogEvent(door, "refused", CallerField(door) + LogField("why", WordOf(door.visitLog.refusal)));
  }
}

void LogReroll(door::Door& door, int exitCode) {
  std::string fields = CallerField(door);
  // Unlike LogVisitEnd, this writes a line for every outcome; `why` is added only to a refusal
  // with exit code zero.
  if (exitCode != 0) {
    fields += LogField("how", RunTimeErrorWord(exitCode));
  } else {
    fields += LogField("how", WordOf(door.visitLog.ending));
    if (door.visitLog.ending == door::Ending::kRefused)
      fields += LogField("why", WordOf(door.visitLog.refusal));
  }
  LogEvent(door, "reroll", fields);
}

}  // namespace visitlog
