// Messages and news: what a caller reads at the start of a visit, and what he writes at its end.

#include "game/messages.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/history_file.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace players_test {
namespace {

using testing_support::FileOf;
using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::Message;
using testing_support::MessagesWith;
using testing_support::Occurrences;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;
using testing_support::ScreenLines;
using testing_support::SentBytes;

// Mid-month on purpose for the day arithmetic: yesterday and the day before, 14 and 13, stay in
// the same month.
constexpr int kToday = 15;

// Most tests log a caller in with Start, post with Send, read with Show, and then compare the
// screen with the message file. The sentinel is record 1, so Alice is player 2 and Bob player 3.
// Start also writes the files, so a test fills in its records before calling it.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { game.clock.SetDate(2027, 3, kToday); }

  void Start(const std::string& caller = "Alice") { LogIn(game, files, caller); }
  // The one space answers the [PRESS SPACE] that closes the listing.
  void Show() {
    RunDialog(game, " ", [&] { game::ShowMessages(game.session); });
  }
  // The keys hold the whole dialog: the player's number with Enter, then the text with Enter.
  void Send(std::string_view keys) {
    RunDialog(game, keys, [&] { game::SendMessage(game.session); });
  }

  GameFiles files = GameWith({"Alice", "Bob"});
  InMemoryGame game{{.pacedKeys = true}};
};

TEST_F(MessagesTest, ShowsWhatIsDueAndFreesWhatIsReadOrExpired) {
  data::MessageRecord spare = Message("Old Name", "old text", 3);
  spare.addressee.length = 0;  // a free record still holding old characters
  spare.text.length = 0;
  // The records cover each way a message can be treated. NEWS and ALL are for everyone and stay
  // until they expire; personal messages and notices, marked by a plus after the name, are freed
  // once read. The personal ones of days 10 and 12 are shown on day 15, so the two-day limit does
  // not apply to them.
  files.messages = {
      Message("NEWS", data::kWelcomeText, 1),                 // 0: expired
      Message("NEWS", "News of today", kToday),               // 1
      Message("Alice", "Hi Alice", 10),                       // 2: personal
      Message("NEWS", "News of yesterday", kToday - 1),       // 3
      Message("NEWS", "Older news", kToday - 2),              // 4: expired
      Message("Bob+", "Alice Examined Your Stats.", kToday),  // 5: someone else's
      Message("ALL", "Hello everybody", kToday),              // 6
      Message("Alice+", "Bob Sent You $  5 ", 12),            // 7: notice
      Message("Alice", "", kToday),                           // 8: an empty personal message
      spare,                                                  // 9
      Message("ALL", "Old hello", kToday - 2),                // 10: expired
      Message("alice", "Not for Alice", kToday),              // 11: names are case-sensitive
  };
  Start();
  // Cleared so that the check at the end proves ShowMessages sets the day itself.
  game.session.today = 0;
  Show();

  // Items come in record order whatever their kind, and the empty personal message still gets its
  // arrow.
  EXPECT_EQ(ScreenLines(game.TakeScreen()), (std::vector<std::string>{
                                                "",
                                                "Messages and News",
                                                "-----------------",
                                                "---===> News of today",
                                                "---===> Hi Alice",
                                                "---===> News of yesterday",
                                                "---===> Hello everybody",
                                                "---===> Bob Sent You $  5 ",
                                                "---===> ",
                                                "",
                                                "[PRESS SPACE]",
                                            }));

  std::vector<data::MessageRecord> expected = files.messages;
  // Freed are the expired 0, 4 and 10 and the messages Alice has read, 2, 7 and 8. Record 5 is
  // kept for Bob, 11 for the differently spelled name, and 1, 3 and 6 for other callers.
  for (size_t freed : {0u, 2u, 4u, 7u, 8u, 10u}) {
    // Freeing sets just the two lengths to zero. The old characters and the day stay, and since
    // the file is compared byte for byte, wiping them would fail the test.
    expected[freed].addressee.length = 0;
    expected[freed].text.length = 0;
  }
  EXPECT_EQ(game.dir.ReadFile(data::kMessageFile),
            FileOf(expected, data::kMessageRecordSize, data::EncodeMessageRecord));
  EXPECT_EQ(game.session.today, kToday);
}

// The pass cut short on the way (a file that cannot be written ends the run there): the records
// freed before it stay freed, and what was shown is not shown again at the next visit.
TEST(MessagesCutShort, WhatWasShownStaysFreed) {
  // Declared before the game because the hook refers to it for as long as the game lives.
  int writes = 0;
  InMemoryGame game{
      {.pacedKeys = true,
       .beforeFileWrite = [&](std::string_view name, int64_t, std::span<const uint8_t>) {
         // Other files pass the name test first and are not counted. The first freed record
         // reaches the disk; the second write throws before anything is stored.
         if (name == data::kMessageFile && ++writes == 2) throw pc::ProgramExit{101};
       }}};
  game.clock.SetDate(2027, 3, kToday);
  GameFiles files = GameWith({"Alice", "Bob"});
  files.messages = {Message("Alice", "First for Alice", kToday),
                    Message("Alice", "Second for Alice", kToday),
                    Message("Alice", "Third for Alice", kToday)};
  LogIn(game, files, "Alice");
  game.TypeKeys(" ");
  // Run hands back the exit code of the broken-off run, which shows that the hook did fire.
  EXPECT_EQ(game.Run([&] { game::ShowMessages(game.session); }), 101);
  // Read from disk, since the state in memory is lost with the run. One record freed and two kept
  // shows that records are written one by one and not together at the end.
  const std::vector<data::MessageRecord> after = GameFiles::Read().messages;
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].addressee.length, 0) << "the first message was shown: it stays freed";
  EXPECT_TRUE(after[1].addressee.Equals("Alice"));
  EXPECT_TRUE(after[2].addressee.Equals("Alice"));
}

// News lives two days, counted by the day of the month only.
TEST_F(MessagesTest, NewsExpiresTwoDaysAfterItWasPosted) {
  // Within a month, an item of day 10 is read on the 10th and 11th and gone on the 12th, as 12 -
  // 10 = 2. Across a month's end the day number falls back: an item of day 30 is gone on the 1st
  // and 2nd but shown on the 3rd, and one of day 26 is still shown on the 1st. An item of day 5
  // read on the 3rd is shown too.
  const struct {
    int posted, month, today;
    bool shown;
  } cases[] = {
      {10, 3, 10, true}, {10, 3, 11, true}, {10, 3, 12, false}, {10, 3, 25, false},
      {30, 1, 31, true}, {30, 2, 1, false}, {30, 2, 2, false},  {30, 4, 3, true},
      {26, 4, 1, true},  {27, 4, 2, false}, {5, 4, 3, true},
  };
  for (const auto& c : cases) {
    files.messages = {Message("NEWS", "Item", c.posted)};
    game.clock.SetDate(2027, c.month, c.today);
    // Logs in anew for each case, which puts the case's single record on file under the new date.
    Start();
    Show();
    const std::string label = std::to_string(c.posted) + " read on " + std::to_string(c.today);
    EXPECT_EQ(ScreenHasLine(game.TakeScreen(), "---===> Item"), c.shown) << label;
    // Hidden and freed go together: an item that is not shown must have been freed in the same
    // pass.
    EXPECT_EQ(GameFiles::Read().messages.at(0).addressee.Empty(), !c.shown) << label;
  }
}

TEST_F(MessagesTest, ColoursOfNewsNoticesAndPlayersMessages) {
  // Colours are checked on a remote caller's line, so this test builds its own game and leaves the
  // fixture's unused.
  InMemoryGame remote({.remote = true});
  remote.clock.SetDate(2027, 3, kToday);
  files.messages = {Message("NEWS", "N", kToday), Message("ALL", "A", kToday),
                    Message("Alice", "P", kToday), Message("Alice+", "Q", kToday)};
  LogIn(remote, files, "Alice", /*ansi=*/true);
  // Made after the login, so that the expected bytes start from the same bright state as the
  // door's output.
  SentBytes expected(remote.door.brightState);
  RunDialog(remote, " ", [&] { game::ShowMessages(remote.session); });

  expected.LineEnd().Colour(0).Text("Messages and News").LineEnd();
  expected.Colour(3).Text("-----------------").LineEnd();
  // The arrow's colour tells the kinds apart: 6 for news and notices, 3 for messages written by
  // players. The text is colour 2 in all four.
  const std::vector<std::pair<int, std::string>> items = {{6, "N"}, {3, "A"}, {3, "P"}, {6, "Q"}};
  for (const auto& [arrow, text] : items) {
    expected.Colour(arrow).Text("---===> ").Colour(2).Text(text).LineEnd();
  }
  expected.LineEnd();
  expected.Colour(2).Text("[").Colour(4).Text("PRESS SPACE").Colour(2).Text("]").Colour(0);
  // "[PRESS SPACE]" has 13 characters, 1 + 11 + 1, and each is rubbed out by a backspace, a blank
  // and a backspace.
  for (int i = 0; i < 13; ++i) expected.Text("\b \b");
  EXPECT_EQ(remote.TakeSent(), expected.bytes());
}

TEST_F(MessagesTest, TheWelcomeRecordStaysFreeForGood) {
  Start();  // a fresh game: the welcome news of day 1 only
  Show();
  // Sentinel, Alice and Bob are three records, and the number for everyone is one above the count.
  Send("4\rHi all\r");  // the all number of three records
  // Drops the echo of the typed text, which would otherwise be counted as a second "Hi all" below.
  game.TakeScreen();
  Show();

  const std::vector<data::MessageRecord> messages = GameFiles::Read().messages;
  // The new message was added as a second record although the first was free.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].addressee.Empty());
  EXPECT_TRUE(messages[1].addressee.Equals("ALL"));
  EXPECT_EQ(messages[1].text.Text(), "Hi all");
  EXPECT_EQ(messages[1].postedDay, kToday);
  EXPECT_EQ(Occurrences(game.TakeScreen(), "---===> Hi all"), 1);
}

TEST_F(MessagesTest, AMessageToOnePlayer) {
  Start();
  Send("3\rHello Bob\r");
  const std::string screen = game.TakeScreen();
  // The typed 3 is replaced on the screen by the name, so the caller sees whom he picked before he
  // writes.
  EXPECT_EQ(ScreenLines(screen), (std::vector<std::string>{
                                     "",
                                     "[ Player # ] [ ? = List ] [  4 = Send To All ] ---===> Bob",
                                     "",
                                     "---===> Enter Message To Bob On Next Line ",
                                     "---===> Hello Bob",
                                     "",
                                 }));
  const std::vector<data::MessageRecord> toBob = MessagesWith("Bob");
  ASSERT_EQ(toBob.size(), 1u);
  EXPECT_EQ(toBob[0].text.Text(), "Hello Bob");
  EXPECT_EQ(toBob[0].postedDay, kToday);
}

TEST_F(MessagesTest, AMessageToAll) {
  Start();
  Send("4\rHello all\r");
  const std::vector<std::string> lines = ScreenLines(game.TakeScreen());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "[ Player # ] [ ? = List ] [  4 = Send To All ] ---===> TO ALL");
  EXPECT_EQ(lines[3], "Enter Message TO ALL On Next Line ");
  ASSERT_EQ(MessagesWith("ALL").size(), 1u);
  EXPECT_EQ(MessagesWith("ALL")[0].text.Text(), "Hello all");
}

TEST_F(MessagesTest, TheSentinelAndNumbersBeyondTheAllNumberAreAskedAgain) {
  files.players.push_back(GameFiles::NewPlayer("Carol", 1000));
  Start();
  // With Carol there are four records, so 5 means everyone. The sentinel's 1 and the 6 are
  // refused, ? shows the list without Enter, and 0 gives up: four prompts in all.
  Send("1\r6\r?0\r");
  const std::string screen = game.TakeScreen();
  EXPECT_EQ(Occurrences(screen, "[ Player # ] "), 4);
  // The list leaves out the sentinel and the caller.
  EXPECT_TRUE(ScreenHasLine(screen, "---===>  3 Bob")) << screen;
  EXPECT_TRUE(ScreenHasLine(screen, "---===>  4 Carol")) << screen;
  EXPECT_EQ(screen.find("Mr. BIG BUCKS"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(" 2 Alice"), std::string::npos) << screen;
  EXPECT_EQ(GameFiles::Read().messages.size(), files.messages.size());
}

// Unlike a gift of money, a message may go to the caller's own number, 2. Reading it frees it like
// any personal message.
TEST_F(MessagesTest, AMessageToOneselfIsReadAtTheNextVisit) {
  Start();
  Send("2\rNote to self\r");
  Show();
  EXPECT_TRUE(ScreenHasLine(game.TakeScreen(), "---===> Note to self"));
  EXPECT_TRUE(MessagesWith("Alice").empty());
}

// The all number takes three digits from 99 records on, and a number has at most two.
TEST_F(MessagesTest, TheAllNumberCanBeTypedOnlyBelowNinetyNineRecords) {
  const struct {
    int records;
    const char* keys;
    const char* prompt;
    std::string addressee;
  } cases[] = {
      {98, "99Hi\r", "[ ? = List ] [ 99 = Send To All ] ", "ALL"},
      {99, "10Hi\r", "[ ? = List ] [ 100 = Send To All ] ", "Player 10"},
  };
  for (const auto& c : cases) {
    files = GameFiles::Fresh();
    // Starts at 2 because Fresh supplies the sentinel as record 1; this keeps the number in each
    // name equal to the player's number.
    for (int n = 2; n <= c.records; ++n) {
      files.players.push_back(GameFiles::NewPlayer("Player " + std::to_string(n), 1000));
    }
    Start("Player 2");
    Send(c.keys);
    EXPECT_NE(game.TakeScreen().find(c.prompt), std::string::npos) << c.records;
    const std::vector<data::MessageRecord> posted = MessagesWith(c.addressee);
    ASSERT_EQ(posted.size(), 1u) << c.records;
    EXPECT_EQ(posted[0].text.Text(), "Hi");
  }
}

}  // namespace
}  // namespace players_test
