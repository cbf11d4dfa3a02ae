// BULVTXT.CFG into BULV.CFG, and BULV.CFG with BULV.CMP into the market of a visit.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/session.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/record_image.h"

namespace {

using testing_support::Filled;
using testing_support::GameFiles;
using testing_support::InMemoryGame;

// A well-formed text configuration: company i has the numbers "i 20 5 <i * 1000>".
std::vector<std::string> TextConfigLines() {
  // Counting from 0, company i has its name at index 2 * i and its numbers at 2 * i + 1, after the
  // two heading lines. The tests below use these indexes to change one company.
  std::vector<std::string> lines = {"Bullvane text configuration", "The Test Board"};
  for (int i = 1; i <= kCompanies; ++i) {
    lines.push_back("Company Number " + std::to_string(i));
    lines.push_back(std::to_string(i) + " 20 5 " + std::to_string(i * 1000));
  }
  return lines;
}

// Puts the line end after the last line too; a test that wants it missing has to take it off.
std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

struct Conversion {
  // Empty when the conversion returned normally, otherwise the code the program ended with.
  std::optional<int> exit;
  std::string screen;
  std::string written;  // BULV.CFG afterwards
};

// Runs the conversion in a new game that starts with just the text file. maxRisks goes in through
// the config because the text has no line for it.
Conversion Convert(const std::string& text, uint8_t maxRisks = 4) {
  InMemoryGame game;
  game.dir.WriteFile(data::kTextConfigFile, text);
  data::GameConfig config;
  config.maxRisksPerDay = maxRisks;
  Conversion c;
  c.exit = game.Run([&] { data::ConvertTextConfig(game.door, config); });
  c.screen = game.TakeScreen();
  c.written = game.dir.ReadFile(data::kGameConfigFile);
  return c;
}

data::GameConfig Decoded(const std::string& file) {
  // A failed EXPECT does not stop the test, so the resize below makes sure the decoder gets a full
  // record even when the file was short.
  EXPECT_EQ(file.size(), static_cast<size_t>(data::kGameConfigSize));
  std::vector<uint8_t> bytes(file.begin(), file.end());
  bytes.resize(data::kGameConfigSize);
  return data::DecodeGameConfig(bytes.data());
}

TEST(ConvertTextConfig, ConvertsEveryFieldWithEitherLineEnd) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<std::string> forty = TextConfigLines();
  for (int extra = 37; extra <= 40; ++extra)
    forty.push_back("ignored line " + std::to_string(extra));
  std::string unterminated = Joined(TextConfigLines(), "\n");
  unterminated.pop_back();
  const std::vector<Case> cases = {
      {"36 lines, LF", Joined(TextConfigLines(), "\n")},
      {"36 lines, CR LF", Joined(TextConfigLines(), "\r\n")},
      {"40 lines", Joined(forty, "\n")},
      {"no line end after the last line", unterminated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion conv = Convert(c.text, 4);
    EXPECT_EQ(conv.exit, std::nullopt);
    const data::GameConfig config = Decoded(conv.written);
    // The first line is cut to the seven characters its field holds, so "Bullvane" loses its last
    // letter.
    EXPECT_EQ(config.reservedText.Text(), "Bullvan");
    EXPECT_EQ(config.bbsName.Text(), "The Test Board");
    for (int i = 1; i <= kCompanies; ++i) {
      // A carriage return left over from a CR LF file would show here as an extra character at the
      // end of the name.
      EXPECT_EQ(config.companyName[i].Text(), "Company Number " + std::to_string(i));
      EXPECT_EQ(config.riseOdds[i], i);
      EXPECT_EQ(config.oddsRange[i], 20);
      EXPECT_EQ(config.maxStep[i], 5);
      EXPECT_EQ(config.holdingLimit[i], Real48(i * 1000));
    }
    // This comes from the config passed in, not from the text.
    EXPECT_EQ(config.maxRisksPerDay, 4);
    EXPECT_EQ(conv.screen, "");
  }
}

TEST(ConvertTextConfig, NumbersAndLongNames) {
  std::vector<std::string> lines = TextConfigLines();
  lines[0] = "0123456789";
  // Names that are too long are cut without an error: 100 characters to 80 for the board here, and
  // 60 to 42 for company 1 below.
  lines[1] = Filled("Board-", 100);
  lines[2] = Filled("Long company name ", 60);  // company 1
  lines[3] = "10 20 5 0";
  // 32767 is the largest number the first three fields take, and zeros in front are dropped, so
  // 00012 is decimal 12 and not octal 10.
  lines[5] = "32767 0 00012 1000000";  // company 2
  // Thirty nines are far beyond any integer type, so the fourth number has to be read as a real,
  // unlike the three before it.
  lines[7] = "1 2 3 " + std::string(30, '9');
  const data::GameConfig config = Decoded(Convert(Joined(lines, "\r\n")).written);
  EXPECT_EQ(config.reservedText.Text(), "0123456");
  EXPECT_EQ(config.bbsName.Text(), Filled("Board-", 80));
  EXPECT_EQ(config.companyName[1].Text(), Filled("Long company name ", 42));
  EXPECT_EQ(config.riseOdds[1], 10);
  EXPECT_EQ(config.oddsRange[1], 20);
  EXPECT_EQ(config.maxStep[1], 5);
  EXPECT_EQ(config.holdingLimit[1], Real48(0));
  EXPECT_EQ(config.riseOdds[2], 32767);
  EXPECT_EQ(config.oddsRange[2], 0);
  EXPECT_EQ(config.maxStep[2], 12);
  // Comparing the bytes checks the exact stored form, not just a value that compares equal.
  EXPECT_EQ(config.holdingLimit[2].ToBytes(), Real48(1000000).ToBytes());
  // Thirty digits cannot be held exactly, so the result may differ from 1e30 by one part in 1e11.
  EXPECT_NEAR(config.holdingLimit[3].value(), 1e30, 1e19);
}

// By the token rule the fourth number ends at the next space: one space after it, as hand-edited
// files often have, leaves four numbers.
TEST(ConvertTextConfig, OneSpaceAfterTheFourthNumberEndsIt) {
  // With CR LF the extra space stands before the carriage return. The line end must be taken off
  // before the line is split, or the carriage return would count as a fifth field.
  for (const std::string end : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::vector<std::string> lines = TextConfigLines();
    lines[3] = "10 20 5 0 ";              // company 1
    lines[5] = "32767 0 00012 1000000 ";  // company 2
    const Conversion conv = Convert(Joined(lines, end));
    EXPECT_EQ(conv.exit, std::nullopt);
    EXPECT_EQ(conv.screen, "");
    const data::GameConfig config = Decoded(conv.written);
    EXPECT_EQ(config.riseOdds[1], 10);
    EXPECT_EQ(config.oddsRange[1], 20);
    EXPECT_EQ(config.maxStep[1], 5);
    EXPECT_EQ(config.holdingLimit[1], Real48(0));
    EXPECT_EQ(config.riseOdds[2], 32767);
    EXPECT_EQ(config.maxStep[2], 12);
    EXPECT_EQ(config.holdingLimit[2].ToBytes(), Real48(1000000).ToBytes());
    // Company 3's line has no extra space and must read as before.
    EXPECT_EQ(config.holdingLimit[3], Real48(3000));
  }
}

TEST(ConvertTextConfig, TooFewLinesWritesNothing) {
  std::vector<std::string> lines = TextConfigLines();
  // One line short, 35 instead of 36; the loop also tries a file with nothing in it.
  lines.pop_back();
  for (const std::string& text : {Joined(lines, "\n"), std::string()}) {
    const Conversion conv = Convert(text);
    // The program ends here, but with code 0, so only the screen tells that the conversion failed.
    EXPECT_EQ(conv.exit, 0);
    EXPECT_EQ(conv.screen, "\r\nError : Incorrect Number of Lines Found In BULVTXT.CFG\r\n");
    EXPECT_EQ(conv.written, "");
  }
}

TEST(ConvertTextConfig, InvalidNumbersLinesAreReportedAndNothingIsWritten) {
  struct Case {
    size_t company;
    std::string line;
  };
  // The bad lines belong to various companies, so the line number in the report is tested as well.
  // Company 17 has the last line of the file: a fault there must still leave BULV.CFG alone, so
  // nothing may be written until the whole text has been read.
  const std::vector<Case> cases = {
      {3, "10 2O 5 0"},    // the letter O for a zero
      {1, ""},             // empty
      {17, " 10 20 5 0"},  // leading space
      {5, "10  20 5 0"},   // two spaces in a row
      {5, "10 20 5 0  "},  // two spaces after the last number
      {12, "10 20  5"},    // four fields, one of them empty
      {13, " 10 20 5"},
      {14, "10 20 5 "},
      {6, "10 20 5"},       // three numbers
      {7, "10 20 5 0 1"},   // five numbers
      {8, "32768 20 5 0"},  // beyond 16 bits
      {9, "10 99999999999 5 0"},
      {10, "10 20 -5 0"},
      {11, "10\t20 5 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = TextConfigLines();
    lines[2 * c.company + 1] = c.line;
    InMemoryGame game;
    game.dir.WriteFile(data::kTextConfigFile, Joined(lines, "\n"));
    // An earlier BULV.CFG is put in place so that the test can tell a file left alone from one
    // emptied or rewritten.
    game.dir.WriteFile(data::kGameConfigFile, "previous game");
    data::GameConfig config;
    EXPECT_EQ(game.Run([&] { data::ConvertTextConfig(game.door, config); }), 0);
    const std::string n = std::to_string(2 * c.company + 2);
    EXPECT_EQ(game.TakeScreen(), "\r\n\r\nError : Line #" + n +
                                     " Invalid Character(s)\r\n\r\nCurrent Line #" + n + " : " +
                                     c.line + "\r\n");
    EXPECT_EQ(game.dir.ReadFile(data::kGameConfigFile), "previous game");
  }
}

TEST(ConvertTextConfig, AnErrorOnARemoteLineGivesThePortsVectorBack) {
  InMemoryGame game({.remote = true});
  constexpr uint8_t kCom1Vector = 0x0C;
  // The remote game has taken the port's interrupt vector already. Without this check, the empty
  // vector after the error would prove nothing.
  ASSERT_TRUE(static_cast<bool>(game.machine.GetVector(kCom1Vector)));
  game.dir.WriteFile(data::kTextConfigFile, "too short\n");
  data::GameConfig config;
  EXPECT_EQ(game.Run([&] { data::ConvertTextConfig(game.door, config); }), 0);
  EXPECT_FALSE(static_cast<bool>(game.machine.GetVector(kCom1Vector)));
  // The caller at the other end of the line gets the same message as a local screen.
  EXPECT_EQ(game.TakeSent(), "\r\nError : Incorrect Number of Lines Found In BULVTXT.CFG\r\n");
}

TEST(GameConfigFile, WriteRewritesTheRecordInPlace) {
  InMemoryGame game;
  GameFiles files = GameFiles::Fresh();
  files.Write();
  data::GameConfig config = data::ReadGameConfig(game.door);
  EXPECT_EQ(config.bbsName.Text(), "Test Board");
  // Only this field changes; the name of the same company, read back below, shows that the rest of
  // the record is kept.
  config.holdingLimit[4] = Real48(2000);
  {
    // Writing needs proof that the lock is held. The inner block gives the lock up before the
    // files are read back.
    const data::GameLock lock = data::WaitForGame(game.door);
    data::WriteGameConfig(game.door, config, lock.Held());
  }
  const GameFiles after = GameFiles::Read();
  EXPECT_EQ(after.config.holdingLimit[4], Real48(2000));
  EXPECT_EQ(after.config.companyName[4].Text(), "Company 4");
  // A record added at the end instead of written over the old one would make the file longer.
  EXPECT_EQ(game.dir.ReadFile(data::kGameConfigFile).size(),
            static_cast<size_t>(data::kGameConfigSize));
}

TEST(LoadMarket, FillsTheMarketAndTheSession) {
  InMemoryGame game;
  GameFiles files = GameFiles::Fresh();
  files.config.bbsName.Assign(Filled("A Very Long Board Name ", 80));
  files.config.holdingLimit[2] = Real48(500);
  files.config.riseOdds[3] = 7;
  files.config.oddsRange[3] = 13;
  files.config.maxStep[3] = 4;
  files.config.maxRisksPerDay = 9;
  files.table.price[5] = Real48(81.5);
  files.table.ownerName[5].Assign(Filled("Owner", 40));
  files.table.runnerUpName[5].Assign("Runner");
  files.table.ownerShares[5] = Real48(60);
  files.table.runnerUpShares[5] = Real48(30);
  files.table.sharesOutstanding[5] = Real48(120);
  files.Write();

  data::Session& s = game.session;
  // These flags are set beforehand so that the zeros at the end show LoadMarket clearing them, not
  // just a session that began with zeros.
  s.market.collapsed[2] = 1;
  s.market.bankrupt[3] = 1;
  data::LoadMarket(s);
  // The file holds 80 characters of the board's name, but the session keeps 50.
  EXPECT_EQ(s.bbsName, Filled("A Very Long Board Name ", 50));
  EXPECT_EQ(s.maxRisksPerDay, 9);
  EXPECT_EQ(s.market.companyName[1], "Company 1");
  EXPECT_EQ(s.market.companyName[17], "Company 17");
  // Entries 18 to 20 are not companies and have no name in BULV.CFG, so LoadMarket supplies their
  // names itself. They have no holding limit either, which reads as 0.
  EXPECT_EQ(s.market.companyName[18], "Certificates of Deposit (6%) [$ 1000 Min]");
  EXPECT_EQ(s.market.companyName[19], "US Savings Bonds (8%)        [$ 5000 Min]");
  EXPECT_EQ(s.market.companyName[20], "Gold (10%)                   [$10000 Min]");
  EXPECT_EQ(s.market.holdingLimit[2], Real48(500));
  EXPECT_EQ(s.market.holdingLimit[18], Real48(0));
  EXPECT_EQ(s.market.riseOdds[3], 7);
  EXPECT_EQ(s.market.oddsRange[3], 13);
  EXPECT_EQ(s.market.maxStep[3], 4);
  EXPECT_EQ(s.market.price[5], Real48(81.5));
  EXPECT_EQ(s.market.price[20], Real48(10000));
  // Forty characters fill the owner's field completely and must come through uncut.
  EXPECT_EQ(s.market.ownerName[5], Filled("Owner", 40));
  EXPECT_EQ(s.market.runnerUpName[5], "Runner");
  EXPECT_EQ(s.market.ownerShares[5], Real48(60));
  EXPECT_EQ(s.market.runnerUpShares[5], Real48(30));
  EXPECT_EQ(s.market.sharesOutstanding[5], Real48(120));
  for (int i = 1; i <= kEntries; ++i) {
    EXPECT_EQ(s.market.collapsed[i], 0);
    EXPECT_EQ(s.market.bankrupt[i], 0);
  }
}

}  // namespace
