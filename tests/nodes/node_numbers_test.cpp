// The node a visit of a game of several callers is shown and addressed by, on the real program: the
// drop file's node, else the one the BBS puts in the door's environment (WWIV's instance), and
// never one that another caller in the game already holds, whose visit is then shown by its seat
// and noted in the visit log; a refusal's log line names the node too.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/seats.h"
#include "game/node_visit.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using Side = BulvSession::Side;

constexpr char kPrompt[] = "Turns Remain] --==> ";

void WriteGame(const GameDirectory& game) {
  GameFiles files = GameFiles::Fresh();
  for (const char* name : {"Alice", "Bob", "Carol"}) {
    files.players.push_back(GameFiles::NewPlayer(name, Real48(5000)));
  }
  game.WriteFiles(files);
  game.dir.WriteFile("BULVNODE.CFG", "4\r\n");
}

// A drop file `name` with `text` in the directory `where` below the game directory; its path.
std::string DropDirectory(const GameDirectory& game, const std::string& where,
                          const std::string& name, const std::string& text) {
  game.WriteNodeDropFile(where, "unused", true);  // makes the directory
  game.dir.WriteFile(where + "/" + name, text);
  return game.dir.path() + "/" + where;
}

std::unique_ptr<BulvSession> ToPrompt(std::unique_ptr<BulvSession> s) {
  s->Expect("PRESS SPACE");
  s->Type(" ");
  s->Expect("PRESS SPACE");
  s->Type(" ");
  s->Expect(kPrompt);
  return s;
}

// Who sits where, as the seats' files say (what Brokers Online lists): name and node, by seat.
std::vector<std::pair<std::string, int>> Seated(const GameDirectory& game, int seats) {
  std::vector<std::pair<std::string, int>> seated;
  for (int seat = 1; seat <= seats; ++seat) {
    const std::string bytes = game.Bytes(data::SeatFileName(seat));
    if (bytes.size() < static_cast<size_t>(data::kPresenceRecordSize)) continue;
    const std::optional<data::Presence> presence =
        data::DecodePresence(reinterpret_cast<const uint8_t*>(bytes.data()), seat);
    if (presence) seated.push_back({presence->name, presence->node});
  }
  return seated;
}

using Seats = std::vector<std::pair<std::string, int>>;

TEST(NodeNumbers, TwoDropFilesNamingOneNodeShowTheSecondCallerByHisSeat) {
  GameDirectory game;
  WriteGame(game);
  using testing_support::DoorSysLines;
  using testing_support::Lines;
  const std::string one =
      DropDirectory(game, "one", "DOOR.SYS", Lines(DoorSysLines({{4, "1"}, {36, "Alice"}})));
  const std::string two =
      DropDirectory(game, "two", "DOOR.SYS", Lines(DoorSysLines({{4, "1"}, {36, "Bob"}})));
  auto alice = ToPrompt(
      std::make_unique<BulvSession>(game, Side::kRemote, std::vector<std::string>{"/D", "1", one}));
  auto bob = ToPrompt(
      std::make_unique<BulvSession>(game, Side::kRemote, std::vector<std::string>{"/D", "1", two}));
  EXPECT_EQ(Seated(game, 4), (Seats{{"Alice", 1}, {"Bob", 2}}));

  // Brokers Online lists them apart, and a note to node 1 reaches Alice alone.
  bob->Type("B");
  const std::string listing = bob->Expect("[Y/N]");
  EXPECT_NE(listing.find("   1   Alice"), std::string::npos) << listing;
  EXPECT_NE(listing.find("   2   Bob"), std::string::npos) << listing;

  const std::string log = game.Bytes("BULV.LOG");
  EXPECT_NE(log.find(" start node=1 name=\"Alice\""), std::string::npos) << log;
  EXPECT_NE(log.find(" node-taken node=2 drop-node=1 name=\"Bob\""), std::string::npos) << log;
  EXPECT_NE(log.find(" start node=2 name=\"Bob\""), std::string::npos) << log;
}

TEST(NodeNumbers, WwivInstancesFromTheEnvironment) {
  GameDirectory game;
  WriteGame(game);
  const auto call = [&](const char* name, const char* instance) {
    const std::string dir =
        game.WriteNodeDropFile(std::string("wwiv") + instance + name, name, /*remote=*/true);
    return ToPrompt(std::make_unique<BulvSession>(
        game, Side::kRemote, std::vector<std::string>{"/W", "1", dir}, testing_support::FakeDate{},
        std::vector<std::string>{std::string("WWIV_INSTANCE=") + instance}));
  };
  auto alice = call("Alice", "3");
  auto bob = call("Bob", "5");
  // Carol's instance is Alice's, and her seat's number too: the lowest number nobody holds.
  auto carol = call("Carol", "3");
  EXPECT_EQ(Seated(game, 4), (Seats{{"Alice", 3}, {"Bob", 5}, {"Carol", 1}}));
  const std::string log = game.Bytes("BULV.LOG");
  EXPECT_NE(log.find(" start node=3 name=\"Alice\""), std::string::npos) << log;
  EXPECT_NE(log.find(" start node=5 name=\"Bob\""), std::string::npos) << log;
  EXPECT_NE(log.find(" node-taken node=1 drop-node=3 name=\"Carol\""), std::string::npos) << log;
}

TEST(NodeNumbers, ARefusalAmongSeveralCallersNamesTheNode) {
  GameDirectory game;
  WriteGame(game);
  using testing_support::Door32Lines;
  using testing_support::Lines;
  const std::string seven =
      DropDirectory(game, "seven", "DOOR32.SYS", Lines(Door32Lines({{7, "Alice"}, {11, "7"}})));
  const std::string eight =
      DropDirectory(game, "eight", "DOOR32.SYS", Lines(Door32Lines({{7, "Alice"}, {11, "8"}})));
  auto first = ToPrompt(std::make_unique<BulvSession>(game, Side::kRemote,
                                                      std::vector<std::string>{"/3", "1", seven}));
  BulvSession again(game, Side::kRemote, std::vector<std::string>{"/3", "1", eight});
  again.Expect("You Are Already Playing On Node 7 Right Now.");
  EXPECT_EQ(again.Finish(), 0);
  const std::string log = game.Bytes("BULV.LOG");
  EXPECT_NE(log.find(" refused node=8 name=\"Alice\" why=playing-elsewhere"), std::string::npos)
      << log;
}

TEST(NodeNumbers, TheRuleOfTheVisitsNode) {
  const auto at = [](int node) {
    data::Presence presence;
    presence.node = node;
    return presence;
  };
  const struct {
    int given, seat;
    std::vector<data::Presence> present;
    int node;
  } cases[] = {
      {4, 1, {}, 4},                           // the BBS's node, free
      {0, 2, {at(7)}, 2},                      // none given: the seat's
      {7, 2, {at(7)}, 2},                      // taken: the seat's
      {7, 2, {at(7), at(2)}, 1},               // the seat's taken too: the lowest free
      {7, 3, {at(7), at(3), at(1), at(2)}, 4}  // ... however many are held
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::NodeOfVisit(c.given, c.seat, c.present), c.node)
        << "given " << c.given << ", seat " << c.seat;
  }
}

}  // namespace
