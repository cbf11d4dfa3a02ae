// The hall of fame across three real rerolls on fake dates: each keeps the game it ends (its top
// ten by net worth, its players, its dates and days) before it makes the new one, and writes the
// hall's bulletins; a caller of the game that follows sees the hall from the options menu.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bulletin/hall_bulletin.h"
#include "data/hall_of_fame.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::BulvSession;
using testing_support::FakeDate;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::ParseScreen;
using testing_support::RowText;
using testing_support::TmuxWindow;
using Side = BulvSession::Side;

constexpr char kPrompt[] = "Turns Remain] --==> ";

// The game as the last reroll left it, with these players joined.
void Join(const std::vector<std::pair<std::string, int>>& players) {
  GameFiles files = GameFiles::Read();
  for (const auto& [name, cash] : players) {
    files.players.push_back(GameFiles::NewPlayer(name, Real48(cash)));
  }
  files.Write();
}

data::HallOfFame Hall(const GameDirectory& game) {
  const std::optional<data::HallOfFame> hall =
      data::DecodeHallOfFame(game.Bytes(data::kHallOfFameFile));
  EXPECT_TRUE(hall) << "BULVFAME.DAT does not read as a hall of fame";
  return hall.value_or(data::HallOfFame{});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<std::string> PlaceNames(const data::HallGame& game) {
  std::vector<std::string> names;
  for (const data::HallPlace& place : game.places) names.push_back(place.name);
  return names;
}

// Three games played and rerolled: the first written by hand (its start not known), the others
// begun by the rerolls before them.
void PlayThreeGames(GameDirectory& game) {
  GameFiles first = GameFiles::Fresh();  // the founding shareholder is worth 8 127 500
  first.players.push_back(GameFiles::NewPlayer("Alice", Real48(9000000)));
  first.players.push_back(GameFiles::NewPlayer("Bob", Real48(5000)));
  game.WriteFiles(first);
  game.Reroll({2027, 1, 1});
  Join({{"Carol", 50000000}});
  game.Reroll({2027, 1, 15});
  std::vector<std::pair<std::string, int>> eleven;
  for (int k = 1; k <= 11; ++k) eleven.push_back({"Player " + std::to_string(k), 20000000 + k});
  Join(eleven);
  game.Reroll({2027, 2, 1});
}

TEST(HallOfFame, ThreeRerollsKeepTheirGames) {
  GameDirectory game;
  PlayThreeGames(game);

  const data::HallOfFame hall = Hall(game);
  EXPECT_EQ(hall.currentGameBegan, (data::CalendarDay{2027, 2, 1}));
  ASSERT_EQ(hall.games.size(), 3u);
  const data::HallGame& first = hall.games[0];
  EXPECT_EQ(first.ended, (data::CalendarDay{2027, 1, 1}));
  EXPECT_FALSE(first.began.Known());
  EXPECT_EQ(first.daysPlayed, 0);
  EXPECT_EQ(first.players, 2);
  EXPECT_EQ(PlaceNames(first), (std::vector<std::string>{"Alice", "Mr. BIG BUCKS", "Bob"}));
  EXPECT_EQ(first.places[0].worth, Real48(9000000));
  EXPECT_EQ(first.places[1].worth, Real48(8127500));

  const data::HallGame& second = hall.games[1];
  EXPECT_EQ(second.began, (data::CalendarDay{2027, 1, 1}));
  EXPECT_EQ(second.ended, (data::CalendarDay{2027, 1, 15}));
  EXPECT_EQ(second.daysPlayed, 14);
  EXPECT_EQ(second.players, 1);
  EXPECT_EQ(PlaceNames(second), (std::vector<std::string>{"Carol", "Mr. BIG BUCKS"}));

  const data::HallGame& third = hall.games[2];
  EXPECT_EQ(third.daysPlayed, 17);
  EXPECT_EQ(third.players, 11);
  std::vector<std::string> topTen;
  for (int k = 11; k >= 2; --k) topTen.push_back("Player " + std::to_string(k));
  EXPECT_EQ(PlaceNames(third), topTen);
  EXPECT_EQ(third.places[0].worth, Real48(20000011));

  // The bulletins, one screen like the score bulletin's.
  const std::vector<std::string> ascii = Lines(game.Bytes(bulletin::kAsciiHallBulletin));
  ASSERT_EQ(ascii.size(), 24u);
  for (size_t k = 0; k + 1 < ascii.size(); ++k) EXPECT_EQ(ascii[k].size(), 79u) << ascii[k];
  EXPECT_NE(ascii[2].find("Bullvane Hall Of Fame (3 Games)"), std::string::npos) << ascii[2];
  EXPECT_NE(ascii[2].find("February 1, 2027  12:00"), std::string::npos) << ascii[2];
  EXPECT_EQ(ascii[5],
            "|  1 Player 11            20000011 | February 1, 2027   Player 11      20000K |");
  EXPECT_EQ(ascii[6],
            "|  2 Player 10            20000010 | January 15, 2027   Carol          50000K |");
  EXPECT_EQ(ascii[7],
            "|  3 Player 9             20000009 | January 1, 2027    Alice         9000000 |");
  EXPECT_EQ(ascii[16],
            "| Ended:    February 1, 2027       |                                          |");
  EXPECT_EQ(ascii[17],
            "| Began:    January 15, 2027       |                                          |");
  EXPECT_EQ(ascii[18],
            "| Days:     17                     |                                          |");
  EXPECT_EQ(ascii[19],
            "| Players:  11                     |                                          |");
  EXPECT_EQ(ascii[23], "The Stock Master Of The Last Game Was Player 11.");
  const std::string ansi = game.Bytes(bulletin::kAnsiHallBulletin);
  EXPECT_EQ(ansi.rfind("\x1b[0m\x1b[2J\x1b[H\x1b[0;1;35;40m\xC9\xCD", 0), 0u);
  EXPECT_EQ(Lines(ansi).size(), 24u);

  // As a terminal shows the ANSI one: the same text, in the PC's box lines.
  TmuxWindow window(game.dir.path(),
                    "exec sh -c 'iconv -f CP437 -t UTF-8 BULVFAME.ANS; exec sleep 600'", 80, 25);
  ASSERT_TRUE(window.WaitFor("Of The Last Game Was"));
  const auto screen = ParseScreen(window.Capture(true));
  ASSERT_GE(screen.size(), 24u);
  EXPECT_EQ(RowText(screen[5]),
            "║  1 Player 11            20000011 ║ February 1, 2027   Player 11      20000K ║");
  EXPECT_EQ(RowText(screen[23]), ascii[23]);
}

// Dave, a player of the game in play, at his first command prompt.
std::unique_ptr<BulvSession> DaveAtHisPrompt(GameDirectory& game, const FakeDate& date) {
  Join({{"Dave", 5000}});
  game.WriteDropFile("Dave", /*remote=*/true);
  auto dave = std::make_unique<BulvSession>(game, Side::kRemote, date);
  dave->Expect("PRESS SPACE");
  dave->Type(" ");
  dave->Expect("PRESS SPACE");
  dave->Type(" ");
  dave->Expect(kPrompt);
  return dave;
}

TEST(HallOfFame, ACallerSeesItFromTheOptionsMenu) {
  GameDirectory game;
  PlayThreeGames(game);
  auto dave = DaveAtHisPrompt(game, {2027, 2, 2});
  dave->Type("?");
  const std::string menu = dave->Expect(kPrompt);
  EXPECT_NE(menu.find("[Q] Quit The Game\r\n[A] Hall Of Fame\r\n"), std::string::npos) << menu;

  dave->Type("A");
  const std::string hall = dave->Expect(kPrompt);
  EXPECT_NE(hall.find("Hall Of Fame <==--"), std::string::npos) << hall;
  const size_t third = hall.find("---===> Game Ended February 1, 2027: 17 Days, 11 Players\r\n");
  const size_t second = hall.find("---===> Game Ended January 15, 2027: 14 Days, 1 Player\r\n");
  const size_t first = hall.find("---===> Game Ended January 1, 2027: 2 Players\r\n");
  ASSERT_NE(third, std::string::npos) << hall;
  ASSERT_NE(second, std::string::npos) << hall;
  ASSERT_NE(first, std::string::npos) << hall;
  EXPECT_LT(third, second);
  EXPECT_LT(second, first);
  EXPECT_NE(hall.find("---===>     1  Player 11                   $   20000011", third),
            std::string::npos)
      << hall;
  EXPECT_NE(hall.find("---===>    10  Player 2 ", third), std::string::npos) << hall;
  EXPECT_EQ(hall.find("Player 1 ", third), std::string::npos) << "the eleventh is not kept";
  EXPECT_NE(hall.find("---===>     1  Carol", second), std::string::npos) << hall;
  EXPECT_NE(hall.find("---===>     3  Bob", first), std::string::npos) << hall;
  // The command costs no turn.
  EXPECT_NE(hall.find("[ 10 Turns Remain]"), std::string::npos) << hall;
}

TEST(HallOfFame, AFirstRerollKeepsNoGameAndShowsNothing) {
  GameDirectory game;
  game.Reroll({2027, 1, 1});
  const data::HallOfFame hall = Hall(game);
  EXPECT_EQ(hall.currentGameBegan, (data::CalendarDay{2027, 1, 1}));
  EXPECT_TRUE(hall.games.empty());
  EXPECT_NE(access(bulletin::kAsciiHallBulletin, F_OK), 0);
  // A game with nobody in it but the founding shareholder is not worth keeping either.
  game.Reroll({2027, 1, 2});
  EXPECT_TRUE(Hall(game).games.empty());
  EXPECT_EQ(Hall(game).currentGameBegan, (data::CalendarDay{2027, 1, 2}));

  // A hall without a game: no line in the menu, and A is no key.
  auto dave = DaveAtHisPrompt(game, {2027, 1, 3});
  dave->Type("A?");
  const std::string menu = dave->Expect(kPrompt);
  EXPECT_EQ(menu.find("Hall Of Fame"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("Options <==--"), 0u) << menu;
}

// A hall that does not read as one is the sysop's to look at: the reroll leaves it as it is and
// makes the new game all the same.
TEST(HallOfFame, ADamagedHallIsLeftAsItIs) {
  GameDirectory game;
  GameFiles old = GameFiles::Fresh();
  old.players.push_back(GameFiles::NewPlayer("Alice", Real48(9000000)));
  game.WriteFiles(old);
  game.dir.WriteFile(data::kHallOfFameFile, "not a hall of fame");
  game.Reroll({2027, 1, 1});
  EXPECT_EQ(game.Bytes(data::kHallOfFameFile), "not a hall of fame");
  EXPECT_EQ(GameFiles::Read().players.size(), 1u) << "the new game is made";
  EXPECT_NE(access(bulletin::kAsciiHallBulletin, F_OK), 0);
}

}  // namespace
