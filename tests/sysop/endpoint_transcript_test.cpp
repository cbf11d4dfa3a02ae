// One visit, typed the same way on every kind of line a board plugs into COM1: a serial device (a
// pseudo-terminal by its path), the door's standard input and output on a cooked terminal, a socket
// handed down as fd:3 and one that speaks telnet (telnet:3). The caller must get the same bytes on
// each, the telnet protocol's own taken out, and those bytes must be the ones the door sent before
// its host side was made cheaper: tests/sysop/golden/visit_transcript.bin, recorded from that door
// with BULV_RECORD_TRANSCRIPT=1 (the transcript is written there instead of compared).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/socket_caller.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::Caller;
using testing_support::Connection;
using testing_support::DoorThroughWrapper;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::MakeCooked;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::SocketCaller;

constexpr char kAlias[] = "ALICE SMITH";
constexpr uint8_t kIac = 255;
const std::string kGolden =
    std::string(BULV_SOURCE_DIR) + "/tests/sysop/golden/visit_transcript.bin";

enum class Endpoint { kDevice, kStandardStreams, kSocket, kTelnet };

struct EndpointCase {
  Endpoint endpoint;
  const char* name;
};
constexpr EndpointCase kEndpoints[] = {
    {Endpoint::kDevice, "a serial device (a pty by its path)"},
    {Endpoint::kStandardStreams, "standard input and output on a cooked terminal"},
    {Endpoint::kSocket, "a socket handed down as fd:3"},
    {Endpoint::kTelnet, "a telnet socket handed down as telnet:3"},
};

// The caller's bytes with the telnet commands taken out: IAC IAC is a 0xFF, IAC and a verb (with
// its option, or a subnegotiation up to IAC SE) are the protocol's.
std::string WithoutTelnetCommands(const std::string& bytes) {
  constexpr uint8_t kSb = 250, kSe = 240, kWill = 251, kDont = 254;
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b != kIac || i + 1 >= bytes.size()) {
      text.push_back(bytes[i]);
      continue;
    }
    const uint8_t verb = static_cast<uint8_t>(bytes[++i]);
    if (verb == kIac) {
      text.push_back(bytes[i]);
    } else if (verb >= kWill && verb <= kDont) {
      ++i;  // the option
    } else if (verb == kSb) {
      while (i + 1 < bytes.size() && !(static_cast<uint8_t>(bytes[i]) == kIac &&
                                       static_cast<uint8_t>(bytes[i + 1]) == kSe)) {
        ++i;
      }
      ++i;
    }
  }
  return text;
}

// The visit: the credits and the news, the whole board at the prompt, the board and the rankings
// on the way out. Nothing in it draws a random number, so every run sends the same bytes.
void Visit(Caller& caller) {
  caller.Expect("PRESS SPACE");
  caller.Type(" ");
  caller.Expect("PRESS SPACE");
  caller.Type(" ");
  caller.Expect("Turns Remain] ");
  caller.Expect("--==> ");
  caller.Type("v");
  caller.Expect("Full List ] ");
  caller.Expect("--==> ");
  caller.Type("?");
  caller.Expect("Turns Remain] ");
  caller.Expect("--==> ");
  caller.Type("q");
  caller.Expect("[Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ View Company Board ] ");
  caller.Expect("[Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ View Player Rankings ] ");
  caller.Expect("[Y/N] <==--");
  caller.Type("y");
  caller.Expect("Now returning you to Test Board...");
}

// One visit on `endpoint` in a fresh game; returns what the caller got, up to the door's exit.
std::string VisitOn(Endpoint endpoint) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord alice = GameFiles::NewPlayer(kAlias, Real48(5000));
  alice.ansiColour = 1;
  alice.turnsLeft = 10;
  files.players.push_back(alice);
  game.WriteFiles(files);
  const std::string node = game.dir.path() + "/bbs/node1";
  std::filesystem::create_directories(node);
  game.dir.WriteFile("bbs/node1/chain.txt", NativeChainTxt(kAlias, /*remote=*/true));

  ProcessSetup setup = DoorThroughWrapper(game.dir.path(), "/W", node);
  std::unique_ptr<Connection> line;
  int slave = -1;
  if (endpoint == Endpoint::kDevice || endpoint == Endpoint::kStandardStreams) {
    auto pty = std::make_unique<Pty>();
    if (endpoint == Endpoint::kDevice) {
      setup.env.push_back("BULV_COM1=" + pty->slavePath());
    } else {
      slave = pty->OpenSlave();
      MakeCooked(slave);
      setup.stdinFd = slave;
      setup.stdoutFd = slave;
      setup.controllingTerminal = true;
    }
    line = std::move(pty);
  } else {
    auto socket = std::make_unique<SocketCaller>();
    setup.env.push_back(endpoint == Endpoint::kSocket ? "BULV_COM1=fd:3" : "BULV_COM1=telnet:3");
    setup.extraFds = {{3, socket->doorSide()}};
    line = std::move(socket);
  }
  Process door(setup);
  if (auto* socket = dynamic_cast<SocketCaller*>(line.get())) socket->CloseDoorSide();
  Caller caller(*line);
  Visit(caller);
  EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0);
  std::string got = caller.transcript + line->ReadFor(100);
  if (slave >= 0) close(slave);
  return endpoint == Endpoint::kTelnet ? WithoutTelnetCommands(got) : got;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EndpointTranscript, EveryLineGetsTheBytesTheDoorAlwaysSent) {
  const std::string device = VisitOn(Endpoint::kDevice);
  ASSERT_GT(device.size(), 10'000u) << "the visit is long enough to show a fault";
  if (std::getenv("BULV_RECORD_TRANSCRIPT") != nullptr) {
    std::ofstream(kGolden, std::ios::binary) << device;
    GTEST_SKIP() << "recorded " << kGolden;
  }
  const std::string golden = ReadFile(kGolden);
  ASSERT_FALSE(golden.empty()) << kGolden;
  EXPECT_TRUE(device == golden)
      << "the device's transcript differs from the recorded one at byte "
      << std::mismatch(device.begin(), device.end(), golden.begin(), golden.end()).first -
             device.begin();
  for (const EndpointCase& c : kEndpoints) {
    if (c.endpoint == Endpoint::kDevice) continue;
    SCOPED_TRACE(c.name);
    const std::string got = VisitOn(c.endpoint);
    EXPECT_TRUE(got == golden)
        << "differs at byte "
        << std::mismatch(got.begin(), got.end(), golden.begin(), golden.end()).first - got.begin()
        << " of " << got.size() << " (recorded: " << golden.size() << ")";
  }
}

}  // namespace
