// Terminal output: the local screen always, the caller's modem in a remote session, colours as ANSI
// sequences, and the stoppable listings.

#include "door/output.h"

#include <array>
#include <string>

#include "door/exits.h"
#include "door/serial.h"

namespace door {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kUnderscore = '_';
constexpr uint8_t kHorizontalLine = 0xC4;
// Sent after the form feed of a clear screen: terminals that take the form feed as a line feed
// (xterm and its kin) clear and home the cursor on it.
constexpr std::string_view kAnsiEraseAndHome = "\x1b[2J\x1b[H";
// The most columns of a screen line kept for showing it again (a prompt is far shorter).
constexpr size_t kScreenLineColumns = 512;

// PC colours.
constexpr int kPcBlack = 0;
constexpr int kPcBlue = 1;
constexpr int kPcGreen = 2;
constexpr int kPcLightGrey = 7;
constexpr int kPcLightCyan = 11;
constexpr int kPcLightRed = 12;
constexpr int kPcLightMagenta = 13;
constexpr int kPcYellow = 14;
constexpr int kPcWhite = 15;
constexpr int kPcWhiteOnBlue = -1;  // colour number 4: white text on a blue background

// PC colour shown for each colour number 0..7 (kWhite .. kAlsoLightRed); every other number shows
// white.
constexpr std::array<int, 8> kPcColourByNumber = {kPcWhite,        kPcLightCyan,   kPcYellow,
                                                  kPcLightMagenta, kPcWhiteOnBlue, kPcGreen,
                                                  kPcLightRed,     kPcLightRed};

// ANSI colour codes by PC base colour 0..7 (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::array<const char*, 8> kForegroundCode = {"", "34", "32", "36", "31", "35", "33", ""};
constexpr std::array<const char*, 8> kBackgroundCode = {"40", "44", "42", "46",
                                                        "41", "45", "43", "47"};

int PcColourOf(int colourNumber) {
  if (colourNumber < 0 || colourNumber >= static_cast<int>(kPcColourByNumber.size())) {
    return kPcWhite;
  }
  return kPcColourByNumber[static_cast<size_t>(colourNumber)];
}

void SendText(Door& door, std::string_view text) {
  for (char ch : text) SendChar(door, static_cast<uint8_t>(ch));
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// The screen line after a line end (or a clear screen): nothing on it, the colour as it was.
void StartNewScreenLine(Door& door) {
  door.screenLine.cells.clear();
  door.screenLine.cursor = 0;
}

// What byte `b`, shown, does to the caller's current line.
void NoteShown(Door& door, uint8_t b) {
  ScreenLine& line = door.screenLine;
  switch (b) {
    case kBackspace:
      if (line.cursor > 0) --line.cursor;
      return;
    case kCarriageReturn:
      line.cursor = 0;
      return;
    case kLineFeed:
    case kFormFeed:
      StartNewScreenLine(door);
      return;
    default:
      break;
  }
  if (line.cursor >= kScreenLineColumns) return;
  const ScreenLine::Cell cell{b, line.colour};
  if (line.cursor < line.cells.size()) {
    line.cells[line.cursor] = cell;
  } else {
    line.cells.push_back(cell);
  }
  ++line.cursor;
}

// The local screen's operations, kept back while the output is held.
void Hold(Door& door, HeldOutput::Kind kind, int value) {
  door.held.pieces.push_back({kind, value});
}

void ScreenWrite(Door& door, uint8_t b) {
  if (door.held.holding) return Hold(door, HeldOutput::Kind::kScreenByte, b);
  door.machine.ScreenWrite(b);
}

void ScreenNewLine(Door& door) {
  if (door.held.holding) return Hold(door, HeldOutput::Kind::kScreenNewLine, 0);
  door.machine.ScreenNewLine();
}

void ScreenClear(Door& door) {
  if (door.held.holding) return Hold(door, HeldOutput::Kind::kScreenClear, 0);
  door.machine.ScreenClear();
}

void ScreenForeground(Door& door, int colour) {
  if (door.held.holding) return Hold(door, HeldOutput::Kind::kScreenForeground, colour);
  door.machine.ScreenSetForeground(colour);
}

void ScreenBackground(Door& door, int colour) {
  if (door.held.holding) return Hold(door, HeldOutput::Kind::kScreenBackground, colour);
  door.machine.ScreenSetBackground(colour);
}

// One byte of text on both screens.
void ShowByte(Door& door, uint8_t b) {
  ScreenWrite(door, b);
  SendChar(door, b);
  NoteShown(door, b);
}

void EndLine(Door& door) {
  SendChar(door, kCarriageReturn);
  SendChar(door, kLineFeed);
  ScreenNewLine(door);
  StartNewScreenLine(door);
}

// Walks a text as Print and PrintStoppable do: colour codes, the underscore rule, and `show` for
// each byte that is shown. A stoppable walk ends as soon as the listing is stopped.
template <typename Show>
void WalkText(Door& door, std::string_view text, bool stoppable, Show show) {
  bool endWithLineEnd = false;
  size_t i = 0;
  while (i < text.size() && !(stoppable && door.OutputStopped)) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == kColourCode) {
      // The two digits after the code select the colour; the byte after them is shown at once,
      // without being looked at as a colour code itself. A code cut short by the end of the text
      // is dropped.
      if (i + 2 >= text.size()) break;
      const uint8_t tens = static_cast<uint8_t>(text[i + 1]);
      const uint8_t ones = static_cast<uint8_t>(text[i + 2]);
      if (IsDigit(tens) && IsDigit(ones)) SetColour(door, (tens - '0') * 10 + (ones - '0'));
      i += 3;
      if (i >= text.size()) break;
      b = static_cast<uint8_t>(text[i]);
    }
    if (b == kUnderscore) {
      if (door.AnsiEnabled) {
        b = kHorizontalLine;
      } else {
        endWithLineEnd = true;
      }
    }
    show(b);
    ++i;
  }
  if (endWithLineEnd) {
    EndLine(door);
    SetColour(door, kWhite);
  }
}

}  // namespace

void SendChar(Door& door, uint8_t b) {
  if (!door.caller.Remote) return;
  if (door.held.holding) return Hold(door, HeldOutput::Kind::kCallerByte, b);
  if (!SerialSendByte(door, b)) EndForHangUpWhileSending(door);
}

void SetColour(Door& door, int colourNumber) {
  const int pcColour = PcColourOf(colourNumber);
  if (door.OutputStopped || !door.AnsiEnabled) return;
  door.screenLine.colour = colourNumber;
  if (pcColour == kPcWhiteOnBlue) {
    SetForeground(door, kPcWhite);
    SetBackground(door, kPcBlue);
  } else {
    SetForeground(door, pcColour);
  }
}

void SetForeground(Door& door, int pcColour) {
  const int k = pcColour == kPcBlack ? kPcLightGrey : pcColour;
  const bool bright = k > 8;
  const int base = bright ? k - 8 : k;

  std::string sequence(1, static_cast<char>(kEsc));
  if (k == kPcLightGrey) {
    sequence += "[0;40m";
  } else if (k == kPcWhite) {
    sequence += "[0;1;40m";
  } else {
    sequence += "[";
    if (bright && !door.brightState) sequence += "1;";
    if (!bright && door.brightState) sequence += "0;";
    if (base >= 0 && base < static_cast<int>(kForegroundCode.size()))
      sequence += kForegroundCode[static_cast<size_t>(base)];
    sequence += ";40m";
  }

  ScreenForeground(door, k);
  ScreenBackground(door, kPcBlack);
  SendText(door, sequence);
  door.brightState = bright;
}

void SetBackground(Door& door, int pcColour) {
  ScreenBackground(door, pcColour);
  if (door.OutputStopped || !door.caller.Remote) return;
  const char* code = pcColour >= 0 && pcColour < static_cast<int>(kBackgroundCode.size())
                         ? kBackgroundCode[static_cast<size_t>(pcColour)]
                         : kBackgroundCode[0];
  std::string sequence(1, static_cast<char>(kEsc));
  sequence += "[";
  sequence += code;
  sequence += "m";
  SendText(door, sequence);
}

void Print(Door& door, std::string_view text) {
  WalkText(door, text, false, [&door](uint8_t b) { ShowByte(door, b); });
}

void PrintLine(Door& door, std::string_view text) {
  Print(door, text);
  NewLine(door);
}

void NewLine(Door& door) {
  EndLine(door);
  SetColour(door, kWhite);
}

void ClearScreen(Door& door) {
  if (!door.OutputStopped && door.AnsiEnabled) {
    SendChar(door, kFormFeed);
    SendText(door, kAnsiEraseAndHome);
  }
  ScreenForeground(door, kPcWhite);
  ScreenClear(door);
  StartNewScreenLine(door);
}

void ClearScreenBeforeLogIn(Door& door) {
  if (!door.OutputStopped) SendChar(door, kFormFeed);
  ScreenForeground(door, kPcWhite);
  ScreenClear(door);
  StartNewScreenLine(door);
}

void PrintStoppable(Door& door, std::string_view text) {
  // Held back, a listing cannot be stopped: it is shown as it stands.
  if (door.held.holding) return Print(door, text);
  WalkText(door, text, true, [&door](uint8_t b) {
    door.machine.ScreenWrite(b);
    if (door.machine.KeyPressed()) {
      // Any key but a space is taken and dropped.
      if (door.machine.ReadKey() == kSpace) {
        door.OutputStopped = true;
        NewLine(door);
      }
    }
    const bool stoppedBefore = door.OutputStopped;
    if (!SerialSendStoppable(door, b)) EndForHangUpWhileSending(door);
    if (door.OutputStopped) {
      // The space that stopped the listing ended the line.
      if (!stoppedBefore) StartNewScreenLine(door);
    } else {
      NoteShown(door, b);
    }
  });
}

void NewLineStoppable(Door& door) {
  if (!door.OutputStopped) NewLine(door);
}

void PrintLineStoppable(Door& door, std::string_view text) {
  if (door.OutputStopped) return;
  PrintStoppable(door, text);
  NewLineStoppable(door);
}

void ExtraLineFeed(Door& door) {
  if (door.OutputStopped || !door.LineFeedsEnabled) return;
  SetColour(door, kWhite);
  EndLine(door);
}

void ShowLineAgain(Door& door, const ScreenLine& line) {
  // Blanks past the cursor show nothing (an entry erased with backspaces).
  size_t end = line.cells.size();
  while (end > line.cursor && line.cells[end - 1].byte == kSpace) --end;
  for (size_t column = 0; column < end; ++column) {
    const ScreenLine::Cell& cell = line.cells[column];
    if (cell.colour != door.screenLine.colour) SetColour(door, cell.colour);
    ShowByte(door, cell.byte);
  }
  if (line.colour != door.screenLine.colour) SetColour(door, line.colour);
  for (size_t column = line.cursor; column < end; ++column) ShowByte(door, kBackspace);
}

std::string NumberText(Real48 x) { return WholeNumberText(x, 2); }

}  // namespace door
