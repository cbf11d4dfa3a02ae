// A league packet holding anything at all, as a board's receive reads it from the secure inbound:
// the header, the signature check against a member list, both decoders and the receive rules.
// What a decoder accepts encodes back to the very bytes it was read from (one form per packet),
// and a packet applied twice is a duplicate the second time.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_state.h"
#include "league/packet.h"

namespace {

// Everything but the signature, which a re-encoding with another key changes.
std::string_view Signed(std::string_view bytes) {
  return bytes.substr(0, bytes.size() - league::kSignatureBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const league::KeyPair keys = league::MakeKeyPair();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string fault;
  if (!league::ReadHeader(bytes, &fault)) return 0;
  if (const auto packet = league::DecodeBoardPacket(bytes, &fault)) {
    const std::string again = league::EncodeBoardPacket(*packet, keys.secretKey);
    if (Signed(again) != Signed(bytes)) std::abort();
    league::LeagueState state;
    const league::Verdict first = league::ApplyBoardPacket(state, *packet, 1, "stamp");
    if (first != league::Verdict::kApplied) std::abort();
    if (league::ApplyBoardPacket(state, *packet, 1, "stamp") != league::Verdict::kDuplicate) {
      std::abort();
    }
    const auto stored = league::DecodeLeagueState(league::EncodeLeagueState(state));
    if (!stored || league::EncodeLeagueState(*stored) != league::EncodeLeagueState(state)) {
      std::abort();
    }
  }
  if (const auto list = league::DecodeMemberList(bytes, &fault)) {
    const std::string again = league::EncodeMemberList(*list, keys.secretKey);
    if (Signed(again) != Signed(bytes)) std::abort();
  }
  league::LeagueConfig config;
  config.leagueNumber = 7;
  config.boardNumber = 1;
  league::MemberList held;
  held.header.sender = 1;
  held.header.sequence = 1;
  held.members = {{1, "A", "21:1/101", keys.publicKey}, {2, "B", "21:1/102", keys.publicKey}};
  league::ScreenPacket(bytes, config, held);
  return 0;
}
