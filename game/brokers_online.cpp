#include "game/brokers_online.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/seats.h"
#include "data/shared_session.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr int kNodeDigits = 3;
constexpr size_t kNodeColumn = 4;
constexpr size_t kNameColumn = 26;
constexpr size_t kMinutesColumn = 7;
constexpr char kColumnGap[] = "   ";
constexpr char kRule[] = "----------------------------------------------------------------";

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

int MinutesSince(uint32_t started, uint32_t now) {
  return now > started ? static_cast<int>((now - started) / 60) : 0;
}

void ListBrokers(door::Door& door, const std::vector<data::Presence>& present, uint32_t now) {
  door::NewLine(door);
  const door::StoppableListing listing(door);
  door::SetColour(door, door::kLightCyan);
  door::PrintLineStoppable(door, std::string(kArrow.size(), ' ') + "Node" + kColumnGap +
                                     LeftAligned("Name", kNameColumn) + "Minutes" + kColumnGap +
                                     "Doing");
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRule);
  for (const data::Presence& broker : present) {
    door::SetColour(door, kInformationArrow);
    door::PrintStoppable(door, kArrow);
    door::SetColour(door, door::kGreen);
    door::PrintStoppable(door, RightAligned(std::to_string(broker.node), kNodeColumn) + kColumnGap);
    door::SetColour(door, door::kYellow);
    door::PrintStoppable(door, LeftAligned(broker.name, kNameColumn));
    door::SetColour(door, door::kGreen);
    door::PrintStoppable(
        door,
        RightAligned(std::to_string(MinutesSince(broker.startedSeconds, now)), kMinutesColumn) +
            kColumnGap);
    door::SetColour(door, door::kLightCyan);
    door::PrintStoppable(door, broker.doing);
    door::NewLineStoppable(door);
  }
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRule);
}

const data::Presence* OnNode(const std::vector<data::Presence>& present, int node) {
  for (const data::Presence& broker : present) {
    if (broker.node == node) return &broker;
  }
  return nullptr;
}

// The broker to write to, by his node number; nothing for 0. The caller's own node and nodes not
// in the list are asked again.
std::optional<data::Presence> ChooseAddressee(data::Session& session,
                                              const std::vector<data::Presence>& present) {
  door::Door& door = session.door;
  while (true) {
    door::NewLine(door);
    door::SetColour(door, door::kYellow);
    door::Print(door, "[ Note To Node # ] ");
    door::SetColour(door, door::kLightMagenta);
    door::Print(door, kPromptArrow);
    const int node = Trunc(door::ReadNumber(door, kNodeDigits));
    if (node == 0) return std::nullopt;
    const data::Presence* broker = OnNode(present, node);
    if (broker == nullptr || node == session.presence.node) continue;
    EchoChoice(door, std::string(std::to_string(node).size(), '\b'), broker->name, " <==-- ");
    return *broker;
  }
}

enum class NoteOutcome { kSent, kGone, kFull };

// Notes of one caller that may wait at once: the board's slots are for every caller, and one who
// sends and sends is told to try later as a full board tells him.
constexpr long kMostNotesFromOne = 4;

// The note put beside the others for its reader, if he is still in the game.
NoteOutcome LeaveNote(data::Session& session, const data::Presence& reader, const std::string& text,
                      const data::LockHeld& held) {
  door::Door& door = session.door;
  const std::vector<data::Presence> present =
      data::PresentCallers(door, session.callersAtOnce, held);
  const bool there = std::any_of(present.begin(), present.end(),
                                 [&](const data::Presence& p) { return p.visit == reader.visit; });
  if (!there) return NoteOutcome::kGone;
  data::SharedSession shared = data::ReadSharedSession(door, held);
  if (static_cast<int>(shared.notes.size()) >= data::kNoteSlots) return NoteOutcome::kFull;
  const std::string sender = door.caller.CallerName.substr(0, data::kNoteSenderChars);
  const auto fromHere = [&](const data::Note& note) {
    return note.fromNode == session.presence.node && note.fromName == sender;
  };
  if (std::count_if(shared.notes.begin(), shared.notes.end(), fromHere) >= kMostNotesFromOne) {
    return NoteOutcome::kFull;
  }
  shared.notes.push_back({reader.visit, session.presence.node, sender, text});
  data::WriteSharedSession(door, shared, held);
  data::RingSeat(door, reader.seat);
  return NoteOutcome::kSent;
}

void SendNote(data::Session& session, const std::vector<data::Presence>& present) {
  door::Door& door = session.door;
  const std::optional<data::Presence> reader = ChooseAddressee(session, present);
  if (!reader) return;
  door::NewLine(door);
  PrintArrow(door);
  door::SetColour(door, door::kYellow);
  door::Print(door, "Enter Note To ");
  door::SetColour(door, door::kWhite);
  door::Print(door, reader->name);
  door::SetColour(door, door::kYellow);
  door::PrintLine(door, " On Next Line ");
  PrintArrow(door);
  const std::string text = door::ReadText(door, static_cast<int>(data::kNoteChars), door::kWhite);
  NoteOutcome outcome = NoteOutcome::kSent;
  UnderGameLock(session, [&](const data::LockHeld& held) {
    outcome = LeaveNote(session, *reader, text, held);
  });
  switch (outcome) {
    case NoteOutcome::kSent:
      InfoLine(door, "Your Note Is On Its Way To " + reader->name + ".");
      break;
    case NoteOutcome::kGone:
      WarningLine(door, reader->name + " Has Left The Game.");
      break;
    case NoteOutcome::kFull:
      WarningLine(door, "Too Many Notes Are Waiting. Try Again Later.");
      break;
  }
}

}  // namespace

void ShowBrokersOnline(data::Session& session) {
  door::Door& door = session.door;
  std::vector<data::Presence> present;
  uint32_t now = 0;
  UnderGameLock(session, [&](const data::LockHeld& held) {
    present = data::PresentCallers(door, session.callersAtOnce, held);
    now = data::SecondsSince1980(door);
  });
  ListBrokers(door, present, now);
  door::NewLine(door);
  const bool send = AskYesNo(door, "[ Send A Note ] ");
  door::NewLine(door);
  if (send) SendNote(session, present);
  door::NewLine(door);
}

}  // namespace game
