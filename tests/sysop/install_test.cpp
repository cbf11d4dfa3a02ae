// What a sysop installs: `make install` lays out the programs, the door wrapper, the sample board,
// the documents and the manual pages under PREFIX below DESTDIR (and `make uninstall` takes them
// away); the manual pages render without warnings at 80 columns; a game directory made from the
// installed files, the way the sysop's guide says, is ready for a caller; the notes the programs
// point to are plain text.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/player_file.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::ScratchDirectory;

constexpr int kTimeoutMs = 240000;  // make install builds the programs first when they are stale
const std::string kSource = BULV_SOURCE_DIR;
const std::string kBinary = BULV_BINARY_DIR;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

size_t CodePoints(const std::string& line) {
  size_t n = 0;
  for (char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Runs make in the source tree on the test's own build; its exit code (nothing on timeout). The
// install tests may run at once and each brings the build up to date first: two builds of one tree
// at a time trip over each other's records, so each make holds a lock of the tree while it runs.
std::optional<int> Make(const std::vector<std::string>& arguments, std::string* output) {
  ProcessSetup setup;
  setup.program = "/usr/bin/flock";
  setup.args = {
      kBinary + "/install-test.lock", "/usr/bin/make", "-C", kSource, "BUILD=" + kBinary, "JOBS=1"};
  setup.args.insert(setup.args.end(), arguments.begin(), arguments.end());
  setup.unsetEnv = {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES", "DESTDIR", "PREFIX"};
  setup.captureStdout = true;
  setup.captureStderr = true;
  Process make(setup);
  const std::optional<int> code = make.Wait(kTimeoutMs);
  *output = make.Output() + make.Errors();
  return code;
}

// Every regular file below `root`, by its path from there, with its permission bits.
std::map<std::string, unsigned> FilesBelow(const std::string& root) {
  std::map<std::string, unsigned> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    stat(entry.path().c_str(), &info);
    files[entry.path().string().substr(root.size())] = info.st_mode & 07777;
  }
  return files;
}

struct InstalledFile {
  std::string path;    // below DESTDIR
  std::string source;  // the file it is a copy of
  unsigned mode;
  bool manualPage;  // the default places in it become the installed ones
};

std::vector<InstalledFile> ExpectedFiles(const std::string& prefix) {
  std::vector<InstalledFile> files;
  for (const char* program : {"bulv", "bulvrr", "ratepin", "bulvsys"}) {
    files.push_back({prefix + "/bin/" + program, kBinary + "/" + program, 0755, false});
  }
  files.push_back({prefix + "/bin/bulv-door", kSource + "/scripts/bulv-door.sh", 0755, false});
  for (const char* sample :
       {"BULVTXT.CFG", "BULV.DOC", "BULVCOMP.HST", "SWITCH.DOC", "BULVCFG.DOC", "RATEPIN.DOC"}) {
    files.push_back({prefix + "/share/bullvane/samples/" + sample, kSource + "/samples/" + sample,
                     0644, false});
  }
  for (const char* doc : {"README.md", "docs/SYSOP.md", "docs/RATEPIN.md"}) {
    files.push_back({prefix + "/share/doc/bullvane/" + fs::path(doc).filename().string(),
                     kSource + "/" + doc, 0644, false});
  }
  for (const char* page :
       {"man6/bulv.6", "man8/bulvrr.8", "man8/ratepin.8", "man8/bulv-door.8", "man8/bulvsys.8"}) {
    files.push_back({prefix + "/share/man/" + page,
                     kSource + "/docs/man/" + fs::path(page).filename().string(), 0644, true});
  }
  return files;
}

TEST(Install, LaysOutTheFilesUnderThePrefixAndUninstallTakesThemAway) {
  const struct {
    std::string prefixArgument;  // empty: the default
    std::string prefix;
  } cases[] = {{"", "/usr/local"}, {"PREFIX=/opt/bullvane", "/opt/bullvane"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    ScratchDirectory scratch;
    const std::string stage = scratch.path() + "/stage";
    std::vector<std::string> arguments = {"install", "DESTDIR=" + stage};
    if (!c.prefixArgument.empty()) arguments.push_back(c.prefixArgument);
    std::string output;
    ASSERT_EQ(Make(arguments, &output), 0) << output;

    const std::map<std::string, unsigned> found = FilesBelow(stage);
    std::map<std::string, unsigned> expected;
    for (const InstalledFile& file : ExpectedFiles(c.prefix)) {
      SCOPED_TRACE(file.path);
      expected[file.path] = file.mode;
      std::string bytes = ReadBytes(file.source);
      ASSERT_FALSE(bytes.empty()) << file.source;
      if (file.manualPage) bytes = ReplaceAll(bytes, "/usr/local/", c.prefix + "/");
      EXPECT_EQ(ReadBytes(stage + file.path), bytes);
    }
    EXPECT_EQ(found, expected);

    // The installed game runs: without parameters it shows its reminder of the switches.
    ProcessSetup bulv;
    bulv.program = stage + c.prefix + "/bin/bulv";
    bulv.captureStdout = true;
    bulv.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
    Process run(bulv);
    EXPECT_EQ(run.Wait(15000), 0);
    EXPECT_NE(run.Output().find("No Switch Has Been Defined..."), std::string::npos)
        << run.Output();

    std::vector<std::string> removal = {"uninstall", "DESTDIR=" + stage};
    if (!c.prefixArgument.empty()) removal.push_back(c.prefixArgument);
    ASSERT_EQ(Make(removal, &output), 0) << output;
    EXPECT_EQ(FilesBelow(stage), (std::map<std::string, unsigned>{}));
  }
}

// As the guide says it: the sample board copied from the installed samples, the guide's own
// CHAIN.TXT for the console, the installed bulvrr answered Y and 3; then the installed door command
// runs the installed game in that directory.
TEST(Install, AGameDirectoryMadeAsTheGuideSays) {
  ScratchDirectory scratch;
  const std::string stage = scratch.path() + "/stage";
  std::string output;
  ASSERT_EQ(Make({"install", "DESTDIR=" + stage}, &output), 0) << output;

  // The guide's commands: its sample copies and the block from the CHAIN.TXT to the reroll.
  std::string commands = "set -e\n";
  bool inRerollBlock = false;
  for (const std::string& line : LinesOf(ReadBytes(kSource + "/docs/SYSOP.md"))) {
    if (line.rfind("    printf '%s\\n'", 0) == 0) inRerollBlock = true;
    if (inRerollBlock || line.rfind("    cp /usr/local/share/bullvane/samples/", 0) == 0) {
      commands += ReplaceAll(line.substr(4), "/usr/local/", stage + "/usr/local/") + "\n";
    }
    if (line == "    bulvrr /W 1") inRerollBlock = false;
  }
  ASSERT_NE(commands.find("bulvrr /W 1"), std::string::npos) << commands;
  ASSERT_EQ(std::count(commands.begin(), commands.end(), '\n'), 7) << commands;

  const std::string game = scratch.path() + "/bullvane";
  fs::create_directories(game);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "Y3", 2), 2);
  close(keys[1]);
  ProcessSetup shell;
  shell.program = "/bin/sh";
  shell.args = {"-c", commands};
  shell.workingDirectory = game;
  shell.stdinFd = keys[0];
  shell.captureStdout = true;
  shell.captureStderr = true;
  shell.env = {"PATH=" + stage + "/usr/local/bin:/usr/bin:/bin",
               "ASAN_OPTIONS=verify_asan_link_order=0"};
  Process reroll(shell);
  close(keys[0]);
  ASSERT_EQ(reroll.Wait(15000), 0) << reroll.Output() << reroll.Errors();
  EXPECT_NE(reroll.Output().find("Game is Now Ready For Playing..."), std::string::npos)
      << reroll.Output();
  fs::current_path(game);
  const GameFiles fresh = GameFiles::Read();
  ASSERT_EQ(fresh.players.size(), 1u);
  EXPECT_TRUE(fresh.players[0].name.Equals(data::kSentinelName));
  EXPECT_EQ(fresh.config.maxRisksPerDay, 3);

  // The door command in the BBS's place, with the guide's CHAIN.TXT (a local session): the game
  // beside it greets the sysop, who declines colours and line feeds; then the keyboard ends, and
  // the game leaves as on a hang-up, the new player written.
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "nn", 2), 2);
  close(keys[1]);
  ProcessSetup door;
  door.stdinFd = keys[0];
  door.program = stage + "/usr/local/bin/bulv-door";
  door.args = {game, "/W"};
  door.workingDirectory = "/";
  door.captureStdout = true;
  door.captureStderr = true;
  door.env = {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=verify_asan_link_order=0"};
  door.unsetEnv = {"BULV", "BULV_COM1"};
  Process visit(door);
  close(keys[0]);
  EXPECT_EQ(visit.Wait(15000), 0) << visit.Errors();
  EXPECT_NE(visit.Output().find("Welcome, Sysop To Bullvane"), std::string::npos)
      << visit.Output() << visit.Errors();
  EXPECT_EQ(GameFiles::Read().players.size(), 2u);
}

TEST(ManualPages, RenderAtEightyColumnsWithoutWarnings) {
  for (const char* page : {"bulv.6", "bulvrr.8", "ratepin.8", "bulv-door.8", "bulvsys.8"}) {
    SCOPED_TRACE(page);
    ProcessSetup man;
    man.program = "/usr/bin/man";
    man.args = {"--warnings=w", "-l", kSource + "/docs/man/" + page};
    man.env = {"MANWIDTH=80", "LC_ALL=C.UTF-8", "MANPAGER=cat", "PAGER=cat"};
    man.unsetEnv = {"MANOPT", "MAN_KEEP_FORMATTING", "LANG", "LANGUAGE"};
    man.captureStdout = true;
    man.captureStderr = true;
    Process run(man);
    ASSERT_EQ(run.Wait(30000), 0) << run.Errors();
    EXPECT_EQ(run.Errors(), "");
    const std::string name = fs::path(page).stem().string();
    std::string title = name;
    for (char& ch : title) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    const std::vector<std::string> lines = LinesOf(run.Output());
    ASSERT_GT(lines.size(), 20u) << run.Output();
    EXPECT_EQ(lines[0].rfind(title + "(", 0), 0u) << lines[0];
    EXPECT_NE(run.Output().find("\nNAME\n       " + name + " - "), std::string::npos);
    EXPECT_NE(run.Output().find("\nSYNOPSIS\n"), std::string::npos);
    for (const std::string& line : lines) EXPECT_LE(CodePoints(line), 80u) << line;
  }
}

// The notes that the programs' messages point to, read by a sysop in any editor or viewer.
TEST(SysopNotes, ArePlainTextOfEightyColumns) {
  for (const char* name : {"SWITCH.DOC", "BULVCFG.DOC", "RATEPIN.DOC"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadBytes(kSource + "/samples/" + name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = LinesOf(text);
    for (size_t n = 0; n < lines.size(); ++n) {
      EXPECT_LE(lines[n].size(), 79u) << "line " << n + 1;
      for (char ch : lines[n]) {
        EXPECT_TRUE(ch >= ' ' && ch <= '~')
            << "line " << n + 1 << " has byte " << static_cast<int>(static_cast<unsigned char>(ch));
      }
    }
  }
}

}  // namespace
