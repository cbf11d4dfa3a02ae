// How every file is opened: no open waits on a FIFO or takes a device, a symbolic link is followed
// only when root or the directory's owner made it, and what the programs make (a replacement's
// ".new", the game lock, the visit log) is made exclusively at its own name, never through a link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos_file.h"
#include "pc/file_lock.h"
#include "pc/machine.h"
#include "pc/plain_file.h"
#include "pc/text_file.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;

// An open that would hang on the old code is run in a child: a second is plenty for a refusal.
constexpr int kRefusalBoundMs = 1000;
// A user who is neither root nor the owner of the test's directory.
constexpr uid_t kOtherUser = 4242;

pc::MachineSetup QuietSetup(pc::Console* console) {
  pc::MachineSetup setup;
  setup.console = console;
  return setup;
}

struct QuietMachine {
  pc::MemoryConsole console;
  pc::Machine machine{QuietSetup(&console)};
  // Runs `body`; the exit code when the run ended inside it.
  std::optional<int> Run(const std::function<void()>& body) {
    try {
      body();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }
};

// One way a program opens a file, on the name "FILE": the run-time error report ends a run, a
// plain file's failure comes back as its reason; either way the outcome is 0 when the file was
// taken, else the report's code or the reason.
struct Opener {
  const char* what;
  std::function<int(pc::Machine&)> open;
  bool ownFile = true;  // one of the game's own files, not a file handed over
  bool writes = true;   // written in place
};

const std::vector<Opener>& Openers() {
  static const std::vector<Opener> openers = {
      {"a data file read",
       [](pc::Machine& m) {
         pc::DosFile::Open(m, "FILE", pc::FileMode::kRead);
         return 0;
       },
       true, false},
      {"a data file rewritten",
       [](pc::Machine& m) {
         pc::DosFile::Open(m, "FILE", pc::FileMode::kReadWrite);
         return 0;
       }},
      {"a data file made empty",
       [](pc::Machine& m) {
         pc::DosFile::Open(m, "FILE", pc::FileMode::kCreate);
         return 0;
       }},
      {"a text file",
       [](pc::Machine& m) {
         pc::TextFile::Open(m, "FILE");
         return 0;
       },
       false, false},
      {"a text file tried", [](pc::Machine& m) { return pc::TextFile::TryOpen(m, "FILE") ? 0 : 2; },
       false, false},
      {"a file looked for", [](pc::Machine& m) { return pc::FileExists(m, "FILE") ? 0 : 2; }, false,
       false},
      {"the lock",
       [](pc::Machine& m) {
         (void)pc::FileLock::TryLock(m, "FILE");  // the opening is what is tried
         return 0;
       }},
      {"a file read whole",
       [](pc::Machine& m) {
         int error = 0;
         return pc::ReadWholeFile(m, "FILE", 1 << 20, &error) ? 0 : error;
       },
       true, false},
      {"the log",
       [](pc::Machine& m) { return pc::AppendToLog(m, "FILE", "FILE.1", 1 << 20, "x"); }},
  };
  return openers;
}

struct Outcome {
  std::optional<int> code;  // nothing: the open was still waiting after the bound
  std::string report;       // what reached standard error
};

// Runs `opener` in a child process, so that an open that waits for ever shows as a timeout.
Outcome OpenInChild(const Opener& opener) {
  int errors[2];
  EXPECT_EQ(pipe2(errors, O_CLOEXEC), 0);
  Outcome outcome;
  {
    testing_support::ChildSetup setup;
    setup.stderrFd = errors[1];
    testing_support::Child child(setup, [&] {
      QuietMachine m;
      const std::optional<int> code = m.Run([&] { throw pc::ProgramExit{opener.open(m.machine)}; });
      return code.value_or(0) & 0xFF;
    });
    close(errors[1]);
    outcome.code = child.Wait(kRefusalBoundMs);
  }
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  char buffer[1024];
  for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) {
    outcome.report.append(buffer, static_cast<size_t>(n));
  }
  close(errors[0]);
  return outcome;
}

// The reason a plain file's opener hands back, as the exit code of its child.
int ReasonCode(int reason) { return reason & 0xFF; }

TEST(FileOpen, NoOpenWaitsOnAFifoOrTakesADevice) {
  // The game's own files refuse the link before they would look at what it leads to.
  const struct {
    const char* what;
    std::function<void()> make;
    int ownFileReason;
  } files[] = {
      {"a FIFO", [] { ASSERT_EQ(mkfifo("FILE", 0666), 0); }, pc::kNotRegularFile},
      {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "FILE"); }, pc::kOwnFileLink},
  };
  for (const auto& file : files) {
    for (const Opener& opener : Openers()) {
      SCOPED_TRACE(std::string(opener.what) + " on " + file.what);
      ScratchDirectory dir;
      file.make();
      const Outcome outcome = OpenInChild(opener);
      ASSERT_TRUE(outcome.code.has_value()) << "the open waited";
      const int reason = opener.ownFile ? file.ownFileReason : pc::kNotRegularFile;
      const bool reports = outcome.code == pc::kAccessDenied;
      EXPECT_TRUE(reports || outcome.code == ReasonCode(reason)) << *outcome.code;
      if (reports) {
        EXPECT_EQ(outcome.report, "Runtime error 5: File access denied (FILE: " +
                                      pc::FileErrorReason(reason) + ")\n");
      }
    }
  }
}

TEST(FileOpen, AReplacementIsNeverBuiltOnAFifo) {
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo("FILE", 0666), 0);
  const Outcome outcome = OpenInChild({"a replacement", [](pc::Machine& m) {
                                         pc::DosFile::Open(m, "FILE", pc::FileMode::kReplace);
                                         return 0;
                                       }});
  EXPECT_EQ(outcome.code, pc::kAccessDenied);
  EXPECT_EQ(outcome.report, "Runtime error 5: File access denied (FILE: not a regular file)\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status("FILE.new")));
}

// The user of the test owns the directory, so his links are trusted; the links of another user
// (made by root with lchown) are not, unless that user owns the directory.
class LinkOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
    fs::create_directory("store");
    dir.WriteFile("store/TARGET", "the target's own bytes");
    fs::create_symlink("store/TARGET", "FILE");
  }
  void LinkBelongsTo(uid_t user) { ASSERT_EQ(lchown("FILE", user, user), 0); }
  std::string Target() const { return dir.ReadFile("store/TARGET"); }

  ScratchDirectory dir;
};

TEST_F(LinkOwnerTest, ALinkOfAnotherUserIsNotFollowed) {
  LinkBelongsTo(kOtherUser);
  for (const Opener& opener : Openers()) {
    SCOPED_TRACE(opener.what);
    const Outcome outcome = OpenInChild(opener);
    ASSERT_TRUE(outcome.code.has_value());
    const bool reports = outcome.code == pc::kAccessDenied;
    EXPECT_TRUE(reports || outcome.code == ReasonCode(pc::kUntrustedLink)) << *outcome.code;
    if (reports) {
      EXPECT_EQ(outcome.report,
                "Runtime error 5: File access denied (FILE: a symbolic link that neither root nor "
                "the directory's owner made)\n");
    }
    EXPECT_EQ(Target(), "the target's own bytes");
  }
  QuietMachine m;
  EXPECT_EQ(pc::ReplaceWholeFile(m.machine, "FILE", "new bytes"), pc::kUntrustedLink);
  EXPECT_EQ(m.Run([&] { pc::DosFile::Open(m.machine, "FILE", pc::FileMode::kReplace); }),
            pc::kAccessDenied);
  EXPECT_EQ(Target(), "the target's own bytes");
  EXPECT_TRUE(fs::is_symlink("FILE"));
}

// A file handed over (the drop file, a text file) may be reached through root's link or the
// directory owner's. The game's own files never are, whoever made the link: a program run by root
// in a directory that the BBS account owns would otherwise write wherever that account points it.
TEST_F(LinkOwnerTest, RootsLinksAndTheDirectoryOwnersLeadOnlyToFilesHandedOver) {
  const std::string ownFileReport =
      "Runtime error 5: File access denied (FILE: a symbolic link, where the game keeps a file of "
      "its own)\n";
  for (const uid_t owner : {uid_t{0}, kOtherUser}) {
    SCOPED_TRACE(owner);
    LinkBelongsTo(owner);
    ASSERT_EQ(chown(".", owner, owner), 0);
    QuietMachine m;
    EXPECT_EQ(pc::TextFile::Open(m.machine, "FILE").ReadLine(), "the target's own bytes");
    for (const Opener& opener : Openers()) {
      SCOPED_TRACE(opener.what);
      const Outcome outcome = OpenInChild(opener);
      ASSERT_TRUE(outcome.code.has_value());
      if (!opener.ownFile) {
        EXPECT_EQ(outcome.code, 0) << outcome.report;
        continue;
      }
      const bool reports = outcome.code == pc::kAccessDenied;
      EXPECT_TRUE(reports || outcome.code == ReasonCode(pc::kOwnFileLink)) << *outcome.code;
      if (reports) {
        EXPECT_EQ(outcome.report, ownFileReport);
      }
    }
    EXPECT_EQ(pc::ReplaceWholeFile(m.machine, "FILE", "new bytes"), pc::kOwnFileLink);
    EXPECT_EQ(m.Run([&] { pc::DosFile::Open(m.machine, "FILE", pc::FileMode::kReplace); }),
              pc::kAccessDenied);
    EXPECT_EQ(Target(), "the target's own bytes");
    EXPECT_TRUE(fs::is_symlink("FILE"));
  }
}

TEST_F(LinkOwnerTest, EveryLinkOfAChainIsJudged) {
  // FILE -> store/INNER, the user's own link; store/INNER -> TARGET, another user's link in a
  // directory that is not his.
  ASSERT_EQ(unlink("FILE"), 0);
  ASSERT_EQ(symlink("TARGET", "store/INNER"), 0);
  ASSERT_EQ(lchown("store/INNER", kOtherUser, kOtherUser), 0);
  ASSERT_EQ(symlink("store/INNER", "FILE"), 0);
  QuietMachine m;
  EXPECT_EQ(m.Run([&] { pc::TextFile::Open(m.machine, "FILE"); }), pc::kAccessDenied);
  ASSERT_EQ(chown("store", kOtherUser, kOtherUser), 0);
  EXPECT_EQ(pc::TextFile::Open(m.machine, "FILE").ReadLine(), "the target's own bytes");
}

// A replacement's ".new" that is there already (left by a run that was cut off, or planted as a
// link to a file the sysop's reroll would overwrite and hand over) is removed, not followed: the
// link's target keeps its bytes and its permissions.
TEST(FileOpen, APlantedNewFileIsRemovedNotFollowed) {
  ScratchDirectory dir;
  dir.WriteFile("FILE", "the old file");
  dir.WriteFile("VICTIM", "the victim's bytes");
  ASSERT_EQ(chmod("VICTIM", 0600), 0);
  ASSERT_EQ(chmod("FILE", 0644), 0);
  fs::create_symlink("VICTIM", "FILE.new");
  const std::string bulletinBuild = "BULLETIN." + std::to_string(getpid()) + ".new";
  dir.WriteFile("BULLETIN", "the old bulletin");
  ASSERT_EQ(chmod("BULLETIN", 0644), 0);
  fs::create_symlink("VICTIM", bulletinBuild);

  QuietMachine m;
  {
    pc::DosFile file = pc::DosFile::Open(m.machine, "FILE", pc::FileMode::kReplace);
    const std::string bytes = "new";
    file.Write(0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    file.Commit();
  }
  EXPECT_EQ(pc::ReplaceWholeFile(m.machine, "BULLETIN", "the new bulletin"), 0);

  EXPECT_EQ(dir.ReadFile("VICTIM"), "the victim's bytes");
  EXPECT_EQ(fs::status("VICTIM").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(dir.ReadFile("FILE"), "new");
  EXPECT_EQ(dir.ReadFile("BULLETIN"), "the new bulletin");
  for (const char* name : {"FILE", "BULLETIN"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read)
        << name;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status("FILE.new")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(bulletinBuild)));
}

// A lock file, a log or an emptied data file whose name is a link to nothing is never made through
// the link: the run stops with the report naming the file (the log, which must not end a visit,
// hands the reason back), and nothing appears where the link points.
TEST(FileOpen, NothingIsMadeThroughALinkToNothing) {
  const std::string report =
      "Runtime error 5: File access denied (FILE: a symbolic link to a file that does not exist)";
  for (const Opener& opener : Openers()) {
    const std::string what = opener.what;
    if (what != "the lock" && what != "the log" && what != "a data file made empty") continue;
    SCOPED_TRACE(what);
    ScratchDirectory dir;
    fs::create_directory("elsewhere");
    fs::create_symlink("elsewhere/MADE", "FILE");
    QuietMachine m;
    const std::optional<int> code = m.Run([&] { throw pc::ProgramExit{opener.open(m.machine)}; });
    if (what == "the log") {
      EXPECT_EQ(code, pc::kDanglingLink);
    } else {
      EXPECT_EQ(code, pc::kAccessDenied);
      EXPECT_EQ(m.console.screen, report + "\r\n");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status("elsewhere/MADE")));
    EXPECT_TRUE(fs::is_symlink("FILE"));
  }
}

// A file of the game's own with a second name (a hard link anyone may make to a file he can
// reach on the same file system) is never written in place: the other name's file would change
// with it. Read, or replaced whole by a rename, it is harmless.
TEST(FileOpen, AFileOfTwoNamesIsNeverWrittenInPlace) {
  ScratchDirectory dir;
  dir.WriteFile("VICTIM", "the victim's bytes");
  ASSERT_EQ(link("VICTIM", "FILE"), 0);
  for (const Opener& opener : Openers()) {
    SCOPED_TRACE(opener.what);
    const Outcome outcome = OpenInChild(opener);
    ASSERT_TRUE(outcome.code.has_value());
    if (!opener.ownFile || !opener.writes) {
      EXPECT_EQ(outcome.code, 0) << outcome.report;
      continue;
    }
    const bool reports = outcome.code == pc::kAccessDenied;
    EXPECT_TRUE(reports || outcome.code == ReasonCode(pc::kManyHardLinks)) << *outcome.code;
    if (reports) {
      EXPECT_EQ(outcome.report,
                "Runtime error 5: File access denied (FILE: a file with another name (a hard "
                "link) as well)\n");
    }
    EXPECT_EQ(dir.ReadFile("VICTIM"), "the victim's bytes");
  }
  QuietMachine m;
  EXPECT_EQ(pc::ReplaceWholeFile(m.machine, "FILE", "new bytes"), 0);
  EXPECT_EQ(dir.ReadFile("VICTIM"), "the victim's bytes");
  EXPECT_EQ(dir.ReadFile("FILE"), "new bytes");
}

// A missing file is missing; one that is there but cannot be opened is reported as what it is.
TEST(FileOpen, AFileThatIsThereIsNeverMissing) {
  ScratchDirectory dir;
  QuietMachine m;
  EXPECT_FALSE(pc::FileExists(m.machine, "FILE"));
  EXPECT_FALSE(pc::FileExists(m.machine, "NOWHERE\\FILE"));
  dir.WriteFile("file", "x");
  EXPECT_TRUE(pc::FileExists(m.machine, "FILE"));  // in another letter case
  fs::create_directory("DIR");
  EXPECT_EQ(m.Run([&] { pc::FileExists(m.machine, "DIR"); }), pc::kAccessDenied);
  EXPECT_EQ(m.console.screen, "Runtime error 5: File access denied (DIR: Is a directory)\r\n");
}

// A text file is read up to a megabyte: a huge file (or one that never ends) is not taken into
// memory whole.
TEST(TextFile, IsReadUpToAMegabyte) {
  ScratchDirectory dir;
  const std::string line = std::string(1023, 'x') + "\n";
  std::string text;
  for (int i = 0; i < 2048; ++i) text += line;  // two megabytes
  dir.WriteFile("BULV.DOC", text);
  QuietMachine m;
  pc::TextFile file = pc::TextFile::Open(m.machine, "BULV.DOC");
  int lines = 0;
  while (!file.AtEnd()) {
    EXPECT_EQ(file.ReadLine(2000), line.substr(0, 1023));
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<int>(pc::kMostTextBytes / line.size()));
}

}  // namespace
