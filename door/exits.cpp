// Every way a run of the door ends.

#include "door/exits.h"

#include <string>

#include "door/output.h"
#include "door/serial.h"

namespace door {
namespace {

constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCarriageReturn = 0x0D;

constexpr size_t kBannerRuleLength = 23;
constexpr uint8_t kDoubleLine = 0xCD;
constexpr std::string_view kClosingBanner = "Thank You For Playing Bullvane";
constexpr size_t kBbsNameLength = 50;
// The closing screen asks for two numbers past the eight colour numbers: both show white.
constexpr int kClosingBannerColour = 11;
constexpr int kReturningColour = 12;

// The start of the door's last message to the caller: a form feed, which a BBS terminal takes as a
// clear, after a carriage return, so that a terminal that takes it as a line feed (xterm, PuTTY)
// starts the message on a fresh line rather than after the prompt the caller was at.
void SendLastMessage(Door& door, std::string_view message) {
  SerialSendByte(door, kCarriageReturn);
  SerialSendByte(door, kFormFeed);
  for (char ch : message) SerialSendByte(door, static_cast<uint8_t>(ch));
}

}  // namespace

void LeaveDoor(Door& door, int exitCode) {
  SerialRestoreVector(door);
  door.machine.Exit(exitCode);
}

void FatalExit(Door& door, std::string_view message, bool tellCaller) {
  pc::Machine& machine = door.machine;
  machine.ScreenClear();
  for (char ch : message) machine.ScreenWrite(static_cast<uint8_t>(ch));
  if (tellCaller) SendLastMessage(door, message);
  SetDtr(door, false);
  LeaveDoor(door, 0);
}

void EndForHangUpWhileSending(Door& door) {
  door.visitLog.ending = Ending::kHangUp;
  FatalExit(door, kSendHangupMessage, false);
}

void EndForTimeUp(Door& door) {
  door.visitLog.ending = Ending::kTimeUp;
  pc::Machine& machine = door.machine;
  // The screen cleared as every screen is: an ANSI caller's with the form feed and the ANSI clear,
  // the local one at once. A caller without ANSI gets the form feed (after a carriage return, as
  // every last message), never an escape.
  const bool clearsCallersScreen = door.AnsiEnabled && !door.OutputStopped;
  ClearScreen(door);
  for (char ch : kTimeUpMessage) machine.ScreenWrite(static_cast<uint8_t>(ch));
  if (clearsCallersScreen) {
    for (char ch : kTimeUpMessage) SerialSendByte(door, static_cast<uint8_t>(ch));
  } else {
    SendLastMessage(door, kTimeUpMessage);
  }
  LeaveDoor(door, 0);
}

void ReturnToBbs(Door& door, std::string_view bbsName) {
  NewLine(door);
  if (door.AnsiEnabled) {
    const std::string rule(kBannerRuleLength, static_cast<char>(kDoubleLine));
    SetColour(door, kLightCyan);
    Print(door, rule + " ");
    SetColour(door, kClosingBannerColour);
    Print(door, std::string(kClosingBanner) + " ");
    SetColour(door, kLightCyan);
    PrintLine(door, rule);
  } else {
    const std::string rule(kBannerRuleLength, '-');
    PrintLine(door, rule + " " + std::string(kClosingBanner) + " " + rule);
  }
  NewLine(door);
  SetColour(door, kReturningColour);
  PrintLine(door, "Now returning you to " + std::string(bbsName.substr(0, kBbsNameLength)) + "...");
  LeaveDoor(door, 0);
}

}  // namespace door
