// The command prompt with the caller's cash and turns, the options menu behind "?", and the
// information screen of command I.

#include "game/menu.h"

#include <string>
#include <string_view>

#include "door/input.h"
#include "door/output.h"
#include "game/command_numbers.h"
#include "game/hall_of_fame.h"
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
    {'B', kBrokersCommand, "Brokers Online"},   // only while several callers may play at once
    {'A', kHallOfFameCommand, "Hall Of Fame"},  // only while the hall of fame holds a game
    {'G', kLeagueCommand, "League Standings"},  // only on a board of a league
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
// A line of its own once the hall of fame holds a game.
constexpr std::string_view kHallOfFameOptionLine = "[A] Hall Of Fame";
constexpr char kHallOfFameKey[] = "A";
// The line after them on a board of a league.
constexpr std::string_view kLeagueOptionLine = "[G] League Standings";
constexpr char kLeagueKey[] = "G";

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
  // A note that another broker sends while the caller waits here reaches him at once: the sender
  // rings the bell of this caller's seat.
  struct NotesWhileWaiting {
    door::Door& door;
    ~NotesWhileWaiting() {
      door.whileWaiting.show = nullptr;
      door.whileWaiting.bell.clear();
    }
  } notes{door};
  if (shared) {
    door.whileWaiting.show = [&session] {
      if (NoteWaiting(session)) DeliverNotes(session);
    };
    if (session.seat) door.whileWaiting.bell = data::SeatFileName(session.seat->number());
  }
  std::string keys = shared ? kSharedGameCommandKeys : kCommandKeys;
  if (HallOfFameShown(session)) keys += kHallOfFameKey;
  if (session.leagueSetUp) keys += kLeagueKey;
  door.clocks.timeWarningsHeld = false;  // the first prompt: a warning due since the start comes
  const char key = door::WaitKeyIn(door, keys);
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
  const door::StoppableListing listing(door);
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
  if (HallOfFameShown(session)) {
    SetColour(door, door::kLightCyan);
    PrintLineStoppable(door, kHallOfFameOptionLine);
  }
  if (session.leagueSetUp) {
    SetColour(door, door::kLightCyan);
    PrintLineStoppable(door, kLeagueOptionLine);
  }
  NewLineStoppable(door);
}

void ShowInformation(data::Session& session) {
  door::Door& door = session.door;
  const door::StoppableListing listing(door);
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
}

}  // namespace game
