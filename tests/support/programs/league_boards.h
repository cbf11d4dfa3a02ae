#pragma once
// Boards of one league, each a game directory of its own with its own players, its
// BULVLEAG.CFG, its keys, an outbound and a secure inbound; the real bulvsys runs their league
// commands under a fake date. A stand-in mover carries what each outbound's flow files name to the
// addressee's inbound, as a mailer would, with the faults a test asks for: a file dropped,
// duplicated, held back for a later round, the files of a round delivered in reverse order.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/machine/faketime.h"
#include "tests/support/machine/scratch_directory.h"
#include "tests/support/programs/bulv_session.h"

namespace testing_support {

struct LeagueBoard {
  std::shared_ptr<GameDirectory> game;  // for visits of the real bulv (BulvSession)
  int number = 0;
  std::string name;
  std::string address;  // "21:1/101"
  std::string dir;      // the game directory
  std::string outbound;
  std::string inbound;
  FakeDate date;  // the board's own clock
};

struct ToolResult {
  std::optional<int> code;
  std::string out;
  std::string err;
};

// What the mover does with one file on its way ("01010001.BLV" to board 2).
enum class Carry { kDeliver, kDrop, kDuplicate, kDelay };

class League {
 public:
  // `boards` boards numbered 1.., board 1 the coordinator; each game has `players` players named
  // "<Letter> Player <n>" (board 1 "A Player 1", ...). Only the first `members` are in the list.
  explicit League(int boards, int players = 3, int members = -1);

  LeagueBoard& Board(int number) { return boards_[static_cast<size_t>(number - 1)]; }
  // bulvsys -d BOARD ARGS at the board's date.
  ToolResult Bulvsys(int number, const std::vector<std::string>& args);
  // The same, failing the test unless it exits 0.
  std::string MustRun(int number, const std::vector<std::string>& args);
  // The coordinator adds the board and the board joins with the coordinator's list.
  void AddAndJoin(int number);

  // One round of the mover over every outbound; `decide` picks each file's fate (file name, the
  // addressee's number). Files held back by kDelay arrive in the next round, before the round's
  // own. Returns how many files reached an inbound.
  int Carry(const std::function<::testing_support::Carry(const std::string&, int)>& decide);
  int CarryAll();

  std::string Root() const { return root_.path(); }  // where the boards' mail folders are
  // The lines of the board's BULV.LOG that hold `event`.
  std::vector<std::string> LogLines(int number, const std::string& event);
  std::vector<std::string> BadFiles(int number);

 private:
  ScratchDirectory root_;
  std::vector<LeagueBoard> boards_;
  std::vector<std::pair<std::string, int>> delayed_;
};

}  // namespace testing_support
