// The game fixture other tests stand on: the scratch directory, the fresh game files and the game
// in memory, local and remote.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::GameFiles;
using testing_support::InMemoryGame;
using testing_support::ScratchDirectory;

TEST(Fixture, ScratchDirectoryIsTheCurrentDirectoryWhileItLives) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::string path;
  {
    ScratchDirectory dir;
    path = dir.path();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(path));
    dir.WriteFile("A.TXT", std::string("x\0y", 3));
    EXPECT_EQ(dir.ReadFile("A.TXT"), std::string("x\0y", 3));
    EXPECT_EQ(dir.ReadFile("MISSING"), "");
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Fixture, FreshFilesWriteAndReadBack) {
  ScratchDirectory dir;
  GameFiles::Fresh().Write();
  EXPECT_EQ(dir.ReadFile("BULV.CFG").size(), 1025u);
  EXPECT_EQ(dir.ReadFile("BULV.CMP").size(), 2120u);
  EXPECT_EQ(dir.ReadFile("BULV.PLY").size(), 186u);
  EXPECT_EQ(dir.ReadFile("BULV.MSG").size(), 113u);
  const GameFiles files = GameFiles::Read();
  EXPECT_EQ(files.config.bbsName.Text(), "Test Board");
  EXPECT_EQ(files.config.companyName[17].Text(), "Company 17");
  EXPECT_EQ(files.config.maxRisksPerDay, 3);
  EXPECT_EQ(files.table.price[1], Real48(75));
  EXPECT_EQ(files.table.price[20], Real48(10000));
  EXPECT_EQ(files.table.ownerName[17].Text(), "Mr. BIG BUCKS");
  EXPECT_EQ(files.table.ownerName[18].Text(), "");
  ASSERT_EQ(files.players.size(), 1u);
  EXPECT_EQ(files.players[0].netWorth, Real48(8000000 + 17 * 75 * 100));
  EXPECT_EQ(files.players[0].holdings[17], Real48(100));
  ASSERT_EQ(files.messages.size(), 1u);
  EXPECT_EQ(files.messages[0].text.Text(), "Welcome To Bullvane Version 3.00");
  const data::PlayerRecord p = GameFiles::NewPlayer("Newcomer", Real48(4321));
  EXPECT_EQ(p.netWorth, Real48(4321));
  EXPECT_EQ(p.turnsLeft, 10);
  EXPECT_EQ(p.lastPlayedDay, 50);
  EXPECT_EQ(p.spareByte, 50);
}

TEST(Fixture, LocalGameUsesTheMemoryConsole) {
  InMemoryGame game;
  EXPECT_FALSE(game.door.caller.Remote);
  game.TypeKeys("y");
  EXPECT_EQ(door::GetKey(game.door), 'y');
  door::Print(game.door, "Hello");
  EXPECT_EQ(game.TakeScreen(), "Hello");
  EXPECT_EQ(game.TakeScreen(), "");
  EXPECT_EQ(game.TakeSent(), "");
  EXPECT_EQ(game.Run([] {}), std::nullopt);
  EXPECT_EQ(game.Run([&] { game.machine.Exit(7); }), 7);
}

TEST(Fixture, RemoteGameTalksThroughAScriptedLineOnCom1) {
  InMemoryGame game({.remote = true});
  EXPECT_TRUE(game.door.caller.Remote);
  EXPECT_EQ(game.door.caller.PortNumber, 1);
  EXPECT_TRUE(game.door.port.open);
  door::Print(game.door, "Hi");
  EXPECT_EQ(game.TakeSent(), "Hi");
  EXPECT_EQ(game.TakeScreen(), "Hi");
  game.TypeKeys("q");
  EXPECT_EQ(door::GetKey(game.door), 'q');
}

}  // namespace
