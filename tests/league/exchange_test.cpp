// Boards of one league exchanging through the real bulvsys and a stand-in mover that drops,
// duplicates, delays and reorders: what went missing is reported and recovered by the resend,
// nothing is applied twice, every note arrives once, every board keeps the same table, and the
// boards' clocks, a day apart, change nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "league/league_state.h"
#include "tests/support/programs/league_boards.h"

namespace {

using testing_support::Carry;
using testing_support::League;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

league::LeagueState StateOf(League& game, int board) {
  if (!fs::exists(game.Board(board).dir + "/BULVLEAG.DAT")) return league::LeagueState{};
  const std::optional<league::LeagueState> state =
      league::DecodeLeagueState(ReadAll(game.Board(board).dir + "/BULVLEAG.DAT"));
  EXPECT_TRUE(state.has_value()) << "board " << board;
  return state.value_or(league::LeagueState{});
}

void WriteState(League& game, int board, const league::LeagueState& state) {
  std::ofstream out(game.Board(board).dir + "/BULVLEAG.DAT", std::ios::binary | std::ios::trunc);
  out << league::EncodeLeagueState(state);
}

// A note a caller of `from` wrote for a player of `to`, as the game leaves it for the next send.
void QueueNote(League& game, int from, int to, const std::string& toName, const std::string& text) {
  league::LeagueState state = StateOf(game, from);
  state.notesOut.push_back({static_cast<uint16_t>(to), toName, "Sender Of " + text, text});
  WriteState(game, from, state);
}

// The league table of the board's bulletin, without its heading line (the board's date).
std::string TableOf(League& game, int board) {
  const std::string bulletin = ReadAll(game.Board(board).dir + "/BULVLEAG.ASC");
  return bulletin.substr(bulletin.find('\n') + 1);
}

void Exchange(League& game, int boards) {
  for (int board = 1; board <= boards; ++board) game.MustRun(board, {"league", "send"});
  game.CarryAll();
  for (int board = 1; board <= boards; ++board) game.MustRun(board, {"league", "receive"});
}

TEST(LeagueExchange, FaultsOfTheMoverAreReportedAndRecovered) {
  League game(3);
  // Board A's clock is a day behind the others': nothing in the exchange may notice.
  game.Board(1).date.day = 21;
  QueueNote(game, 2, 1, "A Player 1", "first note");
  for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "send"});
  // Round one: B's first packet to A is lost, C's to A is duplicated, C's to B is delayed.
  game.Carry([](const std::string& file, int to) {
    if (file.starts_with("02") && to == 1) return Carry::kDrop;
    if (file.starts_with("03") && to == 1) return Carry::kDuplicate;
    if (file.starts_with("03") && to == 2) return Carry::kDelay;
    return Carry::kDeliver;
  });
  for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "receive"});
  EXPECT_EQ(StateOf(game, 1).Find(2), nullptr) << "nothing of B reached A yet";

  QueueNote(game, 2, 1, "A Player 2", "second note");
  for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "send"});
  game.CarryAll();  // C's duplicate and its delayed packet arrive now, before this round's
  for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "receive"});

  // A holds B's packet 2 only: packet 1 is missing in transit, and the status says so.
  const league::LeagueState stateOfA = StateOf(game, 1);
  const league::BoardRecord* bOfA = stateOfA.Find(2);
  ASSERT_NE(bOfA, nullptr);
  EXPECT_EQ(bOfA->Highest(), 2u);
  const std::string status = game.MustRun(1, {"league", "status"});
  EXPECT_NE(status.find("missing in transit none"), std::string::npos) << status;  // C's
  EXPECT_NE(status.find("missing in transit 1,"), std::string::npos) << status;    // B's
  EXPECT_EQ(StateOf(game, 1).duplicates, 1u) << "C's packet came twice";
  ASSERT_EQ(game.LogLines(1, "league-refused").size(), 1u);
  EXPECT_NE(game.LogLines(1, "league-refused")[0].find("why=duplicate"), std::string::npos);

  // B learns from A's packet that A misses its packet 1, and sends it again with its next one.
  Exchange(game, 3);
  Exchange(game, 3);
  for (int board = 1; board <= 3; ++board) {
    const league::LeagueState state = StateOf(game, board);
    for (const league::BoardRecord& record : state.boards) {
      EXPECT_TRUE(record.Missing().empty()) << "board " << board << " of " << record.board;
    }
  }
  std::map<std::string, int> notes;
  for (const league::ArrivedNote& note : StateOf(game, 1).notesIn) ++notes[note.note.text];
  EXPECT_EQ(notes, (std::map<std::string, int>{{"first note", 1}, {"second note", 1}}));
  EXPECT_TRUE(StateOf(game, 2).notesIn.empty());

  const std::string table = TableOf(game, 1);
  for (int board = 2; board <= 3; ++board) EXPECT_EQ(TableOf(game, board), table);
  for (const char* player : {"A Player 3", "B Player 1", "C Player 2"}) {
    EXPECT_NE(table.find(player), std::string::npos) << table;
  }
  EXPECT_EQ(table.find("Mr. BIG BUCKS"), std::string::npos) << "the founder is no player";
}

TEST(LeagueExchange, AnOldGenerationIsRefusedOnceTheRerollIsKnown) {
  League game(2);
  Exchange(game, 2);
  game.MustRun(2, {"league", "send"});  // generation 1, sequence 2: held back on the way
  const std::string late = game.Board(2).dir +
                           "/BULVLEAG.OUT/0201"
                           "0002.BLV";
  ASSERT_TRUE(fs::exists(late));
  fs::remove(game.Board(2).outbound + "/00010065.flo");
  // B is rerolled by the real reroll: its next packet is of generation 2 and begins again at 1.
  game.Board(2).game->Reroll(game.Board(2).date);
  ASSERT_EQ(ReadAll(game.Board(2).dir + "/BULVLEAG.GEN"), "2\n");
  game.MustRun(2, {"league", "send"});
  game.CarryAll();
  game.MustRun(1, {"league", "receive"});
  fs::copy_file(late, game.Board(1).inbound + "/02010002.BLV");
  game.MustRun(1, {"league", "receive"});
  const league::LeagueState stateOfA = StateOf(game, 1);
  const league::BoardRecord* b = stateOfA.Find(2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->generation, 2u);
  EXPECT_EQ(b->Highest(), 1u);
  EXPECT_TRUE(b->standings.empty()) << "the new game has no players yet";
  const std::vector<std::string> refused = game.LogLines(1, "league-refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("why=old-generation"), std::string::npos) << refused[0];
  EXPECT_EQ(game.BadFiles(1), std::vector<std::string>{"02010002.BLV"});
}

TEST(LeagueExchange, ABoardThatJoinsLateCatchesUp) {
  League game(3, 3, /*members=*/2);
  Exchange(game, 2);
  Exchange(game, 2);
  game.AddAndJoin(3);
  Exchange(game, 3);
  Exchange(game, 3);
  const league::LeagueState state = StateOf(game, 3);
  for (int board : {1, 2}) {
    const league::BoardRecord* record = state.Find(static_cast<uint16_t>(board));
    ASSERT_NE(record, nullptr) << board;
    EXPECT_TRUE(record->Missing().empty()) << board;
    EXPECT_EQ(record->standings.size(), 3u) << board;
  }
  EXPECT_EQ(TableOf(game, 3), TableOf(game, 1));
  EXPECT_TRUE(game.BadFiles(1).empty());
  EXPECT_TRUE(game.BadFiles(3).empty());
}

TEST(LeagueExchange, LeavingAndANewKeyTakeEffectThroughTheNewList) {
  League game(3);
  Exchange(game, 3);
  game.MustRun(1, {"league", "remove", "3"});
  game.MustRun(1, {"league", "send"});  // the new list goes out with it
  game.CarryAll();
  game.MustRun(2, {"league", "receive"});
  EXPECT_EQ(StateOf(game, 2).Find(3), nullptr) << "a board that left leaves the table";
  EXPECT_EQ(TableOf(game, 2).find("C Player 1"), std::string::npos) << TableOf(game, 2);

  game.MustRun(3, {"league", "send"});  // board 3 does not know yet that it is out
  game.CarryAll();
  game.MustRun(2, {"league", "receive"});
  const std::vector<std::string> refused = game.LogLines(2, "league-refused");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("why=not-member board=3"), std::string::npos) << refused[0];

  // Board 2 makes a new key: it cannot send until the coordinator's list holds the new key.
  game.MustRun(2, {"league", "keys", "new"});
  const testing_support::ToolResult refusedSend = game.Bulvsys(2, {"league", "send"});
  EXPECT_EQ(refusedSend.code, 1);
  EXPECT_NE(refusedSend.err.find("holds another key for this board"), std::string::npos)
      << refusedSend.err;
  game.AddAndJoin(2);
  game.MustRun(2, {"league", "send"});
  game.CarryAll();
  game.MustRun(1, {"league", "receive"});
  const league::LeagueState coordinator = StateOf(game, 1);
  ASSERT_NE(coordinator.Find(2), nullptr);
  EXPECT_EQ(coordinator.Find(2)->Highest(), 2u) << "the packet signed with the new key applies";
  for (const std::string& line : game.LogLines(1, "league-refused")) {
    EXPECT_NE(line.find("why=not-member board=3"), std::string::npos) << line;
  }
}

// What a board holds of the league, without the stamps of its own clock.
std::string Holdings(const league::LeagueState& state) {
  std::string text;
  for (const league::BoardRecord& record : state.boards) {
    text += "board " + std::to_string(record.board) + " g" + std::to_string(record.generation) +
            " s" + std::to_string(record.standingsSequence) + " from " +
            std::to_string(record.floor) + " missing " + std::to_string(record.Missing().size()) +
            ":";
    for (const league::SequenceRange& range : record.received) {
      text += " " + std::to_string(range.first) + "-" + std::to_string(range.last);
    }
    for (const league::LeaguePlayer& player : record.standings) {
      text += " " + player.name + "=" + std::to_string(player.netWorth);
    }
    text += "\n";
  }
  for (const league::ArrivedNote& note : state.notesIn) text += "note " + note.note.text + "\n";
  for (const league::LeagueNewsLine& line : state.news) text += "news " + line.text + "\n";
  return text;
}

// Four exchanges through a mover that loses, repeats and holds back, a note on the way.
std::vector<std::string> PlayFourRounds(League& game) {
  QueueNote(game, 3, 2, "B Player 3", "across the days");
  int round = 0;
  for (; round < 4; ++round) {
    for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "send"});
    game.Carry([&](const std::string& file, int to) {
      if (round == 0 && file.starts_with("03") && to == 2) return Carry::kDrop;
      if (round == 0 && file.starts_with("01")) return Carry::kDelay;
      if (round == 1 && to == 3) return Carry::kDuplicate;
      return Carry::kDeliver;
    });
    for (int board = 1; board <= 3; ++board) game.MustRun(board, {"league", "receive"});
  }
  std::vector<std::string> holdings;
  for (int board = 1; board <= 3; ++board) holdings.push_back(Holdings(StateOf(game, board)));
  return holdings;
}

TEST(LeagueExchange, BoardsClocksADayApartChangeNothing) {
  League sameDay(3);
  const std::vector<std::string> expected = PlayFourRounds(sameDay);
  League daysApart(3);
  daysApart.Board(1).date.day = 21;
  daysApart.Board(3).date.day = 23;
  daysApart.Board(3).date.year = 2026;
  EXPECT_EQ(PlayFourRounds(daysApart), expected);
  EXPECT_NE(expected[1].find("note across the days"), std::string::npos) << expected[1];
  for (const std::string& held : expected) {
    EXPECT_EQ(held.find("missing 0:"), held.find("missing")) << "nothing left missing: " << held;
    EXPECT_EQ(held.find("missing 1"), std::string::npos) << held;
  }
}

}  // namespace
