// The real bulvrr, run in a game directory of its own on a pseudo-terminal as a sysop runs it at
// the console: a local WWIV session (CHAIN.TXT line 15 = 0), so the keys come from the terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scratch_directory.h"
#include "tests/support/machine/source_tree.h"

namespace {

using testing_support::GameFiles;
using testing_support::kDataFiles;
using testing_support::kSysopChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::SampleText;
using testing_support::ScratchDirectory;

constexpr int kTimeoutMs = 20000;
constexpr char kQuestion[] = "Are You Sure You Want To Reroll? [Y/N]";
constexpr char kRiskPrompt[] = "[0..9] : ";

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// bulvrr on the slave of a fresh pseudo-terminal, with the game directory as its working directory.
class RunningReroll {
 public:
  RunningReroll(const ScratchDirectory& dir, std::vector<std::string> args) {
    const int slave = pty_.OpenSlave();
    ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/bulvrr";
    setup.args = std::move(args);
    setup.unsetEnv = {"BULV_COM1", "BULV_COM2", "BULV_COM3", "BULV_COM4"};
    setup.workingDirectory = dir.path();
    setup.stdinFd = slave;
    setup.stdoutFd = slave;
    setup.stderrFd = slave;
    setup.controllingTerminal = true;
    process_.emplace(setup);
    close(slave);
  }

  // Waits until `text` is on the screen; false (with the test failed) when it never comes.
  bool Await(const std::string& text) {
    const std::optional<std::string> got = pty_.ReadUntil(text, kTimeoutMs);
    if (!got) {
      ADD_FAILURE() << "never saw \"" << text << "\"; the screen had: " << screen_ + pty_.Pending();
      return false;
    }
    screen_ += *got;
    return true;
  }
  void Type(const std::string& keys) { pty_.Write(keys); }

  // The exit code once the program has ended, with all it wrote until then.
  std::optional<int> Finish() {
    const std::optional<int> code = process_->Wait(kTimeoutMs);
    screen_ += pty_.ReadFor(100);
    return code;
  }
  const std::string& screen() const { return screen_; }

 private:
  Pty pty_;
  std::optional<Process> process_;
  std::string screen_;
};

class RerollProgram : public ::testing::Test {
 protected:
  // An older game with two players and three messages, so that a reroll visibly replaces it.
  void WriteOldGame() {
    GameFiles old = GameFiles::Fresh();
    old.players.push_back(GameFiles::NewPlayer("Alice", Real48(5000)));
    old.players.push_back(GameFiles::NewPlayer("Bob", Real48(6000)));
    old.messages.resize(3, old.messages[0]);
    old.Write();
    for (const char* name : kDataFiles) before_[name] = dir_.ReadFile(name);
  }
  void ExpectOldGameUntouched() {
    for (const char* name : kDataFiles) {
      EXPECT_EQ(dir_.ReadFile(name), before_[name]) << name << " was changed";
    }
  }
  void ExpectNoDataFiles() {
    for (const char* name : kDataFiles) {
      EXPECT_EQ(access((dir_.path() + "/" + name).c_str(), F_OK), -1) << name << " was created";
    }
  }

  // A whole reroll on the sample board, answered Y and `riskDigit`; the files it leaves.
  GameFiles RerollSample(char riskDigit) {
    dir_.WriteFile("CHAIN.TXT", kSysopChainTxt);
    dir_.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));
    RunningReroll run(dir_, {"/W", "1"});
    if (!run.Await(kQuestion)) return {};
    run.Type("Y");
    if (!run.Await(kRiskPrompt)) return {};
    run.Type(std::string(1, riskDigit));
    run.Await("Game is Now Ready For Playing...");
    EXPECT_EQ(run.Finish(), 0);
    for (const char* line :
         {"Converted...", "BULV.CMP  Rerolled", "BULV.PLY  Rerolled", "BULV.MSG  Rerolled"}) {
      EXPECT_NE(run.screen().find(line), std::string::npos) << line << " missing";
    }
    return GameFiles::Read();
  }

  ScratchDirectory dir_;
  std::map<std::string, std::string> before_;
};

TEST_F(RerollProgram, WrongStartLeavesTheGameAlone) {
  const struct {
    std::vector<std::string> args;
    bool dropFile;
    std::vector<std::string> screen;
  } cases[] = {
      {{}, true, {"No Switch Has Been Defined...", "Please Refer To SWITCH.DOC"}},
      {{"/X", "1"}, true, {"Invalid Switch...", "Please Refer To SWITCH.DOC"}},
      {{"/W"}, true, {"Invalid Switch..."}},
      {{"/W", "1"}, false, {"CHAIN.TXT Not Found.", "Game Aborted..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen.front());
    ScratchDirectory dir;
    if (c.dropFile) dir.WriteFile("CHAIN.TXT", kSysopChainTxt);
    dir.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));
    RunningReroll run(dir, c.args);
    for (const std::string& text : c.screen) run.Await(text);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.screen().find(kQuestion), std::string::npos);
    for (const char* name : kDataFiles) {
      EXPECT_EQ(access((dir.path() + "/" + name).c_str(), F_OK), -1) << name << " was created";
    }
  }
}

TEST_F(RerollProgram, MissingTextConfigurationIsReportedBeforeAnyQuestion) {
  dir_.WriteFile("CHAIN.TXT", kSysopChainTxt);
  RunningReroll run(dir_, {"/W", "1"});
  run.Await("BULVTXT.CFG Not Found...");
  run.Await("Read BULVCFG.DOC For Further Instructions...");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.screen().find(kQuestion), std::string::npos);
  ExpectNoDataFiles();
}

TEST_F(RerollProgram, AnswerNoLeavesEveryFileAsItWas) {
  WriteOldGame();
  dir_.WriteFile("CHAIN.TXT", kSysopChainTxt);
  dir_.WriteFile("BULVTXT.CFG", SampleText("BULVTXT.CFG"));
  RunningReroll run(dir_, {"/W", "1"});
  ASSERT_TRUE(run.Await(kQuestion));
  run.Type("x5n");  // only Y and N answer the question
  run.Await("Reroll Aborted...");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.screen().find(kRiskPrompt), std::string::npos);
  ExpectOldGameUntouched();
}

TEST_F(RerollProgram, ErrorInTextConfigurationLeavesTheOldGame) {
  std::vector<std::string> sample = SplitLines(SampleText("BULVTXT.CFG"));
  ASSERT_EQ(sample.size(), 36u);
  auto join = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  std::vector<std::string> letterO = sample;
  letterO[7] = "12 2O 5 0";
  const std::vector<std::string> short35(sample.begin(), sample.end() - 1);
  const struct {
    std::string config;
    std::vector<std::string> report;
  } cases[] = {
      {join(letterO), {"Error : Line #8 Invalid Character(s)", "Current Line #8 : 12 2O 5 0"}},
      {join(short35), {"Error : Incorrect Number of Lines Found In BULVTXT.CFG"}},
  };
  WriteOldGame();
  dir_.WriteFile("CHAIN.TXT", kSysopChainTxt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report.front());
    dir_.WriteFile("BULVTXT.CFG", c.config);
    RunningReroll run(dir_, {"/W", "1"});
    ASSERT_TRUE(run.Await(kQuestion));
    run.Type("Y");
    ASSERT_TRUE(run.Await(kRiskPrompt));
    run.Type("4");
    for (const std::string& line : c.report) run.Await(line);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.screen().find("Converted..."), std::string::npos);
    ExpectOldGameUntouched();
  }
}

// The sample board's numbers as the sysop wrote them.
struct SampleCompany {
  std::string name;
  int riseOdds, oddsRange, maxStep;
  double holdingLimit;
};

std::vector<SampleCompany> SampleCompanies(const std::vector<std::string>& lines) {
  std::vector<SampleCompany> companies;
  for (int i = 1; i <= kCompanies; ++i) {
    SampleCompany c{lines[static_cast<size_t>(2 * i)], 0, 0, 0, 0};
    std::istringstream numbers(lines[static_cast<size_t>(2 * i + 1)]);
    numbers >> c.riseOdds >> c.oddsRange >> c.maxStep >> c.holdingLimit;
    companies.push_back(c);
  }
  return companies;
}

class RerollSampleBoard : public RerollProgram, public ::testing::WithParamInterface<char> {};

TEST_P(RerollSampleBoard, YesWritesAFreshGame) {
  WriteOldGame();
  dir_.WriteFile("BULVCOMP.HST", "-\nA history the reroll must keep\n");
  const char digit = GetParam();
  const GameFiles game = RerollSample(digit);

  // BULV.CFG: the sample's board and companies, and the risk limit typed.
  const std::vector<std::string> sample = SplitLines(SampleText("BULVTXT.CFG"));
  EXPECT_EQ(game.config.reservedText.Text(), sample[0].substr(0, 7));
  EXPECT_EQ(game.config.bbsName.Text(), sample[1]);
  const std::vector<SampleCompany> companies = SampleCompanies(sample);
  for (int i = 1; i <= kCompanies; ++i) {
    const SampleCompany& c = companies[static_cast<size_t>(i - 1)];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(game.config.companyName[i].Text(), c.name);
    EXPECT_EQ(game.config.riseOdds[i], c.riseOdds);
    EXPECT_EQ(game.config.oddsRange[i], c.oddsRange);
    EXPECT_EQ(game.config.maxStep[i], c.maxStep);
    EXPECT_EQ(game.config.holdingLimit[i], Real48(c.holdingLimit));
  }
  EXPECT_EQ(game.config.maxRisksPerDay, digit - '0');

  // BULV.CMP: every company founded by Mr. BIG BUCKS at a price of 61..89 with 50..129 shares.
  Real48 stocks(0);
  for (int i = 1; i <= kCompanies; ++i) {
    SCOPED_TRACE("company " + std::to_string(i));
    const double price = game.table.price[i].value();
    const double stake = game.table.ownerShares[i].value();
    EXPECT_TRUE(price >= 61 && price <= 89 && price == static_cast<int>(price)) << price;
    EXPECT_TRUE(stake >= 50 && stake <= 129 && stake == static_cast<int>(stake)) << stake;
    EXPECT_EQ(game.table.ownerName[i].Text(), data::kSentinelName);
    EXPECT_EQ(game.table.runnerUpName[i].Text(), data::kSentinelName);
    EXPECT_EQ(game.table.runnerUpShares[i], game.table.ownerShares[i]);
    EXPECT_EQ(game.table.sharesOutstanding[i], game.table.ownerShares[i]);
    stocks += game.table.ownerShares[i] * game.table.price[i];
  }
  EXPECT_EQ(game.table.price[kCertificates], Real48(1000));
  EXPECT_EQ(game.table.price[kBonds], Real48(5000));
  EXPECT_EQ(game.table.price[kGold], Real48(10000));

  // BULV.PLY: the founder alone, holding every stake.
  ASSERT_EQ(game.players.size(), 1u);
  const data::PlayerRecord& founder = game.players[0];
  EXPECT_EQ(founder.name.Text(), data::kSentinelName);
  for (int i = 1; i <= kCompanies; ++i) EXPECT_EQ(founder.holdings[i], game.table.ownerShares[i]);
  for (int i = kCertificates; i <= kGold; ++i) EXPECT_EQ(founder.holdings[i], Real48(0));
  const double cash = founder.cash.value();
  EXPECT_TRUE(cash >= 6577664 && cash <= 11697152 && static_cast<int64_t>(cash) % 512 == 0) << cash;
  EXPECT_EQ(founder.netWorth, founder.cash + stocks);
  EXPECT_EQ(founder.lastPlayedDay, data::kNeverPlayedDay);
  EXPECT_EQ(founder.turnsLeft, 0);
  EXPECT_EQ(founder.lineFeeds, 1);
  EXPECT_EQ(founder.ansiColour, 0);

  // BULV.MSG: the welcome news alone.
  ASSERT_EQ(game.messages.size(), 1u);
  EXPECT_EQ(game.messages[0].addressee.Text(), "NEWS");
  EXPECT_EQ(game.messages[0].text.Text(), "Welcome To Bullvane Version 3.00");
  EXPECT_EQ(game.messages[0].postedDay, 1);

  EXPECT_EQ(dir_.ReadFile("BULVCOMP.HST"), "-\nA history the reroll must keep\n");
}

// 0 switches the risks off; 9 is the most there is.
INSTANTIATE_TEST_SUITE_P(RiskLimits, RerollSampleBoard, ::testing::Values('0', '9'),
                         [](const auto& info) { return std::string("Risks") + info.param; });

TEST_F(RerollProgram, TwoRerollsGiveDifferentMarkets) {
  const GameFiles first = RerollSample('3');
  const GameFiles second = RerollSample('3');
  ASSERT_EQ(first.players.size(), 1u);
  ASSERT_EQ(second.players.size(), 1u);
  bool differ = first.players[0].cash != second.players[0].cash;
  for (int i = 1; i <= kCompanies; ++i) {
    differ = differ || first.table.price[i] != second.table.price[i] ||
             first.table.ownerShares[i] != second.table.ownerShares[i];
  }
  EXPECT_TRUE(differ) << "both rerolls drew the same market";
}

}  // namespace
