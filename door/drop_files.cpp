// The drop-file readers and the table of the packages that write them.

#include "door/drop_files.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "door/input.h"
#include "pc/environment.h"
#include "pc/line_charset.h"
#include "pc/text_file.h"

namespace door {
namespace {

constexpr size_t kLineChars = 80;  // the most characters of a line the door keeps
constexpr size_t kCallerNameLength = 25;
constexpr size_t kLastUserNameField = 35;

constexpr std::array<DropFileFormat, 6> kDropFiles = {{
    {"/O", "LASTUSER.BBS", "LASTUSER.BBS Not Found", ReadLastUserBbs},
    {"/W", "CHAIN.TXT", "CHAIN.TXT Not Found.", ReadChainTxt},
    {"/C", "CALLINFO.BBS", "CALLINFO.BBS Not Found.", ReadCallInfoBbs},
    {"/D", "DOOR.SYS", "DOOR.SYS Not Found.", ReadDoorSys},
    {"/3", "DOOR32.SYS", "DOOR32.SYS Not Found.", ReadDoor32Sys},
    {"/I", "DORINFO1.DEF", "DORINFO1.DEF Not Found.", ReadDorInfoDef, DorInfoNameIn},
}};

// A number on a drop file's line as the run time's number reader takes it: blanks, an optional
// sign, digits (with a fraction and an exponent where the line may hold a real), then a blank or
// the line end; the rest of the line is skipped. Nothing when the line holds no such number.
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
    {Field::kWhole, 255}, {Field::kText, 255},  {Field::kText, 14},   {Field::kText, 8},
    {Field::kWhole, 255}, {Field::kChar, 1},    {Field::kReal, 255},  {Field::kText, 10},
    {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kWhole, 255},
    {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kWhole, 255}, {Field::kReal, 255},
    {Field::kText, 80},   {Field::kText, 80},   {Field::kText, 255},
}};
constexpr size_t kChainNameLine = 2;
constexpr size_t kChainRemoteLine = 15;
constexpr size_t kChainSecondsLeftLine = 16;

constexpr int kCallInfoMinutesLeftLine = 5;
constexpr int kCallInfoRemoteLine = 28;
constexpr std::string_view kCallInfoRemote = "REMOTE";

// DOOR.SYS, the GAP format: 31 lines, 52 in the newer form.
constexpr size_t kDoorSysPortLine = 1;
constexpr size_t kDoorSysNodeLine = 4;
constexpr size_t kDoorSysNameLine = 10;
constexpr size_t kDoorSysSecondsLeftLine = 18;
constexpr size_t kDoorSysMinutesLeftLine = 19;
constexpr size_t kDoorSysAliasLine = 36;  // the newer form only

// DOOR32.SYS, 11 lines.
constexpr size_t kDoor32CommTypeLine = 1;
constexpr size_t kDoor32HandleLine = 2;
constexpr size_t kDoor32AliasLine = 7;
constexpr size_t kDoor32MinutesLeftLine = 9;
constexpr size_t kDoor32NodeLine = 11;
constexpr int kMostDescriptor = 1 << 20;
enum Door32CommType { kDoor32Local = 0, kDoor32Serial = 1, kDoor32Telnet = 2 };

// DORINFOn.DEF, 13 lines.
constexpr size_t kDorInfoPortLine = 4;
constexpr size_t kDorInfoFirstNameLine = 7;
constexpr size_t kDorInfoLastNameLine = 8;
constexpr size_t kDorInfoMinutesLeftLine = 12;
constexpr std::string_view kDorInfoUsualName = "DORINFO1.DEF";
constexpr std::string_view kDorInfoPrefix = "DORINFO";
constexpr std::string_view kDorInfoSuffix = ".DEF";
constexpr size_t kMostNodeDigits = 4;
constexpr int kDorInfoNodeOfZero = 10;  // DORINFO0.DEF
constexpr int kDorInfoNodeOfA = 11;     // DORINFOA.DEF

constexpr size_t kMostLinesKept = 64;  // more than any drop file the door reads has
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerDay = 86'400;

// The caller's name as the game keys players by it: the control bytes left out (they would drive
// the terminals of every caller shown the name), at most 25 characters. A BBS of today may write
// it in UTF-8: on a line that speaks UTF-8 (BULV_CHARSET utf-8 or auto), a name that is valid
// UTF-8 outside ASCII is taken as the CP437 letters it stands for, as the caller's typing is.
std::string CallerNameFrom(std::string_view text) {
  std::optional<std::string> fromUtf8;
  if (pc::CharsetSettingFromEnvironment(/*reportUnknown=*/false) != pc::CharsetSetting::kCp437) {
    fromUtf8 = pc::Utf8TextAsCp437(text);
  }
  if (fromUtf8) text = *fromUtf8;
  std::string name;
  for (char ch : text) {
    if (name.size() == kCallerNameLength) break;
    if (StorableInText(static_cast<uint8_t>(ch))) name += ch;
  }
  return name;
}

// A number field's whole part when it is a number from 0 to `most`; nothing otherwise (a negative
// number counts as none, -0 as 0).
std::optional<int> WholeNumberUpTo(const std::optional<NumberField>& field, int most) {
  if (!field) return std::nullopt;
  const size_t firstNonZero = field->wholeDigits.find_first_not_of('0');
  if (firstNonZero == std::string_view::npos) return 0;
  if (field->negative) return std::nullopt;
  const std::string_view digits = field->wholeDigits.substr(firstNonZero);
  if (digits.size() > std::to_string(most).size()) return std::nullopt;
  const int value = std::stoi(std::string(digits));
  if (value > most) return std::nullopt;
  return value;
}

std::optional<int> PositiveUpTo(const std::optional<NumberField>& field, int most) {
  const std::optional<int> value = WholeNumberUpTo(field, most);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

// The time left from a line that holds it in units of `secondsPerUnit`: 0 when the line holds no
// number, or one of 0 or less, or more than a day.
int SecondsLeftFrom(std::string_view line, int secondsPerUnit) {
  const std::optional<int> units = PositiveUpTo(ReadNumberField(line, true), kSecondsPerDay);
  if (!units || *units > kSecondsPerDay / secondsPerUnit) return 0;
  return *units * secondsPerUnit;
}

// A node number from a line; 0 when it holds none.
int NodeFrom(std::string_view line) {
  return PositiveUpTo(ReadNumberField(line, false), 9999).value_or(0);
}

}  // namespace

int NodeFromEnvironment() {
  for (const std::string_view variable : kNodeVariables) {
    const std::optional<std::string> value = pc::EnvironmentValue(variable);
    if (!value) continue;
    if (const int node = NodeFrom(*value); node > 0) return node;
  }
  return 0;
}

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// "COM0" (a local session) or "COMn" (the caller on port n), with or without a colon after it, or
// the bare port number, as DOOR.SYS and DORINFOn.DEF name the line; anything else counts as local,
// as CALLINFO.BBS's does.
bool NamesARemotePort(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (!line.empty() && line.back() == ':') line.remove_suffix(1);
  if (line.size() >= 3 && SameIgnoringCase(line.substr(0, 3), "COM")) line.remove_prefix(3);
  if (line.empty() || line.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return line.find_first_not_of('0') != std::string_view::npos;
}

// The node of a file name DORINFOn.DEF (any letter case); 0 when the name is not of that form. The
// n is the node's number, or one character for nodes up to 36: 1 to 9, then 0 for node 10 and the
// letters from A for nodes 11 on.
int DorInfoNode(std::string_view fileName) {
  if (fileName.size() <= kDorInfoPrefix.size() + kDorInfoSuffix.size()) return 0;
  if (!SameIgnoringCase(fileName.substr(0, kDorInfoPrefix.size()), kDorInfoPrefix) ||
      !SameIgnoringCase(fileName.substr(fileName.size() - kDorInfoSuffix.size()), kDorInfoSuffix)) {
    return 0;
  }
  const std::string_view n = fileName.substr(
      kDorInfoPrefix.size(), fileName.size() - kDorInfoPrefix.size() - kDorInfoSuffix.size());
  if (n.size() == 1) {
    const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    if (ch == '0') return kDorInfoNodeOfZero;
    if (ch >= '1' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'Z') return kDorInfoNodeOfA + (ch - 'A');
    return 0;
  }
  if (n.size() > kMostNodeDigits || n.find_first_not_of("0123456789") != std::string_view::npos) {
    return 0;
  }
  return std::stoi(std::string(n));
}

// The file name alone, without the directories of a DOS or Linux path.
std::string_view FileNamePart(std::string_view dosName) {
  const size_t separator = dosName.find_last_of("\\/:");
  return separator == std::string_view::npos ? dosName : dosName.substr(separator + 1);
}

// A drop file's lines, read whole (each up to 255 characters): the formats whose readers look at
// lines here and there, and need to know how many lines the file has.
class DropFileLines {
 public:
  DropFileLines(pc::Machine& machine, std::string_view dosName)
      : machine_(machine), dosName_(dosName) {
    pc::TextFile file = pc::TextFile::Open(machine, dosName);
    while (!file.AtEnd() && lines_.size() < kMostLinesKept) lines_.push_back(file.ReadLine());
  }
  size_t count() const { return lines_.size(); }
  // Line `number` (1-based); empty past the end of the file.
  std::string_view operator[](size_t number) const {
    return number >= 1 && number <= lines_.size() ? std::string_view(lines_[number - 1]) : "";
  }
  // A file that ends before the line that holds the caller's name cannot say who is calling.
  void RequireNameLine(size_t number) const {
    if (count() < number) machine_.RunTimeError(pc::kDiskReadError, dosName_);
  }
  // A number line that holds no number stops the run, as in CHAIN.TXT.
  NumberField RequireNumber(size_t number) const {
    const std::optional<NumberField> field = ReadNumberField((*this)[number], false);
    if (!field) machine_.RunTimeError(pc::kInvalidNumericFormat, dosName_);
    return *field;
  }

 private:
  pc::Machine& machine_;
  std::string dosName_;
  std::vector<std::string> lines_;
};

}  // namespace

const DropFileFormat* DropFileForSwitch(std::string_view switchText) {
  for (const DropFileFormat& format : kDropFiles) {
    if (format.switchText == switchText) return &format;
  }
  return nullptr;
}

std::string DropFileNameIn(pc::Machine& machine, const DropFileFormat& format,
                           std::string_view dosDirectory) {
  if (format.nameIn) return format.nameIn(machine, dosDirectory);
  return std::string(format.fileName);
}

// LASTUSER.BBS is a binary user record that starts with the NUL-terminated name; the name ends at
// its first NUL (or the end of the first line), within the name field.
DropFileCaller ReadLastUserBbs(pc::Machine& machine, std::string_view dosName) {
  pc::TextFile file = pc::TextFile::Open(machine, dosName);
  std::string field = file.ReadLine(kLineChars).substr(0, kLastUserNameField);
  field = field.substr(0, field.find('\0'));
  DropFileCaller caller;
  caller.name = CallerNameFrom(field);
  return caller;  // the file says nothing of the line: always local
}

DropFileCaller ReadChainTxt(pc::Machine& machine, std::string_view dosName) {
  pc::TextFile file = pc::TextFile::Open(machine, dosName);
  DropFileCaller caller;
  for (size_t lineNumber = 1; lineNumber <= kChainLines.size(); ++lineNumber) {
    const ChainLine& format = kChainLines[lineNumber - 1];
    const std::string line = file.ReadLine(format.maxChars);
    if (format.field == Field::kWhole || format.field == Field::kReal) {
      const auto value = ReadNumberField(line, format.field == Field::kReal);
      if (!value) machine.RunTimeError(pc::kInvalidNumericFormat, dosName);
      if (lineNumber == kChainRemoteLine) caller.remote = IsOne(*value);
      if (lineNumber == kChainSecondsLeftLine) caller.timeLeftSeconds = SecondsLeftFrom(line, 1);
    } else if (lineNumber == kChainNameLine) {
      caller.name = CallerNameFrom(line);
    }
  }
  return caller;
}

DropFileCaller ReadCallInfoBbs(pc::Machine& machine, std::string_view dosName) {
  pc::TextFile file = pc::TextFile::Open(machine, dosName);
  DropFileCaller caller;
  for (int lineNumber = 1; lineNumber <= kCallInfoRemoteLine; ++lineNumber) {
    const std::string line = file.ReadLine(kLineChars);
    if (lineNumber == 1) caller.name = CallerNameFrom(line);
    if (lineNumber == kCallInfoMinutesLeftLine) {
      caller.timeLeftSeconds = SecondsLeftFrom(line, kSecondsPerMinute);
    }
    if (lineNumber == kCallInfoRemoteLine) caller.remote = line == kCallInfoRemote;
  }
  return caller;
}

DropFileCaller ReadDoorSys(pc::Machine& machine, std::string_view dosName) {
  const DropFileLines lines(machine, dosName);
  lines.RequireNameLine(kDoorSysNameLine);
  DropFileCaller caller;
  // The newer form's alias is the name players know; the original form has only the full name.
  const std::string_view alias = lines[kDoorSysAliasLine];
  caller.name = CallerNameFrom(alias.empty() ? lines[kDoorSysNameLine] : alias);
  caller.remote = NamesARemotePort(lines[kDoorSysPortLine]);
  caller.node = NodeFrom(lines[kDoorSysNodeLine]);
  caller.timeLeftSeconds = SecondsLeftFrom(lines[kDoorSysSecondsLeftLine], 1);
  if (caller.timeLeftSeconds == 0) {
    caller.timeLeftSeconds = SecondsLeftFrom(lines[kDoorSysMinutesLeftLine], kSecondsPerMinute);
  }
  return caller;
}

DropFileCaller ReadDoor32Sys(pc::Machine& machine, std::string_view dosName) {
  const DropFileLines lines(machine, dosName);
  lines.RequireNameLine(kDoor32AliasLine);
  DropFileCaller caller;
  caller.name = CallerNameFrom(lines[kDoor32AliasLine]);
  const std::optional<int> type =
      WholeNumberUpTo(lines.RequireNumber(kDoor32CommTypeLine), kDoor32Telnet);
  caller.remote = type == kDoor32Serial || type == kDoor32Telnet;
  if (type == kDoor32Telnet) {
    // A handle of -1 means the BBS hands the caller over on standard I/O instead.
    caller.socketHandle =
        WholeNumberUpTo(ReadNumberField(lines[kDoor32HandleLine], false), kMostDescriptor);
  }
  caller.timeLeftSeconds = SecondsLeftFrom(lines[kDoor32MinutesLeftLine], kSecondsPerMinute);
  caller.node = NodeFrom(lines[kDoor32NodeLine]);
  return caller;
}

DropFileCaller ReadDorInfoDef(pc::Machine& machine, std::string_view dosName) {
  const DropFileLines lines(machine, dosName);
  lines.RequireNameLine(kDorInfoFirstNameLine);
  DropFileCaller caller;
  // The name is the first and the last name; a BBS that keeps one name only (an alias) writes it
  // on both lines, or leaves the last name empty.
  std::string name(lines[kDorInfoFirstNameLine]);
  const std::string_view lastName = lines[kDorInfoLastNameLine];
  if (name.empty()) {
    name = lastName;
  } else if (!lastName.empty() && lastName != name) {
    name += " " + std::string(lastName);
  }
  caller.name = CallerNameFrom(name);
  caller.remote = NamesARemotePort(lines[kDorInfoPortLine]);
  caller.timeLeftSeconds = SecondsLeftFrom(lines[kDorInfoMinutesLeftLine], kSecondsPerMinute);
  caller.node = DorInfoNode(FileNamePart(dosName));
  return caller;
}

std::string DorInfoNameIn(pc::Machine& machine, std::string_view dosDirectory) {
  std::optional<std::string> best;
  int bestNode = 0;
  for (const std::string& entry : machine.FileNamesIn(dosDirectory)) {
    const int node = DorInfoNode(entry);
    if (node < 1) continue;
    if (!best || node < bestNode || (node == bestNode && entry < *best)) {
      best = entry;
      bestNode = node;
    }
  }
  return best.value_or(std::string(kDorInfoUsualName));
}

}  // namespace door
