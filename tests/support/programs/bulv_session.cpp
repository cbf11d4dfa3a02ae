#include "tests/support/programs/bulv_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/door/drop_files.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/source_tree.h"

namespace testing_support {
namespace {

std::string BinaryPath(const char* name) { return std::string(BULV_BINARY_DIR) + "/" + name; }

}  // namespace

void GameDirectory::WriteDropFile(std::string_view caller, bool remote) const {
  dir.WriteFile("CHAIN.TXT", WwivChainTxt(caller, remote));
}

std::string GameDirectory::WriteNodeDropFile(std::string_view node, std::string_view caller,
                                             bool remote) const {
  const std::string directory = dir.path() + "/" + std::string(node);
  mkdir(directory.c_str(), 0755);
  dir.WriteFile(std::string(node) + "/CHAIN.TXT", WwivChainTxt(caller, remote));
  return directory;
}

void GameDirectory::Reroll(const FakeDate& date) const {
  for (const char* name : {"BULVTXT.CFG", "BULV.DOC", "BULVCOMP.HST"}) {
    dir.WriteFile(name, SampleText(name));
  }
  WriteDropFile("Sysop", /*remote=*/false);
  // The reroll's two questions, answered on its keyboard: yes, and a risk limit of 3.
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "Y3", 2), 2);
  close(keys[1]);
  ProcessSetup setup;
  setup.program = BinaryPath("bulvrr");
  setup.args = {"/W", "1"};
  setup.workingDirectory = dir.path();
  setup.stdinFd = keys[0];
  setup.captureStdout = true;
  setup.env = FakeTimeEnvironment(date);
  setup.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  Process reroll(setup);
  close(keys[0]);
  const std::optional<int> code = reroll.Wait(kE2eTimeoutMs);
  ASSERT_EQ(code, 0) << reroll.Output();
  ASSERT_NE(reroll.Output().find("Game is Now Ready For Playing..."), std::string::npos)
      << reroll.Output();
}

BulvSession::BulvSession(const GameDirectory& game, Side side, FakeDate date,
                         const std::string& clockSpeed, const std::string& dropDirectory) {
  std::vector<std::string> args = {"/W", "1"};
  if (!dropDirectory.empty()) args.push_back(dropDirectory);
  Start(game, side, std::move(args), date, clockSpeed);
}

BulvSession::BulvSession(const GameDirectory& game, Side side, std::vector<std::string> args,
                         FakeDate date, std::vector<std::string> env) {
  Start(game, side, std::move(args), date, "", std::move(env));
}

void BulvSession::Start(const GameDirectory& game, Side side, std::vector<std::string> args,
                        FakeDate date, const std::string& clockSpeed,
                        std::vector<std::string> env) {
  ProcessSetup setup;
  setup.program = BinaryPath("bulv");
  setup.args = std::move(args);
  setup.workingDirectory = game.dir.path();
  setup.captureStderr = true;
  // The clock starts at the date and runs on. ASan would refuse to run behind a preloaded library.
  setup.env = FakeTimeEnvironment(date, clockSpeed);
  setup.env.insert(setup.env.end(),
                   {"ASAN_OPTIONS=verify_asan_link_order=0", "LC_ALL=C", "TERM=vt100"});
  setup.env.insert(setup.env.end(), env.begin(), env.end());
  setup.unsetEnv = {"LANG", "LANGUAGE", "WWIV_INSTANCE", "SBBSNNUM"};
  if (side == Side::kRemote) {
    setup.env.push_back("BULV_COM1=" + terminal.slavePath());
  } else {
    slave_ = terminal.OpenSlave();
    EXPECT_GE(slave_, 0);
    setup.stdinFd = slave_;
    setup.stdoutFd = slave_;
    setup.controllingTerminal = true;
  }
  process_.emplace(setup);
}

BulvSession::~BulvSession() {
  if (process_ && process_->Running()) process_->Kill();
  if (slave_ >= 0) close(slave_);
}

std::string BulvSession::Expect(std::string_view text, int timeoutMs) {
  const std::optional<std::string> got = terminal.ReadUntil(text, timeoutMs);
  if (!got) {
    ADD_FAILURE() << "waited in vain for \"" << text << "\"; after the transcript\n"
                  << transcript_ << "\ncame\n"
                  << terminal.Pending() << "\nstandard error:\n"
                  << process_->Errors();
    return "";
  }
  transcript_ += *got;
  return *got;
}

std::optional<int> BulvSession::Finish(int timeoutMs) {
  const std::optional<int> code = process_->Wait(timeoutMs);
  transcript_ += terminal.ReadFor(50);
  if (!code) ADD_FAILURE() << "bulv did not end; transcript:\n" << transcript_;
  return code;
}

}  // namespace testing_support
