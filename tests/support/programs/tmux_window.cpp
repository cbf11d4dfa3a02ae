#include "tests/support/programs/tmux_window.h"

#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/machine/process.h"
#include "tests/support/programs/bulv_session.h"  // kE2eTimeoutMs

namespace testing_support {
namespace {

constexpr int kPollMs = 50;

}  // namespace

std::vector<ScreenRow> ParseScreen(std::string_view capture) {
  std::vector<ScreenRow> rows(1);
  ScreenCell pen;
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
          codes.push_back(code.empty() ? 0 : std::atoi(std::string(code).c_str()));
          params = semicolon == std::string_view::npos ? "" : params.substr(semicolon + 1);
        }
        for (size_t k = 0; k < codes.size(); ++k) {
          const int code = codes[k];
          if (code == 0) {
            pen = ScreenCell{};
          } else if (code == 1) {
            pen.bold = true;
          } else if (code == 22) {
            pen.bold = false;
          } else if (code >= 30 && code <= 37) {
            pen.foreground = code - 30;
          } else if (code == 39) {
            pen.foreground = kDefault;
          } else if (code >= 40 && code <= 47) {
            pen.background = code - 40;
          } else if (code == 49) {
            pen.background = kDefault;
          } else if (code >= 90 && code <= 97) {
            pen.foreground = code - 90;
            pen.bold = true;
          } else if (code == 38 || code == 48) {
            k += (k + 1 < codes.size() && codes[k + 1] == 5) ? 2u : 4u;
          }
        }
      }
      i = end + 1;
    } else {
      const size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      ScreenCell cell = pen;
      cell.glyph = std::string(capture.substr(i, length));
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

std::string RowText(const ScreenRow& row) {
  std::string text;
  for (const ScreenCell& cell : row) text += cell.glyph;
  return text;
}

const ScreenCell& CellOf(const ScreenRow& row, std::string_view text) {
  static const ScreenCell kNone{"", -1, -1, false};
  const std::string whole = RowText(row);
  const size_t byte = whole.find(text);
  if (byte == std::string::npos) {
    ADD_FAILURE() << "\"" << text << "\" is not in the row \"" << whole << "\"";
    return kNone;
  }
  size_t bytes = 0;
  for (const ScreenCell& cell : row) {
    if (bytes == byte) return cell;
    bytes += cell.glyph.size();
  }
  return kNone;
}

TmuxWindow::TmuxWindow(const std::string& directory, const std::string& command, int columns,
                       int rows)
    : socket_(directory + "/tmux.socket") {
  Run({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
       std::to_string(rows), "-c", directory, command});
  serverPid_ = std::atoi(Run({"display-message", "-p", "#{pid}"}).c_str());
  panePid_ = std::atoi(Run({"display-message", "-p", "#{pane_pid}"}).c_str());
}

TmuxWindow::~TmuxWindow() {
  if (panePid_ > 0) kill(panePid_, SIGKILL);
  if (serverPid_ > 0) kill(serverPid_, SIGTERM);
}

std::string TmuxWindow::Capture(bool withColours) {
  std::vector<std::string> args = {"capture-pane", "-p"};
  if (withColours) args.push_back("-e");
  return Run(args);
}

std::vector<std::string> TmuxWindow::Rows() {
  std::vector<std::string> rows;
  std::istringstream screen(Capture());
  for (std::string row; std::getline(screen, row);) rows.push_back(row);
  return rows;
}

std::optional<std::string> TmuxWindow::WaitFor(std::string_view text) {
  std::string screen;
  for (int waited = 0; waited < kE2eTimeoutMs; waited += kPollMs) {
    screen = Capture(false);
    if (screen.find(text) != std::string::npos) return screen;
    const timespec pause{0, kPollMs * 1'000'000L};
    nanosleep(&pause, nullptr);
  }
  ADD_FAILURE() << "the screen never showed \"" << text << "\"; it shows\n" << screen;
  return std::nullopt;
}

void TmuxWindow::Type(std::string_view keys) { Run({"send-keys", "-l", std::string(keys)}); }

std::string TmuxWindow::Run(const std::vector<std::string>& args) {
  ProcessSetup setup;
  setup.program = "/usr/bin/tmux";
  setup.args = {"-S", socket_};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  setup.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
  setup.unsetEnv = {"TMUX", "LANG", "LANGUAGE"};
  setup.captureStdout = true;
  setup.captureStderr = true;
  Process tmux(setup);
  EXPECT_EQ(tmux.Wait(kE2eTimeoutMs), 0) << "tmux " << args[0] << ": " << tmux.Errors();
  return tmux.Output();
}

std::string LocalBulvCommand() {
  return "exec env LC_ALL=C.UTF-8 ASAN_OPTIONS=verify_asan_link_order=0 " +
         std::string(BULV_BINARY_DIR) + "/bulv /W 1";
}

}  // namespace testing_support
