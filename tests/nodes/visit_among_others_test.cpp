// A visit of a game of several callers in memory, against the same visit of a game of one caller at
// a time: the menu's Brokers Online and its key, the seat and the visit log's node, the node a
// drop file names, and the closing save's restart of fallen prices by the last visit in progress.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_lock.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/shared_session.h"
#include "door/held_output.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/node_visit.h"
#include "game/session_driver.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"
#include "tests/support/game/visit.h"

namespace {

using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;

constexpr char kToFirstPrompt[] = "  ";
constexpr char kQuitAndLeave[] = "QYNN";
constexpr char kLastMenuLine[] = "[Q] Quit The Game\r\n";
constexpr char kSharedLastMenuLine[] = "[Q] Quit The Game    [B] Brokers Online\r\n";

std::string Visit(InMemoryGame& game, std::string_view keys) {
  GameWith({"Alice", "Bob"}).Write();
  EXPECT_EQ(testing_support::PlayVisit(game, "Alice", keys), 0);
  return game.TakeScreen();
}

TEST(VisitAmongOthers, OneCallerAtATimeKnowsNoBrokersAndMakesNoSeat) {
  InMemoryGame game{{.pacedKeys = true}};
  // B is no key: the prompt waits on, and "?" shows the menu of always.
  const std::string screen = Visit(game, std::string(kToFirstPrompt) + "B?" + kQuitAndLeave);
  EXPECT_EQ(screen.find("Brokers Online"), std::string::npos);
  EXPECT_NE(screen.find(kLastMenuLine), std::string::npos) << screen;
  EXPECT_EQ(game.dir.ReadFile("BULVSEAT.01"), "");
  EXPECT_EQ(game.dir.ReadFile(data::kSharedSessionFile), "");
  EXPECT_EQ(game.dir.ReadFile("BULV.LOG").find("node="), std::string::npos);
}

TEST(VisitAmongOthers, SeveralCallersShowBrokersOnlineInTheMenuAndTheLog) {
  InMemoryGame game{{.pacedKeys = true}};
  game.dir.WriteFile("BULVNODE.CFG", "3\r\n");
  const std::string screen = Visit(game, std::string(kToFirstPrompt) + "?" + "BN" + kQuitAndLeave);
  EXPECT_NE(screen.find(kSharedLastMenuLine), std::string::npos) << screen;
  EXPECT_NE(screen.find("Brokers Online <==--"), std::string::npos);
  const std::string self =
      "---===>    1   Alice" + std::string(21, ' ') + "      0   Brokers Online";
  EXPECT_NE(screen.find(self), std::string::npos) << screen;
  EXPECT_EQ(game.dir.ReadFile("BULVSEAT.01").size(),
            static_cast<size_t>(data::kPresenceRecordSize));
  const std::string log = game.dir.ReadFile("BULV.LOG");
  EXPECT_NE(log.find(" start node=1 name=\"Alice\""), std::string::npos) << log;
}

// The drop file's node number is the visit's node; without one, the seat's number is.
TEST(VisitAmongOthers, TheNodeIsTheDropFilesWhereItNamesOne) {
  InMemoryGame game{{.pacedKeys = true}};
  GameWith({"ALICE"}).Write();
  game.dir.WriteFile("BULVNODE.CFG", "3\r\n");
  game.dir.WriteFile(
      "DOOR.SYS", testing_support::Lines(testing_support::DoorSysLines({{1, "COM0:"}, {4, "7"}})));
  game.TypeKeys(std::string(kToFirstPrompt) + "BN" + kQuitAndLeave);
  const std::optional<int> code = game.Run([&] { game::RunGame(game.session, {"/D", "1"}); });
  EXPECT_EQ(code, 0);
  const std::string screen = game.TakeScreen();
  EXPECT_NE(screen.find("---===>    7   ALICE"), std::string::npos) << screen;
  EXPECT_NE(game.dir.ReadFile("BULV.LOG").find(" start node=7 name=\"ALICE\""), std::string::npos);
}

// Alice at her prompt in a game of three callers at once, companies 3 (collapsed) and 4 fallen to 0
// in the session, and Bob on the seat beside her, doing `bobDoing`: his seat, returned, is held
// while it lives.
std::optional<data::Seat> SeatAliceBesideBob(InMemoryGame& game, std::string_view bobDoing) {
  GameFiles files = GameWith({"Alice", "Bob"});
  files.table.price[3] = Real48(0);
  files.table.price[4] = Real48(0);
  testing_support::LogIn(game, files, "Alice");
  data::Session& session = game.session;
  session.callersAtOnce = 3;
  session.share.how = data::Sharing::kAmongOthers;
  const data::GameLock setUp = data::WaitForGame(game.door);
  session.seat = data::TakeFreeSeat(game.door, 3, setUp.Held());
  session.presence = {1, 1, 1, 1, 0, "Alice", "At The Prompt"};
  session.seat->Show(game.door, session.presence);
  data::SharedSession shared;
  shared.collapsed[3] = 1;
  shared.bankrupt[3] = 1;
  shared.bankrupt[4] = 1;
  data::WriteSharedSession(game.door, shared, setUp.Held());
  std::optional<data::Seat> bob = data::TakeFreeSeat(game.door, 3, setUp.Held());
  bob->Show(game.door, {2, 2, 2, 1, 0, "Bob", std::string(bobDoing)});
  return bob;
}

// A company that fell stays at 0 while any visit is in progress; the last visit to close restarts
// it (at 10 when it collapsed), and the flags of the session are cleared for the next.
TEST(VisitAmongOthers, TheLastVisitToCloseRestartsTheFallenPrices) {
  InMemoryGame game;
  data::Session& session = game.session;
  std::optional<data::Seat> bob = SeatAliceBesideBob(game, "Sell");
  const auto sharedNow = [&] {
    const data::GameLock look = data::WaitForGame(game.door);
    return data::ReadSharedSession(game.door, look.Held());
  };
  const auto close = [&] {
    game::Effect(session,
                 [&](const data::LockHeld& held) { game::CloseSharedSession(session, held); });
  };

  close();
  EXPECT_EQ(GameFiles::Read().table.price[3], Real48(0)) << "Bob still plays";
  EXPECT_EQ(sharedNow().bankrupt[3], 1);

  bob.reset();
  close();
  const GameFiles after = GameFiles::Read();
  EXPECT_EQ(after.table.price[3], Real48(10));
  EXPECT_EQ(after.table.price[4], Real48(100));
  EXPECT_EQ(sharedNow().collapsed, Companies<uint8_t>{});
  EXPECT_EQ(sharedNow().bankrupt, Companies<uint8_t>{});
}

// Two visits close together: Bob's closing save came while Alice still played, and he sits at his
// last question, his seat still held, when Alice quits. Her closing save restarts the fallen
// prices; a closing save after it finds nothing to restart.
TEST(VisitAmongOthers, VisitsThatCloseTogetherRestartTheFallenPricesOnce) {
  InMemoryGame game;
  data::Session& session = game.session;
  std::optional<data::Seat> bob = SeatAliceBesideBob(game, game::kLeaving);
  const auto close = [&] {
    game::Effect(session, [&](const data::LockHeld& held) {
      game::ShowDoing(session, game::kLeaving, held);
      game::CloseSharedSession(session, held);
    });
  };

  close();
  GameFiles after = GameFiles::Read();
  EXPECT_EQ(after.table.price[3], Real48(10)) << "Bob's visit is past its last save";
  EXPECT_EQ(after.table.price[4], Real48(100));
  {
    const data::GameLock look = data::WaitForGame(game.door);
    EXPECT_EQ(data::ReadSharedSession(game.door, look.Held()).bankrupt, Companies<uint8_t>{});
  }
  close();
  after = GameFiles::Read();
  EXPECT_EQ(after.table.price[3], Real48(10)) << "restarted once";
  EXPECT_EQ(after.table.price[4], Real48(100));
}

// An effect that asked the caller for a key would hold the game lock while he thinks: the key wait
// refuses at once, the lock is let go and what the effect showed is dropped.
TEST(VisitAmongOthers, AnEffectThatAsksForAKeyFailsAndLetsTheGameGo) {
  InMemoryGame game;
  testing_support::LogIn(game, GameWith({"Alice", "Bob"}), "Alice");
  data::Session& session = game.session;
  session.callersAtOnce = 2;
  session.share.how = data::Sharing::kAmongOthers;
  game.TakeScreen();
  game.TypeKeys("Y");
  EXPECT_THROW(game::Effect(session,
                            [&] {
                              door::PrintLine(game.door, "Asked under the lock");
                              door::GetKey(game.door);
                            }),
               door::KeyWaitWhileHeld);
  EXPECT_TRUE(data::LockGame(game.door)) << "the game lock is free";
  EXPECT_FALSE(game.door.held.holding);
  EXPECT_EQ(game.TakeScreen(), "");
  EXPECT_EQ(door::GetKey(game.door), 'Y') << "the key is still there";
}

}  // namespace
