// daily: the one command for the BBS's nightly event or cron. It writes the bulletins (dated
// today, visits or none), rotates the visit log when it is due, notes what it sees of each player
// and, when the sysop asks (--remove-idle DAYS, or remove-idle = DAYS in BULVSYS.CFG), removes the
// players who have not played for that many days, as remove does. Run twice it does no more than
// once.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bulletin/hall_bulletin.h"
#include "bulletin/score_bulletin.h"
#include "bulvsys/idle_players.h"
#include "bulvsys/removal.h"
#include "bulvsys/sysop_tool.h"
#include "data/hall_of_fame.h"
#include "data/player_file.h"
#include "data/seen_players.h"
#include "door/startup.h"
#include "door/sysop_note.h"
#include "pc/plain_file.h"
#include "pc/text_file.h"
#include "visitlog/visit_log.h"

namespace bulvsys {
namespace {

inline constexpr char kSettingsFile[] = "BULVSYS.CFG";
constexpr char kIdleKey[] = "remove-idle";
constexpr int kMostIdleDays = 9999;

// "30" as a number of idle days from 0 to 9999; nothing when it is no such number.
std::optional<int> IdleDays(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int days = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    days = days * 10 + (ch - '0');
  }
  return days <= kMostIdleDays ? std::optional<int>(days) : std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

struct Settings {
  int removeIdleDays = 0;  // 0: nobody is removed
  std::string problem;     // not empty: the file does not parse
};

// BULVSYS.CFG: lines "name = value", blank lines and lines that begin with ';' or '#' skipped.
// The one name it knows is remove-idle. A missing file sets nothing.
Settings ReadSettings(Tool& tool) {
  Settings settings;
  int error = 0;
  const std::optional<std::string> text =
      pc::ReadWholeFile(tool.door.machine, kSettingsFile, pc::kMostTextBytes, &error);
  if (!text) {
    if (door::FileExists(tool.door, kSettingsFile)) {
      settings.problem =
          std::string("cannot read ") + kSettingsFile + ": " + pc::FileErrorReason(error);
    }
    return settings;
  }
  size_t lineNumber = 0;
  for (size_t start = 0; start < text->size();) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line = Trimmed(std::string_view(*text).substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const size_t equals = line.find('=');
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::optional<int> days = equals == std::string_view::npos
                                        ? std::nullopt
                                        : IdleDays(Trimmed(line.substr(equals + 1)));
    if (name != kIdleKey || !days) {
      settings.problem = std::string(kSettingsFile) + " line " + std::to_string(lineNumber) +
                         ": not \"" + kIdleKey + " = DAYS\" (DAYS from 0 to 9999)";
      return settings;
    }
    settings.removeIdleDays = *days;
  }
  return settings;
}

// The visit log is rotated by the next line written to it once it has grown past its size.
bool LogRotationDue(Tool& tool) {
  std::error_code error;
  const auto bytes =
      std::filesystem::file_size(door::FullPath(tool.door, visitlog::kLogFile), error);
  return !error && static_cast<int64_t>(bytes) >= visitlog::kRotateBytes;
}

// Notes what is seen of every player and takes out those idle for `idleDays` or more (none for 0),
// the last record first so that the numbers of the others stay. The number removed.
int RemoveIdlePlayers(Tool& tool, int idleDays, const data::CalendarDay& today) {
  std::string problem;
  const std::optional<std::vector<data::SeenPlayer>> before =
      data::ReadSeenPlayers(tool.door, &problem);
  if (!before) {
    // What is seen cannot be trusted: nobody is judged idle by it; it is begun again.
    tool.Complain(problem + "; begun again");
  }
  const std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(tool.door);
  std::vector<data::SeenPlayer> seen =
      SeePlayers(records, before.value_or(std::vector<data::SeenPlayer>{}), today);
  int removed = 0;
  for (size_t k = seen.size(); k-- > 0;) {
    const int idle = data::DaysBetween(seen[k].played, today);
    if (idleDays == 0 || idle < idleDays || !before) continue;
    const RemovalReport report = TakePlayerOut(
        tool, static_cast<int>(k) + 1, visitlog::LogField("idle-days", std::to_string(idle)));
    tool.out << "Removed " << Shown(seen[k].name) << ", idle for " << idle << " days ("
             << report.messagesFreed << " message(s) and notice(s) freed).\n";
    seen.erase(seen.begin() + static_cast<std::ptrdiff_t>(k));
    ++removed;
  }
  if (const std::string failed = data::WriteSeenPlayers(tool.door, seen); !failed.empty()) {
    tool.Complain("cannot note the players seen: " + failed);
  }
  return removed;
}

}  // namespace

int RunDailyEvent(Tool& tool, const Invocation& invocation) {
  const Settings settings = ReadSettings(tool);
  int idleDays = settings.removeIdleDays;
  if (invocation.removeIdle) {
    const std::optional<int> days = IdleDays(*invocation.removeIdle);
    if (!days) {
      tool.Complain("--remove-idle wants a number of days from 0 to 9999");
      return kExitUsage;
    }
    idleDays = *days;
  } else if (!settings.problem.empty()) {
    tool.Complain(settings.problem);
    return kExitUsage;
  }
  if (!tool.TakeGameLock()) {
    visitlog::LogEvent(tool.door, "daily",
                       visitlog::LogField("how", "refused") + visitlog::LogField("why", "in-use"));
    return kExitRefused;
  }
  const bool rotate = LogRotationDue(tool);
  const data::CalendarDay today = data::DayOf(tool.door.machine.GetDate());
  const int removed = RemoveIdlePlayers(tool, idleDays, today);

  int status = kExitDone;
  std::string bulletins;  // which were written: "score", "score+hall", "none"
  if (const std::string problem = bulletin::WriteBulletin(tool.door); !problem.empty()) {
    tool.Complain("cannot write the score bulletin: " + problem);
    status = kExitFileError;
  } else {
    tool.out << bulletin::kAnsiBulletin << " and " << bulletin::kAsciiBulletin << " written.\n";
    bulletins = "score";
  }
  if (data::HallHoldsAGame(tool.door)) {
    if (const std::string problem = bulletin::WriteHallBulletin(tool.door); !problem.empty()) {
      tool.Complain("cannot write the hall of fame's bulletin: " + problem);
      status = kExitFileError;
    } else {
      tool.out << bulletin::kAnsiHallBulletin << " and " << bulletin::kAsciiHallBulletin
               << " written.\n";
      bulletins += bulletins.empty() ? "hall" : "+hall";
    }
  }
  if (bulletins.empty()) bulletins = "none";
  tool.out << "Players removed as idle: " << removed;
  if (idleDays == 0) tool.out << " (no idle limit set)";
  tool.out << ".\n";
  if (rotate) {
    tool.out << visitlog::kLogFile << " rotated to " << visitlog::kRotatedLogFile << ".\n";
  }
  visitlog::LogEvent(tool.door, "daily",
                     visitlog::LogField("removed", std::to_string(removed)) +
                         visitlog::LogField("idle-days", std::to_string(idleDays)) +
                         visitlog::LogField("bulletins", bulletins) +
                         visitlog::LogField("log", rotate ? "rotated" : "kept") +
                         visitlog::LogField("how", status == kExitDone ? "done" : "file-error"));
  return status;
}

}  // namespace bulvsys
