#pragma once
// The league's packets: the files one board's `bulvsys league send` writes for the others and their
// `bulvsys league receive` reads. Two kinds share one header: a board's packet (its standings, its
// news, its callers' notes, what it has received of the others) and the member list the
// coordinator signs. Every packet ends with an Ed25519 signature over every byte before it.
//
// The layout, all integers little-endian; a text is a length byte and that many bytes:
//
//   offset  size  field
//        0     4  "BLVL"
//        4     1  format version (kFormatVersion)
//        5     1  kind: 1 a board's packet, 2 the member list
//        6     2  league number
//        8     2  sender's board number (the coordinator's for a member list)
//       10     4  sender's game generation (for a member list: 0)
//       14     4  sequence number (for a member list: the list's serial number)
//       18     4  body size in bytes
//       22     …  body (below)
//   22+body   64  signature
//
// A board's packet's body: the board's name (text), the serial of the member list it holds (4),
// its standings (2: count, then per player: name (text), net worth in whole dollars (8), turns
// played today (1), day of the month last played (1, 0 never)), its news (2: count, then texts),
// its notes (2: count, then per note: addressee's board (2), addressee (text), sender (text), the
// note (text)), its receipts (2: count, then per member: board (2), generation (4), highest
// sequence received (4), missing ranges (2: count, then first and last (4 each)), the first
// sequence it sent that member in its own generation (4)).
//
// A member list's body: the league's name (text), its members (2: count, then per member: board
// (2), name (text), FTN address (text), public key (32)).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace league {

inline constexpr char kMagic[] = "BLVL";
constexpr uint8_t kFormatVersion = 1;
constexpr size_t kMaxPacketBytes = 512 * 1024;

// Where each header field is (the one place the header's offsets are named).
struct HeaderOffsets {
  static constexpr size_t kMagic = 0;
  static constexpr size_t kVersion = 4;
  static constexpr size_t kKind = 5;
  static constexpr size_t kLeague = 6;
  static constexpr size_t kSender = 8;
  static constexpr size_t kGeneration = 10;
  static constexpr size_t kSequence = 14;
  static constexpr size_t kBodyBytes = 18;
  static constexpr size_t kBody = 22;
};
constexpr size_t kSignatureBytes = 64;
constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSecretKeyBytes = 64;

// Limits of the texts a packet carries, as the game keeps them.
constexpr size_t kPlayerNameBytes = 40;
constexpr size_t kNoteBytes = 70;
constexpr size_t kNewsBytes = 70;
constexpr size_t kBoardNameBytes = 30;
constexpr size_t kLeagueNameBytes = 30;
constexpr size_t kAddressBytes = 40;

enum class PacketKind : uint8_t { kBoard = 1, kMemberList = 2 };

struct PacketHeader {
  uint8_t version = kFormatVersion;
  PacketKind kind = PacketKind::kBoard;
  uint16_t league = 0;
  uint16_t sender = 0;
  uint32_t generation = 0;
  uint32_t sequence = 0;
  uint32_t bodyBytes = 0;
};

struct LeaguePlayer {
  std::string name;
  int64_t netWorth = 0;
  uint8_t turnsToday = 0;
  uint8_t lastPlayedDay = 0;
};

struct Note {
  uint16_t toBoard = 0;
  std::string toName;
  std::string fromName;
  std::string text;
};

class WireWriter;
// A note's bytes, the same in a packet and in the league's own file.
void WriteNote(WireWriter& out, const Note& note);

struct SequenceRange {
  uint32_t first = 0;
  uint32_t last = 0;
  bool operator==(const SequenceRange&) const = default;
};

// What a board has received of one member's packets in that member's generation, and the first
// of its own packets of this generation that it sent that member (what came before was never
// meant for it: a board that joins late looks for nothing older).
struct Receipt {
  uint16_t board = 0;
  uint32_t generation = 0;
  uint32_t highest = 0;
  std::vector<SequenceRange> missing;
  uint32_t firstSent = 0;
};

struct BoardPacket {
  PacketHeader header;
  std::string boardName;
  uint32_t listSerial = 0;
  std::vector<LeaguePlayer> standings;
  std::vector<std::string> news;
  std::vector<Note> notes;
  std::vector<Receipt> receipts;
};

struct Member {
  uint16_t board = 0;
  std::string name;
  std::string address;
  std::string publicKey;  // kPublicKeyBytes
};

struct MemberList {
  PacketHeader header;  // sender: the coordinator; sequence: the list's serial
  std::string leagueName;
  std::vector<Member> members;
  const Member* Find(uint16_t board) const;
};

// The signed file of each (the header's kind and body size are set here).
std::string EncodeBoardPacket(const BoardPacket& packet, std::string_view secretKey);
std::string EncodeMemberList(const MemberList& list, std::string_view secretKey);

// The header of a file, read before anything is trusted; nothing, with the reason in `*fault`,
// when the file is too short, not a league packet or its size disagrees with the header.
std::optional<PacketHeader> ReadHeader(std::string_view bytes, std::string* fault);
// Whether the last kSignatureBytes sign all that comes before them with `publicKey`.
bool SignatureHolds(std::string_view bytes, std::string_view publicKey);
// The whole packet; nothing, with the reason in `*fault`, when any field is out of shape: a
// count beyond the bytes, a text too long or holding a byte typed text may not hold, bytes left
// over.
std::optional<BoardPacket> DecodeBoardPacket(std::string_view bytes, std::string* fault);
std::optional<MemberList> DecodeMemberList(std::string_view bytes, std::string* fault);

// libsodium made ready before its first use (a machine without a source of randomness cannot
// make keys, and ends the program).
void StartSodium();

// A text from another board may hold only what a caller could type here (no control bytes).
bool TextAcceptable(std::string_view text, size_t maxBytes);

}  // namespace league
