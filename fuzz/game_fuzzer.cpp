// A whole visit of the game in memory, driven by a stream of keys: the input is two parts
// (fuzz/fuzz_support.h), the visit (who calls, on which day, the generator's seed) and the keys the
// caller types. The keys are the bound on the visit: once they are used up the keyboard ends, which
// ends the visit as a lost carrier does. The game starts from sound files, so it must end without a
// run-time error and leave sound files behind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "fuzz/fuzz_support.h"
#include "game/session_driver.h"
#include "reroll/reroll.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/data_file_checks.h"

namespace {

using testing_support::CheckDataFiles;
using testing_support::FileSet;
using testing_support::ReadDataFiles;
using testing_support::WwivChainTxt;

// Who calls: two players with some history, the founding shareholder (refused), a first-time
// caller.
constexpr const char* kCallers[] = {"Alice", "Bob", "Mr. BIG BUCKS", "Newcomer"};
constexpr int kDays = 31;

// A board of 17 companies; company 2 has a holding limit and company 3 takes large steps, so that
// limits, splits and bankruptcies come quickly.
std::string TextConfig() {
  std::string text = "FUZZ\r\nFuzz Board\r\n";
  for (int i = 1; i <= 17; ++i) {
    text += "Company " + std::to_string(i) + "\r\n";
    text += i == 2 ? "10 20 5 300\r\n" : i == 3 ? "9 20 400 0\r\n" : "10 20 5 0\r\n";
  }
  return text;
}

// A game rerolled by the reroll's own code, then two players and a few messages.
FileSet MakeGame() {
  fuzz::WriteFile(data::kTextConfigFile, TextConfig());
  fuzz::Game maker(7, 20);
  data::GameConfig config;
  config.maxRisksPerDay = 3;
  data::ConvertTextConfig(maker.door, config);
  reroll::RerollPlayers(maker.door, reroll::RerollCompanies(maker.door));
  reroll::RerollMessages(maker.door);
  for (const char* name : {"Alice", "Bob"}) {
    data::PlayerRecord player;
    player.name.Assign(name);
    player.cash = Real48(250000);
    player.netWorth = player.cash;
    player.holdings[4] = Real48(40);
    player.lastPlayedDay = 20;
    player.spareByte = data::kNeverPlayedDay;
    player.turnsLeft = 4;
    player.ansiColour = 1;
    const data::GameLock lock = data::WaitForGame(maker.door);
    data::WritePlayerRecord(maker.door, data::CountPlayerRecords(maker.door), player, lock.Held());
  }
  {
    const data::GameLock lock = data::WaitForGame(maker.door);
    data::PostMessage(maker.door, "ALL", "Buy low, sell high", data::kPostReuse, lock.Held());
    data::PostMessage(maker.door, "Alice", "Watch company 3", data::kPostReuse, lock.Held());
    data::PostMessage(maker.door, "Bob+", "Alice Examined Your Records", data::kPostAlways,
                      lock.Held());
  }
  return ReadDataFiles();
}

const FileSet& Template() {
  static const FileSet game = MakeGame();
  return game;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchDirectory();
  // The sysop's texts of the sample board: the instructions and the company histories.
  for (const char* name : {"BULV.DOC", "BULVCOMP.HST"}) {
    fuzz::WriteFile(name, fuzz::ReadFile(std::string(BULV_SOURCE_DIR) + "/samples/" + name));
  }
  Template();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 2);
  std::string visit = parts[0];
  visit.resize(10, '\0');
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(visit[k]); };
  const char* caller = kCallers[byte(0) % 4];
  const int day = 1 + byte(1) % kDays;
  uint64_t seed = 0;
  for (size_t k = 2; k < 10; ++k) seed = seed << 8 | byte(k);

  for (const auto& [name, bytes] : Template()) fuzz::WriteFile(name, bytes);
  fuzz::WriteFile("CHAIN.TXT", WwivChainTxt(caller, /*remote=*/false));
  fuzz::Game game(seed, day);
  game.clock.advancePerReadMs = 1;
  game.keyboard.keys.assign(parts[1].begin(), parts[1].end());
  int code = 0;
  try {
    game::RunGame(game.session, {"/W", "1"});
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  if (code != 0) {
    std::fprintf(stderr, "the visit ended with run-time error %d\n", code);
    std::abort();
  }
  fuzz::AbortOnFaults(CheckDataFiles(ReadDataFiles()), "after a visit");
  return 0;
}
