// BULVFAME.DAT and BULVSEEN.DAT holding anything at all, as the reroll, the game's command A and
// the nightly event read them: what a decoder accepts encodes to a file that reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/hall_of_fame.h"
#include "data/seen_players.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto hall = data::DecodeHallOfFame(bytes)) {
    if (data::DecodeHallOfFame(data::EncodeHallOfFame(*hall)) != hall) std::abort();
  }
  if (const auto seen = data::DecodeSeenPlayers(bytes)) {
    if (data::DecodeSeenPlayers(data::EncodeSeenPlayers(*seen)) != seen) std::abort();
  }
  return 0;
}
