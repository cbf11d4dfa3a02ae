// Command H: the sysop's company histories, BULVCOMP.HST, one section at a time. A line starting
// with "-" separates two sections and is shown as a rule; the line after it is the section's
// heading.

#include "game/histories.h"

#include <string>
#include <vector>

#include "data/history_file.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"

namespace game {
namespace {

constexpr char kContinuePrompt[] = "[C] to Continue [E] to Exit";
constexpr int kContinuePromptChars = sizeof(kContinuePrompt) - 1;
constexpr int kRuleChars = 76;
constexpr int kHeadingColour = door::kGreen;
constexpr int kBodyColour = door::kYellow;

bool IsSeparator(const std::string& line) { return !line.empty() && line[0] == '-'; }

// After a rule the caller chooses to go on or stop; the prompt is erased either way.
bool CallerContinues(door::Door& door) {
  door::SetColour(door, door::kLightMagenta);
  door::Print(door, kContinuePrompt);
  const char key = door::WaitKeyIn(door, "CEce");
  for (int i = 0; i < kContinuePromptChars; ++i) door::Print(door, "\b \b");
  return key != 'E';
}

}  // namespace

void ShowCompanyHistories(data::Session& session) {
  door::Door& door = session.door;
  if (!door::FileExists(door, data::kHistoryFile)) {
    door::ClearScreen(door);
    door::PrintLine(door, std::string(data::kHistoryFile) + " Not Found...");
    door::NewLine(door);
    return;
  }

  // Every line of the file is shown, however long the file.
  std::vector<std::string> lines = data::ReadHistoryLines(door);
  lines.emplace_back();  // the closing empty line
  door::ClearScreen(door);
  for (size_t j = 0; j < lines.size(); ++j) {
    const bool afterSeparator = j > 0 && IsSeparator(lines[j - 1]);
    door::SetColour(door, afterSeparator ? kHeadingColour : kBodyColour);
    if (!IsSeparator(lines[j])) {
      door::PrintLine(door, lines[j]);
      continue;
    }
    door::SetColour(door, door::kLightCyan);
    door::PrintLine(door, std::string(kRuleChars, '-'));
    if (j > 0 && !CallerContinues(door)) return;
  }
}

}  // namespace game
