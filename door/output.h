#pragma once
// Terminal output: every byte to the local screen and, for a remote caller, to the modem; colour
// numbers as ANSI sequences; stoppable listings.

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "real48/real48.h"

namespace door {

constexpr uint8_t kColourCode = 0x96;  // in a text: 0x96 and two digits ask for SetColour(digits)
inline constexpr std::string_view kArrow = "---===> ";  // starts an information or warning line

// The colour numbers of SetColour, each with the colour it shows (on black, but for 4). Every other
// number shows white.
enum ColourNumber : int {
  kWhite = 0,
  kLightCyan = 1,
  kYellow = 2,
  kLightMagenta = 3,
  kWhiteOnBlue = 4,
  kGreen = 5,
  kLightRed = 6,
  kAlsoLightRed = 7,  // shows as 6 does
};

void SendChar(Door& door, uint8_t b);
void SetColour(Door& door, int colourNumber);
void SetForeground(Door& door, int pcColour);
void SetBackground(Door& door, int pcColour);
void Print(Door& door, std::string_view text);
void PrintLine(Door& door, std::string_view text);
void NewLine(Door& door);
void ClearScreen(Door& door);
// The clear before the caller's terminal is known (before his record is read): a form feed, which
// a BBS terminal takes as a clear, and no escape sequence, which a terminal without ANSI would
// show.
void ClearScreenBeforeLogIn(Door& door);
// A stoppable listing: while it runs, a space from the caller cuts the rest of it short (the
// *Stoppable calls then show nothing, nor do colours change); it begins and ends with the output
// going on as usual, however it ends.
class StoppableListing {
 public:
  explicit StoppableListing(Door& door) : door_(door) { door_.OutputStopped = false; }
  ~StoppableListing() { door_.OutputStopped = false; }
  StoppableListing(const StoppableListing&) = delete;
  StoppableListing& operator=(const StoppableListing&) = delete;

 private:
  Door& door_;
};
// The output goes on as usual again after a listing cut short, where no StoppableListing's end
// has said so.
inline void ResumeOutput(Door& door) { door.OutputStopped = false; }

void PrintStoppable(Door& door, std::string_view text);
void NewLineStoppable(Door& door);
void PrintLineStoppable(Door& door, std::string_view text);
void ExtraLineFeed(Door& door);
// Shows `line` (a copy of door.screenLine taken earlier) again on a fresh line: its bytes in their
// colours, the colour in effect and the cursor where they were.
void ShowLineAgain(Door& door, const ScreenLine& line);
std::string NumberText(Real48 x);  // rounded to a whole number, at least two columns

}  // namespace door
