// A board of a league of 101: this one (the benchmark's game of 99 players) and 100 others with 99
// players each. The others' packets, each signed with its own key, lie in the secure inbound; the
// receive checks and applies all of them, writes the league's state and its bulletin. The send
// writes this board's packet and attaches it in the outbound for the 100 members. The standings
// rank every player of the league, as the standings screen does.

#include "bench/league_bench.h"

#include <filesystem>
#include <sstream>

#include "bench/fixtures.h"
#include "door/door.h"
#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_config.h"
#include "league/league_state.h"
#include "league/packet.h"
#include "league/standings.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace bench {
namespace {

// The others are numbered 2 to 101, because board 1 is this one. kPlayersEach also sizes this
// board's own list in the standings, so the league holds 101 * 99 = 9 999 players.
constexpr int kOtherBoards = 100;
constexpr int kPlayersEach = 99;
constexpr int kRuns = 5;
constexpr int kRankings = 21;
// Each target covers a whole run, not one board: 100 ms to receive all hundred packets leaves 1 ms
// a packet.
constexpr double kReceiveMs = 100;
constexpr double kSendMs = 10;
constexpr double kStandingsCpuMs = 1;

namespace fs = std::filesystem;

// packets[k] is the content of the file called names[k]; the two vectors grow together and must
// keep the same length and order.
struct LeagueBoard {
  league::LeagueConfig config;
  std::vector<std::string> packets;  // the others' packets, by file name order
  std::vector<std::string> names;
};

// Number, name and address here must agree with the first entry of the member list in MakeLeague.
// The two directories are only named; MakeLeague creates them.
league::LeagueConfig ConfigIn(const std::string& root) {
  league::LeagueConfig config;
  config.leagueName = "Bench League";
  config.leagueNumber = 1;
  config.boardNumber = 1;
  config.boardName = "Bench Board";
  config.address = {21, 1, 1, 0};
  config.outbound = root + "/out";
  config.inbound = root + "/in";
  config.coordinator = 1;
  return config;
}

// The member list, this board's keys and every other board's packet.
LeagueBoard MakeLeague(door::Door& door, const std::string& root) {
  LeagueBoard board{ConfigIn(root), {}, {}};
  fs::create_directories(board.config.outbound);
  fs::create_directories(board.config.inbound);
  // One key pair serves three places: it is saved for the door, its public half stands in the
  // member list, and its secret half signs that list. They have to match.
  const league::KeyPair mine = league::MakeKeyPair();
  if (league::SaveKeyPair(door, mine) != 0) throw BenchError("cannot write the league's keys");
  league::MemberList list;
  list.header.league = 1;
  list.header.sender = 1;
  list.header.sequence = 1;
  list.leagueName = board.config.leagueName;
  list.members.push_back({1, "Bench Board", "21:1/1", mine.publicKey});
  for (int other = 2; other <= kOtherBoards + 1; ++other) {
    // Each board gets a pair of its own: the public half goes into the list, the secret half signs
    // that board's packet below.
    const league::KeyPair keys = league::MakeKeyPair();
    const auto number = static_cast<uint16_t>(other);
    list.members.push_back({number, "Board " + std::to_string(other),
                            "21:1/" + std::to_string(other), keys.publicKey});
    league::BoardPacket packet;
    packet.header.league = 1;
    packet.header.sender = number;
    packet.header.generation = 1;
    packet.header.sequence = 1;
    packet.boardName = "Board " + std::to_string(other);
    packet.listSerial = 1;
    // Spreads the players' figures without random numbers, so they are the same in every run.
    // Player 0 of board 2 gets 209458; player 98 of board 101 gets 11353691 % 10000000 = 1353691.
    // That largest sum still fits an int.
    for (int k = 0; k < kPlayersEach; ++k) {
      packet.standings.push_back(
          {"Player " + std::to_string(k) + " of board " + std::to_string(other),
           (k * 7919 + other * 104729) % 10000000, 3, 5});
    }
    packet.news = {"Company 4 has split 2 for 1!"};
    packet.notes = {{1, kBenchCaller, "Someone", "Hello from afar"}};
    packet.receipts = {{1, 0, 0, {}, 1}};
    board.packets.push_back(league::EncodeBoardPacket(packet, keys.secretKey));
    board.names.push_back(league::PacketFileName(number, 1, 1));
  }
  const std::string listBytes = league::EncodeMemberList(list, mine.secretKey);
  std::FILE* file = std::fopen(door.machine.HostPath(league::kMemberListFile).c_str(), "wb");
  // A short write counts as a failure too, and the null test comes first so that fwrite never gets
  // a null file.
  if (!file || std::fwrite(listBytes.data(), 1, listBytes.size(), file) != listBytes.size()) {
    throw BenchError("cannot write the member list");
  }
  std::fclose(file);
  return board;
}

// Opening with "wb" creates or truncates, so the inbound is refilled whether or not files of an
// earlier run are still there.
void FillInbound(const LeagueBoard& board) {
  for (size_t k = 0; k < board.packets.size(); ++k) {
    std::FILE* file = std::fopen((board.config.inbound + "/" + board.names[k]).c_str(), "wb");
    if (!file) throw BenchError("cannot write the inbound");
    std::fwrite(board.packets[k].data(), 1, board.packets[k].size(), file);
    std::fclose(file);
  }
}

}  // namespace

std::vector<Figure> LeagueFigures() {
  BenchGame game(1000, /*remoteCaller=*/false);
  // The game directory is made current before the machine and door are built and stays so until
  // the last figure is taken.
  const fs::path previous = fs::current_path();
  fs::current_path(game.dir().path());
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  door::Door door(machine);
  const LeagueBoard board = MakeLeague(door, game.dir().path());
  // Both streams outlive all the runs; what has gathered in err becomes the text of the BenchError
  // when a receive or send fails.
  std::ostringstream out;
  std::ostringstream err;
  league::LeagueRun run{door, board.config, out, err};

  std::vector<double> receiveMs;
  for (int k = 0; k < kRuns; ++k) {
    // Every run starts without the state of the one before, as the same packets with the same
    // sequence numbers come again. On the first run there may be no file, which remove accepts.
    // This and the refill stay outside the clock.
    fs::remove(game.dir().File(league::kLeagueStateFile));
    FillInbound(board);
    const auto start = Clock::now();
    if (league::ReceivePackets(run) != league::RunEnd::kDone) throw BenchError(err.str());
    receiveMs.push_back(MsSince(start));
  }
  std::vector<double> sendMs;
  // Nothing is reset between sends, so later runs work on the outbound as the earlier ones left
  // it.
  for (int k = 0; k < kRuns; ++k) {
    const auto start = Clock::now();
    if (league::SendPacket(run) != league::RunEnd::kDone) throw BenchError(err.str());
    sendMs.push_back(MsSince(start));
  }
  std::string fault;
  const std::optional<league::LeagueState> state = league::ReadLeagueState(door, &fault);
  // Guards the receive figure: a state with fewer than 100 boards would mean that less work was
  // timed than the label says.
  if (!state || state->boards.size() != kOtherBoards) throw BenchError("the receive applied less");
  std::vector<league::LeaguePlayer> own(kPlayersEach, {"Own Player", 5000, 0, 1});
  std::vector<double> rankCpuMs;
  size_t ranked = 0;
  for (int k = 0; k < kRankings; ++k) {
    // CPU time of this thread, not elapsed time; it covers both gathering the boards and ranking
    // them.
    const double before = ThreadCpuSeconds();
    const std::vector<league::BoardStandings> boards =
        league::LeagueBoards(*state, 1, "Bench Board", own);
    const league::LeagueTable table = league::RankLeague(boards, 20, 1, "Own Player");
    rankCpuMs.push_back((ThreadCpuSeconds() - before) * 1000);
    // The input is the same each time, so the last count serves for the label of the figure.
    ranked = table.players;
  }
  fs::current_path(previous);
  return {
      {"receive " + std::to_string(kOtherBoards) + " boards' packets of " +
           std::to_string(kPlayersEach) + " players (median)",
       Median(receiveMs), "ms", kReceiveMs},
      {"send to " + std::to_string(kOtherBoards) + " members (median)", Median(sendMs), "ms",
       kSendMs},
      {"standings of " + std::to_string(ranked) + " league players, CPU (median)",
       Median(rankCpuMs), "ms", kStandingsCpuMs},
  };
}

}  // namespace bench
