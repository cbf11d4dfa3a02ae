// The command prompt with the caller's cash and turns, the options menu behind "?", and the
// information screen of command I.

#include "game/menu.h"

#include <string>
#include <string_view>

#include "door/input.h"
#include "door/output.h"
#include "game/command_numbers.h"
#include "game/node_visit.h"
#include "game/opening_screens.h"
#include "game/prompts.h"
#include "game/session_texts.h"

namespace game {
namespace {

using door::NewLineStoppable;
using door::PrintLineStoppable;
using door::SetColour;

struct MenuKey {
  char key;
  int command;
  std::string_view word;  // echoed after the prompt
};

constexpr MenuKey kMenuKeys[] = {
    {'P', kPurchaseCommand, "Purchase"},
    {'S', kSellCommand, "Sell"},
    {'T', kRiskCommand, "Take Risk"},
    {'V', kViewCompanyCommand, "View Company"},
    {'W', kWaitCommand, "Wait"},
    {'L', kLoanCommand, "Loan From Bank"},
    {'Y', kStatisticsCommand, "Your Statistics"},
    {'H', kHistoriesCommand, "Company Histories"},
    {'E', kExamineCommand, "Examine Other Broker"},
    {'F', kForceSaleCommand, "Force Stock Sale"},
    {'M', kMoneyCommand, "Money Sending"},
    {'Q', kQuitCommand, "Quit Game"},
    {'C', kSettingsCommand, "Change Set Up"},
    {'I', kInformationCommand, "Information"},
    {'O', kDocumentationCommand, "Online Documentation"},
    {'?', kMenuCommand, "Options"},
    {'B', kBrokersCommand, "Brokers Online"},  // only while several callers may play at once
};
constexpr std::string_view kMenuBannerIndent = "  ";

constexpr char kCommandKeys[] = "PSTVWLYHEFMQCIOpstvwlyhefmqcio?";
constexpr char kSharedGameCommandKeys[] = "PSTVWLYHEFMQCIOBpstvwlyhefmqciob?";

constexpr std::string_view kOptionLines[] = {
    "[P] Purchase         [H] Company Histories",
    "[S] Sell             [T] Take A Risk",
    "[Y] Your Statistics  [M] Money Sending",
    "[L] Loan From Bank   [E] Examine Other Broker",
    "[V] View Company     [F] Force Stock Sale",
    "[W] Wait One Turn    [I] Information",
    "[C] Change Set Up    [O] Online Documentation",
    "[Q] Quit The Game",
};
// The last line while several callers may play at once.
constexpr std::string_view kSharedGameLastOptionLine = "[Q] Quit The Game    [B] Brokers Online";

}  // namespace

void ReadCommand(data::Session& session) {
  door::Door& door = session.door;
  door::NewLine(door);
  PrintCashField(session);
  SetColour(door, door::kYellow);
  door::Print(door, "[ " + door::NumberText(Real48(session.turnsLeft)) + " Turns Remain] ");
  SetColour(door, door::kLightMagenta);
  door::Print(door, kPromptArrow);
  const bool shared = data::AmongOthers(session);
  // A note that another broker sends while the caller waits here reaches him at once.
  struct NotesWhileWaiting {
    door::Door& door;
    ~NotesWhileWaiting() { door.whileWaiting.show = nullptr; }
  } notes{door};
  if (shared) {
    door.whileWaiting.show = [&session] {
      if (NoteWaiting(session)) DeliverNotes(session);
    };
  }
  const char key = door::WaitKeyIn(door, shared ? kSharedGameCommandKeys : kCommandKeys);
  for (const MenuKey& entry : kMenuKeys) {
    if (entry.key != key) continue;
    session.command = entry.command;
    EchoChoice(door, "", std::string(entry.word) + " ", "<==--");
    door::NewLine(door);
    return;
  }
}

std::string_view CommandWord(int command) {
  for (const MenuKey& entry : kMenuKeys) {
    if (entry.command == command) return entry.word;
  }
  return "";
}

void ShowMenu(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  door.OutputStopped = false;
  BannerLines(door, kMenuBannerIndent);
  BannerLine(door, kMenuBannerIndent, door::kLightMagenta, std::string(kBannerWidth, ' '));
  BannerLine(door, kMenuBannerIndent, door::kGreen, "       Options Menu       ");
  NewLineStoppable(door);
  for (std::string_view line : kOptionLines) {
    if (line == kOptionLines[std::size(kOptionLines) - 1] && data::AmongOthers(session)) {
      line = kSharedGameLastOptionLine;
    }
    SetColour(door, door::kLightCyan);
    PrintLineStoppable(door, line);
  }
  NewLineStoppable(door);
  door.OutputStopped = false;
}

void ShowInformation(data::Session& session) {
  door::Door& door = session.door;
  door.OutputStopped = false;
  NewLineStoppable(door);
  SetColour(door, door::kLightMagenta);
  PrintLineStoppable(door, "Bullvane Version 3.30");
  NewLineStoppable(door);
  for (const InformationBlock& block : kInformationBlocks) {
    for (std::string_view line : block.lines) {
      if (line.empty()) continue;
      SetColour(door, block.colour);
      PrintLineStoppable(door, line);
    }
    NewLineStoppable(door);
  }
  door.OutputStopped = false;
}

}  // namespace game
