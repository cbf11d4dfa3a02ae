// The local console in a real terminal emulator: a local session of bulv in an 80 x 25 tmux window
// under a UTF-8 locale. What tmux shows is what the sysop sees: the credit box drawn with the
// double-line characters, the title and the board in their colours, every row as wide as the game
// drew it.

#include <signal.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/e2e/bulv_session.h"
#include "tests/support/machine/process.h"

namespace {

using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;

constexpr int kTimeoutMs = 15000;
constexpr int kColumns = 80;
constexpr int kRows = 25;

// ANSI colour numbers as a terminal keeps them.
enum Colour { kBlack = 0, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite, kDefault = 9 };

// One character cell of the screen as tmux reports it: the glyph (UTF-8) and its attributes.
struct Cell {
  std::string glyph;
  int foreground = kDefault;
  int background = kDefault;
  bool bold = false;
};
using Row = std::vector<Cell>;

// The rows of `capture-pane -e -p`: text with SGR sequences, whose attributes run on across lines.
std::vector<Row> ParseScreen(std::string_view capture) {
  std::vector<Row> rows(1);
  Cell pen;
  for (size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      const size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
      if (end == std::string_view::npos) break;
      if (capture[end] == 'm') {
        std::vector<int> codes;
        std::string_view params = capture.substr(i + 2, end - i - 2);
        if (params.empty()) codes.push_back(0);
        while (!params.empty()) {
          const size_t semicolon = params.find(';');
          const std::string_view code = params.substr(0, semicolon);
          codes.push_back(code.empty() ? 0 : std::stoi(std::string(code)));
          params = semicolon == std::string_view::npos ? "" : params.substr(semicolon + 1);
        }
        for (size_t k = 0; k < codes.size(); ++k) {
          const int code = codes[k];
          if (code == 0) pen = Cell{};
          else if (code == 1) pen.bold = true;
          else if (code == 22) pen.bold = false;
          else if (code >= 30 && code <= 37) pen.foreground = code - 30;
          else if (code == 39) pen.foreground = kDefault;
          else if (code >= 40 && code <= 47) pen.background = code - 40;
          else if (code == 49) pen.background = kDefault;
          else if (code >= 90 && code <= 97) pen.foreground = code - 90, pen.bold = true;
          else if (code == 38 || code == 48) k += (k + 1 < codes.size() && codes[k + 1] == 5) ? 2 : 4;
        }
      }
      i = end + 1;
    } else {
      const size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      Cell cell = pen;
      cell.glyph = std::string(capture.substr(i, length));
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

std::string Text(const Row& row) {
  std::string text;
  for (const Cell& cell : row) text += cell.glyph;
  return text;
}

// The first cell of `text` in the row (the row must hold it).
const Cell& CellOf(const Row& row, std::string_view text) {
  static const Cell kNone{"", -1, -1, false};
  const std::string whole = Text(row);
  const size_t byte = whole.find(text);
  if (byte == std::string::npos) {
    ADD_FAILURE() << "\"" << text << "\" is not in the row \"" << whole << "\"";
    return kNone;
  }
  size_t bytes = 0;
  for (const Cell& cell : row) {
    if (bytes == byte) return cell;
    bytes += cell.glyph.size();
  }
  return kNone;
}

std::string Repeat(std::string_view glyph, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += glyph;
  return text;
}

// A tmux server of the test's own (its socket in the game directory) with one window running a
// command; the server and the program in the window are ended by their PIDs.
class TmuxWindow {
 public:
  TmuxWindow(const std::string& directory, const std::string& command)
      : socket_(directory + "/tmux.socket") {
    Run({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(kColumns), "-y",
         std::to_string(kRows), "-c", directory, command});
    serverPid_ = std::atoi(Run({"display-message", "-p", "#{pid}"}).c_str());
    panePid_ = std::atoi(Run({"display-message", "-p", "#{pane_pid}"}).c_str());
  }
  ~TmuxWindow() {
    if (panePid_ > 0) kill(panePid_, SIGKILL);
    if (serverPid_ > 0) kill(serverPid_, SIGTERM);
  }

  std::string Capture(bool withColours) {
    std::vector<std::string> args = {"capture-pane", "-p"};
    if (withColours) args.push_back("-e");
    return Run(args);
  }
  // Waits until the screen shows `text`; the screen then, or nothing on timeout.
  std::optional<std::string> WaitFor(std::string_view text) {
    std::string screen;
    for (int waited = 0; waited < kTimeoutMs; waited += 50) {
      screen = Capture(false);
      if (screen.find(text) != std::string::npos) return screen;
      const timespec pause{0, 50'000'000};
      nanosleep(&pause, nullptr);
    }
    ADD_FAILURE() << "the screen never showed \"" << text << "\"; it shows\n" << screen;
    return std::nullopt;
  }
  void Type(std::string_view keys) { Run({"send-keys", "-l", std::string(keys)}); }

 private:
  std::string Run(std::vector<std::string> args) {
    ProcessSetup setup;
    setup.program = "/usr/bin/tmux";
    setup.args = {"-S", socket_};
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
    setup.unsetEnv = {"TMUX", "LANG", "LANGUAGE"};
    setup.captureStdout = true;
    setup.captureStderr = true;
    Process tmux(setup);
    EXPECT_EQ(tmux.Wait(kTimeoutMs), 0) << "tmux " << args[0] << ": " << tmux.Errors();
    return tmux.Output();
  }

  std::string socket_;
  int serverPid_ = -1;
  int panePid_ = -1;
};

// A local session at the console: the sysop's own player, with colours.
std::string LocalSessionCommand() {
  return "exec env LC_ALL=C.UTF-8 ASAN_OPTIONS=verify_asan_link_order=0 " +
         std::string(BULV_BINARY_DIR) + "/bulv /W 1";
}

void PrepareGame(const GameDirectory& game) {
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord sysop = GameFiles::NewPlayer("Sysop", 1000);
  sysop.ansiColour = 1;
  files.players.push_back(sysop);
  game.WriteFiles(files);
  game.WriteDropFile("Sysop", /*remote=*/false);
}

TEST(LocalConsole, TheCreditBoxAndTheTitleInAUtf8Terminal) {
  GameDirectory game;
  PrepareGame(game);
  TmuxWindow window(game.dir.path(), LocalSessionCommand());
  ASSERT_TRUE(window.WaitFor("PRESS SPACE"));

  // The credit box: 32 double lines between its corners, its sides and tees on every row.
  const std::vector<Row> credits = ParseScreen(window.Capture(true));
  ASSERT_GE(credits.size(), 11u);
  const std::string rule = Repeat("═", 32);
  EXPECT_EQ(Text(credits[0]), "╔" + rule + "╗");
  EXPECT_EQ(Text(credits[3]), "╠" + rule + "╣");
  EXPECT_EQ(Text(credits[5]), "╠" + rule + "╣");
  EXPECT_EQ(Text(credits[9]), "╚" + rule + "╝");
  for (int row : {1, 2, 4, 6, 7, 8}) {
    SCOPED_TRACE(row);
    ASSERT_EQ(credits[row].size(), 34u) << Text(credits[row]);
    EXPECT_EQ(credits[row].front().glyph, "║");
    EXPECT_EQ(credits[row].back().glyph, "║");
  }
  // The box in light magenta, the game's name in white on blue, the author line in light cyan.
  const Cell& corner = credits[0].front();
  EXPECT_EQ(corner.foreground, kMagenta);
  EXPECT_TRUE(corner.bold);
  const Cell& name = CellOf(credits[1], "Bullvane");
  EXPECT_EQ(name.foreground, kWhite);
  EXPECT_EQ(name.background, kBlue);
  EXPECT_EQ(CellOf(credits[4], "By the").foreground, kCyan);
  EXPECT_EQ(credits[1].back().foreground, kMagenta);
  EXPECT_NE(credits[1].back().background, kBlue);

  // The title: arrows in light magenta around the name in yellow and the credit line in cyan.
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Messages and News"));  // the news, drawn after the title
  const std::vector<Row> title = ParseScreen(window.Capture(true));
  ASSERT_GE(title.size(), 5u);
  EXPECT_EQ(Text(title[0]), std::string(42, '-'));
  EXPECT_EQ(Text(title[1]), "---===>  Bullvane  <===---");
  const Cell& arrow = CellOf(title[1], "---===>");
  EXPECT_EQ(arrow.foreground, kMagenta);
  EXPECT_TRUE(arrow.bold);
  const Cell& titleName = CellOf(title[1], "Bullvane");
  EXPECT_EQ(titleName.foreground, kYellow);
  EXPECT_TRUE(titleName.bold);
  EXPECT_EQ(CellOf(title[3], "Bullvane for Linux").foreground, kCyan);
  EXPECT_EQ(CellOf(title[3], "<===---").foreground, kMagenta);
}

TEST(LocalConsole, TheBoardFillsTheScreenInItsColours) {
  GameDirectory game;
  PrepareGame(game);
  TmuxWindow window(game.dir.path(), LocalSessionCommand());
  ASSERT_TRUE(window.WaitFor("PRESS SPACE"));
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Messages and News"));
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Turns Remain]"));
  window.Type("v");
  ASSERT_TRUE(window.WaitFor("Full List"));
  window.Type("?");
  ASSERT_TRUE(window.WaitFor("Gold (10%)"));  // the board clears the screen first
  ASSERT_TRUE(window.WaitFor("Turns Remain] --==>"));

  // Frame, header, 17 companies, frame, three instruments, frame, prompt: 25 rows of 80 columns.
  const std::vector<Row> board = ParseScreen(window.Capture(true));
  ASSERT_GE(board.size(), 25u);
  for (int row : {0, 19, 23}) EXPECT_EQ(Text(board[row]), std::string(kColumns, '*')) << row;
  for (int row = 0; row < 24; ++row) EXPECT_EQ(board[row].size(), 80u) << Text(board[row]);
  EXPECT_NE(Text(board[2]).find("*  1 Company 1 "), std::string::npos) << Text(board[2]);
  EXPECT_NE(Text(board[18]).find("* 17 Company 17 "), std::string::npos) << Text(board[18]);
  EXPECT_EQ(Text(board[24]).rfind("[ $ 1000 ] [ 10 Turns Remain] --==>", 0), 0u);

  // The frame in light cyan, the company in light magenta, the owner in green, numbers in yellow.
  const Row& company = board[2];
  EXPECT_EQ(company.front().foreground, kCyan);
  EXPECT_TRUE(company.front().bold);
  EXPECT_EQ(CellOf(company, "Company 1").foreground, kMagenta);
  const Cell& owner = CellOf(company, "Mr. BIG BUCKS");
  EXPECT_EQ(owner.foreground, kGreen);
  EXPECT_FALSE(owner.bold);
  EXPECT_EQ(CellOf(company, "75").foreground, kYellow);
  EXPECT_EQ(CellOf(board[24], "[ $").foreground, kGreen);
}

}  // namespace
