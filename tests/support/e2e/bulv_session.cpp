#include "bulv_session.h"

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/door/drop_files.h"

namespace testing_support {
namespace {

std::string BinaryPath(const char* name) { return std::string(BULV_BINARY_DIR) + "/" + name; }

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// libfaketime, preloaded into bulv itself (the faketime wrapper would stand between the test and
// the game as a process of its own, and take a hang-up signal meant for the game).
std::string FakeTimeLibrary() {
  glob_t found{};
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  } else if (access("/usr/lib/faketime/libfaketime.so.1", R_OK) == 0) {
    path = "/usr/lib/faketime/libfaketime.so.1";
  }
  globfree(&found);
  return path;
}

}  // namespace

std::string FakeDate::Text() const {
  return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " 12:00:00";
}

void GameDirectory::WriteDropFile(std::string_view caller, bool remote) const {
  dir.WriteFile("CHAIN.TXT", WwivChainTxt(caller, remote));
}

void GameDirectory::Reroll() const {
  for (const char* name : {"BULVTXT.CFG", "BULV.DOC", "BULVCOMP.HST"}) {
    std::FILE* in = std::fopen((std::string(BULV_SOURCE_DIR) + "/samples/" + name).c_str(), "rb");
    ASSERT_NE(in, nullptr) << name;
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
    dir.WriteFile(name, bytes);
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
  setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
  Process reroll(setup);
  close(keys[0]);
  const std::optional<int> code = reroll.Wait(kE2eTimeoutMs);
  ASSERT_EQ(code, 0) << reroll.Output();
  ASSERT_NE(reroll.Output().find("Game is Now Ready For Playing..."), std::string::npos)
      << reroll.Output();
}

BulvSession::BulvSession(const GameDirectory& game, Side side, FakeDate date,
                         const std::string& clockSpeed) {
  ProcessSetup setup;
  const std::string fakeTime = FakeTimeLibrary();
  EXPECT_FALSE(fakeTime.empty()) << "libfaketime is not installed (Debian package faketime)";
  setup.program = BinaryPath("bulv");
  setup.args = {"/W", "1"};
  setup.workingDirectory = game.dir.path();
  setup.captureStderr = true;
  // The clock starts at the date and runs on. ASan would refuse to run behind a preloaded library.
  const std::string speed = clockSpeed.empty() ? "" : " " + clockSpeed;
  setup.env = {"LD_PRELOAD=" + fakeTime, "FAKETIME=@" + date.Text() + speed,
               "ASAN_OPTIONS=verify_asan_link_order=0", "LC_ALL=C", "TERM=vt100"};
  setup.unsetEnv = {"LANG", "LANGUAGE"};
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
                  << transcript_ << "\ncame\n" << terminal.Pending() << "\nstandard error:\n"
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

CallerBytes& CallerBytes::Colour(int colour) {
  const bool wasBright = bright_;
  auto bold = [&](const char* code) {
    bright_ = true;
    bytes_ += std::string("\x1b[") + (wasBright ? "" : "1;") + code + ";40m";
  };
  switch (colour) {
    case 1: bold("36"); break;
    case 2: bold("33"); break;
    case 3: bold("35"); break;
    case 4:
      bright_ = true;
      bytes_ += "\x1b[0;1;40m\x1b[44m";
      break;
    case 5:
      bright_ = false;
      bytes_ += std::string("\x1b[") + (wasBright ? "0;" : "") + "32;40m";
      break;
    case 6:
    case 7: bold("31"); break;
    default:
      bright_ = true;
      bytes_ += "\x1b[0;1;40m";
  }
  return *this;
}

}  // namespace testing_support
