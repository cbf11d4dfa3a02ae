// The sysop's BULVTXT.CFG, holding anything at all, converted into BULV.CFG as the reroll does it.
// A text the conversion refuses leaves no BULV.CFG; one it accepts gives a BULV.CFG of one sound
// record holding exactly the configuration built, with its daily risk limit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/game_config.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/game/data_file_checks.h"

namespace {

using testing_support::CheckDataFile;

constexpr uint8_t kRiskLimit = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RemoveFile(data::kGameConfigFile);
  fuzz::WriteFile(data::kTextConfigFile, std::string(reinterpret_cast<const char*>(data), size));
  fuzz::Game game(1, 22);
  data::GameConfig config;
  config.maxRisksPerDay = kRiskLimit;
  bool refused = false;
  try {
    data::ConvertTextConfig(game.door, config);
  } catch (const pc::ProgramExit& exit) {
    if (exit.code != 0) std::abort();  // only an unreadable file may stop it otherwise
    refused = true;
  }
  const std::string written = fuzz::ReadFile(data::kGameConfigFile);
  if (refused) {
    if (!written.empty()) std::abort();
    return 0;
  }
  fuzz::AbortOnFaults(CheckDataFile(data::kGameConfigFile, written), "after a conversion");
  uint8_t built[data::kGameConfigSize];
  data::EncodeGameConfig(config, built);
  if (std::memcmp(built, written.data(), sizeof built) != 0) std::abort();
  if (config.maxRisksPerDay != kRiskLimit) std::abort();
  return 0;
}
