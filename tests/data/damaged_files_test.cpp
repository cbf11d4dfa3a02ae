// Data files left damaged by a crash, a disk fault or a hand edit: a file that is shorter than one
// record or not a whole number of records stops the program with the run-time error report naming
// the file, before anything is written; a length byte past its field is cut to the field.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "data/session.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/record_image.h"

namespace {

using testing_support::EntryOffset;
using testing_support::Filled;
using testing_support::GameFiles;
using testing_support::InMemoryGame;

TEST(DamagedFiles, TornFilesStopTheProgram) {
  struct Case {
    const char* file;
    long size;  // the file is cut (or padded with zeros) to this many bytes
    // Runs inside game.Run, which catches the program's end and returns its code.
    std::function<void(InMemoryGame&)> operation;
  };
  auto findPlayer = [](InMemoryGame& g) { data::FindPlayer(g.session); };
  auto loadMarket = [](InMemoryGame& g) { data::LoadMarket(g.session); };
  auto saveGame = [](InMemoryGame& g) {
    // currentRecord counts from 1, so this is the first record of the file, at index 0.
    g.session.currentRecord = 1;
    {
      const data::GameLock lock = data::WaitForGame(g.session.door);
      data::SaveGame(g.session, data::SaveMode::kNormal, lock.Held());
    }
  };
  auto post = [](InMemoryGame& g) {
    const data::GameLock lock = data::WaitForGame(g.door);
    data::PostMessage(g.door, "NEWS", "Crash", data::kPostReuse, lock.Held());
  };
  // Sizes are given in records: 2 * ply - 10 is one whole record and a torn second one.
  const long ply = data::kPlayerRecordSize, msg = data::kMessageRecordSize;
  const std::vector<Case> cases = {
      {"BULV.PLY", 2 * ply - 10, findPlayer},
      {"BULV.PLY", 0, findPlayer},
      {"BULV.PLY", ply + 1, [](InMemoryGame& g) { data::LoadPlayerNames(g.session); }},
      {"BULV.PLY", ply - 1, [](InMemoryGame& g) { data::CountPlayerRecords(g.door); }},
      {"BULV.PLY", 2 * ply - 10, saveGame},
      {"BULV.PLY", ply + 5,
       [](InMemoryGame& g) {
         // Record 0 is whole in this file, yet the write must still be refused because of the five
         // bytes left over at the end.
         const data::GameLock lock = data::WaitForGame(g.door);
         data::WritePlayerRecord(g.door, 0, testing_support::Player("X"), lock.Held());
       }},
      {"BULV.PLY", ply,  // record 1 is not in the file
       [](InMemoryGame& g) {
         // This size is a whole number of records, so the size check alone would pass it. Record 2
         // is at index 1, just past the end, and the load has to notice that.
         g.session.currentRecord = 2;
         data::LoadPlayer(g.session);
       }},
      {"BULV.MSG", msg + 57, post},
      {"BULV.MSG", msg - 1, post},
      {"BULV.MSG", 3 * msg + 1, [](InMemoryGame& g) { data::ReadAllMessages(g.door); }},
      {"BULV.CFG", data::kGameConfigSize - 1, loadMarket},
      {"BULV.CFG", 0, [](InMemoryGame& g) { data::ReadGameConfig(g.door); }},
      {"BULV.CMP", data::kCompanyTableSize - 6, loadMarket},
      {"BULV.CMP", data::kCompanyTableSize + 6, saveGame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.size) + " bytes");
    InMemoryGame game;
    GameFiles::Fresh().Write();
    std::string bytes = game.dir.ReadFile(c.file);
    bytes.resize(static_cast<size_t>(c.size));
    game.dir.WriteFile(c.file, bytes);
    // Taken after the damage, so the comparison below is with the damaged files. Saving uses both
    // the player file and the company table, and a wrong size in either must be found before the
    // other is written.
    const std::string cmpBefore = game.dir.ReadFile("BULV.CMP");
    const std::string plyBefore = game.dir.ReadFile("BULV.PLY");
    const std::string msgBefore = game.dir.ReadFile("BULV.MSG");
    // Empties the screen, so that the file's name found later can only come from the error report.
    game.TakeScreen();
    EXPECT_EQ(game.Run([&] { c.operation(game); }), pc::kDiskReadError);
    EXPECT_NE(game.TakeScreen().find(c.file), std::string::npos);
    EXPECT_EQ(game.dir.ReadFile("BULV.CMP"), cmpBefore);
    EXPECT_EQ(game.dir.ReadFile("BULV.PLY"), plyBefore);
    EXPECT_EQ(game.dir.ReadFile("BULV.MSG"), msgBefore);
  }
}

TEST(DamagedFiles, LengthBytesOf255AreCutToTheirFields) {
  InMemoryGame game;
  GameFiles::Fresh().Write();
  // Sets the byte at each offset to 255, the largest length a byte can give. An offset outside the
  // file makes at() throw instead of writing elsewhere.
  auto damage = [&](const char* file, std::vector<size_t> offsets) {
    std::string bytes = game.dir.ReadFile(file);
    for (size_t at : offsets) bytes.at(at) = static_cast<char>(255);
    game.dir.WriteFile(file, bytes);
  };
  // The offsets are those of length bytes. In BULV.CFG a 7-character field starts at 0 and an
  // 80-character one at 8, each with one byte for its length, so the company names begin at 8 + 81
  // = 89 and follow every 43 bytes.
  std::vector<size_t> config = {0, 8}, table, player = {0}, message = {0, 41};
  for (int i = 1; i <= kCompanies; ++i) config.push_back(EntryOffset(89, 43, i));
  for (int i = 1; i <= kEntries; ++i) {
    // Each of the two lists of names has 41 bytes per entry: a length byte and 40 characters.
    table.push_back(EntryOffset(120, 41, i));
    table.push_back(EntryOffset(1060, 41, i));
  }
  damage("BULV.CFG", config);
  damage("BULV.CMP", table);
  damage("BULV.PLY", player);
  damage("BULV.MSG", message);

  data::Session& s = game.session;
  data::LoadMarket(s);
  // The length is cut twice, from 255 to the field's 80 and then to the session's 50.
  EXPECT_EQ(s.bbsName.size(), 50u);
  EXPECT_EQ(s.bbsName.substr(0, 10), "Test Board");
  for (int i = 1; i <= kCompanies; ++i) EXPECT_EQ(s.market.companyName[i].size(), 42u);
  for (int i = 1; i <= kEntries; ++i) {
    EXPECT_EQ(s.market.ownerName[i].size(), 40u);
    EXPECT_EQ(s.market.runnerUpName[i].size(), 40u);
  }
  // The length in the decoded record is itself corrected, so code that reads it directly stays
  // inside the field.
  EXPECT_EQ(data::ReadGameConfig(game.door).reservedText.length, 7);
  data::LoadPlayerNames(s);
  // With its real length lost, the name runs to the field's full 40 characters: the 13 of the name
  // and then 27 zero bytes from the unused part.
  EXPECT_EQ(s.playerNames[1], Filled("Mr. BIG BUCKS", 13) + std::string(27, '\0'));
  const data::MessageRecord m = data::ReadAllMessages(game.door).at(0);
  EXPECT_EQ(m.addressee.Text().size(), 40u);
  // Only the known start of the text is compared; what follows is whatever fills the rest of the
  // 70-character field.
  EXPECT_EQ(m.text.Text().substr(0, 32), "Welcome To Bullvane Version 3.00");
  EXPECT_EQ(m.text.Text().size(), 70u);
}

}  // namespace
