#pragma once
// The four data files of a small game for tests, as records written straight through the codecs
// and read back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "real48/real48.h"
#include "tests/support/machine/scratch_directory.h"

namespace testing_support {

// The four data files of a game, as records in memory.
struct GameFiles {
  data::GameConfig config;
  data::CompanyTable table;
  std::vector<data::PlayerRecord> players;    // players[0] is the sentinel
  std::vector<data::MessageRecord> messages;  // messages[0] is the welcome news

  // A deterministic fresh game: board "Test Board", companies "Company 1".."Company 17" with odds
  // 10 of 20, step 5, no holding limit, price 75 and 100 shares held by the sentinel, who has
  // 8 000 000 cash; risk limit 3; the welcome news of day 1.
  static GameFiles Fresh();
  // A player record as CreatePlayer makes one: no holdings, 10 turns, never played.
  static data::PlayerRecord NewPlayer(std::string_view name, Real48 cash);
  // Writes BULV.CFG, BULV.CMP, BULV.PLY and BULV.MSG in the current directory.
  void Write() const;
  static GameFiles Read();  // reads them back (fails the test when one is missing or torn)
};

// The four data files by name, in the order the reroll writes them.
inline constexpr const char* kDataFiles[] = {data::kGameConfigFile, data::kCompanyTableFile,
                                             data::kPlayerFile, data::kMessageFile};
// Their bytes in `dir` ("" for a missing one), in that order.
std::vector<std::string> DataFileBytes(const ScratchDirectory& dir);

// A message record as the game posts one.
data::MessageRecord Message(std::string_view addressee, std::string_view text, int day);
// The records of BULV.MSG in the current directory addressed to `addressee`, in file order.
std::vector<data::MessageRecord> MessagesWith(std::string_view addressee);

// The bytes of a data file holding `records`, each encoded by `encode` into `size` bytes.
template <class Record, class Encode>
std::string FileOf(const std::vector<Record>& records, size_t size, Encode encode) {
  std::string file(records.size() * size, '\0');
  for (size_t k = 0; k < records.size(); ++k) {
    encode(records[k], reinterpret_cast<uint8_t*>(file.data()) + k * size);
  }
  return file;
}

}  // namespace testing_support
