// nodes: how many callers may play the game at once (BULVNODE.CFG), who plays now, and the
// setting changed.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bulvsys/sysop_tool.h"
#include "data/game_lock.h"
#include "data/node_setting.h"
#include "data/seats.h"
#include "pc/run_time_error.h"

namespace bulvsys {
namespace {

constexpr int kLookWaitMs = 2000;

std::string SettingLine(int callers) {
  if (callers == 1) return "One caller at a time may play.";
  return std::to_string(callers) + " callers may play at once.";
}

// The callers who hold a seat now, one line each; the game lock is taken for the look, so that
// nobody takes a seat meanwhile.
void ShowPlaying(Tool& tool) {
  const std::optional<data::GameLock> lock = data::LockGameWithin(tool.door, kLookWaitMs);
  if (!lock) {
    tool.out << "A visit of one caller at a time, or a reroll, holds the game now.\n";
    return;
  }
  const std::vector<data::Presence> present =
      data::PresentCallers(tool.door, data::kMostCallersAtOnce, lock->Held());
  if (present.empty()) {
    tool.out << "Nobody plays now.\n";
    return;
  }
  const uint32_t now = data::SecondsSince1980(tool.door);
  for (const data::Presence& p : present) {
    const uint32_t minutes = now > p.startedSeconds ? (now - p.startedSeconds) / 60 : 0;
    tool.out << "  node " << p.node << ": \"" << Shown(p.name) << "\", " << minutes << " min, "
             << p.doing << " (seat " << p.seat << ", process " << p.processId << ")\n";
  }
}

std::optional<int> ParseCallers(const std::string& text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return std::nullopt;
  }
  const int callers = std::stoi(text);
  if (callers < 1 || callers > data::kMostCallersAtOnce) return std::nullopt;
  return callers;
}

}  // namespace

int ShowOrSetNodes(Tool& tool, const Invocation& invocation) {
  if (invocation.operands.empty()) {
    const data::NodeSetting setting = data::ReadNodeSetting(tool.door);
    if (!setting.problem.empty()) tool.Complain(setting.problem + "; it counts as 1");
    tool.out << SettingLine(setting.callers) << "\n";
    ShowPlaying(tool);
    return kExitDone;
  }
  const std::optional<int> callers = ParseCallers(invocation.operands[0]);
  if (!callers) {
    tool.Complain("the number of callers at once is 1 to 99, not \"" + invocation.operands[0] +
                  "\"");
    tool.err << "Try 'bulvsys --help'.\n";
    return kExitUsage;
  }
  if (!tool.TakeGameLock()) return kExitRefused;
  const int error = data::WriteNodeSetting(tool.door, *callers);
  if (error != 0) {
    tool.Complain(std::string("cannot write ") + data::kNodeSettingFile + ": " +
                  pc::FileErrorReason(error));
    return kExitFileError;
  }
  tool.out << data::kNodeSettingFile << " written: " << SettingLine(*callers) << "\n";
  return kExitDone;
}

}  // namespace bulvsys
