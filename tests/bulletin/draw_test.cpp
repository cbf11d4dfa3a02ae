// The score bulletin as drawn: one screen of 79 columns by 24 rows, the brokers in the order of the
// game's own rankings beside the companies with their prices and owners, the ANSI bulletin the same
// text as the plain one with colours and CP437 box characters, and data that would break the frame
// or drive the reader's terminal kept in check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/hall_bulletin.h"
#include "bulletin/score_bulletin.h"
#include "data/game_snapshot.h"
#include "game/rankings.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"

namespace {

using testing_support::GameFiles;
using testing_support::InMemoryGame;

constexpr pc::DosDate kDate{2026, 12, 22, 2};
constexpr pc::DosTime kTime{21, 7, 30, 0};

data::GameSnapshot SnapshotOf(const GameFiles& files) {
  return {files.config, files.table, files.players};
}

// Alice holds ten shares of company 3; Bob only cash.
GameFiles SmallGame() {
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord alice = GameFiles::NewPlayer("Alice", Real48(12000));
  alice.holdings[3] = Real48(10);
  files.players.push_back(alice);
  files.players.push_back(GameFiles::NewPlayer("Bob", Real48(5000)));
  files.table.ownerName[3].Assign("Alice");
  return files;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

// The ANSI bulletin as a terminal shows its characters: the colour sequences left out, the CP437
// box characters as the plain bulletin's stand-ins.
std::string WithoutColours(const std::string& ansi) {
  std::string text;
  for (size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\x1b') {
      i = ansi.find_first_of("mJH", i);
      continue;
    }
    switch (static_cast<unsigned char>(ansi[i])) {
      case 0xC9:
      case 0xBB:
      case 0xC8:
      case 0xBC:
      case 0xCC:
      case 0xB9:
      case 0xCB:
      case 0xCA:
        text += '+';
        break;
      case 0xBA:
        text += '|';
        break;
      case 0xCD:
        text += '=';
        break;
      default:
        text += ansi[i];
    }
  }
  return text;
}

TEST(BulletinDrawing, OneScreenOfStandingsAndTheMarket) {
  const bulletin::Bulletin drawn = bulletin::DrawBulletin(SnapshotOf(SmallGame()), kDate, kTime);
  const std::vector<std::string> expected = {
      "+=============================================================================+",
      "|                                 Test Board                                  |",
      "| Bullvane Standings                                 December 22, 2026  21:07 |",
      "+==================================+==========================================+",
      "|  # Broker              Net Worth | Company             Price Owner          |",
      "|  1 Mr. BIG BUCKS         8127500 | Company 1              75 Mr. BIG BUCKS  |",
      "|  2 Alice                   12750 | Company 2              75 Mr. BIG BUCKS  |",
      "|  3 Bob                      5000 | Company 3              75 Alice          |",
      "|                                  | Company 4              75 Mr. BIG BUCKS  |",
      "|                                  | Company 5              75 Mr. BIG BUCKS  |",
      "|                                  | Company 6              75 Mr. BIG BUCKS  |",
      "|                                  | Company 7              75 Mr. BIG BUCKS  |",
      "|                                  | Company 8              75 Mr. BIG BUCKS  |",
      "|                                  | Company 9              75 Mr. BIG BUCKS  |",
      "|                                  | Company 10             75 Mr. BIG BUCKS  |",
      "|                                  | Company 11             75 Mr. BIG BUCKS  |",
      "|                                  | Company 12             75 Mr. BIG BUCKS  |",
      "|                                  | Company 13             75 Mr. BIG BUCKS  |",
      "|                                  | Company 14             75 Mr. BIG BUCKS  |",
      "|                                  | Company 15             75 Mr. BIG BUCKS  |",
      "|                                  | Company 16             75 Mr. BIG BUCKS  |",
      "|                                  | Company 17             75 Mr. BIG BUCKS  |",
      "+==================================+==========================================+",
      "The Current Bullvane Stock Master is Mr. BIG BUCKS.",
  };
  EXPECT_EQ(LinesOf(drawn.ascii), expected);
  // The ANSI bulletin: the screen cleared first, the same characters, the colours reset at the end.
  EXPECT_EQ(drawn.ansi.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u);
  EXPECT_EQ(drawn.ansi.substr(drawn.ansi.size() - 4), "\x1b[0m");
  EXPECT_EQ(WithoutColours(drawn.ansi), drawn.ascii);
  EXPECT_NE(drawn.ansi.find("\x1b[0;1;35;40m\xC9\xCD\xCD"), std::string::npos);  // a magenta frame
  EXPECT_NE(drawn.ansi.find("\x1b[0;32;40m    8127500 "), std::string::npos);    // green money
}

// The order of the game's rankings screen, ties in record order, with every worth at the market's
// prices: the bulletin lists the same names in the same order as ShowRankings does.
TEST(BulletinDrawing, BrokersInTheOrderOfTheGamesRankings) {
  GameFiles files = GameFiles::Fresh();
  const struct {
    const char* name;
    int cash;
    int shares;
  } players[] = {{"Ann", 9000, 0}, {"Ben", 1500, 100}, {"Cy", 9000, 0}, {"Dee", 16500, 0},
                 {"Eve", 0, 0},    {"Fay", 9000, 0},   {"Gus", 30, 0}};
  for (const auto& p : players) {
    data::PlayerRecord record = GameFiles::NewPlayer(p.name, Real48(p.cash));
    record.holdings[1] = Real48(p.shares);
    record.netWorth = data::NetWorthAt(record.cash, record.holdings, files.table.price);
    files.players.push_back(record);
  }
  files.players[0].netWorth =
      data::NetWorthAt(files.players[0].cash, files.players[0].holdings, files.table.price);

  InMemoryGame game;
  files.Write();
  game.session.door.AnsiEnabled = false;
  game.Run([&] { game::ShowRankings(game.session); });
  const std::string screen = game.TakeScreen();
  std::vector<std::string> ranked;
  for (const bulletin::Standing& standing : bulletin::RankPlayers(SnapshotOf(files))) {
    ranked.push_back(standing.name);
  }
  ASSERT_EQ(ranked.size(), files.players.size());
  size_t at = 0;
  for (const std::string& name : ranked) {
    at = screen.find("  " + name + " ", at);
    ASSERT_NE(at, std::string::npos) << name << " not next in the rankings screen:\n" << screen;
  }
  // Ben's shares at 75 make his 9000 the same as Ann's, Cy's and Fay's cash.
  EXPECT_EQ(ranked, (std::vector<std::string>{"Mr. BIG BUCKS", "Dee", "Ann", "Ben", "Cy", "Fay",
                                              "Gus", "Eve"}));
}

TEST(BulletinDrawing, MoreBrokersThanRowsShowsTheTopAndHowMany) {
  GameFiles files = GameFiles::Fresh();
  for (int k = 1; k <= 20; ++k) {
    files.players.push_back(GameFiles::NewPlayer("Player " + std::to_string(k), Real48(k * 100)));
  }
  const std::vector<std::string> lines =
      LinesOf(bulletin::DrawBulletin(SnapshotOf(files), kDate, kTime).ascii);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[2].substr(0, 40), "| Bullvane Standings (top 17 of 21)     ");
  EXPECT_EQ(lines[5].substr(0, 35), "|  1 Mr. BIG BUCKS         8127500 ");
  EXPECT_EQ(lines[6].substr(0, 35), "|  2 Player 20                2000 ");
  EXPECT_EQ(lines[21].substr(0, 35), "| 17 Player 5                  500 ");
}

// A name with control bytes would drive the reader's terminal; a worth too wide for its column
// would push the frame out; a board name longer than the game shows is cut as the game cuts it.
TEST(BulletinDrawing, TheFrameStaysWholeWhateverTheFilesHold) {
  GameFiles files = GameFiles::Fresh();
  files.config.bbsName.Assign(std::string(80, 'B'));
  files.config.companyName[1].Assign("A Company Name Of Forty Two Characters Ok");
  files.table.ownerName[2].Assign(std::string("Evil\x1b[2J\x07\x81wner", 14));
  data::PlayerRecord rich = GameFiles::NewPlayer(std::string("Rich\x1b[31mGuy", 12), Real48(0));
  rich.cash = Real48(123456789012345.0);
  files.players.push_back(rich);
  data::PlayerRecord poor = GameFiles::NewPlayer("Poor", Real48(-9876543210.0));
  files.players.push_back(poor);

  const bulletin::Bulletin drawn = bulletin::DrawBulletin(SnapshotOf(files), kDate, kTime);
  const std::vector<std::string> lines = LinesOf(drawn.ascii);
  ASSERT_EQ(lines.size(), 24u);
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    EXPECT_EQ(lines[k].size(), 79u) << k << ": " << lines[k];
    for (char ch : lines[k]) EXPECT_TRUE(ch >= ' ' && ch <= '~') << k << ": " << lines[k];
  }
  EXPECT_EQ(lines[1],
            "|" + std::string(13, ' ') + std::string(50, 'B') + std::string(14, ' ') + "|");
  EXPECT_EQ(lines[5].substr(0, 35), "|  1 Rich [31mGuy       123456789M ");
  EXPECT_EQ(lines[6].substr(35), "| Company 2              75 Evil [2J ?wner |");
  EXPECT_EQ(lines[7].substr(0, 35), "|  3 Poor              -9876543210 ");
  // The ANSI bulletin holds no escape but its own colour sequences, and keeps the CP437 letter.
  for (size_t at = drawn.ansi.find('\x1b'); at != std::string::npos;
       at = drawn.ansi.find('\x1b', at + 1)) {
    const std::string_view rest = std::string_view(drawn.ansi).substr(at);
    EXPECT_TRUE(rest.starts_with("\x1b[0m") || rest.starts_with("\x1b[2J") ||
                rest.starts_with("\x1b[H") || rest.starts_with("\x1b[0;"))
        << "a sequence of the data at " << at;
  }
  EXPECT_NE(drawn.ansi.find("Evil [2J \x81wner"), std::string::npos);
  EXPECT_EQ(drawn.ansi.find('\x07'), std::string::npos);
}

// The hall of fame's bulletin: the same frame whatever the hall holds (a game with few players and
// no known first day, names that would drive the reader's terminal, more games than rows), the
// ANSI bulletin the plain one's text in colours.
TEST(BulletinDrawing, TheHallOfFameOnOneScreen) {
  data::HallOfFame hall;
  for (int day = 1; day <= 20; ++day) {
    data::HallGame game;
    game.ended = {2026, 11, day};
    game.began = {2026, 10, day};
    game.daysPlayed = 31;
    game.players = 12;
    game.places = {{"Champion " + std::to_string(day), Real48(1000000 + day)}};
    hall.games.push_back(game);
  }
  data::HallGame last;
  last.ended = {2026, 12, 22};
  last.players = 1;
  // The name's last byte is a NUL, as a length byte past the text would show it.
  last.places = {{std::string("Evil\x1b[2J\x81Name", 14), Real48(5000)},
                 {"Mr. BIG BUCKS", Real48(4000)}};
  hall.games.push_back(last);

  const bulletin::Bulletin drawn = bulletin::DrawHallBulletin(hall, "Test Board", kDate, kTime);
  const std::vector<std::string> lines = LinesOf(drawn.ascii);
  ASSERT_EQ(lines.size(), 24u);
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    EXPECT_EQ(lines[k].size(), 79u) << k << ": " << lines[k];
    for (char ch : lines[k]) EXPECT_TRUE(ch >= ' ' && ch <= '~') << k << ": " << lines[k];
  }
  EXPECT_NE(lines[2].find(" Bullvane Hall Of Fame (21 Games)"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[5],
            "|  1 Evil [2J?Name            5000 | December 22, 2026  Evil [2J?Name    5000 |");
  EXPECT_EQ(lines[6],
            "|  2 Mr. BIG BUCKS            4000 | November 20, 2026  Champion 20   1000020 |");
  EXPECT_EQ(lines[16],
            "| Ended:    December 22, 2026      | November 10, 2026  Champion 10   1000010 |");
  EXPECT_EQ(lines[17],
            "| Began:    not known              | November 9, 2026   Champion 9    1000009 |");
  EXPECT_EQ(lines[18],
            "| Days:     not known              | November 8, 2026   Champion 8    1000008 |");
  EXPECT_EQ(lines[19],
            "| Players:  1                      | November 7, 2026   Champion 7    1000007 |");
  EXPECT_EQ(lines[22].substr(0, 36), "+==================================+");
  EXPECT_EQ(lines[23], "The Stock Master Of The Last Game Was Evil [2J?Name .");
  EXPECT_EQ(WithoutColours(drawn.ansi).find('\x1b'), std::string::npos);
  EXPECT_EQ(LinesOf(WithoutColours(drawn.ansi))[2], lines[2]);
}

}  // namespace
