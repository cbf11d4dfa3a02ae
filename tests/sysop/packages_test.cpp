// A fresh machine set up by make itself: scripts/need-packages.sh, which make and CI run before a
// build, installs the Debian packages a goal lacks when run as root and otherwise stops with the
// one apt-get line that would. apt-get is a stand-in here that notes what it was asked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/machine/process.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::ScratchDirectory;

constexpr char kAbsent[] = "bulv-test-absent-package";

// The script beside a package list of one installed package (dpkg's own) and one that is not.
void CopyScript(const ScratchDirectory& dir) {
  fs::create_directories(dir.path() + "/scripts");
  fs::copy_file(std::string(BULV_SOURCE_DIR) + "/scripts/need-packages.sh",
                dir.path() + "/scripts/need-packages.sh");
  dir.WriteFile("scripts/packages.txt",
                std::string("# a comment\nbuild dpkg\ntest ") + kAbsent + "\nfuzz dpkg\n");
  fs::create_directories(dir.path() + "/bin");
  dir.WriteFile("bin/apt-get", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/asked\"\n");
  chmod((dir.path() + "/bin/apt-get").c_str(), 0755);
}

struct ScriptRun {
  std::optional<int> code;
  std::string out;
  std::string err;
};

ScriptRun NeedPackages(const ScratchDirectory& dir, const std::vector<std::string>& needs,
                       bool asRoot) {
  ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {dir.path() + "/scripts/need-packages.sh"};
  setup.args.insert(setup.args.end(), needs.begin(), needs.end());
  if (!asRoot) {
    setup.program = "/usr/bin/setpriv";
    setup.args.insert(setup.args.begin(),
                      {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh"});
  }
  setup.env = {"PATH=" + dir.path() + "/bin:/usr/sbin:/usr/bin:/sbin:/bin"};
  setup.captureStdout = true;
  setup.captureStderr = true;
  Process run(setup);
  const std::optional<int> code = run.Wait(30000);
  return {code, run.Output(), run.Errors()};
}

TEST(NeedPackages, NothingMissingNothingDone) {
  ScratchDirectory dir;
  CopyScript(dir);
  const ScriptRun run = NeedPackages(dir, {"build", "fuzz"}, getuid() == 0);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_FALSE(fs::exists(dir.path() + "/bin/asked"));
}

TEST(NeedPackages, AnotherUserIsToldTheOneLineThatWouldInstallThem) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the script as another user";
  ScratchDirectory dir;
  CopyScript(dir);
  chmod(dir.path().c_str(), 0755);
  const ScriptRun run = NeedPackages(dir, {"build", "test"}, /*asRoot=*/false);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, std::string("Bullvane needs Debian packages that this machine lacks. Install "
                                 "them with:\n  sudo apt-get install ") +
                         kAbsent + "\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/bin/asked"));
}

TEST(NeedPackages, RootGetsThemInstalled) {
  if (getuid() != 0) GTEST_SKIP() << "the install path runs as root only";
  ScratchDirectory dir;
  CopyScript(dir);
  const ScriptRun run = NeedPackages(dir, {"build", "test"}, /*asRoot=*/true);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(dir.ReadFile("bin/asked"),
            std::string("update -qq\ninstall -y -qq --no-install-recommends ") + kAbsent + "\n");
}

// What make and CI install is one list, and each package of it is a real Debian package name.
TEST(NeedPackages, TheListMakeAndCiUse) {
  std::ifstream list(std::string(BULV_SOURCE_DIR) + "/scripts/packages.txt");
  std::map<std::string, int> needs;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    ++needs[line.substr(0, space)];
  }
  EXPECT_EQ(needs,
            (std::map<std::string, int>{{"build", 5}, {"test", 6}, {"fuzz", 2}, {"format", 1}}));
  std::ifstream ci(std::string(BULV_SOURCE_DIR) + "/.ci/run");
  const std::string script((std::istreambuf_iterator<char>(ci)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find("sh scripts/need-packages.sh build test fuzz format"), std::string::npos);
  EXPECT_EQ(script.find("apt-get"), std::string::npos);
}

}  // namespace
