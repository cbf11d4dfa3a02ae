// A caller of today: a telnet client in a terminal emulator (tmux) in a UTF-8 locale, on the socket
// a BBS hands the door as telnet:3. With BULV_CHARSET=utf-8, and with auto (the terminal is asked
// and answers through the client), the boxes of the credits show as boxes, and a message typed with
// accents is stored in CP437 and read as the same letters by a caller on a CP437 line.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::BulvSession;
using testing_support::DoorThroughWrapper;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::MessagesWith;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::TmuxWindow;

constexpr char kAlias[] = "ALICE SMITH";
constexpr char kTyped[] = "Grüße, Bob! Ça va? Señor, 5 €";
constexpr char kStored[] =
    "Gr\x81\xE1"
    "e, Bob! \x80"
    "a va? Se\xA4or, 5 ?";
constexpr char kShownBack[] = "Grüße, Bob! Ça va? Señor, 5 ?";  // the echo, of what was stored

// A TCP listener on the loopback interface: the BBS's side, which accepts the caller's client.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(fd_, 1), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  // The caller's connection, or -1 when none came in time.
  int Accept() {
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, kE2eTimeoutMs) != 1) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// One character at a time, as typed by hand: keys that come while the door still sends are taken
// by its listings' stop check, as on any line.
void TypeAsAPersonDoes(TmuxWindow& window, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    while (at + length < text.size() && (static_cast<uint8_t>(text[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    window.Type(text.substr(at, length));
    at += length;
  }
}

void VisitOnAUtf8Terminal(const GameDirectory& game, const std::string& charset) {
  const std::string node = game.dir.path() + "/bbs/node1";
  std::filesystem::create_directories(node);
  game.dir.WriteFile("bbs/node1/chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
  Listener bbs;
  TmuxWindow window(
      game.dir.path(),
      "exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 telnet 127.0.0.1 " + std::to_string(bbs.port()), 80,
      25);
  const int connection = bbs.Accept();
  ASSERT_GE(connection, 0) << window.Capture();
  ProcessSetup setup = DoorThroughWrapper(game.dir.path(), "/W", node);
  setup.env.push_back("BULV_COM1=telnet:3");
  setup.env.push_back("BULV_CHARSET=" + charset);
  setup.extraFds = {{3, connection}};
  Process door(setup);
  close(connection);

  const std::optional<std::string> first = window.WaitFor("Do You Want Ansi Colors [Y/N]");
  ASSERT_TRUE(first);
  for (const char* probe : {"[6n", "─", "\xE2"}) {
    EXPECT_EQ(first->find(probe), std::string::npos) << "the probe is erased: " << *first;
  }
  window.Type("y");
  ASSERT_TRUE(window.WaitFor("Do You Need Line Feeds [Y/N]"));
  window.Type("n");
  const std::optional<std::string> credits = window.WaitFor("PRESS SPACE");
  ASSERT_TRUE(credits);
  EXPECT_NE(credits->find("╔════════════════════════════════╗"), std::string::npos) << *credits;
  EXPECT_NE(credits->find("╚════════════════════════════════╝"), std::string::npos) << *credits;
  EXPECT_NE(credits->find("║"), std::string::npos) << *credits;
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("Messages and News"));
  window.Type(" ");
  ASSERT_TRUE(window.WaitFor("10 Turns Remain]"));
  window.Type("q");
  ASSERT_TRUE(window.WaitFor("[ Exit Bullvane ]"));
  window.Type("y");
  ASSERT_TRUE(window.WaitFor("[ Send Message ]"));
  window.Type("y");
  ASSERT_TRUE(window.WaitFor("[ Player # ]"));
  window.Type("2\r");
  ASSERT_TRUE(window.WaitFor("On Next Line"));
  TypeAsAPersonDoes(window, std::string(kTyped) + "\r");
  const std::optional<std::string> echoed = window.WaitFor(kShownBack);
  ASSERT_TRUE(echoed);
  window.Type("n");
  ASSERT_TRUE(window.WaitFor("[ View Company Board ]"));
  window.Type("n");
  ASSERT_TRUE(window.WaitFor("[ View Player Rankings ]"));
  window.Type("n");
  EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0) << door.Errors();

  const auto toBob = MessagesWith("BOB");
  ASSERT_EQ(toBob.size(), 1u);
  EXPECT_EQ(toBob[0].text.Text(), kStored) << "the data files are CP437";
}

class Utf8Caller : public testing::TestWithParam<const char*> {};

TEST_P(Utf8Caller, SeesBoxesAndWritesALetterThatACp437CallerReadsTheSame) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(GameFiles::NewPlayer("BOB", Real48(5000)));
  game.WriteFiles(files);
  VisitOnAUtf8Terminal(game, GetParam());

  // Bob calls on a CP437 line (BULV_CHARSET unset): his messages come as the game's own bytes.
  game.WriteDropFile("BOB", /*remote=*/true);
  BulvSession bob(game, BulvSession::Side::kRemote);
  bob.Expect("[PRESS SPACE]");
  bob.Type(" ");
  const std::string news = bob.Expect("[PRESS SPACE]");
  EXPECT_NE(news.find(kStored), std::string::npos) << testing::PrintToString(news);
}

INSTANTIATE_TEST_SUITE_P(Settings, Utf8Caller, testing::Values("utf-8", "auto"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param == std::string("auto") ? "Auto" : "Utf8");
                         });

}  // namespace
