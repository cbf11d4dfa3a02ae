// Three boards of one league on this machine, each with its own binkd on 127.0.0.1 (its own port,
// spool and inbounds, session passwords between every pair) and the real bulv played on a pty: a
// caller of one board writes to a player of another at the message question; after send, poll and
// receive on each, twice, every board's callers see the same league table, and the note arrives
// once.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "league/league_state.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/league_boards.h"

namespace {

using testing_support::BulvSession;
using testing_support::League;
using testing_support::Process;
using testing_support::ProcessSetup;
namespace fs = std::filesystem;

constexpr char kBinkd[] = "/usr/sbin/binkd";
// Upper bound for one poll, in milliseconds: a session that has not ended with exit code 0 within
// 30 seconds fails the test.
constexpr int kPollTimeoutMs = 30000;

// Reads raw bytes, with no newline translation. A file that cannot be opened gives an empty
// string, so its absence shows up later as a failed expectation, not here.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A port nobody listens on now, as the kernel hands one out.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still zero from the value initialisation, which asks the kernel to choose one. The
  // choice can only be learned afterwards, through getsockname.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Builds the text of one board's binkd.cfg and, as a side effect, creates the two directories that
// it names beside the inbound. Boards count from 1, so the port of board 3 is ports[2].
std::string Config(League& game, int board, const std::vector<int>& ports) {
  const testing_support::LeagueBoard& me = game.Board(board);
  const std::string mail = fs::path(me.inbound).parent_path();
  // The 21 is the domain's default zone, the one whose mail lies in the plain outbound directory
  // without a zone suffix.
  std::string text = "domain fidonet " + me.outbound + " 21\n" + "address " + me.address +
                     "@fidonet\n" + "sysname \"" + me.name + "\"\nsysop \"sysop\"\n" +
                     "location \"loopback\"\nnodeinfo 115200,TCP,BINKP\n" + "iport " +
                     std::to_string(ports[static_cast<size_t>(board - 1)]) + "\n" + "log " + mail +
                     "/binkd.log\n" + "inbound " + me.inbound + "\n" + "inbound-nonsecure " + mail +
                     "/insecure\n" + "temp-inbound " + mail + "/tmp\n" + "pid-file " + mail +
                     "/binkd.pid\n";
  fs::create_directories(mail + "/insecure");
  fs::create_directories(mail + "/tmp");
  for (int other = 1; other <= static_cast<int>(ports.size()); ++other) {
    if (other == board) continue;
    // The pair is put in order so that both ends derive the same session password: board 1 writing
    // about 3 and board 3 writing about 1 both arrive at "pass13".
    const int low = std::min(board, other);
    const int high = std::max(board, other);
    text += "node " + game.Board(other).address +
            "@fidonet 127.0.0.1:" + std::to_string(ports[static_cast<size_t>(other - 1)]) +
            " pass" + std::to_string(low) + std::to_string(high) + "\n";
  }
  return text;
}

// A visit of an existing player on a board: past the credits, the messages and the league's news.
std::unique_ptr<BulvSession> Visit(League& game, int board, const std::string& player) {
  // The drop file names the caller, so it has to be in place before the session starts the game.
  game.Board(board).game->WriteDropFile(player, /*remote=*/true);
  auto visit = std::make_unique<BulvSession>(*game.Board(board).game, BulvSession::Side::kRemote,
                                             game.Board(board).date);
  visit->Expect("PRESS SPACE");
  visit->Type(" ");
  visit->Expect("PRESS SPACE");
  visit->Type(" ");
  // Only two pages are passed here. What follows them, the league's news or the prompt, is left
  // for the test to expect.
  return visit;
}

// Quits at the prompt, a message to `to` first when it is not empty, declining the rest.
void Quit(BulvSession& visit, const std::string& to = "", const std::string& text = "") {
  visit.Type("q");
  visit.Expect("[Y/N] <==--");
  visit.Type("y");
  visit.Expect("[ Send Message ] ");
  // The answers must follow the game's questions one by one. With an empty `to` the first one is
  // declined and the whole message part is skipped.
  visit.Type(to.empty() ? "n" : "y");
  if (!to.empty()) {
    visit.Expect("[ Player # ]");
    visit.Type(to + "\r");
    visit.Expect("On Next Line");
    visit.Type(text + "\r");
    visit.Expect("[ Send Message ] ");  // another?
    visit.Type("n");
  }
  visit.Expect("[ View Company Board ] ");
  visit.Type("n");
  visit.Expect("[ View Player Rankings ] ");
  visit.Type("n");
  EXPECT_EQ(visit.Finish(), 0);
}

// The rows of the league standings screen as the caller sees them.
std::string StandingsSeen(BulvSession& visit) {
  visit.Expect("--==> ");
  visit.Type("g");
  const std::string screen = visit.Expect("PRESS SPACE");
  visit.Type(" ");
  const size_t from = screen.find("League Standings:");
  EXPECT_NE(from, std::string::npos) << screen;
  // EXPECT_NE does not stop the test, and substr would throw on npos, so a missing heading returns
  // an empty string.
  return from == std::string::npos ? "" : screen.substr(from);
}

// Runs binkd once as a client: -P queues a poll of the other board, -p makes it quit when the work
// is done. It uses the same configuration file as the server of the polling board, and the session
// carries mail in both directions.
void Poll(League& game, int from, int to) {
  ProcessSetup setup;
  setup.program = kBinkd;
  setup.args = {"-p", "-P", game.Board(to).address + "@fidonet",
                fs::path(game.Board(from).inbound).parent_path() / "binkd.cfg"};
  setup.workingDirectory = fs::path(game.Board(from).inbound).parent_path();
  Process poll(setup);
  EXPECT_EQ(poll.Wait(kPollTimeoutMs), 0) << from << " polling " << to;
}

TEST(LeagueOverBinkd, ThreeBoardsKeepOneTable) {
  // A machine without binkd fails the test instead of skipping it, so the gap cannot go unnoticed.
  if (!fs::exists(kBinkd)) GTEST_FAIL() << "binkd is not installed (scripts/packages.txt)";
  League game(3);
  // All ports are chosen before any configuration is written, because each board's file names the
  // ports of the other two as well.
  const std::vector<int> ports = {FreePort(), FreePort(), FreePort()};
  std::vector<std::unique_ptr<Process>> servers;
  for (int board = 1; board <= 3; ++board) {
    const std::string mail = fs::path(game.Board(board).inbound).parent_path();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before binkd is started on it.
    std::ofstream(mail + "/binkd.cfg") << Config(game, board, ports);
    ProcessSetup setup;
    setup.program = kBinkd;
    setup.args = {"-s", mail + "/binkd.cfg"};
    setup.workingDirectory = mail;
    // The servers stay in the vector until the test ends. It is declared after `game`, so they are
    // destroyed before the League whose directories they work in.
    servers.push_back(std::make_unique<Process>(setup));
  }
  {
    // The visit has to be over before the first send, so that the note it leaves on board 3 can go
    // out with that round. The recipient is written as player@board.
    std::unique_ptr<BulvSession> visit = Visit(game, 3, "C Player 1");
    visit->Expect("--==> ");
    Quit(*visit, "A Player 2@board a", "Greetings from C");
  }
  usleep(300000);  // the servers listening
  // Every board sends before the first poll and receives after the last. Three polls cover the
  // three pairs, and so all six directions. The second round also shows that a further exchange
  // does not bring the note again.
  for (int round = 0; round < 2; ++round) {
    for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "send"});
    Poll(game, 1, 2);
    Poll(game, 1, 3);
    Poll(game, 2, 3);
    for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "receive"});
  }
  const auto table = [&](int board) {
    // Drops the bulletin's first line. Without any newline, npos + 1 wraps to 0 and the whole text
    // is kept.
    const std::string bulletin = ReadAll(game.Board(board).dir + "/BULVLEAG.ASC");
    return bulletin.substr(bulletin.find('\n') + 1);
  };
  // Board 1's table is checked for players of other boards first, because three empty tables would
  // pass the comparisons below.
  EXPECT_NE(table(1).find("C Player 3"), std::string::npos) << table(1);
  EXPECT_NE(table(1).find("B Player 1"), std::string::npos) << table(1);
  EXPECT_EQ(table(2), table(1));
  EXPECT_EQ(table(3), table(1));
  const std::optional<league::LeagueState> a =
      league::DecodeLeagueState(ReadAll(game.Board(1).dir + "/BULVLEAG.DAT"));
  ASSERT_TRUE(a.has_value());
  ASSERT_EQ(a->notesIn.size(), 1u);
  EXPECT_EQ(a->notesIn[0].note.text, "Greetings from C");
  EXPECT_EQ(a->notesIn[0].fromBoard, 3);
  for (int board = 1; board <= 3; ++board) {
    EXPECT_TRUE(game.BadFiles(board).empty()) << board;
    EXPECT_TRUE(game.LogLines(board, "league-refused").empty()) << board;
  }

  std::vector<std::string> seen;
  for (int board = 1; board <= 3; ++board) {
    const std::string player = std::string(1, static_cast<char>('A' + board - 1)) + " Player 2";
    std::unique_ptr<BulvSession> visit = Visit(game, board, player);
    // Only board 1's Player 2 was sent a note, so only this visit has an extra page to pass before
    // the standings.
    if (board == 1) {
      const std::string news = visit->Expect("Greetings from C");
      EXPECT_NE(news.find("Note From C Player 1 Of Board C"), std::string::npos) << news;
      visit->Expect("PRESS SPACE");
      visit->Type(" ");
    }
    seen.push_back(StandingsSeen(*visit));
    Quit(*visit);
  }
  EXPECT_NE(seen[0].find("C Player 3"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  {
    std::unique_ptr<BulvSession> again = Visit(game, 1, "A Player 2");
    again->Expect("--==> ");
    // The prompt comes after the news, so once it has been reached the transcript would already
    // hold the note if it were shown a second time.
    EXPECT_EQ(again->Transcript().find("Greetings from C"), std::string::npos)
        << "the note once only";
    Quit(*again);
  }
}

}  // namespace
