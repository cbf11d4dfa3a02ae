// The market board: exact rows, the 80-column property over the edge values, the selections, line
// feeds, colours, and the space bar.

#include "game/market_board.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace session_test {
namespace {

using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::RunDialog;
using testing_support::SentBytes;

// These tests render the market board and compare it character by character. The fixture logs in
// one caller; tests write prices, owners and holdings straight into the session, render a
// selection and look at the raw screen. A line of 80 columns is normally followed by no line
// break, so rows are found by offsets in multiples of 80. Colours are checked separately, on the
// bytes sent to a remote caller.
constexpr char kCaller[] = "Alice";

const std::string kFrame(80, '*');
const std::string kHeader =
    "*          Company Name        *  Current Owner  *   Shares * Price * Holdings *";

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, GameWith({kCaller}), kCaller); }

  // The selection is a company number, an instrument number or the constant for the whole board.
  // No keys are scripted, so the board must finish without asking for anything.
  std::string Board(int selection) {
    RunDialog(game, "", [&] { game::ShowCompanyBoard(game.session, selection); });
    return game.TakeScreen();
  }
  // The row of one company: the board for that company less its frame and header lines.
  std::string CompanyRow(int i) {
    const std::string board = Board(i);
    const std::string head = "\r\n" + kFrame + kHeader;
    // The frame and header are checked on every use, so each row test also covers them.
    EXPECT_EQ(board.substr(0, head.size()), head);
    EXPECT_EQ(board.substr(board.size() - kFrame.size()), kFrame);
    // The row is whatever lies between header and closing frame, not a fixed 80 characters, so a
    // row that grows too wide is returned whole.
    return board.substr(head.size(), board.size() - head.size() - kFrame.size());
  }

  InMemoryGame game;
  // This reference and the next point into the game above, which must therefore be declared before
  // them.
  data::Market& market = game.session.market;
  data::CurrentPlayer& player = game.session.player;
};

TEST_F(BoardTest, WorkedExampleOfCompanyFive) {
  market.companyName[5] = "Company 5";
  market.ownerName[5] = "Mr. BIG BUCKS";
  market.sharesOutstanding[5] = 87;
  market.price[5] = 75;
  player.holdings[5] = 0;
  EXPECT_EQ(CompanyRow(5),
            "*  5 Company 5                 * Mr. BIG BUCKS   *       87 *   75  *        0 *");
}

TEST_F(BoardTest, WorkedExampleOfTheCertificates) {
  player.holdings[kCertificates] = 12;
  // An instrument has no header line, only a frame above and below its row, so the helper for
  // company rows would fail on it.
  const std::string board = Board(kCertificates);
  EXPECT_EQ(board,
            "\r\n" + kFrame +
                "* 18 Certificates of Deposit (6%) [$ 1000 Min] Total of      12 Certificates   *" +
                kFrame);
}

// Asterisks of an ordinary row stand under those of the header.
std::vector<size_t> AsteriskColumns(const std::string& row) {
  std::vector<size_t> columns;
  for (size_t i = 0; i < row.size(); ++i) {
    // Columns are counted from 1, so the last asterisk of a full row is at 80 and not 79.
    if (row[i] == '*') columns.push_back(i + 1);
  }
  return columns;
}

TEST_F(BoardTest, CompanyRowsStayEightyColumnsOverTheEdgeValues) {
  const struct {
    int company;
    const char* name;
    const char* owner;
    double shares;
    double price;
    double holding;
  } cases[] = {
      {1, "A", "Bob", 0, 0, 0},  // bankrupt: price " 0"
      {9, "Exactly Twenty-Five Chars", "Mr. BIG BUCKS", 99, 99, 99},
      {10, "Company 10", "A Very Long Owner Name", 12345678, 100, 123456789},
      {12, "Company 12", "---------------", 123456789, 9999, 999999999},  // ninth share digit
      {17, "Company 17", "Carol", 100000000, 1, 1234567890},              // tenth holding digit
      {11, "Company 11", "", 5, 5, 5},
  };
  // Each case uses a different company, so no value left by an earlier case can show up in a later
  // row.
  for (const auto& c : cases) {
    market.companyName[c.company] = c.name;
    market.ownerName[c.company] = c.owner;
    market.sharesOutstanding[c.company] = c.shares;
    market.price[c.company] = c.price;
    player.holdings[c.company] = c.holding;
    const std::string row = CompanyRow(c.company);
    EXPECT_EQ(row.size(), 80u) << c.name << ": " << row;
    // A ninth share digit or a tenth holding digit takes the blank beside an asterisk, as in "*
    // 123456789*". Rows with such values are held to the total width only.
    if (c.shares < 1e8 && c.holding < 1e9) {
      EXPECT_EQ(AsteriskColumns(row), (std::vector<size_t>{1, 32, 50, 61, 69, 80})) << row;
    }
  }
}

TEST_F(BoardTest, RowDetailsOfTheEdgeValues) {
  market.companyName[1] = "A";
  market.ownerName[1] = "A Very Long Owner Name";  // cut to 15
  market.sharesOutstanding[1] = 123456789;
  market.price[1] = 0;
  player.holdings[1] = 1234567890;
  // The owner is cut to 15 characters, while the two numbers keep all their digits and use up the
  // blanks around them, so the row still has 80 columns.
  EXPECT_EQ(CompanyRow(1),
            "*  1 A                         * A Very Long Own * 123456789*    0  *1234567890*");

  // A name longer than the field and a price of five digits push the row to the right.
  market.companyName[2] = "A Company Name Of Thirty Chars";
  market.ownerName[2] = "Bob";
  market.sharesOutstanding[2] = 10;
  market.price[2] = 10000;
  player.holdings[2] = 7;
  // Company names are not cut as owners are. Thirty characters are 5 more than the field of 25,
  // and the fifth price digit adds 1, so this row has 86 columns.
  EXPECT_EQ(
      CompanyRow(2),
      "*  2 A Company Name Of Thirty Chars * Bob             *       10 * 10000  *        7 *");
}

TEST_F(BoardTest, InstrumentRowsStayEightyColumns) {
  for (int i = kCertificates; i <= kGold; ++i) {
    for (double holding : {0.0, 9.0, 999999.0}) {
      player.holdings[i] = holding;
      const std::string board = Board(i);
      // NewLine, frame, the row, the closing frame.
      ASSERT_EQ(board.size(), 2 + 3 * 80u) << i << " " << holding;
      // The row starts at 82: 2 characters for the new line and 80 for the upper frame.
      const std::string row = board.substr(82, 80);
      EXPECT_EQ(row.front(), '*');
      EXPECT_EQ(row.back(), '*');
      // The total starts at the same place for every instrument and holding, although the names
      // and minimum amounts before it differ in length.
      EXPECT_EQ(row.substr(47, 9), "Total of ") << row;
    }
  }
  player.holdings[kGold] = 999999;
  EXPECT_EQ(Board(kGold).substr(82, 80),
            "* 20 Gold (10%)                   [$10000 Min] Total of  999999 Blocks of Gold *");
  player.holdings[kBonds] = 0;
  EXPECT_EQ(Board(kBonds).substr(82, 80),
            "* 19 US Savings Bonds (8%)        [$ 5000 Min] Total of       0 Bonds          *");
}

TEST_F(BoardTest, TheWholeBoardClearsTheScreenAndShowsEveryEntry) {
  const std::string board = Board(game::kWholeBoard);
  // The whole board starts with a cleared screen in place of the new line that opens a single
  // entry, so the offsets below start after these five characters.
  ASSERT_EQ(board.substr(0, 5), "<CLS>");
  const std::string lines = board.substr(5);
  // The 24 lines are a frame, the header, 17 companies, a frame, 3 instruments and the closing
  // frame.
  ASSERT_EQ(lines.size(), 24 * 80u);
  EXPECT_EQ(lines.substr(0, 80), kFrame);
  EXPECT_EQ(lines.substr(80, 80), kHeader);
  for (size_t i = 1; i <= 17; ++i) {
    // Frame and header come first, so company 1 is at line index 2, offset 160.
    const std::string row = lines.substr(80 * (i + 1), 80);
    EXPECT_EQ(row.substr(0, 4), (i < 10 ? "*  " : "* ") + std::to_string(i)) << row;
  }
  EXPECT_EQ(lines.substr(80 * 19, 80), kFrame);
  for (size_t i = 18; i <= 20; ++i) {
    // The frame at line index 19 separates the groups and moves the instruments down by one: entry
    // 18 is at index 20.
    EXPECT_EQ(lines.substr(80 * (i + 2), 4), "* " + std::to_string(i));
  }
  EXPECT_EQ(lines.substr(80 * 23, 80), kFrame);
}

TEST_F(BoardTest, LineFeedsFollowEveryLineWhenAskedFor) {
  // With this set, a line break follows every line, the closing frame included. The first one is
  // not due to the setting; it opens a single entry in either case.
  game.door.LineFeedsEnabled = true;
  const std::string board = Board(3);
  const std::string row =
      "*  3 Company 3                 * Mr. BIG BUCKS   *      100 *   75  *        0 *";
  EXPECT_EQ(board, "\r\n" + kFrame + "\r\n" + kHeader + "\r\n" + row + "\r\n" + kFrame + "\r\n");
}

TEST_F(BoardTest, ColoursOfACompanyRow) {
  InMemoryGame remote({.remote = true});
  LogIn(remote, GameWith({kCaller}), kCaller, /*ansi=*/true);
  RunDialog(remote, "", [&] { game::ShowCompanyBoard(remote.session, 5); });
  SentBytes expected;
  expected.Text("\r\n").Colour(0).Colour(1).Text(kFrame).Colour(1).Text(kHeader);
  // Blanks that pad a number on the left are sent in the colour of the asterisks, and the colour
  // changes only at the number. For 100 shares that is five blanks in colour 1, then the digits in
  // colour 2.
  expected.Colour(1).Text("*  ").Colour(3).Text("5 Company 5" + std::string(16, ' '));
  expected.Colour(1).Text(" * ").Colour(5).Text("Mr. BIG BUCKS  ").Colour(1).Text(" * ");
  expected.Text("     ").Colour(2).Text("100").Colour(1).Text(" * ").Text("  ").Colour(2).Text(
      "75  ");
  expected.Colour(1).Text("*").Text("       ").Colour(2).Text(" 0").Colour(1).Text(" *");
  expected.Colour(1).Text(kFrame);
  EXPECT_EQ(remote.TakeSent(), expected.bytes());
}

// The space bar cuts the board short; what follows it is shown again.
TEST_F(BoardTest, SpaceStopsTheBoardAndLaterOutputWorks) {
  RunDialog(game, " ", [&] {
    game::ShowCompanyBoard(game.session, game::kWholeBoard);
    door::PrintLine(game.door, "after the board");
  });
  const std::string screen = game.TakeScreen();
  // The whole board is 5 + 24 * 80 = 1925 characters, so fewer than 200 means it was cut off
  // within its first lines.
  EXPECT_LT(screen.size(), 200u) << screen;
  // The 17 characters are the 15 of the text and its line break. They must come last, so nothing
  // of the board may follow them.
  EXPECT_EQ(screen.substr(screen.size() - 17), "after the board\r\n");
  EXPECT_FALSE(game.door.OutputStopped);
}

}  // namespace
}  // namespace session_test
