#pragma once
// Fixtures for tests of the data files and the game: a scratch directory, the four data files of a
// small game written straight through the codecs, and a whole game in memory.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "tests/support/machine/scratch_directory.h"  // ScratchDirectory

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
  void Write() const;       // writes BULV.CFG, BULV.CMP, BULV.PLY and BULV.MSG in the current directory
  static GameFiles Read();  // reads them back (fails the test when one is missing or torn)
};

// A message record as the game posts one.
data::MessageRecord Message(std::string_view addressee, std::string_view text, int day);

// The bytes of a data file holding `records`, each encoded by `encode` into `size` bytes.
template <class Record, class Encode>
std::string FileOf(const std::vector<Record>& records, size_t size, Encode encode) {
  std::string file(records.size() * size, '\0');
  for (size_t k = 0; k < records.size(); ++k) {
    encode(records[k], reinterpret_cast<uint8_t*>(file.data()) + k * size);
  }
  return file;
}

// A whole game in memory: a machine with a memory console, a scripted clock and random source, the
// door kit state and a session, in a scratch directory. With `remote`, COM1 holds a scripted line
// (tests/support/machine/scripted_line.h) and the door kit has opened it. The inactivity clock
// (door.LastKeyTime) starts at the scripted time of construction.
class InMemoryGame {
  struct RemoteSide;
  // Declared before the machine, which hands COM1's scripted line to it when the port opens.
  std::unique_ptr<RemoteSide> remote_;

 public:
  explicit InMemoryGame(bool remote = false);
  ~InMemoryGame();
  InMemoryGame(const InMemoryGame&) = delete;
  InMemoryGame& operator=(const InMemoryGame&) = delete;

  ScratchDirectory dir;
  pc::MemoryConsole console;
  pc::ScriptedClock clock;
  pc::ScriptedRandom random;
  pc::Machine machine;
  door::Door door;
  data::Session session;

  void TypeKeys(std::string_view keys);     // on the local keyboard (or from the caller when remote)
  std::string TakeScreen();                 // what the local screen got since the last call
  std::string TakeSent();                   // what the remote caller got since the last call
  // Runs `body`; when the program ends inside it (pc::ProgramExit), returns the exit code.
  std::optional<int> Run(const std::function<void()>& body);
};

}  // namespace testing_support
