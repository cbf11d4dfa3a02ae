#include "bulletin/canvas.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "door/output.h"
#include "pc/plain_file.h"

namespace bulletin::draw {
namespace {

struct InkCode {
  Ink ink;
  const char* sequence;
};
constexpr std::array<InkCode, 10> kInkCodes = {{
    {Ink::kFrame, "\x1b[0;1;35;40m"},
    {Ink::kBoard, "\x1b[0;1;36;40m"},
    {Ink::kTitle, "\x1b[0;1;33;40m"},
    {Ink::kDate, "\x1b[0;1;37;40m"},
    {Ink::kHeading, "\x1b[0;1;36;40m"},
    {Ink::kRank, "\x1b[0;1;36;40m"},
    {Ink::kName, "\x1b[0;1;33;40m"},
    {Ink::kMoney, "\x1b[0;32;40m"},
    {Ink::kCompany, "\x1b[0;1;37;40m"},
    {Ink::kOwner, "\x1b[0;1;36;40m"},
}};
constexpr char kAnsiStart[] = "\x1b[0m\x1b[2J\x1b[H";
constexpr char kAnsiEnd[] = "\x1b[0m";
constexpr char kLineEnd[] = "\r\n";

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Large amounts in a narrow column: thousands, millions, billions, trillions.
constexpr std::array<char, 4> kAmountUnits = {'K', 'M', 'B', 'T'};

const char* SequenceOf(Ink ink) {
  for (const InkCode& code : kInkCodes) {
    if (code.ink == ink) return code.sequence;
  }
  return kInkCodes[0].sequence;
}

std::string Shown(std::string_view text, bool ascii) {
  std::string shown(text);
  for (char& ch : shown) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
    if (ascii && byte >= 0x80) ch = '?';
  }
  return shown;
}

}  // namespace

std::string Left(std::string_view text, size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string Right(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string Centred(std::string_view text, size_t width) {
  text = text.substr(0, width);
  const size_t before = (width - text.size()) / 2;
  return Left(std::string(before, ' ') + std::string(text), width);
}

std::string Amount(Real48 value, size_t width) {
  std::string text = door::NumberText(value);
  for (size_t unit = 0; text.size() > width && unit < kAmountUnits.size(); ++unit) {
    value = value / Real48(1000);
    text = door::NumberText(value) + kAmountUnits[unit];
  }
  return Right(text, width);
}

std::string DayText(int year, int month, int day) {
  const size_t shown = static_cast<size_t>(std::clamp(month, 1, 12));
  return std::string(kMonthNames[shown - 1]) + " " + std::to_string(day) + ", " +
         std::to_string(year);
}

std::string DateText(const pc::DosDate& date, const pc::DosTime& time) {
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", time.hours, time.minutes);
  return DayText(date.year, date.month, date.day) + "  " + clock;
}

Canvas::Canvas() { bulletin_.ansi = kAnsiStart; }

void Canvas::Text(Ink ink, std::string_view text) {
  Put(ink, Shown(text, false), Shown(text, true));
}

void Canvas::Frame(FramePiece piece, size_t count) {
  Put(Ink::kFrame, std::string(count, piece.cp437), std::string(count, piece.ascii));
}

void Canvas::EndLine() {
  bulletin_.ansi += kLineEnd;
  bulletin_.ascii += kLineEnd;
}

Bulletin Canvas::Finish() {
  bulletin_.ansi += kAnsiEnd;
  return bulletin_;
}

void Canvas::Put(Ink ink, const std::string& ansi, const std::string& ascii) {
  if (ink_ != ink) bulletin_.ansi += SequenceOf(ink);
  ink_ = ink;
  bulletin_.ansi += ansi;
  bulletin_.ascii += ascii;
}

void Rule(Canvas& canvas, FramePiece left, std::optional<FramePiece> middle, FramePiece right) {
  canvas.Frame(left);
  if (middle) {
    canvas.Frame(kHorizontal, kLeftPanel);
    canvas.Frame(*middle);
    canvas.Frame(kHorizontal, kRightPanel);
  } else {
    canvas.Frame(kHorizontal, kInnerWidth);
  }
  canvas.Frame(right);
  canvas.EndLine();
}

void Heading(Canvas& canvas, std::string_view board, std::string_view title,
             const pc::DosDate& date, const pc::DosTime& time) {
  canvas.Frame(kVertical);
  canvas.Text(Ink::kBoard, Centred(board.substr(0, kBoardNameChars), kInnerWidth));
  canvas.Frame(kVertical);
  canvas.EndLine();

  const std::string when = DateText(date, time) + " ";
  canvas.Frame(kVertical);
  canvas.Text(Ink::kTitle, Left(title, kInnerWidth - when.size()));
  canvas.Text(Ink::kDate, when);
  canvas.Frame(kVertical);
  canvas.EndLine();
}

std::string WriteBoth(door::Door& door, const Bulletin& drawn, const char* ansiName,
                      const char* asciiName) {
  for (const auto& [name, bytes] :
       {std::pair{ansiName, &drawn.ansi}, std::pair{asciiName, &drawn.ascii}}) {
    if (const int error = pc::ReplaceWholeFile(door.machine, name, *bytes); error != 0) {
      return std::string(name) + ": " + pc::FileErrorReason(error);
    }
  }
  return "";
}

}  // namespace bulletin::draw
