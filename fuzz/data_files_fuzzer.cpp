// The four data files, holding anything at all, as the game reads them at the start of a visit:
// LoadMarket, FindPlayer and LoadPlayer for the caller, the messages and news display (which frees
// what it has shown), LoadPlayerNames. The input is five parts (fuzz/fuzz_support.h): the caller
// and the day, then BULV.CFG, BULV.CMP, BULV.PLY and BULV.MSG. Damaged files may stop the visit
// with the run-time error report, but nothing crashes; and sound files stay sound: no error report,
// and BULV.MSG keeps its size and its soundness.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "fuzz/fuzz_support.h"
#include "game/messages.h"
#include "tests/support/game/data_file_checks.h"

namespace {

using testing_support::CheckDataFiles;
using testing_support::FileSet;
using testing_support::ReadDataFiles;

constexpr const char* kCallers[] = {"Alice", "Bob", "Mr. BIG BUCKS", "Newcomer"};
constexpr const char* kFiles[] = {data::kGameConfigFile, data::kCompanyTableFile, data::kPlayerFile,
                                  data::kMessageFile};
constexpr int kParts = 5;
constexpr int kDays = 31;
constexpr int kSpaces = 64;  // the caller's answers to the pauses

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, kParts);
  const std::string& meta = parts[0];
  const char* caller = kCallers[meta.empty() ? 0 : static_cast<uint8_t>(meta[0]) % 4];
  const int day = 1 + (meta.size() < 2 ? 21 : static_cast<uint8_t>(meta[1]) % kDays);
  FileSet files;
  for (size_t k = 0; k < 4; ++k) {
    fuzz::WriteFile(kFiles[k], parts[k + 1]);
    files[kFiles[k]] = parts[k + 1];
  }
  const bool sound = CheckDataFiles(files).empty();

  fuzz::Game game(1, day);
  game.keyboard.keys.assign(kSpaces, ' ');
  data::Session& session = game.session;
  game.door.caller.CallerName = caller;
  session.today = day;
  int code = 0;
  try {
    data::LoadMarket(session);
    data::FindPlayer(session);
    if (session.lookupResult == data::kPlayerFound) data::LoadPlayer(session);
    game::ShowMessages(session);
    data::LoadPlayerNames(session);
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  if (!sound) return 0;
  if (code != 0) {
    std::fprintf(stderr, "sound files stopped the visit with run-time error %d\n", code);
    std::abort();
  }
  const std::string messages = fuzz::ReadFile(data::kMessageFile);
  if (messages.size() != parts[4].size()) std::abort();
  fuzz::AbortOnFaults(CheckDataFiles(ReadDataFiles()), "after the start of a visit");
  return 0;
}
