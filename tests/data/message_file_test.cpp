// BULV.MSG: where a post goes, which posts are dropped, expiry and freeing, and the helpers.

#include "data/message_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/history_file.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/record_image.h"

namespace {

using testing_support::Filled;
using testing_support::InMemoryGame;
using testing_support::Message;
using testing_support::MessageFileOf;

constexpr int kToday = 22;  // the scripted clock's day of the month

struct Stored {
  std::string addressee;
  std::string text;
  int day;
  bool operator==(const Stored&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Stored& s) {
  return os << "{" << s.addressee << " | " << s.text << " | " << s.day << "}";
}

const data::MessageRecord kFree = Message("", "", 3);

TEST(PostMessage, WhereEachPostGoes) {
  struct Post {
    std::string addressee;
    std::string text;
    int mode;
  };
  struct Case {
    const char* name;
    std::vector<data::MessageRecord> before;
    std::vector<Post> posts;
    std::vector<Stored> after;
  };
  const auto news = Message("NEWS", "Welcome", 1);
  const auto bob = Message("Bob", "Hello", 5);
  const auto a = Message("A", "a", 5);
  const auto b = Message("B", "b", 5);
  const std::string name25 = Filled("Twentyfive", 25);
  const std::vector<Case> cases = {
      {"the same news twice leaves one record",
       {news},
       {{"NEWS", "Crash", 1}, {"NEWS", "Crash", 1}},
       {{"NEWS", "Welcome", 1}, {"NEWS", "Crash", kToday}}},
      {"the same text to another addressee is dropped",
       {news, bob},
       {{"Carol", "Hello", 1}, {"Carol", "Hello", 2}},
       {{"NEWS", "Welcome", 1}, {"Bob", "Hello", 5}}},
      {"an empty text is dropped while a free record exists",
       {news, kFree, bob},
       {{"Bob", "", 1}},
       {{"NEWS", "Welcome", 1}, {"", "", 3}, {"Bob", "Hello", 5}}},
      {"an empty text is stored when no record is free",
       {news, bob},
       {{"Carol", "", 1}},
       {{"NEWS", "Welcome", 1}, {"Bob", "Hello", 5}, {"Carol", "", kToday}}},
      {"mode 1 reuses the first free record from 1",
       {news, a, kFree, b, kFree},
       {{"Carol", "Hi", 1}},
       {{"NEWS", "Welcome", 1},
        {"A", "a", 5},
        {"Carol", "Hi", kToday},
        {"B", "b", 5},
        {"", "", 3}}},
      {"mode 2 appends even with a free record",
       {news, a, kFree, b, a},
       {{"Carol", "Hi", 2}},
       {{"NEWS", "Welcome", 1},
        {"A", "a", 5},
        {"", "", 3},
        {"B", "b", 5},
        {"A", "a", 5},
        {"Carol", "Hi", kToday}}},
      {"record 0 is never reused",
       {kFree, a, b},
       {{"Carol", "Hi", 1}},
       {{"", "", 3}, {"A", "a", 5}, {"B", "b", 5}, {"Carol", "Hi", kToday}}},
      {"mode 3 is always stored, at the end",
       {news, kFree, Message("X+", "Lost", 4)},
       {{"X+", "Lost", 3}, {"Y+", "", 3}},
       {{"NEWS", "Welcome", 1},
        {"", "", 3},
        {"X+", "Lost", 4},
        {"X+", "Lost", kToday},
        {"Y+", "", kToday}}},
      {"the addressee is cut to 25 characters",
       {news},
       {{name25 + "+", "Notice", 1}, {Filled("Thirtycharacters", 30), "Other", 1}},
       {{"NEWS", "Welcome", 1},
        {name25, "Notice", kToday},
        {Filled("Thirtycharacters", 25), "Other", kToday}}},
      {"the text is cut to 70 before the duplicate test",
       {news},
       {{"Bob", Filled("Long text ", 80), 1}, {"Carol", Filled("Long text ", 75), 1}},
       {{"NEWS", "Welcome", 1}, {"Bob", Filled("Long text ", 70), kToday}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryGame game;
    game.dir.WriteFile(data::kMessageFile, MessageFileOf(c.before));
    const data::GameLock lock = data::WaitForGame(game.door);
    for (const Post& p : c.posts) {
      data::PostMessage(game.door, p.addressee, p.text, p.mode, lock.Held());
    }
    std::vector<Stored> after;
    for (const data::MessageRecord& m : data::ReadAllMessages(game.door)) {
      after.push_back({m.addressee.Text(), m.text.Text(), m.postedDay});
    }
    EXPECT_EQ(after, c.after);
  }
}

TEST(PostMessage, ThePostedDayIsTodays) {
  InMemoryGame game;
  game.clock.SetDate(2027, 1, 31);
  game.dir.WriteFile(data::kMessageFile, MessageFileOf({Message("NEWS", "Welcome", 1)}));
  const data::GameLock lock = data::WaitForGame(game.door);
  data::PostMessage(game.door, "ALL", "Hi all", data::kPostReuse, lock.Held());
  EXPECT_EQ(data::ReadAllMessages(game.door).at(1).postedDay, 31);
}

TEST(MessageExpired, TwoDaysByTheDayOfTheMonth) {
  struct Case {
    const char* addressee;
    int posted;
    int today;
    bool expired;
  };
  const std::vector<Case> cases = {
      {"NEWS", 10, 10, false}, {"NEWS", 10, 11, false}, {"NEWS", 10, 12, true},
      {"NEWS", 10, 25, true},  {"NEWS", 10, 9, false},  {"NEWS", 5, 3, false},
      {"NEWS", 30, 31, false}, {"NEWS", 30, 1, true},   {"NEWS", 30, 2, true},
      {"NEWS", 30, 3, false},  {"NEWS", 27, 1, true},   {"NEWS", 26, 1, false},
      {"NEWS", 29, 31, true},  {"ALL", 10, 12, true},   {"ALL", 10, 11, false},
      {"Bob", 10, 20, false},  {"Bob+", 30, 1, false},  {"news", 10, 20, false},
      {"", 1, 20, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(data::MessageExpired(Message(c.addressee, "text", c.posted), c.today), c.expired)
        << c.addressee << " posted " << c.posted << " read " << c.today;
  }
}

TEST(MessageFile, FreeKeepsTheDayAndTheOldCharacters) {
  data::MessageRecord m = Message("Bob", "Hello", 7);
  data::FreeMessage(m);
  EXPECT_TRUE(m.addressee.Empty());
  EXPECT_TRUE(m.text.Empty());
  EXPECT_EQ(m.postedDay, 7);
  EXPECT_EQ(m.text.chars[0], 'H');
}

TEST(MessageFile, RewriteWritesOnlyTheChangedRecords) {
  InMemoryGame game;
  std::string file = MessageFileOf(
      {Message("NEWS", "Welcome", 1), Message("Bob", "Hi", 2), Message("Ann", "Yo", 2)});
  file[2 * data::kMessageRecordSize] = static_cast<char>(255);  // Ann's damaged length byte
  game.dir.WriteFile(data::kMessageFile, file);
  data::RewriteMessages(game.door, [](int record, data::MessageRecord& m) {
    if (record != 1) return false;
    data::FreeMessage(m);
    return true;
  });
  const std::string after = game.dir.ReadFile(data::kMessageFile);
  ASSERT_EQ(after.size(), file.size());
  EXPECT_EQ(after.substr(0, 113), file.substr(0, 113));
  EXPECT_EQ(after.substr(226), file.substr(226));  // not rewritten: the 255 stays
  EXPECT_EQ(after[113], '\0');
  EXPECT_EQ(after[113 + 41], '\0');
  EXPECT_EQ(after.substr(114, 2), "Bo");  // freeing keeps the characters
}

TEST(MessageFile, WriteInPlaceAndCreate) {
  InMemoryGame game;
  data::CreateMessageFile(game.door, Message("NEWS", "Welcome To Bullvane Version 3.00", 1));
  EXPECT_EQ(game.dir.ReadFile(data::kMessageFile).size(),
            static_cast<size_t>(data::kMessageRecordSize));
  data::WriteMessageRecord(game.door, 0, Message("ALL", "Changed", 4));
  const auto all = data::ReadAllMessages(game.door);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].addressee.Text(), "ALL");
  EXPECT_EQ(all[0].text.Text(), "Changed");
  EXPECT_EQ(all[0].postedDay, 4);
  // A message record is only ever written in place.
  EXPECT_EQ(game.Run([&] { data::WriteMessageRecord(game.door, 1, Message("X", "y", 1)); }),
            pc::kDiskReadError);
  EXPECT_EQ(game.dir.ReadFile(data::kMessageFile).size(),
            static_cast<size_t>(data::kMessageRecordSize));
}

TEST(HistoryFile, LinesCutTo80) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"one\r\ntwo\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"\n\n", {"", ""}},
      {Filled("0123456789", 95) + "\nnext", {Filled("0123456789", 80), "next"}},
  };
  for (const Case& c : cases) {
    InMemoryGame game;
    game.dir.WriteFile(data::kHistoryFile, c.file);
    EXPECT_EQ(data::ReadHistoryLines(game.door), c.lines) << c.file;
  }
}

}  // namespace
