#pragma once
// What a person sees in a real terminal emulator: a tmux server of the test's own (its socket in a
// directory the test names) with one window of a chosen size running a command, typed into with
// send-keys and read with capture-pane, and the captured screen parsed into cells with their
// colours. The server and the program in the window are ended by their PIDs when the object goes
// away.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// ANSI colour numbers as a terminal keeps them.
enum TerminalColour {
  kBlack = 0,
  kRed,
  kGreen,
  kYellow,
  kBlue,
  kMagenta,
  kCyan,
  kWhite,
  kDefault = 9
};

// One character cell of the screen: the glyph (UTF-8) and its attributes.
struct ScreenCell {
  std::string glyph;
  int foreground = kDefault;
  int background = kDefault;
  bool bold = false;
};
using ScreenRow = std::vector<ScreenCell>;

// The rows of `capture-pane -e -p`: text with SGR sequences, whose attributes run on across lines.
std::vector<ScreenRow> ParseScreen(std::string_view capture);
std::string RowText(const ScreenRow& row);
// The first cell of `text` in the row; fails the test (and gives a cell of no colour) when the row
// does not hold it.
const ScreenCell& CellOf(const ScreenRow& row, std::string_view text);

class TmuxWindow {
 public:
  TmuxWindow(const std::string& directory, const std::string& command, int columns, int rows);
  ~TmuxWindow();
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  // The screen as text, one line per row; with `withColours`, with the SGR sequences of the cells'
  // attributes (see ParseScreen).
  std::string Capture(bool withColours = false);
  std::vector<std::string> Rows();  // the screen's rows as text
  // Waits until the screen shows `text`; the screen then, or nothing (a test failure) on timeout.
  std::optional<std::string> WaitFor(std::string_view text);
  void Type(std::string_view keys);  // the keys, typed literally

 private:
  std::string Run(const std::vector<std::string>& args);  // one tmux command; its output

  std::string socket_;
  int serverPid_ = -1;
  int panePid_ = -1;
};

// The command that starts a local session of build/bulv /W 1 in the window, under a UTF-8 locale.
std::string LocalBulvCommand();

}  // namespace testing_support
