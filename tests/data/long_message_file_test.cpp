// BULV.MSG longer than the block of records that a pass reads at a time: posts find their place,
// and the rewriting pass finds, frees and writes back records, on both sides of every block edge.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/message_file.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/record_image.h"

namespace {

using testing_support::InMemoryGame;
using testing_support::Message;
using testing_support::MessageFileOf;

constexpr int kRecords = 1300;  // more than two blocks of 512
constexpr int kToday = 22;      // the scripted clock's day of the month

std::vector<data::MessageRecord> Mail(int records) {
  std::vector<data::MessageRecord> mail;
  for (int k = 0; k < records; ++k) mail.push_back(Message("Bob", "Mail " + std::to_string(k), 3));
  return mail;
}

std::string RecordBytes(const std::string& file, int record) {
  return file.substr(static_cast<size_t>(record) * data::kMessageRecordSize,
                     data::kMessageRecordSize);
}

TEST(LongMessageFile, PostsFindTheirPlaceAcrossBlocks) {
  struct Case {
    const char* name;
    std::vector<size_t> freeRecords;
    std::string text;
    int mode;
    int expectedSlot;  // -1: dropped as a duplicate
  };
  const std::vector<Case> cases = {
      {"the first free record ends a block", {511, 512, 1100}, "New", data::kPostReuse, 511},
      {"the first free record opens a block", {512, 1100}, "New", data::kPostReuse, 512},
      {"a free record deep in the file", {1299}, "New", data::kPostReuse, 1299},
      {"no free record: a new one at the end", {}, "New", data::kPostReuse, kRecords},
      {"a duplicate in the very last record", {600}, "Mail 1299", data::kPostReuse, -1},
      {"a duplicate just past a block edge", {600}, "Mail 1024", data::kPostAppend, -1},
      {"appending skips the free records", {600}, "New", data::kPostAppend, kRecords},
      {"always stored, even as a duplicate", {600}, "Mail 5", data::kPostAlways, kRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryGame game;
    std::vector<data::MessageRecord> records = Mail(kRecords);
    for (size_t k : c.freeRecords) data::FreeMessage(records[k]);
    const std::string before = MessageFileOf(records);
    game.dir.WriteFile(data::kMessageFile, before);

    {
      const data::GameLock lock = data::WaitForGame(game.door);
      data::PostMessage(game.door, "Ann", c.text, c.mode, lock.Held());
    }

    const std::string after = game.dir.ReadFile(data::kMessageFile);
    if (c.expectedSlot < 0) {
      EXPECT_TRUE(after == before);
      continue;
    }
    std::string expected = before;
    const std::string post = MessageFileOf({Message("Ann", c.text, kToday)});
    if (c.expectedSlot == kRecords) {
      expected += post;
    } else {
      expected.replace(static_cast<size_t>(c.expectedSlot) * data::kMessageRecordSize,
                       data::kMessageRecordSize, post);
    }
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_TRUE(after == expected);
  }
}

TEST(LongMessageFile, RewriteToHandsOnlyTheAddressedRecordsAcrossBlocks) {
  InMemoryGame game;
  std::vector<data::MessageRecord> records = Mail(kRecords);
  const std::vector<int> forAnn = {0, 511, 512, 1023, 1024, kRecords - 1};
  for (int k : forAnn) records[static_cast<size_t>(k)].addressee.Assign("Ann");
  records[700].addressee.Assign("Anne");  // longer: not Ann's
  records[701].addressee.Assign("An");    // shorter: not Ann's either
  std::string before = MessageFileOf(records);
  // A length byte past the field: compared as 40 characters, and left as it is.
  before[800 * data::kMessageRecordSize] = static_cast<char>(255);
  game.dir.WriteFile(data::kMessageFile, before);

  std::vector<int> handed;
  const std::array<std::string, 2> addressees = {"Ann", "Carol"};
  data::RewriteMessagesTo(game.door, addressees, [&](int record, data::MessageRecord& m) {
    handed.push_back(record);
    EXPECT_EQ(m.text.Text(), "Mail " + std::to_string(record));
    if (record == 1023) return false;  // reported unchanged: not written
    data::FreeMessage(m);
    return true;
  });

  EXPECT_EQ(handed, forAnn);
  const std::string after = game.dir.ReadFile(data::kMessageFile);
  ASSERT_EQ(after.size(), before.size());
  for (int k = 0; k < kRecords; ++k) {
    const bool freed = k != 1023 && std::find(forAnn.begin(), forAnn.end(), k) != forAnn.end();
    std::string expected = RecordBytes(before, k);
    if (freed) {
      expected[0] = 0;   // the addressee's length
      expected[41] = 0;  // the text's length; the characters stay
    }
    ASSERT_TRUE(RecordBytes(after, k) == expected) << "record " << k;
  }
}

// A message file at its most records (a hole but for its first, as a sparse file is): a post that
// would add a record is dropped, and the file stays one the game reads; a free record is still
// reused.
TEST(LongMessageFile, AFileAtItsMostRecordsGrowsNoFurther) {
  constexpr off_t kFullBytes = off_t{data::kMostMessageRecords} * data::kMessageRecordSize;
  const struct {
    const char* name;
    int mode;
    bool stored;
  } cases[] = {
      {"always stored", data::kPostAlways, false},
      {"appended", data::kPostAppend, false},
      {"reusing a free record", data::kPostReuse, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryGame game;
    game.dir.WriteFile(data::kMessageFile, MessageFileOf(Mail(3)));
    ASSERT_EQ(truncate(data::kMessageFile, kFullBytes), 0);
    {
      const data::GameLock lock = data::WaitForGame(game.door);
      data::PostMessage(game.door, "Ann", "New", c.mode, lock.Held());
    }
    EXPECT_EQ(std::filesystem::file_size(data::kMessageFile), static_cast<uintmax_t>(kFullBytes));
    const std::vector<data::MessageRecord> read = data::ReadAllMessages(game.door);
    ASSERT_EQ(read.size(), static_cast<size_t>(data::kMostMessageRecords));
    const bool found = std::any_of(read.begin(), read.end(), [](const data::MessageRecord& m) {
      return m.addressee.Equals("Ann");
    });
    EXPECT_EQ(found, c.stored);
  }
}

}  // namespace
