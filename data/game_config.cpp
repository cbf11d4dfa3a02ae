#include "data/game_config.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/record_codec.h"
#include "data/record_file.h"
#include "door/exits.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/sysop_note.h"
#include "pc/text_file.h"

namespace data {

namespace {

using codec::kSizeOf;

// The record of BULV.CFG, field by field.
constexpr int kReservedTextAt = 0;
constexpr int kBbsNameAt = kReservedTextAt + kSizeOf<ShortString<7>>;
constexpr int kCompanyNameAt = kBbsNameAt + kSizeOf<ShortString<80>>;
constexpr int kRiseOddsAt = kCompanyNameAt + kSizeOf<Companies<ShortString<42>>>;
constexpr int kOddsRangeAt = kRiseOddsAt + kSizeOf<Companies<int16_t>>;
constexpr int kMaxStepAt = kOddsRangeAt + kSizeOf<Companies<int16_t>>;
constexpr int kHoldingLimitAt = kMaxStepAt + kSizeOf<Companies<int16_t>>;
constexpr int kMaxRisksPerDayAt = kHoldingLimitAt + kSizeOf<Companies<Real48>>;
static_assert(kBbsNameAt == 8 && kCompanyNameAt == 89 && kRiseOddsAt == 820 &&
              kHoldingLimitAt == 922 && kMaxRisksPerDayAt == 1024);
static_assert(kMaxRisksPerDayAt + 1 == kGameConfigSize);

template <class Config, class Visitor>
void Layout(Config& c, const Visitor& field) {
  field(kReservedTextAt, c.reservedText);
  field(kBbsNameAt, c.bbsName);
  field(kCompanyNameAt, c.companyName);
  field(kRiseOddsAt, c.riseOdds);
  field(kOddsRangeAt, c.oddsRange);
  field(kMaxStepAt, c.maxStep);
  field(kHoldingLimitAt, c.holdingLimit);
  field(kMaxRisksPerDayAt, c.maxRisksPerDay);
}

// BULVTXT.CFG: line 1 free text, line 2 the board's name, then a name line and a numbers line for
// each company; lines after the last numbers line are ignored.
constexpr int kTextConfigLines = 2 + 2 * kCompanies;
constexpr size_t kLineChars = 100;
constexpr size_t kNumbersPerLine = 4;
constexpr int32_t kLargestSmallNumber = 32767;

int NumbersLine(int company) { return 2 * company + 2; }

// The four numbers of a company's numbers line: whole numbers separated by single spaces (and one
// more may follow the last). The
// first three must fit 16 bits; the fourth, the holding limit, is summed digit by digit as a Real48
// from the right, each power of ten made by multiplying 1.0 by 10.0.
struct CompanyNumbers {
  int16_t riseOdds = 0;
  int16_t oddsRange = 0;
  int16_t maxStep = 0;
  Real48 holdingLimit;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int16_t> SmallNumber(const std::string& token) {
  int32_t value = 0;
  for (char c : token) {
    value = value * 10 + (c - '0');
    if (value > kLargestSmallNumber) return std::nullopt;
  }
  return static_cast<int16_t>(value);
}

Real48 LargeNumber(const std::string& token) {
  Real48 value(0);
  Real48 power(1.0);
  for (auto it = token.rbegin(); it != token.rend(); ++it) {
    value = value + Real48(*it - '0') * power;
    power = power * Real48(10.0);
  }
  return value;
}

std::optional<CompanyNumbers> ParseNumbersLine(std::string line) {
  // The fourth number ends at the next space: one space after it (common in hand-edited files)
  // closes it and is not a fifth, empty number.
  if (line.size() >= 2 && line.back() == ' ' && IsDigit(line[line.size() - 2])) line.pop_back();
  std::vector<std::string> tokens(1);
  for (char c : line) {
    if (c == ' ') {
      tokens.emplace_back();
    } else if (IsDigit(c)) {
      tokens.back() += c;
    } else {
      return std::nullopt;
    }
  }
  if (tokens.size() != kNumbersPerLine) return std::nullopt;
  for (const std::string& token : tokens) {
    if (token.empty()) return std::nullopt;  // a leading, trailing or doubled space
  }
  const auto riseOdds = SmallNumber(tokens[0]);
  const auto oddsRange = SmallNumber(tokens[1]);
  const auto maxStep = SmallNumber(tokens[2]);
  if (!riseOdds || !oddsRange || !maxStep) return std::nullopt;
  return CompanyNumbers{*riseOdds, *oddsRange, *maxStep, LargeNumber(tokens[3])};
}

// A report of a fault in BULVTXT.CFG ends the reroll, as its other ends do: the port's interrupt
// vector goes back to what it was, and nothing has been written. The sysop's note says `what`.
[[noreturn]] void EndConversion(door::Door& door, std::string_view what) {
  door::NoteRefusal(door, door::Refusal::kBadTextConfig);
  door::TellSysopOfRefusal(door, door::FullPath(door, kTextConfigFile) + " " + std::string(what));
  door::LeaveDoor(door, 0);
}

int CountLines(door::Door& door) {
  pc::TextFile text = pc::TextFile::Open(door.machine, kTextConfigFile);
  int count = 0;
  do {
    text.ReadLine(kLineChars);
    ++count;
  } while (!text.AtEnd());
  return count;
}

}  // namespace

GameConfig DecodeGameConfig(const uint8_t* bytes) {
  GameConfig config;
  Layout(config, codec::Decoder(bytes));
  return config;
}

void EncodeGameConfig(const GameConfig& config, uint8_t* bytes) {
  Layout(config, codec::Encoder(bytes));
}

GameConfig ReadGameConfig(door::Door& door) {
  RecordFile file(door, kGameConfigFile, kGameConfigSize, kOneRecord, pc::FileMode::kRead);
  std::array<uint8_t, kGameConfigSize> bytes{};
  file.Read(0, bytes);
  return DecodeGameConfig(bytes.data());
}

void WriteGameConfig(door::Door& door, const GameConfig& config, const LockHeld&) {
  RecordFile file(door, kGameConfigFile, kGameConfigSize, kOneRecord, pc::FileMode::kReadWrite);
  std::array<uint8_t, kGameConfigSize> bytes{};
  EncodeGameConfig(config, bytes.data());
  file.Write(0, bytes);
}

void ConvertTextConfig(door::Door& door, GameConfig& config) {
  if (CountLines(door) < kTextConfigLines) {
    door::NewLine(door);
    door::PrintLine(door, "Error : Incorrect Number of Lines Found In BULVTXT.CFG");
    EndConversion(door, "has fewer than " + std::to_string(kTextConfigLines) + " lines");
  }

  pc::TextFile text = pc::TextFile::Open(door.machine, kTextConfigFile);
  config.reservedText.Assign(text.ReadLine(ShortString<7>::kCapacity));
  config.bbsName.Assign(text.ReadLine(ShortString<80>::kCapacity));
  for (int i = 1; i <= kCompanies; ++i) {
    config.companyName[i].Assign(text.ReadLine(ShortString<42>::kCapacity));
    std::string line = text.ReadLine(kLineChars);
    // A carriage return left at the end of the line (a CR CR LF ending) is not part of the numbers.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::optional<CompanyNumbers> numbers = ParseNumbersLine(line);
    if (!numbers) {
      const std::string lineNumber = std::to_string(NumbersLine(i));
      door::NewLine(door);
      door::NewLine(door);
      door::PrintLine(door, "Error : Line #" + lineNumber + " Invalid Character(s)");
      door::NewLine(door);
      door::PrintLine(door, "Current Line #" + lineNumber + " : " + line);
      EndConversion(door, "line " + lineNumber + " is not four numbers separated by spaces");
    }
    config.riseOdds[i] = numbers->riseOdds;
    config.oddsRange[i] = numbers->oddsRange;
    config.maxStep[i] = numbers->maxStep;
    config.holdingLimit[i] = numbers->holdingLimit;
  }

  std::array<uint8_t, kGameConfigSize> bytes{};
  EncodeGameConfig(config, bytes.data());
  ReplaceRecordFile(door, kGameConfigFile, kGameConfigSize, bytes);
}

}  // namespace data
