// Start-up from the BBS: the switches of the command line, the caller's drop file, and the door
// kit's state before the first output.

#include "door/startup.h"

#include <algorithm>
#include <array>
#include <optional>

#include "door/drop_files.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/serial.h"
#include "door/sysop_note.h"
#include "pc/dos_file.h"

namespace door {
namespace {

constexpr size_t kParameterLength = 80;

constexpr std::array<std::string_view, 10> kUsageScreen = {
    "No Switch Has Been Defined...",
    "",
    "/O /1 /D:\\MONDO\\B = OPUS    (D:\\MONDO\\B\\LASTUSER.BBS) COM PORT #1",
    "/W /2 /C:\\COOLDIR = WWIV    (C:\\COOLDIR\\CHAIN.TXT)    COM PORT #2",
    "/C /3 /B:\\WCDIR   = WILDCAT (B:\\WCDIR\\CALLINFO.BBS)   COM PORT #3",
    "/D /4 /C:\\GAP     = GAP     (C:\\GAP\\DOOR.SYS)         COM PORT #4",
    "/3 /1 /C:\\NODE1   = MYSTIC  (C:\\NODE1\\DOOR32.SYS)     COM PORT #1",
    "/I /2 /C:\\RBBS    = RBBS    (C:\\RBBS\\DORINFO1.DEF)    COM PORT #2",
    "",
    "Please Refer To SWITCH.DOC For Futher Information...",
};

constexpr std::array<std::string_view, 10> kInvalidSwitchScreen = {
    "Invalid Switch...",
    "",
    "/O /1 = OPUS    (LASTUSER.BBS) COM PORT #1",
    "/W /2 = WWIV    (CHAIN.TXT)    COM PORT #2",
    "/C /3 = WILDCAT (CALLINFO.BBS) COM PORT #3",
    "/D /4 = GAP     (DOOR.SYS)     COM PORT #4",
    "/3 /1 = MYSTIC  (DOOR32.SYS)   COM PORT #1",
    "/I /2 = RBBS    (DORINFO1.DEF) COM PORT #2",
    "",
    "Please Refer To SWITCH.DOC For Futher Information...",
};

void LocalLine(Door& door, std::string_view text) {
  for (char ch : text) door.machine.ScreenWrite(static_cast<uint8_t>(ch));
  door.machine.ScreenNewLine();
}

template <size_t N>
[[noreturn]] void ShowScreenAndLeave(Door& door, const std::array<std::string_view, N>& lines) {
  door.machine.ScreenClear();
  for (std::string_view line : lines) LocalLine(door, line);
  NoteRefusal(door, Refusal::kBadSwitch);
  LeaveDoor(door, 0);
}

std::string Parameter(const std::vector<std::string>& args, size_t index) {
  if (index >= args.size()) return "";
  return args[index].substr(0, kParameterLength);
}

bool IsLeadChar(char ch) { return ch == '.' || ch == '\\' || ch == '-' || ch == '+'; }

std::string UpperCased(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return text;
}

std::string NormalisedSwitch(std::string text) {
  if (!text.empty() && IsLeadChar(text[0])) text[0] = '/';
  if (text.size() == 1) text.insert(text.begin(), '/');
  return UpperCased(text);
}

std::string NormalisedPort(std::string text) {
  text = UpperCased(text);
  if (!text.empty() && IsLeadChar(text[0])) text[0] = '/';
  if (text.size() == 2) text.erase(0, 1);
  return text;
}

bool PortIsGood(const std::string& port) {
  return !port.empty() && port[0] >= '1' && port[0] <= '9';
}

// The directory that the third parameter names, for the drop file; nothing when it names none. A
// Linux path that names a directory is taken whole, however long (cut short, ".../node12" would
// name node 1's directory). The DOS forms carry a leading "/" (as in "/C:\COOLDIR") and are cut to
// 80 characters; a sysop on Linux writes an absolute path, which is taken as it stands when the
// form without its first character is not a directory.
std::optional<std::string> DropFileDirectory(Door& door, const std::vector<std::string>& args) {
  if (args.size() < 3 || args[2].empty()) return std::nullopt;
  const std::string& whole = args[2];
  if (whole.find('\\') == std::string::npos && DirectoryExists(door, whole)) return whole;

  std::string asGiven = Parameter(args, 2);
  if (asGiven.back() == '\\') asGiven.pop_back();
  std::string directory = asGiven;
  if (!directory.empty() && (IsLeadChar(directory[0]) || directory[0] == '/'))
    directory.erase(0, 1);

  if (!directory.empty() && DirectoryExists(door, directory)) return directory;
  if (directory != asGiven && !asGiven.empty() && DirectoryExists(door, asGiven)) return asGiven;
  return std::nullopt;
}

// The drop file's name, in `directory` when the third parameter named one.
std::string DropFileName(Door& door, const DropFileFormat& format,
                         const std::optional<std::string>& directory) {
  const std::string fileName = DropFileNameIn(door.machine, format, directory.value_or(""));
  if (!directory) return fileName;
  return *directory + "\\" + fileName;
}

// A telnet caller whose socket the BBS handed down (DOOR32.SYS): that socket is the caller's COM
// port, spoken to in telnet. A handle that is no open socket leaves the port as BULV_COMn names
// it; with nothing named there, the caller is nowhere the door could reach (the port's default
// device is a serial line that is not his), and the door leaves at once.
void PlugInTheCallersSocket(Door& door, const DropFileCaller& caller) {
  if (!caller.remote || !caller.socketHandle) return;
  pc::Machine& machine = door.machine;
  if (!machine.IsOpenSocket(*caller.socketHandle)) {
    if (machine.ComPortNamed(door.caller.PortNumber)) return;
    TellSysopOfRefusal(door, "the drop file's socket handle " +
                                 std::to_string(*caller.socketHandle) +
                                 " is no open socket, and BULV_COM" +
                                 std::to_string(door.caller.PortNumber) + " names no other line");
    NoteRefusal(door, Refusal::kNoCallerSocket);
    LeaveDoor(door, 0);
  }
  machine.PlugIntoComPort(door.caller.PortNumber, "telnet:" + std::to_string(*caller.socketHandle));
}

}  // namespace

void StartDoor(Door& door, const std::vector<std::string>& args) {
  pc::Machine& machine = door.machine;
  door.AnsiEnabled = true;
  door.LineFeedsEnabled = false;
  if (args.empty()) {
    TellSysopOfRefusal(door, "no switch on the command line");
    ShowScreenAndLeave(door, kUsageScreen);
  }

  const std::string switchText = NormalisedSwitch(Parameter(args, 0));
  const std::string port = NormalisedPort(Parameter(args, 1));
  const std::string startDirectory = machine.GetCurrentDirectory();

  const DropFileFormat* dropFile = DropFileForSwitch(switchText);
  std::optional<std::string> directory;
  if (dropFile) directory = DropFileDirectory(door, args);
  if (!machine.ChangeDirectory(startDirectory)) {
    machine.RunTimeError(pc::kPathNotFound, startDirectory);
  }

  if (!dropFile || !PortIsGood(port)) {
    TellSysopOfRefusal(door, "invalid switch or port: " + CommandLineText(args));
    ShowScreenAndLeave(door, kInvalidSwitchScreen);
  }
  const std::string dropFileName = DropFileName(door, *dropFile, directory);

  if (!FileExists(door, dropFileName)) {
    TellSysopOfRefusal(door, "drop file not found: " + FullPath(door, dropFileName));
    LocalLine(door, dropFile->notFoundLine);
    LocalLine(door, "");
    LocalLine(door, "Game Aborted...");
    NoteRefusal(door, Refusal::kNoDropFile);
    LeaveDoor(door, 0);
  }

  door.visitLog.dropFileName = dropFileName;
  const DropFileCaller caller = dropFile->read(machine, dropFileName);
  door.caller.CallerName = caller.name;
  door.caller.Remote = caller.remote;
  door.caller.timeLeftSeconds = caller.timeLeftSeconds;
  // A drop file without a node (CHAIN.TXT, CALLINFO.BBS) leaves it to the BBS's environment.
  door.caller.node = caller.node > 0 ? caller.node : NodeFromEnvironment();

  door.caller.PortNumber = port[0] - '0';
  PlugInTheCallersSocket(door, caller);
  RestartInactivityClock(door);
  // The caller's time on the board counts from the door's start.
  door.clocks.timeWarningsGiven = 0;
  door.clocks.visitEndsMs.reset();
  if (caller.timeLeftSeconds > 0) {
    door.clocks.visitEndsMs = door.clocks.lastKeyMs + int64_t{caller.timeLeftSeconds} * 1000;
  }
  door.OutputStopped = false;
  SerialOpen(door);
}

bool FileExists(Door& door, std::string_view name) { return pc::FileExists(door.machine, name); }

bool DirectoryExists(Door& door, std::string_view path) {
  return door.machine.ChangeDirectory(path);
}

}  // namespace door
