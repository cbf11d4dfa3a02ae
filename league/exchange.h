#pragma once
// The exchange of a league: the rules by which a packet that arrived is applied or refused, and
// the two runs of the nightly event, send and receive, that `bulvsys league` drives.
//
// A packet is applied only when it is well formed, of a known format version and this league,
// within the size cap, from a member of the newest member list, and signed by that member's key.
// Then its (generation, sequence) decides: an older generation is refused, a newer one replaces
// the board's records whole; within a generation a sequence number already held is a duplicate;
// one not held is applied (its news and its notes for this board's players taken once), and its
// standings replace the board's only when no later packet's are held. No clock is compared.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "league/league_config.h"
#include "league/league_state.h"
#include "league/packet.h"

namespace league {

enum class Verdict { kApplied, kLate, kDuplicate, kOldGeneration };

// Applies a packet that passed ScreenPacket to `state`. `arrival` is this board's clock's reading,
// kept for the status only.
Verdict ApplyBoardPacket(LeagueState& state, const BoardPacket& packet, uint16_t myBoard,
                         std::string_view arrival);

// What a file of the inbound is, once checked: a board's packet or a member list to apply, or why
// it is refused ("bad-signature", "not-member", "other-league", ...).
struct Screened {
  std::optional<BoardPacket> board;
  std::optional<MemberList> list;
  std::string why;
};
Screened ScreenPacket(std::string_view bytes, const LeagueConfig& config,
                      const std::optional<MemberList>& held);

// The member list held (BULVLEAG.LST), decoded; nothing when there is none or it is damaged.
std::optional<MemberList> ReadMemberList(door::Door& door, std::string* fault);
// A member list's file, checked as the board's own: its signature by the key its coordinator has
// in it. For `join` and `create`.
std::optional<MemberList> CheckOwnList(std::string_view bytes, const LeagueConfig& config,
                                       std::string* fault);

// The ends of a run.
enum class RunEnd { kDone, kRefused, kFileError };

// Everything a run needs: the game directory's door, the league's settings, where it talks.
struct LeagueRun {
  door::Door& door;
  LeagueConfig config;
  std::ostream& out;
  std::ostream& err;
  int busyWaitMs = 3000;  // how long a busy flag is waited for
};

// `bulvsys league send`: one packet for every member, and the resends they asked for.
RunEnd SendPacket(LeagueRun& run);
// `bulvsys league receive`: every league file of the secure inbound checked, applied or refused.
RunEnd ReceivePackets(LeagueRun& run);
// `bulvsys league status`.
RunEnd ShowStatus(LeagueRun& run);

// The packet's file name: board, generation and sequence, in 8.3 ("02010007.BLV").
std::string PacketFileName(uint16_t board, uint32_t generation, uint32_t sequence);
// The member list's file name ("BLVL0003.BLM").
std::string MemberListFileName(uint32_t serial);
// The folder of refused files: `bad` beside the inbound.
std::string BadFolderOf(const std::string& inbound);

// Today by the machine's clock as days since 1970-01-01, and the stamp shown in the status.
int32_t DayNumber(door::Door& door);
std::string ClockStamp(door::Door& door);

}  // namespace league
