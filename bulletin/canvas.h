#pragma once
// What the bulletins are drawn with: one screen of 79 columns by 24 rows in a double-line frame,
// split into a left and a right panel, drawn piece by piece into the ANSI bulletin (each piece in
// its colour, CP437 frame characters) and the ASCII one (plain characters) at once.

#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "pc/clock.h"
#include "real48/real48.h"

namespace bulletin {

struct Bulletin {
  std::string ansi;   // the bytes of the .ANS file
  std::string ascii;  // the bytes of the .ASC file
};

namespace draw {

// 79 columns, so that a terminal that wraps at once after the 80th column shows no blank lines,
// and 24 rows, so that the BBS's own prompt after it fits the 25th.
constexpr size_t kInnerWidth = 77;  // between the frame's two sides
constexpr size_t kLeftPanel = 34;
constexpr size_t kRightPanel = 42;
static_assert(kLeftPanel + 1 + kRightPanel == kInnerWidth);
constexpr size_t kPanelRows = 17;       // the rows between the headings and the bottom rule
constexpr size_t kBoardNameChars = 50;  // as the game shows the board's name

// The colours, as the game uses them: the frame in magenta, names in yellow, money in green.
enum class Ink { kFrame, kBoard, kTitle, kDate, kHeading, kRank, kName, kMoney, kCompany, kOwner };

// The frame's pieces: the CP437 double-line character and its ASCII stand-in.
struct FramePiece {
  char cp437;
  char ascii;
};
inline constexpr FramePiece kTopLeft{'\xC9', '+'};
inline constexpr FramePiece kTopRight{'\xBB', '+'};
inline constexpr FramePiece kBottomLeft{'\xC8', '+'};
inline constexpr FramePiece kBottomRight{'\xBC', '+'};
inline constexpr FramePiece kTeeLeft{'\xCC', '+'};
inline constexpr FramePiece kTeeRight{'\xB9', '+'};
inline constexpr FramePiece kTeeDown{'\xCB', '+'};
inline constexpr FramePiece kTeeUp{'\xCA', '+'};
inline constexpr FramePiece kVertical{'\xBA', '|'};
inline constexpr FramePiece kHorizontal{'\xCD', '='};

std::string Left(std::string_view text, size_t width);
std::string Right(std::string_view text, size_t width);
std::string Centred(std::string_view text, size_t width);
// A whole amount as the game writes it, right-aligned; one too wide for the column is shown in
// thousands, millions, ... so that the frame stays whole.
std::string Amount(Real48 value, size_t width);
// "December 22, 2026"
std::string DayText(int year, int month, int day);
// "December 22, 2026  12:00"
std::string DateText(const pc::DosDate& date, const pc::DosTime& time);

class Canvas {
 public:
  Canvas();
  // A text from the data files: control bytes become spaces; the plain bulletin shows a "?" for a
  // character beyond ASCII.
  void Text(Ink ink, std::string_view text);
  void Frame(FramePiece piece, size_t count = 1);
  void EndLine();
  Bulletin Finish();

 private:
  void Put(Ink ink, const std::string& ansi, const std::string& ascii);

  Bulletin bulletin_;
  std::optional<Ink> ink_;
};

// A rule across the frame: split between the panels by `middle`, or whole.
void Rule(Canvas& canvas, FramePiece left, std::optional<FramePiece> middle, FramePiece right);
// The two heading lines: the board's name centred, then `title` and the date and time.
void Heading(Canvas& canvas, std::string_view board, std::string_view title,
             const pc::DosDate& date, const pc::DosTime& time);

// Writes both files, each built beside itself and renamed into place: an empty text, or what went
// wrong in one line (the ANSI file new and the ASCII one old when only the second write failed).
std::string WriteBoth(door::Door& door, const Bulletin& drawn, const char* ansiName,
                      const char* asciiName);

}  // namespace draw
}  // namespace bulletin
