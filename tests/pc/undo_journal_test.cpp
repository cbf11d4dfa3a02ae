// A change of several files, cut off at each of its writes as a kill cuts it (the process ends on
// the spot, nothing unwound), is undone whole by the next taker of the game; a run-time error
// undoes it at once; a change that ends leaves its writes and no journal.

#include "pc/undo_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/dos_file.h"
#include "pc/machine.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

constexpr int kKilledExit = 77;

std::string Contents(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(const char* name) { return access(name, F_OK) == 0; }

struct Files {
  std::string player;
  std::string market;
  bool operator==(const Files&) const = default;
};

const Files kBefore{"AAAABBBB", "1111"};
const Files kAfter{"AAAAXXXXYYYY", "2211"};

void Write(pc::Machine& machine, const char* name, int64_t offset, const std::string& bytes) {
  pc::DosFile file = pc::DosFile::Open(machine, name, pc::FileMode::kReadWrite);
  file.Write(offset, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The change: the other player's record overwritten, a record appended, the market written.
void Change(pc::Machine& machine) {
  const pc::UndoScope change(machine);
  Write(machine, "BULV.PLY", 4, "XXXX");
  Write(machine, "BULV.PLY", 8, "YYYY");
  Write(machine, "BULV.CMP", 0, "22");
}

// The same change with the player file built anew and renamed into its place (as the removal of a
// player does), then the market written again: a kill after the rename still undoes it whole.
void ChangeWithReplace(pc::Machine& machine) {
  const pc::UndoScope change(machine);
  Write(machine, "BULV.CMP", 0, "2");
  {
    pc::DosFile file = pc::DosFile::Open(machine, "BULV.PLY", pc::FileMode::kReplace);
    const std::string bytes = kAfter.player;
    file.Write(0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    file.Commit();
  }
  Write(machine, "BULV.CMP", 1, "2");
}

Files Read() { return {Contents("BULV.PLY"), Contents("BULV.CMP")}; }

void WriteBefore() {
  Put("BULV.PLY", kBefore.player);
  Put("BULV.CMP", kBefore.market);
}

// Runs the change in a child that ends at once, as if killed, just before its write `killAt`
// (1-based; 0: never).
std::optional<int> RunCutAt(int killAt, void (*change)(pc::Machine&) = Change) {
  testing_support::Child child({}, [killAt, change] {
    pc::NoConsole console;
    pc::MachineSetup setup;
    setup.console = &console;
    int writes = 0;
    setup.beforeFileWrite = [&](std::string_view, int64_t, std::span<const uint8_t>) {
      if (++writes == killAt) _exit(kKilledExit);
    };
    pc::Machine machine(setup);
    change(machine);
    return 0;
  });
  return child.Wait(10000);
}

// The next taker of the game, on the machine's boot `bootId` (empty: the kernel's own).
void TakeTheGame(const std::string& bootId = {}) {
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.bootId = bootId;
  pc::Machine machine(setup);
  pc::UndoLeftBehind(machine);
}

bool LeftToUndo() {
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  return pc::ChangeLeftToUndo(machine);
}

TEST(UndoJournal, AChangeCutAtAnyWriteIsUndoneWholeByTheNextTaker) {
  struct Case {
    int killAt;
    bool killed;
    void (*change)(pc::Machine&);
    bool journalLeft;  // a write of the game's files was made before the kill
  };
  // The kill after the first write's journal entry but before the write itself is the same to the
  // files as a kill before it: the beforeFileWrite seam comes before the entry. Write 2 of the
  // change with a replacement is the new file's, which is not yet the game's.
  const Case cases[] = {
      {1, true, Change, false},
      {2, true, Change, true},
      {3, true, Change, true},
      {0, false, Change, false},
      {2, true, ChangeWithReplace, true},
      {3, true, ChangeWithReplace, true},
      {0, false, ChangeWithReplace, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.killAt) + (c.change == Change ? "" : " with a replacement"));
    testing_support::ScratchDirectory dir;
    WriteBefore();
    const std::optional<int> code = RunCutAt(c.killAt, c.change);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, c.killed ? kKilledExit : 0);
    EXPECT_EQ(LeftToUndo(), c.journalLeft);
    TakeTheGame();
    EXPECT_EQ(Read(), c.killed ? kBefore : kAfter);
    EXPECT_FALSE(LeftToUndo());
  }
}

TEST(UndoJournal, ARunTimeErrorUndoesTheChangeAtOnce) {
  testing_support::ScratchDirectory dir;
  WriteBefore();
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  EXPECT_THROW(
      {
        const pc::UndoScope change(machine);
        Write(machine, "BULV.PLY", 4, "XXXX");
        Write(machine, "BULV.PLY", 8, "YYYY");
        Write(machine, "BULV.MSG", 0, "lost");  // no such file: the run ends here
      },
      pc::ProgramExit);
  EXPECT_EQ(Read(), kBefore);
  EXPECT_FALSE(LeftToUndo());
}

TEST(UndoJournal, TheJournalIsTheAccountsAloneAndAnEntryCutOffIsLeftOut) {
  testing_support::ScratchDirectory dir;
  WriteBefore();
  ASSERT_EQ(RunCutAt(3), kKilledExit);
  struct stat info {};
  ASSERT_EQ(stat(pc::kUndoJournalFile, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A third entry cut off, as a power cut while it was written leaves it (its write was never
  // made): the first part of the second entry written again after the records end.
  std::string journal = Contents(pc::kUndoJournalFile);
  const size_t end = journal.find_last_not_of('\0') + 1;
  const std::string copied = journal.substr(96, 30);  // where the first entry begins
  journal.replace(end, copied.size(), copied);
  Put(pc::kUndoJournalFile, journal);
  TakeTheGame();
  EXPECT_EQ(Read(), kBefore);
  EXPECT_FALSE(LeftToUndo());
}

// Changes marked done stay done while the machine runs on; after a restart any of their writes may
// have been lost, so every change since the journal was last settled is undone, and the files are
// as they were when it was. A settled journal takes nothing back.
TEST(UndoJournal, AfterARestartTheFilesGoBackToTheLastSettling) {
  const auto play = [](bool settleBetween) {
    testing_support::Child child({}, [settleBetween] {
      pc::NoConsole console;
      pc::MachineSetup setup;
      setup.console = &console;
      setup.bootId = "first boot";
      pc::Machine machine(setup);
      {
        const pc::UndoScope change(machine);
        Write(machine, "BULV.CMP", 0, "2");
      }
      if (settleBetween) pc::SettleJournal(machine);
      Change(machine);
      return 0;
    });
    return child.Wait(10000);
  };
  struct Case {
    bool settleBetween;
    std::string bootAfter;
    Files expected;
  };
  const Case cases[] = {
      {false, "first boot", kAfter},
      {false, "second boot", kBefore},
      {true, "second boot", {kBefore.player, "2111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bootAfter + (c.settleBetween ? ", settled between" : ""));
    testing_support::ScratchDirectory dir;
    WriteBefore();
    ASSERT_EQ(play(c.settleBetween), 0);
    EXPECT_EQ(Read(), kAfter);
    TakeTheGame(c.bootAfter);
    EXPECT_EQ(Read(), c.expected);
    TakeTheGame(c.bootAfter);  // undone once: the next taker finds nothing more to undo
    EXPECT_EQ(Read(), c.expected);
  }
}

// A write of the bytes a file holds already is no write: nothing journaled, nothing to undo.
TEST(UndoJournal, AWriteThatChangesNothingIsNotMade) {
  testing_support::ScratchDirectory dir;
  WriteBefore();
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  int writes = 0;
  setup.beforeFileWrite = [&](std::string_view, int64_t, std::span<const uint8_t>) { ++writes; };
  pc::Machine machine(setup);
  {
    const pc::UndoScope change(machine);
    Write(machine, "BULV.PLY", 0, "AAAA");
  }
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(Exists(pc::kUndoJournalFile));
  EXPECT_EQ(Read(), kBefore);
}

// A journal an earlier build left behind (entries without a header, each of a change not done) is
// undone whole by the next taker, and the journal begins anew.
TEST(UndoJournal, AnEarlierBuildsJournalIsUndoneWhole) {
  testing_support::ScratchDirectory dir;
  Put("BULV.PLY", kAfter.player);
  Put("BULV.CMP", kAfter.market);
  const auto entry = [](const std::string& name, int64_t offset, int64_t sizeBefore,
                        const std::string& previous) {
    std::string bytes = "JNL1";
    const auto put = [&bytes](const auto value) {
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(static_cast<uint16_t>(name.size()));
    bytes += name;
    put(offset);
    put(sizeBefore);
    put(static_cast<uint32_t>(previous.size()));
    bytes += previous;
    uint32_t hash = 2166136261U;  // FNV-1a of all of it
    for (const char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619U;
    put(hash);
    return bytes;
  };
  Put(pc::kUndoJournalFile, entry("BULV.PLY", 4, 8, "BBBB") + entry("BULV.CMP", 0, 4, "11"));
  EXPECT_TRUE(LeftToUndo());
  TakeTheGame();
  EXPECT_EQ(Read(), kBefore);
  EXPECT_FALSE(LeftToUndo());
}

TEST(UndoJournal, ALinkInPlaceOfTheJournalIsNotFollowed) {
  testing_support::ScratchDirectory dir;
  WriteBefore();
  Put("VICTIM", "untouched");
  ASSERT_EQ(symlink("VICTIM", pc::kUndoJournalFile), 0);
  EXPECT_THROW(TakeTheGame(), pc::ProgramExit);  // a journal that is a link is refused
  EXPECT_EQ(Contents("VICTIM"), "untouched");
  EXPECT_EQ(Read(), kBefore);
}

}  // namespace
