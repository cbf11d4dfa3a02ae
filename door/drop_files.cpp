// The drop-file readers and the table of the packages that write them.

#include "door/drop_files.h"

#include <array>
#include <optional>

#include "pc/text_file.h"

namespace door {
namespace {

constexpr size_t kLineChars = 80;  // the most characters of a line the door keeps
constexpr size_t kCallerNameLength = 25;
constexpr size_t kLastUserNameField = 35;

constexpr std::array<DropFileFormat, 3> kDropFiles = {{
    {"/O", "LASTUSER.BBS", "LASTUSER.BBS Not Found", ReadLastUserBbs},
    {"/W", "CHAIN.TXT", "CHAIN.TXT Not Found.", ReadChainTxt},
    {"/C", "CALLINFO.BBS", "CALLINFO.BBS Not Found.", ReadCallInfoBbs},
}};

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

constexpr int kCallInfoLinesBeforeRemote = 26;  // lines 2..27
constexpr std::string_view kCallInfoRemote = "REMOTE";

}  // namespace

const DropFileFormat* DropFileForSwitch(std::string_view switchText) {
  for (const DropFileFormat& format : kDropFiles) {
    if (format.switchText == switchText) return &format;
  }
  return nullptr;
}

// LASTUSER.BBS is a binary user record that starts with the NUL-terminated name; the name ends at
// its first NUL (or the end of the first line), within the name field.
DropFileCaller ReadLastUserBbs(pc::Machine& machine, std::string_view dosName) {
  pc::TextFile file = pc::TextFile::Open(machine, dosName);
  std::string field = file.ReadLine(kLineChars).substr(0, kLastUserNameField);
  field = field.substr(0, field.find('\0'));
  return DropFileCaller{.name = field.substr(0, kCallerNameLength), .remote = false};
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
    } else if (lineNumber == kChainNameLine) {
      caller.name = line;
    }
  }
  return caller;
}

DropFileCaller ReadCallInfoBbs(pc::Machine& machine, std::string_view dosName) {
  pc::TextFile file = pc::TextFile::Open(machine, dosName);
  DropFileCaller caller;
  caller.name = file.ReadLine(kCallerNameLength);
  for (int i = 0; i < kCallInfoLinesBeforeRemote; ++i) file.ReadLine(0);
  caller.remote = file.ReadLine(kLineChars) == kCallInfoRemote;
  return caller;
}

}  // namespace door
