// A visit on a board of a league, on a game in memory: the other boards' news since the caller's
// last visit and his notes, each shown once; the league's standings; a note to another board's
// player, refused at once when the league has no such board.

#include "game/league_visit.h"

#include "game/command_numbers.h"
#include "game/menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_state.h"
#include "league/packet.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace players_test {
namespace {

using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::Rendered;
using testing_support::RunDialog;
using testing_support::ScreenLines;

constexpr char kConfig[] =
    "league_name = Test League\n"
    "league_number = 7\n"
    "board_number = 1\n"
    "board_name = Home Board\n"
    "address = 21:1/101\n"
    "outbound = /nonexistent/out\n"
    "inbound = /nonexistent/in\n"
    "coordinator = 1\n";

// A league of two boards: board 1 is home and board 2, The Ledge, exists only as the packets that
// Arrive applies to the league state on disk. SetUp writes the setup and the member list before
// StartLeagueVisit runs. Start then logs Alice in, and the tests compare the screen with what
// State reads back.
class LeagueVisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.clock.SetDate(2027, 3, 15);
    std::ofstream(game.dir.path() + "/BULVLEAG.CFG") << kConfig;
    // One key pair serves both boards: the list is signed with its secret key, and both members
    // carry its public key.
    const league::KeyPair keys = league::MakeKeyPair();
    league::MemberList list;
    list.header.league = 7;
    list.header.sender = 1;
    list.header.sequence = 1;
    list.leagueName = "Test League";
    list.members = {{1, "Home Board", "21:1/101", keys.publicKey},
                    {2, "The Ledge", "21:1/102", keys.publicKey}};
    std::ofstream(game.dir.path() + "/BULVLEAG.LST", std::ios::binary)
        << league::EncodeMemberList(list, keys.secretKey);
    files = GameWith({"Alice", "Bob"}, 2000);
  }

  // Begins Alice's visit and throws away what it printed, so that a later TakeScreen returns just
  // the output of the dialog under test.
  void Start() {
    LogIn(game, files, "Alice");
    game::StartLeagueVisit(game.session);
    game.TakeScreen();
  }

  // Reads the state from disk at each call, so a test sees what the game has saved. When the read
  // fails, value() throws and the test fails there; the fault text is dropped.
  league::LeagueState State() {
    std::string fault;
    return league::ReadLeagueState(game.door, &fault).value();
  }
  // The assertion sits in a void helper, so a failed write marks the test as failed but returns
  // only from here, and the caller runs on.
  void Write(const league::LeagueState& state) {
    ASSERT_EQ(league::WriteLeagueState(game.door, state), 0);
  }
  // What board 2's packets brought: its standings, news and notes.
  void Arrive(const std::vector<std::string>& news, const std::vector<league::Note>& notes,
              int players = 3) {
    // The packet is applied to the state as it stands on disk, which keeps what earlier packets
    // and visits left there.
    league::LeagueState state = State();
    league::BoardPacket packet;
    packet.header.sender = 2;
    packet.header.generation = 1;
    // Counts up before use: a test's first packet has sequence 1, the next one 2.
    packet.header.sequence = ++sequence;
    packet.boardName = "The Ledge";
    for (int k = 1; k <= players; ++k) {
      // Worth falls as k rises, 99999 for player 1 and 99998 for player 2, so the players' numbers
      // are also their order in the standings.
      packet.standings.push_back({"Ledge Player " + std::to_string(k), 100000 - k, 0, 1});
    }
    packet.news = news;
    packet.notes = notes;
    league::ApplyBoardPacket(state, packet, 1, "");
    Write(state);
  }

  GameFiles files;
  InMemoryGame game{{.pacedKeys = true}};
  uint32_t sequence = 0;
};

TEST_F(LeagueVisitTest, NewsSinceTheLastVisitAndNotesAreShownOnce) {
  Start();
  // This packet comes after Start but before the first showing, and its news is still passed over.
  Arrive({"Before Alice ever came"}, {});
  RunDialog(game, "", [&] { game::ShowLeagueNewsAndNotes(game.session); });
  EXPECT_EQ(game.TakeScreen(), "") << "a first visit begins the news from now";

  Arrive({"Company 3 Has Split 2 For 1!", "Ledge Player 1 Now Owns Company 5"},
         {{1, "Alice", "Ledge Player 2", "Greetings from the ledge"},
          {1, "Bob", "Ledge Player 2", "Not for Alice"}});
  // The space answers the pause after the items; the calls that show nothing get no keys at all.
  RunDialog(game, " ", [&] { game::ShowLeagueNewsAndNotes(game.session); });
  const std::vector<std::string> lines = ScreenLines(game.TakeScreen());
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
            (std::vector<std::string>{
                "", "News From The Ledge", "---===> Company 3 Has Split 2 For 1!",
                "---===> Ledge Player 1 Now Owns Company 5",
                "Note From Ledge Player 2 Of The Ledge", "---===> Greetings from the ledge", ""}));
  RunDialog(game, "", [&] { game::ShowLeagueNewsAndNotes(game.session); });
  EXPECT_EQ(game.TakeScreen(), "") << "shown once";
  // Showing Alice's note removed it from the stored state, while Bob's waits for his own visit.
  ASSERT_EQ(State().notesIn.size(), 1u);
  EXPECT_EQ(State().notesIn[0].note.toName, "Bob");
}

TEST_F(LeagueVisitTest, StandingsShowTheTopTwentyTheCallersPlaceAndTheBoards) {
  Start();
  // 25 players are five more than the table shows, which puts Alice outside the top twenty: her
  // line has to come from the caller's own place, 25 + 1 = 26.
  Arrive({}, {}, /*players=*/25);
  RunDialog(game, " ", [&] { game::ShowLeagueStandings(game.session); });
  const std::string screen = Rendered(game.TakeScreen());
  EXPECT_NE(screen.find("League Standings: Test League"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    1  Ledge Player 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("   20  Ledge Player 20"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Ledge Player 21"), std::string::npos) << screen;
  EXPECT_NE(screen.find("   26  Alice                     Home Board"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("The Ledge                 25"), std::string::npos) << screen;
  // Alice and Bob make two players here. The blank after the 2 keeps a count such as 25 from
  // matching.
  EXPECT_NE(screen.find("Home Board                2 "), std::string::npos) << screen;
}

TEST_F(LeagueVisitTest, ANoteGoesToABoardOfTheLeagueOnly) {
  Start();
  // A name must stand before the @: a bare player number and a bare board are both turned down.
  EXPECT_TRUE(game::NamesOtherBoard("Bob@2"));
  EXPECT_FALSE(game::NamesOtherBoard("12"));
  EXPECT_FALSE(game::NamesOtherBoard("@2"));
  // An unknown number, an unknown name and the caller's own board, which is in the list but is no
  // other board.
  for (const char* unknown : {"Bob@9", "Bob@Nowhere", "Bob@home board"}) {
    // With no keys typed, the refusal has to come before the note's text is asked for.
    RunDialog(game, "", [&] { game::WriteLeagueNote(game.session, unknown); });
    const std::vector<std::string> lines = ScreenLines(game.TakeScreen());
    ASSERT_EQ(lines.size(), 1u) << unknown;
    // The message repeats the board as it was typed: "Bob@home board" gives "No Board home board
    // In The League."
    EXPECT_EQ(lines[0],
              "---===> No Board " + std::string(strchr(unknown, '@') + 1) + " In The League.");
  }
  EXPECT_TRUE(State().notesOut.empty());
  // A board is found by its name in any mix of capitals, or by its number as in the next call. No
  // packet has arrived, so neither player's name appears in any standings, and both notes are
  // still accepted.
  RunDialog(game, "Hello there\r",
            [&] { game::WriteLeagueNote(game.session, "Ledge Player 1@the LEDGE"); });
  RunDialog(game, "Second\r", [&] { game::WriteLeagueNote(game.session, "Carol@2"); });
  const league::LeagueState state = State();
  ASSERT_EQ(state.notesOut.size(), 2u);
  EXPECT_EQ(state.notesOut[0].toBoard, 2);
  EXPECT_EQ(state.notesOut[0].toName, "Ledge Player 1");
  EXPECT_EQ(state.notesOut[0].fromName, "Alice");
  EXPECT_EQ(state.notesOut[0].text, "Hello there");
  EXPECT_EQ(state.notesOut[1].toName, "Carol");
}

TEST_F(LeagueVisitTest, TheOptionsMenuOffersTheStandingsOnABoardOfALeagueOnly) {
  Start();
  for (const bool league : {true, false}) {
    game.session.leagueSetUp = league;
    RunDialog(game, "", [&] { game::ShowMenu(game.session); });
    const std::vector<std::string> lines = ScreenLines(game.TakeScreen());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2] == "[G] League Standings", league) << lines[lines.size() - 2];
    // The bool counts as 1 or 0: with a league the quit line stands one place higher, above the
    // standings line.
    EXPECT_EQ(lines[lines.size() - 2 - league], "[Q] Quit The Game");
  }
  game.session.leagueSetUp = true;
  RunDialog(game, "g", [&] { game::ReadCommand(game.session); });
  EXPECT_EQ(game.session.command, game::kLeagueCommand);
  game.TakeScreen();
}

TEST_F(LeagueVisitTest, AFaultyFileIsToldAndTheVisitPlaysAsWithoutALeague) {
  // Appended before the visit starts, since StartLeagueVisit is what reads the setup.
  std::ofstream(game.dir.path() + "/BULVLEAG.CFG", std::ios::app) << "league_number = 8\n";
  LogIn(game, files, "Alice");
  game::StartLeagueVisit(game.session);
  EXPECT_FALSE(game.session.leagueSetUp);
  std::ifstream log(game.dir.path() + "/BULV.LOG");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("league-refused file=\"BULVLEAG.CFG\" why=\"BULVLEAG.CFG line 9: "
                      "league_number is given twice\""),
            std::string::npos)
      << text;
  // With no setup file at all, the visit again runs without a league.
  std::filesystem::remove(game.dir.path() + "/BULVLEAG.CFG");
  game::StartLeagueVisit(game.session);
  EXPECT_FALSE(game.session.leagueSetUp);
}

}  // namespace
}  // namespace players_test
