// The local console: the key decoder, the terminal console on a pseudo-terminal (colours, CP437 as
// UTF-8 or raw, keys, raw mode given back on every way out) and the memory console.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "pc/key_decoder.h"
#include "pc/terminal_console.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/pty.h"

namespace {

using testing_support::Pty;

std::string Keys(const std::deque<uint8_t>& keys) { return std::string(keys.begin(), keys.end()); }
std::string Extended(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(KeyDecoder, SequencesBecomePcExtendedKeys) {
  struct Case {
    std::string typed;
    std::string keys;
  };
  const Case cases[] = {
      {"\x1b[A", Extended(72)},
      {"\x1b[B", Extended(80)},
      {"\x1b[D", Extended(75)},
      {"\x1b[C", Extended(77)},
      {"\x1bOA", Extended(72)},
      {"\x1b[H", Extended(71)},
      {"\x1b[F", Extended(79)},
      {"\x1b[1~", Extended(71)},
      {"\x1b[4~", Extended(79)},
      {"\x1b[5~", Extended(73)},
      {"\x1b[6~", Extended(81)},
      {"\x1b[2~", Extended(82)},
      {"\x1b[3~", Extended(83)},
      {"\x1bOP", Extended(59)},
      {"\x1bOS", Extended(62)},
      {"\x1b[[A", Extended(59)},
      {"\x1b[[E", Extended(63)},
      {"\x1b[15~", Extended(63)},
      {"\x1b[21~", Extended(68)},
      {"\x1b[23~", Extended(133)},
      {"\x1b[24~", Extended(134)},
      {"\x1b[1;5A", Extended(72)},
      {"\x1b[3;2~", Extended(83)},
      {"\x1b[1;2P", Extended(59)},
      {"a\x1b[Bz", "a" + Extended(80) + "z"},
      {"\x7f", "\x08"},                     // Backspace as the PC gives it
      {std::string(1, '\0'), Extended(3)},  // Ctrl-@
      {"\x1b[<0;12;5M", ""},                // a sequence no key stands for
      {"\x1bx", "\x1bx"},                   // ESC then a key: both
      {"\x1b\x1b[A", "\x1b" + Extended(72)},
      {"\r\x03\x13", "\r\x03\x13"},
  };
  for (const Case& c : cases) {
    pc::KeyDecoder decoder;
    std::deque<uint8_t> keys;
    decoder.Feed(reinterpret_cast<const uint8_t*>(c.typed.data()), c.typed.size(), 0, keys);
    EXPECT_EQ(Keys(keys), c.keys) << testing::PrintToString(c.typed);
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsAndALoneEsc) {
  pc::KeyDecoder decoder;
  std::deque<uint8_t> keys;
  const uint8_t esc = 0x1B;
  decoder.Feed(&esc, 1, 1000, keys);
  decoder.Expire(1000 + pc::kEscapeTimeoutMs - 1, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.MsUntilExpiry(1000), pc::kEscapeTimeoutMs);
  decoder.Feed(reinterpret_cast<const uint8_t*>("[6"), 2, 1010, keys);
  decoder.Feed(reinterpret_cast<const uint8_t*>("~"), 1, 1020, keys);
  EXPECT_EQ(Keys(keys), Extended(81));
  keys.clear();
  decoder.Feed(&esc, 1, 2000, keys);
  decoder.Expire(2000 + pc::kEscapeTimeoutMs, keys);
  EXPECT_EQ(Keys(keys), "\x1b") << "a lone ESC stays ESC";
  EXPECT_EQ(decoder.MsUntilExpiry(3000), -1);
}

// The console on the slave of `pty`, with the locale named.
struct OnPty {
  explicit OnPty(Pty& pty, const std::string& locale = "C.UTF-8") {
    fd = pty.OpenSlave();
    console = std::make_unique<pc::TerminalConsole>(pc::TerminalSetup{fd, fd, locale});
  }
  ~OnPty() {
    console.reset();
    close(fd);
  }
  int fd = -1;
  std::unique_ptr<pc::TerminalConsole> console;
};

TEST(TerminalConsole, ColoursAndClearAreAnsiSequences) {
  struct Case {
    std::function<void(pc::Console&)> act;
    std::string shown;
  };
  const Case cases[] = {
      {[](pc::Console& c) { c.SetForeground(14); }, "\x1b[1;33m"},
      {[](pc::Console& c) { c.SetForeground(1); }, "\x1b[22;34m"},
      {[](pc::Console& c) { c.SetForeground(4); }, "\x1b[22;31m"},
      {[](pc::Console& c) { c.SetForeground(11); }, "\x1b[1;36m"},
      {[](pc::Console& c) {
         c.SetForeground(7);
         c.SetForeground(7);
       },
       "\x1b[22;37m"},
      {[](pc::Console& c) { c.SetBackground(1); }, "\x1b[44m"},
      {[](pc::Console& c) { c.SetBackground(6); }, "\x1b[43m"},
      {[](pc::Console& c) { c.Clear(); }, "\x1b[2J\x1b[H"},
      {[](pc::Console& c) { c.NewLine(); }, "\r\n"},
  };
  for (const Case& c : cases) {
    Pty pty;
    {
      OnPty screen(pty);
      c.act(*screen.console);
      screen.console->Flush();
      EXPECT_EQ(pty.ReadFor(50), c.shown);
    }
  }
}

TEST(TerminalConsole, Cp437IsUtf8UnderAUtf8LocaleAndRawOtherwise) {
  struct Case {
    std::string locale;
    std::string shown;
  };
  const Case cases[] = {
      {"C.UTF-8", "A\xE2\x95\x90\xE2\x95\x97\xE2\x96\x92\xC3\xA9"},
      {"C", "A\xCD\xBB\xB1\x82"},
  };
  for (const Case& c : cases) {
    Pty pty;
    OnPty screen(pty, c.locale);
    for (uint8_t ch : {0x41, 0xCD, 0xBB, 0xB1, 0x82}) screen.console->Write(ch);
    screen.console->Flush();
    EXPECT_EQ(pty.ReadFor(50), c.shown) << c.locale;
  }
}

// A real process whose screen is the pty: its locale comes from the environment, as a sysop's does.
TEST(TerminalConsole, ProgramShowsColourAndBoxCharacterAsItsLocaleSays) {
  struct Case {
    std::string lang;
    std::string box;
  };
  const Case cases[] = {{"LANG=C.UTF-8", "\xE2\x95\x90"}, {"LANG=C", "\xCD"}};
  for (const Case& c : cases) {
    Pty pty;
    const int slave = pty.OpenSlave();
    testing_support::ChildSetup setup;
    setup.stdinFd = slave;
    setup.stdoutFd = slave;
    setup.env = {c.lang};
    setup.unsetEnv = {"LC_ALL", "LC_CTYPE"};
    testing_support::Child child(setup, [] {
      pc::MachineSetup machineSetup;
      pc::Machine machine(machineSetup);
      machine.ScreenSetForeground(14);
      machine.ScreenWrite(0xCD);
      machine.ScreenNewLine();
      return 0;
    });
    close(slave);
    const auto shown = pty.ReadUntil("\r\n", 5000);
    ASSERT_TRUE(shown) << c.lang;
    EXPECT_EQ(*shown, "\x1b[1;33m" + c.box + "\r\n") << c.lang;
    EXPECT_EQ(child.Wait(5000), 0);
  }
}

TEST(TerminalConsole, KeysFromTheTerminalAsThePcGivesThem) {
  Pty pty;
  OnPty keyboard(pty);
  pc::Console& console = *keyboard.console;
  EXPECT_FALSE(console.KeyWaiting());
  pty.Write("\x1b[Aq\x7f\r");
  std::string keys;
  for (int i = 0; i < 5; ++i) keys.push_back(static_cast<char>(console.ReadKey()));
  EXPECT_EQ(keys, Extended(72) + "q\x08\r");
  pty.Write("\x1b");
  EXPECT_EQ(console.ReadKey(), 0x1B) << "a lone ESC comes after its short wait";
}

TEST(TerminalConsole, HangUpEndsTheKeyboardForGood) {
  Pty pty;
  OnPty keyboard(pty);
  pc::Console& console = *keyboard.console;
  EXPECT_FALSE(console.InputEnded());
  pty.Write("k");
  pty.CloseMaster();
  for (int i = 0; i < 200 && !console.InputEnded(); ++i) {
    console.Service();
    usleep(5000);
  }
  EXPECT_TRUE(console.InputEnded());
  EXPECT_EQ(console.PollDescriptor(), -1) << "an ended keyboard is not watched";
  EXPECT_EQ(console.ReadKey(), 0);
}

TEST(TerminalConsole, SilentConsoleShowsNothingAndHearsNothing) {
  Pty pty;
  OnPty screen(pty);
  screen.console->Write('a');
  screen.console->SetSilent(true);
  screen.console->Write('b');
  screen.console->SetForeground(3);
  screen.console->Clear();
  pty.Write("x");
  screen.console->Service();
  EXPECT_FALSE(screen.console->KeyWaiting());
  EXPECT_FALSE(screen.console->InputEnded());
  screen.console->Flush();
  EXPECT_EQ(pty.ReadFor(50), "a");
}

termios SettingsOf(Pty& pty) {
  termios settings{};
  EXPECT_EQ(tcgetattr(pty.master(), &settings), 0);
  return settings;
}

void ExpectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
}

TEST(TerminalConsole, RawWhileItLivesAndGivenBackOnEveryWayOut) {
  struct Case {
    const char* how;
    void (*leave)();
    int expected;
  };
  const Case cases[] = {
      {"return", [] {}, 0},
      {"ProgramExit", [] { throw pc::ProgramExit{4}; }, 4},
      {"exit()", [] { std::exit(5); }, 5},
      {"std::terminate", [] { std::terminate(); }, -SIGABRT},
  };
  for (const Case& c : cases) {
    Pty pty;
    const termios before = SettingsOf(pty);
    const int slave = pty.OpenSlave();
    testing_support::ChildSetup setup;
    setup.stdinFd = slave;
    setup.stdoutFd = slave;
    void (*leave)() = c.leave;
    testing_support::Child child(setup, [leave] {
      pc::MachineSetup machineSetup;
      pc::Machine machine(machineSetup);
      machine.KeyPressed();
      machine.ScreenWrite('!');
      machine.ScreenNewLine();
      leave();
      return 0;
    });
    close(slave);
    ASSERT_TRUE(pty.ReadUntil("!\r\n", 5000)) << c.how;
    EXPECT_EQ(child.Wait(5000), c.expected) << c.how;
    ExpectSameModes(SettingsOf(pty), before);
  }
}

TEST(TerminalConsole, RawModeClearsOnlyTheProcessingFlags) {
  termios settings{};
  settings.c_iflag = ICRNL | IXON | INPCK;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  settings.c_cflag = CS7 | PARENB | CSTOPB | B2400;
  pc::MakeRaw(settings);
  EXPECT_EQ(settings.c_iflag, static_cast<tcflag_t>(INPCK));
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_lflag, 0u);
  EXPECT_EQ(settings.c_cflag, static_cast<tcflag_t>(CS7 | PARENB | CSTOPB | B2400 | CREAD));
  EXPECT_EQ(settings.c_cc[VMIN], 1);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
}

TEST(MemoryConsole, CollectsTheScreenAndDeliversKeys) {
  pc::MemoryConsole console;
  console.Write('H');
  console.NewLine();
  console.Clear();
  console.keys = {'a', 0, 72};
  EXPECT_EQ(console.screen, "H\r\n<CLS>");
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), 72);
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.InputEnded());
  console.keyboardEnds = true;
  EXPECT_TRUE(console.InputEnded());
  console.SetSilent(true);
  console.Write('x');
  console.keys = {'b'};
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.screen, "H\r\n<CLS>");
}

}  // namespace
