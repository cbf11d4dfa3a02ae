// The files of a game of several callers: the sysop's BULVNODE.CFG, the seats BULVSEAT.nn and the
// shared values BULVNODE.DAT.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "data/game_snapshot.h"
#include "data/node_setting.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/shared_session.h"
#include "data/whole_game.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"

namespace {

// One text of BULVNODE.CFG and what parsing it must give. Where `problem` is true the parser must
// also explain itself, and `callers` is then 1, so a bad setting still yields a usable number.
struct SettingCase {
  std::string text;
  int callers;
  bool problem;
};

TEST(NodeSetting, TheTextOfTheFile) {
  // Blank text counts as one caller without complaint, and white space around the number is
  // ignored. A leading zero passes in "05", but "0004" is refused although its value is in range;
  // so are signs, a trailing point and a second number, even on a line of its own.
  const SettingCase cases[] = {
      {"", 1, false},      {"\r\n", 1, false},   {"   \n", 1, false},
      {"1", 1, false},     {"4\r\n", 4, false},  {"  16  \r\n", 16, false},
      {"99\n", 99, false}, {"05\n", 5, false},   {"\t7\t\n\n", 7, false},
      {"0\r\n", 1, true},  {"100\r\n", 1, true}, {"four\r\n", 1, true},
      {"+5\r\n", 1, true}, {"5 6\r\n", 1, true}, {"4\r\n4\r\n", 1, true},
      {"-1\r\n", 1, true}, {"4.\r\n", 1, true},  {"0004\r\n", 1, true},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const data::NodeSetting setting = data::ParseNodeSetting(c.text);
    EXPECT_EQ(setting.callers, c.callers);
    EXPECT_EQ(!setting.problem.empty(), c.problem) << setting.problem;
  }
  // The message quotes the text without its line end.
  EXPECT_EQ(data::ParseNodeSetting("four\r\n").problem,
            "BULVNODE.CFG holds \"four\", not a number of callers from 1 to 99");
}

TEST(NodeSetting, AMissingFileIsOneCallerAndAnUnreadableOneSaysSo) {
  testing_support::InMemoryGame game;
  EXPECT_EQ(data::ReadNodeSetting(game.door).callers, 1);
  EXPECT_EQ(data::ReadNodeSetting(game.door).problem, "");

  // A directory under the file's name makes the read fail in a way that differs from a missing
  // file: still one caller, but with a problem to report. It has to be removed again before the
  // write below can create the file.
  ASSERT_EQ(mkdir("BULVNODE.CFG", 0755), 0);  // there, but no file to read
  const data::NodeSetting setting = data::ReadNodeSetting(game.door);
  EXPECT_EQ(setting.callers, 1);
  // Only the start is compared, since the rest is the reason for the failure.
  EXPECT_EQ(setting.problem.rfind("cannot read BULVNODE.CFG: ", 0), 0u) << setting.problem;
  rmdir("BULVNODE.CFG");

  EXPECT_EQ(data::WriteNodeSetting(game.door, 12), 0);
  EXPECT_EQ(game.dir.ReadFile("BULVNODE.CFG"), "12\r\n");
  EXPECT_EQ(data::ReadNodeSetting(game.door).callers, 12);
}

TEST(SharedSession, RoundTripsAndReadsFreshWhenMissingOrForeign) {
  testing_support::InMemoryGame game;
  const data::GameLock lock = data::WaitForGame(game.door);
  const data::LockHeld& held = lock.Held();
  EXPECT_EQ(data::ReadSharedSession(game.door, held), data::SharedSession{});

  data::SharedSession shared;
  shared.visitsBegun = 70000;
  shared.trades = 123456;
  shared.collapsed[3] = 1;
  shared.bankrupt[3] = 1;
  shared.bankrupt[17] = 1;
  for (int k = 0; k < data::kNoteSlots; ++k) {
    shared.notes.push_back({static_cast<uint32_t>(k + 5), k + 1, "Sender " + std::to_string(k),
                            std::string(60, static_cast<char>('a' + k % 26))});
  }
  data::WriteSharedSession(game.door, shared, held);
  EXPECT_EQ(game.dir.ReadFile(data::kSharedSessionFile).size(),
            static_cast<size_t>(data::kSharedSessionSize));
  EXPECT_EQ(data::ReadSharedSession(game.door, held), shared);
  EXPECT_TRUE(data::NoteWaitingFor(game.door, 5));
  EXPECT_FALSE(data::NoteWaitingFor(game.door, 4));

  game.dir.WriteFile(data::kSharedSessionFile, "not a shared session");
  EXPECT_EQ(data::ReadSharedSession(game.door, held), data::SharedSession{});
  EXPECT_FALSE(data::NoteWaitingFor(game.door, 5));
}

TEST(Seats, PresenceRoundTripsInItsRecord) {
  // The numbers all differ, so two fields swapped in the record would show.
  const data::Presence presence{7, 12, 99999, 4242, 1'500'000'000, "Alice Smith", "Purchase"};
  std::array<uint8_t, data::kPresenceRecordSize> bytes{};
  data::EncodePresence(presence, bytes.data());
  const std::optional<data::Presence> back = data::DecodePresence(bytes.data(), 7);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->node, 12);
  EXPECT_EQ(back->visit, 99999u);
  EXPECT_EQ(back->processId, 4242u);
  EXPECT_EQ(back->startedSeconds, 1'500'000'000u);
  EXPECT_EQ(back->name, "Alice Smith");
  EXPECT_EQ(back->doing, "Purchase");
  // A record of zeros decodes to no caller at all, not to one with an empty name.
  std::array<uint8_t, data::kPresenceRecordSize> empty{};
  EXPECT_FALSE(data::DecodePresence(empty.data(), 1));
}

// A seat is held by its lock alone: the lowest free one is taken, a held one is passed over, one
// let go is free at once (whatever its file still says).
TEST(Seats, TakenFromTheLowestFreeAndFreeAsSoonAsLetGo) {
  testing_support::InMemoryGame game;
  const data::GameLock lock = data::WaitForGame(game.door);
  const data::LockHeld& held = lock.Held();
  EXPECT_FALSE(data::AnySeatHeld(game.door));
  std::optional<data::Seat> first = data::TakeFreeSeat(game.door, 3, held);
  std::optional<data::Seat> second = data::TakeFreeSeat(game.door, 3, held);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->number(), 1);
  EXPECT_EQ(second->number(), 2);
  first->Show(game.door, {1, 1, 10, 1, 0, "Alice", "At The Prompt"});
  second->Show(game.door, {2, 2, 11, 1, 0, "Bob", "Sell"});
  EXPECT_TRUE(data::AnySeatHeld(game.door));

  std::vector<data::Presence> present = data::PresentCallers(game.door, 3, held);
  ASSERT_EQ(present.size(), 2u);
  EXPECT_EQ(present[0].name, "Alice");
  EXPECT_EQ(present[1].doing, "Sell");
  EXPECT_EQ(data::PresentCallers(game.door, 1, held).size(), 1u) << "seats beyond the setting";

  first.reset();
  present = data::PresentCallers(game.door, 3, held);
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0].name, "Bob");
  std::optional<data::Seat> third = data::TakeFreeSeat(game.door, 2, held);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->number(), 1) << "the freed seat";
  EXPECT_FALSE(data::TakeFreeSeat(game.door, 2, held)) << "every seat taken";
  second.reset();
  third.reset();
  EXPECT_FALSE(data::AnySeatHeld(game.door));
  EXPECT_EQ(game.dir.ReadFile("BULVSEAT.01").size(),
            static_cast<size_t>(data::kPresenceRecordSize));
}

TEST(Seats, SecondsSince1980) {
  testing_support::InMemoryGame game;
  game.clock.SetDate(1980, 1, 1);
  game.clock.SetTime(0, 1, 2);
  EXPECT_EQ(data::SecondsSince1980(game.door), 62u);
  // 22 December is the 356th day of 2026, and only the 355 whole days before it count.
  game.clock.SetDate(2026, 12, 22);
  game.clock.SetTime(12, 0, 0);
  // 46 years of which 12 leap (1980 .. 2024), then 355 days of 2026.
  EXPECT_EQ(data::SecondsSince1980(game.door), (46u * 365 + 12 + 355) * 86400 + 12 * 3600);
}

}  // namespace

// The whole game for one program (a visit of one caller at a time, the reroll, the sysop's
// changes): refused while another program holds the game lock, and while any seat is held, whether
// or not the shared values' file is there; the lock of a refusal is let go.
TEST(WholeGame, RefusedWhileTheLockOrASeatIsHeld) {
  struct Case {
    const char* what;
    bool lockHeld;
    bool seatHeld;
    bool sharedFile;
    std::optional<data::InUse> refused;
  };
  const Case cases[] = {
      {"nobody else", false, false, false, std::nullopt},
      {"only the shared file", false, false, true, std::nullopt},
      {"the lock held", true, false, false, data::InUse::kLocked},
      {"a seat held", false, true, true, data::InUse::kSeatsHeld},
      {"a seat held, no shared file", false, true, false, data::InUse::kSeatsHeld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::InMemoryGame game;
    std::optional<data::Seat> seat;
    {
      const data::GameLock setUp = data::WaitForGame(game.door);
      if (c.sharedFile) data::WriteSharedSession(game.door, data::SharedSession{}, setUp.Held());
      if (c.seatHeld) seat = data::TakeFreeSeat(game.door, 4, setUp.Held());
    }
    std::optional<data::GameLock> other;
    if (c.lockHeld) other = data::LockGame(game.door);

    data::WholeGame whole = data::TakeWholeGame(game.door);
    EXPECT_EQ(whole.lock.has_value(), !c.refused);
    if (c.refused) {
      EXPECT_EQ(whole.inUse, *c.refused);
    }
    whole.lock.reset();
    other.reset();
    seat.reset();
    EXPECT_TRUE(data::TakeWholeGame(game.door).lock) << "nothing is left held";
  }
}

namespace {

// What another program (or a damaged file) left in a seat record or a note is read as text a
// caller may be shown: control bytes are dropped, and a length byte past its field is cut to it.
TEST(NodeFiles, SeatRecordsAndNotesAreReadAsPlainText) {
  std::array<uint8_t, data::kPresenceRecordSize> seat{};
  data::EncodePresence({1, 1, 10, 4242, 0, "Alice", "Sell"}, seat.data());
  constexpr size_t kNameAt = 23;   // after the tag, the node, the visit, the process, the start
  constexpr size_t kDoingAt = 64;  // after the name's 41 bytes
  const std::string name(
      "Al\x1b[2J\x07i\x00"
      "ce",
      11);
  seat[kNameAt] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), seat.begin() + kNameAt + 1);
  seat[kDoingAt] = 255;  // past the field's 30 characters
  std::fill(seat.begin() + kDoingAt + 1, seat.end(), static_cast<uint8_t>('x'));
  seat[kDoingAt + 1] = 0x00;
  seat[kDoingAt + 2] = 0x1b;
  const std::optional<data::Presence> presence = data::DecodePresence(seat.data(), 1);
  ASSERT_TRUE(presence);
  EXPECT_EQ(presence->name, "Al[2Jice");
  EXPECT_EQ(presence->doing, std::string(data::kDoingChars - 2, 'x'));

  data::SharedSession shared;
  shared.notes.push_back({7, 2, "Bob\x07", std::string("Hi\x1b[5m\x00 there\x1b", 14)});
  std::vector<uint8_t> bytes(static_cast<size_t>(data::kSharedSessionSize));
  data::EncodeSharedSession(shared, bytes.data());
  const std::optional<data::SharedSession> back =
      data::DecodeSharedSession(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->notes.size(), 1u);
  EXPECT_EQ(back->notes[0].fromName, "Bob");
  EXPECT_EQ(back->notes[0].text, "Hi[5m there");
}

// A file that says it holds 64 MB, all of it a hole: each place that reads a file of the game whole
// refuses it by its size, before a byte is read.
void MakeSparse(const char* name) {
  constexpr off_t kSparseBytes = off_t{64} << 20;
  const int fd = open(name, O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSparseBytes), 0);
  close(fd);
}

TEST(NodeFiles, AHugeSparseFileIsRefusedBeforeItIsRead) {
  testing_support::InMemoryGame game;
  const std::string tooLarge = pc::FileErrorReason(pc::kTooLarge);

  MakeSparse(data::kNodeSettingFile);
  const data::NodeSetting setting = data::ReadNodeSetting(game.door);
  EXPECT_EQ(setting.callers, 1);
  EXPECT_EQ(setting.problem, "cannot read BULVNODE.CFG: " + tooLarge);
  ASSERT_EQ(unlink(data::kNodeSettingFile), 0);

  MakeSparse(data::kSharedSessionFile);
  EXPECT_FALSE(data::NoteWaitingFor(game.door, 1));
  int error = 0;
  EXPECT_FALSE(pc::ReadWholeFile(game.machine, data::kSharedSessionFile,
                                 static_cast<size_t>(data::kSharedSessionSize), &error));
  EXPECT_EQ(error, pc::kTooLarge);

  {
    const data::GameLock lock = data::WaitForGame(game.door);
    std::optional<data::Seat> seat = data::TakeFreeSeat(game.door, 2, lock.Held());
    ASSERT_TRUE(seat);
    seat->Show(game.door, {1, 1, 10, 1, 0, "Alice", "At The Prompt"});
    MakeSparse("BULVSEAT.01");
    EXPECT_TRUE(data::PresentCallers(game.door, 2, lock.Held()).empty());
  }

  testing_support::GameFiles::Fresh().Write();
  MakeSparse(data::kPlayerFile);
  std::string problem;
  EXPECT_FALSE(data::ReadGameSnapshot(game.door, &problem));
  EXPECT_EQ(problem, "BULV.PLY: " + tooLarge);
}

}  // namespace
