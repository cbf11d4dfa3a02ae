// Start-up from the BBS: the switches of the command line, the caller's drop file, and the door kit's
// state before the first output.

#include "door/startup.h"

#include <algorithm>
#include <array>
#include <optional>

#include "door/input.h"
#include "door/serial.h"
#include "pc/text_file.h"

namespace door {
namespace {

constexpr size_t kParameterLength = 80;
constexpr size_t kCallerNameLength = 25;
constexpr size_t kLastUserNameField = 35;

constexpr std::array<std::string_view, 7> kUsageScreen = {
    "No Switch Has Been Defined...",
    "",
    "/O /1 /D:\\MONDO\\B = OPUS    (D:\\MONDO\\B\\LASTUSER.BBS) COM PORT #1",
    "/W /2 /C:\\COOLDIR = WWIV    (C:\\COOLDIR\\CHAIN.TXT)    COM PORT #2",
    "/C /3 /B:\\WCDIR   = WILDCAT (B:\\WCDIR\\CALLINFO.BBS)   COM PORT #3",
    "",
    "Please Refer To SWITCH.DOC For Futher Information...",
};

constexpr std::array<std::string_view, 7> kInvalidSwitchScreen = {
    "Invalid Switch...",
    "",
    "/O /1 = OPUS    (LASTUSER.BBS) COM PORT #1",
    "/W /2 = WWIV    (CHAIN.TXT)    COM PORT #2",
    "/C /3 = WILDCAT (CALLINFO.BBS) COM PORT #3",
    "",
    "Please Refer To SWITCH.DOC For Futher Information...",
};

enum class Package { kOpus, kWwiv, kWildcat };

struct DropFile {
  Package package;
  std::string_view switchText;
  std::string_view fileName;
  std::string_view notFoundLine;
};

constexpr std::array<DropFile, 3> kDropFiles = {{
    {Package::kOpus, "/O", "LASTUSER.BBS", "LASTUSER.BBS Not Found"},
    {Package::kWwiv, "/W", "CHAIN.TXT", "CHAIN.TXT Not Found."},
    {Package::kWildcat, "/C", "CALLINFO.BBS", "CALLINFO.BBS Not Found."},
}};

void LocalLine(Door& door, std::string_view text) {
  for (char ch : text) door.machine.ScreenWrite(static_cast<uint8_t>(ch));
  door.machine.ScreenNewLine();
}

template <size_t N>
[[noreturn]] void ShowScreenAndLeave(Door& door, const std::array<std::string_view, N>& lines) {
  door.machine.ScreenClear();
  for (std::string_view line : lines) LocalLine(door, line);
  door.machine.Exit(0);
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

bool PortIsGood(const std::string& port) { return !port.empty() && port[0] >= '1' && port[0] <= '9'; }

const DropFile* DropFileFor(const std::string& switchText) {
  for (const DropFile& file : kDropFiles) {
    if (file.switchText == switchText) return &file;
  }
  return nullptr;
}

// The drop file's name, in the directory named by the third parameter when that is a directory. The
// DOS forms carry a leading "/" (as in "/C:\COOLDIR"); a sysop on Linux writes an absolute path,
// which is taken as it stands when the form without its first character is not a directory.
std::string DropFileName(Door& door, const std::vector<std::string>& args, std::string_view fileName) {
  std::string asGiven = Parameter(args, 2);
  if (asGiven.empty()) return std::string(fileName);
  if (asGiven.back() == '\\') asGiven.pop_back();
  std::string directory = asGiven;
  if (!directory.empty() && (IsLeadChar(directory[0]) || directory[0] == '/')) directory.erase(0, 1);

  std::optional<std::string> found;
  if (!directory.empty() && DirectoryExists(door, directory)) {
    found = directory;
  } else if (directory != asGiven && !asGiven.empty() && DirectoryExists(door, asGiven)) {
    found = asGiven;
  }
  if (!found) return std::string(fileName);
  return *found + "\\" + std::string(fileName);
}

// A number on a CHAIN.TXT line as the run time's number reader takes it: blanks, an optional sign,
// digits (with a fraction and an exponent where the line may hold a real), then a blank or the line
// end; the rest of the line is skipped. Nothing when the line holds no such number.
struct NumberField {
  bool negative = false;
  std::string_view wholeDigits;  // the digits before any fraction
};

std::optional<NumberField> ReadNumberField(std::string_view line, bool fractionAllowed) {
  size_t i = 0;
  auto skipDigits = [&] {
    const size_t start = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    return line.substr(start, i - start);
  };
  NumberField field;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) field.negative = line[i++] == '-';
  field.wholeDigits = skipDigits();
  if (field.wholeDigits.empty()) return std::nullopt;
  if (fractionAllowed) {
    if (i < line.size() && line[i] == '.') {
      ++i;
      if (skipDigits().empty()) return std::nullopt;
    }
    if (i < line.size() && (line[i] == 'E' || line[i] == 'e')) {
      ++i;
      if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
      if (skipDigits().empty()) return std::nullopt;
    }
  }
  if (i < line.size() && line[i] != ' ' && line[i] != '\t') return std::nullopt;
  return field;
}

bool IsOne(const NumberField& field) {
  const size_t firstNonZero = field.wholeDigits.find_first_not_of('0');
  return !field.negative && firstNonZero != std::string_view::npos &&
         field.wholeDigits.substr(firstNonZero) == "1";
}

enum class Field { kWhole, kReal, kChar, kText };

struct ChainLine {
  Field field;
  size_t maxChars;  // characters of the line that are read; the rest is skipped
};

// CHAIN.TXT, lines 1..19: the types the door reads them as; line 2 is the name, line 15 the line.
constexpr std::array<ChainLine, 19> kChainLines = {{
    {Field::kWhole, 255}, {Field::kText, 25},   {Field::kText, 14},   {Field::kText, 8},
    {Field::kWhole, 255}, {Field::kChar, 1},    {Field::kReal, 255},  {Field::kText, 10},
    {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kWhole, 255},
    {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kReal, 255},
    {Field::kText, 80},   {Field::kText, 80},   {Field::kText, 255},
}};
constexpr size_t kChainNameLine = 2;
constexpr size_t kChainRemoteLine = 15;

void ReadChainTxt(Door& door, const std::string& name) {
  pc::TextFile file = pc::TextFile::Open(door.machine, name);
  for (size_t lineNumber = 1; lineNumber <= kChainLines.size(); ++lineNumber) {
    const ChainLine& format = kChainLines[lineNumber - 1];
    const std::string line = file.ReadLine(format.maxChars);
    if (format.field == Field::kWhole || format.field == Field::kReal) {
      const auto value = ReadNumberField(line, format.field == Field::kReal);
      if (!value) door.machine.RunTimeError(pc::kInvalidNumericFormat, name);
      if (lineNumber == kChainRemoteLine) door.caller.Remote = IsOne(*value);
    } else if (lineNumber == kChainNameLine) {
      door.caller.CallerName = line;
    }
  }
}

void ReadCallInfoBbs(Door& door, const std::string& name) {
  constexpr int kSkippedLines = 26;
  pc::TextFile file = pc::TextFile::Open(door.machine, name);
  door.caller.CallerName = file.ReadLine(kCallerNameLength);
  for (int i = 0; i < kSkippedLines; ++i) file.ReadLine(0);
  door.caller.Remote = file.ReadLine(kParameterLength) == "REMOTE";
}

// LASTUSER.BBS is a binary user record that starts with the NUL-terminated name; the name ends at
// its first NUL (or the end of the first line), within the name field.
void ReadLastUserBbs(Door& door, const std::string& name) {
  pc::TextFile file = pc::TextFile::Open(door.machine, name);
  std::string field = file.ReadLine(kParameterLength).substr(0, kLastUserNameField);
  field = field.substr(0, field.find('\0'));
  door.caller.CallerName = field.substr(0, kCallerNameLength);
  door.caller.Remote = false;
}

}  // namespace

void StartDoor(Door& door, const std::vector<std::string>& args) {
  pc::Machine& machine = door.machine;
  door.AnsiEnabled = true;
  door.LineFeedsEnabled = false;
  if (args.empty()) ShowScreenAndLeave(door, kUsageScreen);

  const std::string switchText = NormalisedSwitch(Parameter(args, 0));
  const std::string port = NormalisedPort(Parameter(args, 1));
  const std::string startDirectory = machine.GetCurrentDirectory();

  const DropFile* dropFile = DropFileFor(switchText);
  std::string dropFileName;
  if (dropFile) dropFileName = DropFileName(door, args, dropFile->fileName);
  if (!machine.ChangeDirectory(startDirectory)) {
    machine.RunTimeError(pc::kPathNotFound, startDirectory);
  }

  if (!dropFile || !PortIsGood(port)) ShowScreenAndLeave(door, kInvalidSwitchScreen);

  if (!FileExists(door, dropFileName)) {
    LocalLine(door, dropFile->notFoundLine);
    LocalLine(door, "");
    LocalLine(door, "Game Aborted...");
    machine.Exit(0);
  }

  switch (dropFile->package) {
    case Package::kOpus: ReadLastUserBbs(door, dropFileName); break;
    case Package::kWwiv: ReadChainTxt(door, dropFileName); break;
    case Package::kWildcat: ReadCallInfoBbs(door, dropFileName); break;
  }

  door.caller.PortNumber = port[0] - '0';
  door.LastKeyTime = TimeOfDaySeconds(door);
  door.OutputStopped = false;
  SerialOpen(door);
}

bool FileExists(Door& door, std::string_view name) {
  return pc::TextFile::TryOpen(door.machine, name).has_value();
}

bool DirectoryExists(Door& door, std::string_view path) { return door.machine.ChangeDirectory(path); }

}  // namespace door
