// The local screen is the PC's 80 columns wide in a terminal of any width: the character after the
// 80th of a line starts the next line, and a line end right after a full line adds no blank line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "pc/terminal_console.h"
#include "tests/support/machine/pty.h"

namespace {

using testing_support::Pty;

const std::string kFull(80, '*');

void Show(pc::Console& console, const std::string& text) {
  for (char c : text) console.Write(static_cast<uint8_t>(c));
}

TEST(ScreenWrap, TheCursorWrapsAfterTheEightiethColumn) {
  struct Case {
    const char* name;
    std::function<void(pc::Console&)> act;
    std::string shown;
  };
  const Case cases[] = {
      {"a full line, then more: the more starts the next line",
       [](pc::Console& c) { Show(c, kFull + "ab"); }, kFull + "\r\nab"},
      {"two full lines without line ends stack up",
       [](pc::Console& c) { Show(c, kFull + kFull + "x"); }, kFull + "\r\n" + kFull + "\r\nx"},
      {"a line end after a full line ends it once",
       [](pc::Console& c) {
         Show(c, kFull);
         c.NewLine();
         Show(c, "x");
       },
       kFull + "\r\nx"},
      {"79 columns do not wrap", [](pc::Console& c) { Show(c, kFull.substr(1) + "x"); },
       kFull.substr(1) + "x"},
      {"colours take no column",
       [](pc::Console& c) {
         Show(c, kFull.substr(1));
         c.SetForeground(14);
         Show(c, "x");
         c.SetBackground(1);
         Show(c, "y");
       },
       kFull.substr(1) + "\x1b[1;33mx\x1b[44m\r\ny"},
      {"a carriage return goes back to column 1",
       [](pc::Console& c) { Show(c, "abc\r" + kFull + "z"); }, "abc\r" + kFull + "\r\nz"},
      {"a backspace takes a column back", [](pc::Console& c) { Show(c, kFull + "\b" + "x" + "y"); },
       kFull + "\bx\r\ny"},
      {"a tab moves to the next stop of 8",
       [](pc::Console& c) { Show(c, "ab\t" + kFull.substr(8) + "z"); },
       "ab\t" + kFull.substr(8) + "\r\nz"},
      {"a line end starts the count again",
       [](pc::Console& c) {
         Show(c, "abc");
         c.NewLine();
         Show(c, kFull);
       },
       "abc\r\n" + kFull},
      {"a cleared screen starts at column 1",
       [](pc::Console& c) {
         Show(c, kFull.substr(10));
         c.Clear();
         Show(c, kFull.substr(10));
       },
       kFull.substr(10) + "\x1b[2J\x1b[H" + kFull.substr(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const int fd = pty.OpenSlave();
    {
      pc::TerminalConsole console(pc::TerminalSetup{fd, fd, "C"});
      c.act(console);
      console.Flush();
      EXPECT_EQ(pty.ReadFor(50), c.shown);
    }
    close(fd);
  }
}

TEST(ScreenWrap, A3ByteGlyphTakesOneColumn) {
  Pty pty;
  const int fd = pty.OpenSlave();
  {
    pc::TerminalConsole console(pc::TerminalSetup{fd, fd, "C.UTF-8"});
    ASSERT_TRUE(console.showsUtf8());
    Show(console, std::string(80, '\xCD') + "x");
    console.Flush();
    std::string rule;
    for (int i = 0; i < 80; ++i) rule += "\xE2\x95\x90";
    EXPECT_EQ(pty.ReadFor(50), rule + "\r\nx");
  }
  close(fd);
}

}  // namespace
