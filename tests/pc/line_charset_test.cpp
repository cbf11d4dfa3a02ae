// The line's character set: CP437 bytes as UTF-8 and typed UTF-8 as CP437, names from drop files,
// the probe that asks a terminal which of the two it shows, and a real socket endpoint in each
// setting: unchanged under cp437, translated under utf-8, asked first under auto (a terminal that
// answers, one that answers in pieces, one that never answers).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "pc/charset_endpoint.h"
#include "pc/endpoints.h"
#include "pc/line_charset.h"
#include "pc/machine.h"
#include "pc/monotonic_clock.h"
#include "pc/uart.h"

namespace {

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kLsr = kBase + 5;
constexpr uint16_t kMcr = kBase + 4;
constexpr int kTimeoutMs = 5000;

std::string Decoded(const std::string& typed) {
  pc::Utf8KeyDecoder decoder;
  std::string keys;
  decoder.Decode(reinterpret_cast<const uint8_t*>(typed.data()), typed.size(), keys);
  return keys;
}

std::string Encoded(const std::string& cp437) {
  std::string utf8;
  for (const char c : cp437) {
    uint8_t out[3];
    const size_t n = pc::EncodeCp437AsUtf8(static_cast<uint8_t>(c), out);
    utf8.append(reinterpret_cast<const char*>(out), n);
  }
  return utf8;
}

TEST(LineCharset, EveryCp437ByteGoesOutAsUtf8AndComesBackTheSameByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Encoded(byte);
    if (b < 0x80) {
      EXPECT_EQ(utf8, byte) << "ASCII and control codes pass unchanged: " << b;
    }
    EXPECT_EQ(Decoded(utf8), byte) << "byte " << b;
  }
  const struct {
    const char* cp437;
    const char* utf8;
  } known[] = {
      {"\xC4\xB3\xDA\xBF\xC0\xD9", "─│┌┐└┘"},
      {"\xCD\xBA\xC9\xBB\xC8\xBC", "═║╔╗╚╝"},
      {"\xDB\xDC\xDF\xB0\xB1\xB2", "█▄▀░▒▓"},
      {"Gr\x81\xE1"
       "e",
       "Grüße"},
      {"\x82t\x82", "été"},
      {"\x1b[0;1;33m\r\n", "\x1b[0;1;33m\r\n"},
      {"\xFF", "\xC2\xA0"},
  };
  for (const auto& k : known) EXPECT_EQ(Encoded(k.cp437), k.utf8) << k.utf8;
}

TEST(LineCharset, TypedUtf8BecomesCp437AndWhatItCannotHoldAQuestionMark) {
  const struct {
    const char* typed;
    const char* keys;
  } cases[] = {
      {"Grüße, Jürgen",
       "Gr\x81\xE1"
       "e, J\x81rgen"},
      {"Ça coûte 5 €",
       "\x80"
       "a co\x96te 5 ?"},
      {"smile \xF0\x9F\x98\x80!", "smile ?!"},  // a character beyond CP437, four bytes long
      {"\x80x", "?x"},                          // a continuation byte with no lead
      {"\xC3x", "?x"},                          // a character cut short
      {"\xC0\xAF", "?"},                        // an overlong "/"
      {"\xED\xA0\x80", "?"},                    // a surrogate
      {"\x82t\x82", "?t?"},                     // CP437 bytes from a terminal that is not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.typed), c.keys) << c.typed;

  // A character split across two reads is one key.
  pc::Utf8KeyDecoder decoder;
  std::string keys;
  const uint8_t first[] = {'a', 0xE2, 0x94};
  const uint8_t second[] = {0x80, 'b'};
  decoder.Decode(first, sizeof first, keys);
  EXPECT_EQ(keys, "a");
  decoder.Decode(second, sizeof second, keys);
  EXPECT_EQ(keys,
            "a\xC4"
            "b");
}

TEST(LineCharset, DropFileNamesAreTakenAsUtf8OnlyWhenTheyAreUtf8OutsideAscii) {
  const struct {
    const char* name;
    std::optional<std::string> cp437;
  } cases[] = {
      {"Jürgen Müller", "J\x81rgen M\x81ller"},
      {"Zoë €", "Zo\x89 ?"},
      {"ALICE SMITH", std::nullopt},  // ASCII: as it stands
      {"J\x81rgen", std::nullopt},    // CP437 already
      {"Ren\xC3", std::nullopt},      // cut short: not UTF-8
      {"\xE9t\xE9", std::nullopt},    // Latin-1: not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(pc::Utf8TextAsCp437(c.name), c.cp437) << c.name;
}

TEST(LineCharset, SettingNames) {
  using pc::CharsetSetting;
  const struct {
    const char* text;
    std::optional<CharsetSetting> setting;
  } cases[] = {
      {"", CharsetSetting::kCp437},      {"cp437", CharsetSetting::kCp437},
      {"CP437", CharsetSetting::kCp437}, {"utf-8", CharsetSetting::kUtf8},
      {"UTF8", CharsetSetting::kUtf8},   {"auto", CharsetSetting::kAuto},
      {"latin1", std::nullopt},          {"utf-16", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::ParseCharsetSetting(c.text), c.setting) << c.text;
}

// Each case is fed to the probe in the pieces given.
TEST(CharsetProbe, TheAnswerIsTakenOutOfTheKeysWholeOrInPieces) {
  using pc::LineCharset;
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    bool answered;
    LineCharset result;
    std::string keys;
  } cases[] = {
      {"UTF-8: one column", {"\x1b[24;2R"}, true, LineCharset::kUtf8, ""},
      {"CP437: three columns", {"\x1b[1;4R"}, true, LineCharset::kCp437, ""},
      {"a wide box is UTF-8 still", {"\x1b[1;3R"}, true, LineCharset::kUtf8, ""},
      {"keys around the answer", {"ab\x1b[3;2Rcd"}, true, LineCharset::kUtf8, "abcd"},
      {"split in every place",
       {"\x1b", "[", "2", "4", ";", "2", "R", "y"},
       true,
       LineCharset::kUtf8,
       "y"},
      {"split in two", {"\x1b[12", ";4R"}, true, LineCharset::kCp437, ""},
      {"an arrow key is a key", {"\x1b[A"}, false, LineCharset::kCp437, "\x1b[A"},
      {"something like an answer, then not",
       {"\x1b[5;", "x\x1b[5;2R"},
       true,
       LineCharset::kUtf8,
       "\x1b[5;x"},
      {"no answer", {"n"}, false, LineCharset::kCp437, "n"},
      {"a second answer is keys", {"\x1b[1;2R\x1b[1;4R"}, true, LineCharset::kUtf8, "\x1b[1;4R"},
  };
  for (const auto& c : cases) {
    pc::CharsetProbe probe;
    std::string keys;
    for (const std::string& piece : c.pieces) {
      probe.Take(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), keys);
    }
    EXPECT_EQ(probe.answered(), c.answered) << c.what;
    EXPECT_EQ(probe.Result(), c.result) << c.what;
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// A machine whose COM1 is a socket (fd:N) in the character set `setting`; the test is the
// caller's terminal on the socket's other end.
struct CallerOnSocket {
  explicit CallerOnSocket(pc::CharsetSetting setting,
                          const std::function<void(int terminal)>& terminalAtStart = {}) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::thread terminal;
    if (terminalAtStart)
      terminal = std::thread([this, terminalAtStart] { terminalAtStart(pair[1]); });
    pc::MachineSetup setup;
    setup.console = &console;
    setup.serviceIntervalUs = 0;
    const std::string name = "fd:" + std::to_string(pair[0]);
    setup.openLine = [name, setting](int com) {
      return pc::WithLineCharset(pc::OpenEndpoint(com, name), setting);
    };
    machine = std::make_unique<pc::Machine>(setup);
    const int64_t start = pc::MonotonicMs();
    machine->PortOut(kMcr, 0x0B);  // the door raises DTR: the port is opened, the probe put
    openedMs = pc::MonotonicMs() - start;
    if (terminal.joinable()) terminal.join();
  }
  ~CallerOnSocket() {
    machine.reset();
    close(pair[0]);
    close(pair[1]);
  }

  void Send(std::string_view bytes) {
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    for (char c : bytes) {
      while (!(machine->PortIn(kLsr) & pc::kLsrTransmitEmpty)) {
        if (pc::MonotonicMs() > deadline) return;
      }
      machine->PortOut(kBase, static_cast<uint8_t>(c));
    }
  }

  // What the terminal got, until `n` bytes or the time runs out.
  std::string Arrived(size_t n) {
    std::string arrived;
    char buffer[256];
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    while (arrived.size() < n && pc::MonotonicMs() < deadline) {
      machine->PortIn(kLsr);
      const ssize_t got = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) arrived.append(buffer, static_cast<size_t>(got));
    }
    return arrived;
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(write(pair[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The keys the door gets, up to and with `last`, or until the time runs out.
  std::string KeysThrough(char last) {
    std::string got;
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    while ((got.empty() || got.back() != last) && pc::MonotonicMs() < deadline) {
      if (machine->PortIn(kLsr) & pc::kLsrDataReady) {
        got.push_back(static_cast<char>(machine->PortIn(kBase)));
      }
    }
    return got;
  }

  int pair[2] = {-1, -1};
  int64_t openedMs = 0;
  pc::MemoryConsole console;
  std::unique_ptr<pc::Machine> machine;
};

const std::string kBoxLine =
    "\x1b[0;1;36m\xC9\xCD\xCD\xBB Gr\x81\xE1"
    "e\r\n";

std::string ReadExactly(int fd, size_t n) {
  std::string got;
  char buffer[64];
  const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
  while (got.size() < n && pc::MonotonicMs() < deadline) {
    const ssize_t r = recv(fd, buffer, std::min(sizeof buffer, n - got.size()), MSG_DONTWAIT);
    if (r > 0) got.append(buffer, static_cast<size_t>(r));
  }
  return got;
}

TEST(CharsetEndpoint, Cp437PassesTheBytesAndUtf8TranslatesBothWays) {
  {
    CallerOnSocket cp437(pc::CharsetSetting::kCp437);
    cp437.Send(kBoxLine);
    EXPECT_EQ(cp437.Arrived(kBoxLine.size()), kBoxLine) << "exactly the program's bytes";
    cp437.Type("J\x81rgen");
    EXPECT_EQ(cp437.KeysThrough('n'), "J\x81rgen");
  }
  {
    CallerOnSocket utf8(pc::CharsetSetting::kUtf8);
    const std::string shown = "\x1b[0;1;36m╔══╗ Grüße\r\n";
    utf8.Send(kBoxLine);
    EXPECT_EQ(utf8.Arrived(shown.size()), shown);
    utf8.Type("coûte, Jürgen");
    EXPECT_EQ(utf8.KeysThrough('n'), "co\x96te, J\x81rgen");
  }
}

TEST(CharsetEndpoint, AutoAsksTheTerminalFirstAndNeverTakesTheAnswerAsKeys) {
  const std::string question(pc::CharsetProbe::Question());
  const std::string erasure(pc::CharsetProbe::Erasure());
  const struct {
    const char* what;
    std::vector<std::string> answer;  // written one piece at a time, a pause between
    std::string shown;                // what the box line then arrives as
  } cases[] = {
      {"a UTF-8 terminal", {"\x1b[7;2R"}, "\x1b[0;1;36m╔══╗ Grüße\r\n"},
      {"a CP437 terminal", {"\x1b[7;4R"}, kBoxLine},
      {"a UTF-8 terminal answering in pieces, a key after",
       {"\x1b[", "7;", "2Rq"},
       "\x1b[0;1;36m╔══╗ Grüße\r\n"},
  };
  for (const auto& c : cases) {
    std::string asked;
    CallerOnSocket caller(pc::CharsetSetting::kAuto, [&](int terminal) {
      asked = ReadExactly(terminal, question.size());
      for (const std::string& piece : c.answer) {
        ASSERT_EQ(write(terminal, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    EXPECT_EQ(asked, question) << c.what;
    EXPECT_LT(caller.openedMs, pc::CharsetProbe::kAnswerWaitMs)
        << c.what << ": no wait after the answer";
    caller.Send(kBoxLine);
    EXPECT_EQ(caller.Arrived(erasure.size() + c.shown.size()), erasure + c.shown) << c.what;
    caller.Type("y");
    const std::string keys = c.answer.back().ends_with('q') ? "qy" : "y";
    EXPECT_EQ(caller.KeysThrough('y'), keys) << c.what << ": the answer is no key";
  }
}

TEST(CharsetEndpoint, ATerminalThatNeverAnswersGetsTodaysBytesAfterHalfASecond) {
  CallerOnSocket caller(pc::CharsetSetting::kAuto);
  EXPECT_GE(caller.openedMs, pc::CharsetProbe::kAnswerWaitMs - 5);
  caller.Send(kBoxLine);
  const std::string expected = std::string(pc::CharsetProbe::Question()) +
                               std::string(pc::CharsetProbe::Erasure()) + kBoxLine;
  EXPECT_EQ(caller.Arrived(expected.size()), expected);
  // An answer that comes late is still no key, and changes nothing.
  caller.Type("\x1b[1;2");
  caller.Type("Rn");
  EXPECT_EQ(caller.KeysThrough('n'), "n");
  caller.Send("\xC4");
  EXPECT_EQ(caller.Arrived(1), "\xC4");
}

}  // namespace
