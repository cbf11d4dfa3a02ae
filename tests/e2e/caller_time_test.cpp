// The caller's time on the real bulv, a remote caller on a pseudo-terminal: the time left that the
// drop file gives, warned at two minutes and at one and then ending the visit; the warning before
// the inactivity limit, with the prompt shown again after it; and a step of the system clock,
// which keeps the caller. Under faketime's accelerated clock (x50) minutes pass in seconds; the
// clock step comes from a faketime file that the test rewrites while the visit waits for a key.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::ChainLines;
using testing_support::DataFileBytes;
using testing_support::FakeDate;
using testing_support::FakeTimeLibrary;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::Lines;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using Side = BulvSession::Side;

constexpr char kCaller[] = "Alice";
constexpr int kToday = 22;  // FakeDate's default day
// The command prompt of a caller with 5000 in cash and ten turns, without colours.
constexpr char kPrompt[] = "[ $ 5000 ] [ 10 Turns Remain] --==> ";

// A game in which Alice, who played yesterday, has her ten turns; no colours, so that the
// transcript is the text. Her CHAIN.TXT gives `secondsLeft` on line 16.
void PrepareGame(const GameDirectory& game, const std::string& secondsLeft) {
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord alice = GameFiles::NewPlayer(kCaller, Real48(5000));
  alice.turnsLeft = 10;
  alice.lastPlayedDay = kToday - 1;
  alice.ansiColour = 0;
  files.players.push_back(alice);
  game.WriteFiles(files);
  game.dir.WriteFile("CHAIN.TXT", Lines(ChainLines({{2, kCaller}, {16, secondsLeft}})));
}

// The credits' and the news' pauses, up to the first command prompt.
template <class Session>
void ToFirstPrompt(Session& s) {
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect(kPrompt);
}

// A warning line in the middle of the prompt, and the prompt again after it.
std::string WarningOverThePrompt(std::string_view warning) {
  return "\r\n" + std::string(door::kArrow) + std::string(warning) + "\r\n" + kPrompt;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The last line of the visit log.
std::string LastLogLine(const GameDirectory& game) {
  std::string text = game.Bytes("BULV.LOG");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// 180 seconds left pass in under four at fifty times the pace. A key now and then (one the
// command prompt ignores) keeps the inactivity limit away, so that only the time left strikes:
// two warnings, each once and each with the prompt again after it, then the end of the visit with
// its own message, exit code 0, the files as the last checkpoint wrote them.
TEST(CallerTime, TheTimeLeftIsWarnedAndEndsTheVisit) {
  GameDirectory game;
  PrepareGame(game, "180");
  BulvSession s(game, Side::kRemote, FakeDate{}, "x50");
  ToFirstPrompt(s);
  const std::vector<std::string> checkpoint = DataFileBytes(game.dir);

  std::string seen;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    s.Type("z");
    if (const std::optional<std::string> got = s.terminal.ReadUntil(door::kTimeUpMessage, 300)) {
      seen += *got;
      ended = true;
    }
  }
  ASSERT_TRUE(ended) << "the time left never ran out; came\n" << s.terminal.Pending();
  const std::string twoMinutes = WarningOverThePrompt(door::kTimeLeftWarnings[0].text);
  const std::string oneMinute = WarningOverThePrompt(door::kTimeLeftWarnings[1].text);
  EXPECT_EQ(Count(seen, twoMinutes), 1u) << seen;
  EXPECT_EQ(Count(seen, oneMinute), 1u) << seen;
  EXPECT_LT(seen.find(twoMinutes), seen.find(oneMinute)) << seen;
  EXPECT_EQ(Count(seen, std::string(door::kInactivityWarning)), 0u) << seen;
  EXPECT_TRUE(seen.ends_with("\r\x0c" + std::string(door::kTimeUpMessage))) << seen;

  EXPECT_EQ(s.Finish(), 0);
  EXPECT_EQ(DataFileBytes(game.dir), checkpoint);
  EXPECT_TRUE(LastLogLine(game).ends_with("how=time-up")) << LastLogLine(game);
}

// A caller who comes with less than two minutes (or one) left hears of it at his first command
// prompt, over the prompt and with the prompt again after it, and not over the opening screens,
// which the next screen would clear away.
TEST(CallerTime, AShortTimeIsWarnedAtTheFirstPrompt) {
  const struct {
    const char* secondsLeft;
    std::string_view warning;
  } cases[] = {
      {"100", door::kTimeLeftWarnings[0].text},
      {"45", door::kTimeLeftWarnings[1].text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondsLeft);
    GameDirectory game;
    PrepareGame(game, c.secondsLeft);
    BulvSession s(game, Side::kRemote);
    std::string opening = s.Expect("PRESS SPACE");
    s.Type(" ");
    opening += s.Expect("PRESS SPACE");
    s.Type(" ");
    opening += s.Expect(kPrompt);
    EXPECT_EQ(opening.find("Left On The BBS"), std::string::npos) << opening;
    EXPECT_EQ(s.Expect(kPrompt), WarningOverThePrompt(c.warning));
  }
}
// No key for 90 seconds: the warning line, the prompt again; then, still no key, the limit.
TEST(CallerTime, TheInactivityWarningComesBeforeTheLimit) {
  GameDirectory game;
  PrepareGame(game, "3540");
  BulvSession s(game, Side::kRemote, FakeDate{}, "x50");
  ToFirstPrompt(s);
  const std::string shown = s.Expect(std::string(door::kInactivityMessage));
  EXPECT_EQ(shown, WarningOverThePrompt(door::kInactivityWarning) + "\r\x0c" +
                       std::string(door::kInactivityMessage));
  EXPECT_EQ(s.Finish(), 0);
  EXPECT_TRUE(LastLogLine(game).ends_with("how=inactivity")) << LastLogLine(game);
}

// The system clock set back two seconds (NTP), or put forward an hour, while the caller thinks:
// the caller plays on. The wall clock is faketime's, frozen at a moment that the test moves by
// rewriting faketime's file; the monotonic clock is the machine's own.
TEST(CallerTime, AStepOfTheSystemClockKeepsTheCaller) {
  const std::string library = FakeTimeLibrary();
  ASSERT_FALSE(library.empty()) << "libfaketime is not installed (Debian package faketime)";
  for (const char* stepped : {"2026-12-22 11:59:58", "2026-12-22 13:00:00"}) {
    SCOPED_TRACE(stepped);
    GameDirectory game;
    PrepareGame(game, "3540");
    const std::string clockFile = game.dir.path() + "/faketime.rc";
    const auto setClock = [&](const char* moment) { std::ofstream(clockFile) << moment << "\n"; };
    setClock("2026-12-22 12:00:00");

    Pty terminal;
    ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/bulv";
    setup.args = {"/W", "1"};
    setup.workingDirectory = game.dir.path();
    setup.captureStderr = true;
    setup.env = {"LD_PRELOAD=" + library,
                 "FAKETIME_TIMESTAMP_FILE=" + clockFile,
                 "FAKETIME_NO_CACHE=1",
                 "FAKETIME_DONT_FAKE_MONOTONIC=1",
                 "ASAN_OPTIONS=verify_asan_link_order=0",
                 "LC_ALL=C",
                 "TERM=vt100",
                 "BULV_COM1=" + terminal.slavePath()};
    setup.unsetEnv = {"FAKETIME", "LANG", "LANGUAGE"};
    Process bulv(setup);
    const auto expect = [&](std::string_view text) {
      const std::optional<std::string> got = terminal.ReadUntil(text, kE2eTimeoutMs);
      EXPECT_TRUE(got.has_value()) << "waited in vain for \"" << text << "\"; came\n"
                                   << terminal.Pending() << "\n"
                                   << bulv.Errors();
      return got.value_or("");
    };
    expect("PRESS SPACE");
    terminal.Write(" ");
    expect("PRESS SPACE");
    terminal.Write(" ");
    expect(kPrompt);

    setClock(stepped);
    EXPECT_EQ(terminal.ReadFor(600), "") << "the door said something of its own accord";
    terminal.Write("w");
    EXPECT_EQ(expect("<==--"), "Wait <==--");
    expect(" 9 Turns Remain] --==> ");
    ASSERT_TRUE(bulv.Running());
  }
}

}  // namespace
