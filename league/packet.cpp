/*
 * Turns board packets and member lists into signed byte strings and back. Encoding writes a header
 * with a zero body size, then the fields, and Signed fills in the size before signing. Decoding
 * lets ReadHeader check the outer shape, then reads the body with one WireReader, whose lasting
 * failure mark is looked at after the last field. The decoders do not check the signature;
 * SignatureHolds is a separate call. Encoder and decoder must keep the same field order, since the
 * bytes name no fields.
 */
#include "league/packet.h"

#include <sodium.h>

#include <cstdlib>

#include "door/input.h"
#include "league/wire.h"

namespace league {
namespace {

constexpr uint8_t kTextColourMark = '`';  // the game's colour code, never typed into a text

void WriteHeader(WireWriter& out, const PacketHeader& header) {
  out.Raw(std::string_view(kMagic, 4));
  out.U8(kFormatVersion);
  out.U8(static_cast<uint8_t>(header.kind));
  out.U16(header.league);
  out.U16(header.sender);
  out.U32(header.generation);
  out.U32(header.sequence);
  out.U32(0);  // the body's size, once it is known
}

// The body size is patched first, because the signature covers the header too, and before the
// signature is appended, so that it counts the body alone. The secret key must hold
// crypto_sign_SECRETKEYBYTES bytes, since its length is not passed on. The buffer is moved out, so
// the writer is finished afterwards.
std::string Signed(WireWriter& out, std::string_view secretKey) {
  out.PatchU32(HeaderOffsets::kBodyBytes, static_cast<uint32_t>(out.size() - HeaderOffsets::kBody));
  StartSodium();
  unsigned char signature[crypto_sign_BYTES];
  std::string& bytes = out.bytes();
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), reinterpret_cast<const unsigned char*>(secretKey.data()));
  bytes.append(reinterpret_cast<const char*>(signature), sizeof signature);
  return std::move(bytes);
}

template <typename T, typename WriteOne>
void WriteList(WireWriter& out, const std::vector<T>& items, WriteOne writeOne) {
  out.U16(static_cast<uint16_t>(items.size()));
  for (const T& item : items) writeOne(item);
}

// A count read from the packet; each counted item takes at least `leastBytes`, so a count that
// cannot fit in what is left fails at once rather than after a long loop.
size_t ReadCount(WireReader& in, size_t leastBytes, size_t bytesLeft) {
  const size_t count = in.U16();
  if (count * leastBytes > bytesLeft) in.Fail();
  // Zero after a failure keeps the caller from resizing to a count that cannot be right.
  return in.failed() ? 0 : count;
}

// A bad text clears the flag but lets reading go on, so the decoders can tell a wrong shape
// (malformed) from a wrong text (bad-text).
std::string ReadText(WireReader& in, size_t maxBytes, bool& textsGood) {
  std::string text = in.Text();
  if (!TextAcceptable(text, maxBytes)) textsGood = false;
  return text;
}

// The body between the header and the signature, with the header already read.
std::string_view BodyOf(std::string_view bytes) {
  // Needs at least 22 + 64 = 86 bytes, which ReadHeader has checked, or the subtraction would
  // wrap. A file of 100 bytes has a body of 14.
  return bytes.substr(HeaderOffsets::kBody, bytes.size() - HeaderOffsets::kBody - kSignatureBytes);
}

std::optional<std::string_view> CheckedBody(std::string_view bytes, PacketKind kind,
                                            std::string* fault) {
  const std::optional<PacketHeader> header = ReadHeader(bytes, fault);
  if (!header) return std::nullopt;
  if (header->kind != kind) {
    *fault = "not-this-kind";
    return std::nullopt;
  }
  return BodyOf(bytes);
}

}  // namespace

void StartSodium() {
  // sodium_init returns 1 when the library is already set up, so calling this before each use is
  // harmless.
  if (sodium_init() < 0) std::abort();
}

bool TextAcceptable(std::string_view text, size_t maxBytes) {
  if (text.size() > maxBytes) return false;
  for (const char ch : text) {
    const auto byte = static_cast<uint8_t>(ch);
    if (!door::StorableInText(byte) || byte == kTextColourMark) return false;
  }
  return true;
}

// The first entry wins if a board is listed twice. The pointer is into `members` and does not
// outlive a change of that vector.
const Member* MemberList::Find(uint16_t board) const {
  for (const Member& member : members) {
    if (member.board == board) return &member;
  }
  return nullptr;
}

std::string EncodeBoardPacket(const BoardPacket& packet, std::string_view secretKey) {
  WireWriter out;
  PacketHeader header = packet.header;
  header.kind = PacketKind::kBoard;
  WriteHeader(out, header);
  out.Text(packet.boardName);
  out.U32(packet.listSerial);
  WriteList(out, packet.standings, [&](const LeaguePlayer& player) {
    out.Text(player.name);
    out.I64(player.netWorth);
    out.U8(player.turnsToday);
    out.U8(player.lastPlayedDay);
  });
  WriteList(out, packet.news, [&](const std::string& line) { out.Text(line); });
  WriteList(out, packet.notes, [&](const Note& note) { WriteNote(out, note); });
  WriteList(out, packet.receipts, [&](const Receipt& receipt) {
    out.U16(receipt.board);
    out.U32(receipt.generation);
    out.U32(receipt.highest);
    WriteList(out, receipt.missing, [&](const SequenceRange& range) {
      out.U32(range.first);
      out.U32(range.last);
    });
    out.U32(receipt.firstSent);
  });
  return Signed(out, secretKey);
}

std::string EncodeMemberList(const MemberList& list, std::string_view secretKey) {
  WireWriter out;
  PacketHeader header = list.header;
  header.kind = PacketKind::kMemberList;
  // DecodeMemberList refuses any other generation.
  header.generation = 0;
  WriteHeader(out, header);
  out.Text(list.leagueName);
  WriteList(out, list.members, [&](const Member& member) {
    out.U16(member.board);
    out.Text(member.name);
    out.Text(member.address);
    // Written without a length byte, so the key must be exactly 32 bytes or the fields after it
    // would be read shifted.
    out.Raw(member.publicKey);
  });
  return Signed(out, secretKey);
}

std::optional<PacketHeader> ReadHeader(std::string_view bytes, std::string* fault) {
  // With this much present the header reads below cannot run out, so the reader's failure mark
  // needs no look.
  if (bytes.size() < HeaderOffsets::kBody + kSignatureBytes) {
    *fault = "truncated";
    return std::nullopt;
  }
  if (bytes.substr(HeaderOffsets::kMagic, 4) != std::string_view(kMagic, 4)) {
    *fault = "not-a-league-packet";
    return std::nullopt;
  }
  WireReader in(bytes.substr(HeaderOffsets::kVersion));
  PacketHeader header;
  header.version = in.U8();
  const uint8_t kind = in.U8();
  header.league = in.U16();
  header.sender = in.U16();
  header.generation = in.U32();
  header.sequence = in.U32();
  header.bodyBytes = in.U32();
  if (header.version != kFormatVersion) {
    *fault = "unknown-version";
    return std::nullopt;
  }
  if (kind != static_cast<uint8_t>(PacketKind::kBoard) &&
      kind != static_cast<uint8_t>(PacketKind::kMemberList)) {
    *fault = "unknown-kind";
    return std::nullopt;
  }
  header.kind = static_cast<PacketKind>(kind);
  // The sizes must agree exactly, so a file with bytes added is refused like a cut one: at 100
  // bytes the header must say 14.
  if (header.bodyBytes != bytes.size() - HeaderOffsets::kBody - kSignatureBytes) {
    *fault = "truncated";
    return std::nullopt;
  }
  return header;
}

bool SignatureHolds(std::string_view bytes, std::string_view publicKey) {
  // libsodium is given no key length, and a file shorter than a signature would make signedBytes
  // wrap.
  if (publicKey.size() != kPublicKeyBytes || bytes.size() < kSignatureBytes) return false;
  StartSodium();
  const size_t signedBytes = bytes.size() - kSignatureBytes;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char*>(bytes.data() + signedBytes),
             reinterpret_cast<const unsigned char*>(bytes.data()), signedBytes,
             reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::optional<BoardPacket> DecodeBoardPacket(std::string_view bytes, std::string* fault) {
  const std::optional<std::string_view> body = CheckedBody(bytes, PacketKind::kBoard, fault);
  if (!body) return std::nullopt;
  BoardPacket packet;
  // Cannot fail here, since CheckedBody has already read the same header from the same bytes.
  packet.header = *ReadHeader(bytes, fault);
  WireReader in(*body);
  bool textsGood = true;
  const auto left = [&] { return body->size() - in.offset(); };
  packet.boardName = ReadText(in, kBoardNameBytes, textsGood);
  packet.listSerial = in.U32();
  // A player takes at least 11 bytes: a length byte, 8 for the worth, 1 each for turns and day.
  // With left() at 100, a count of 9 passes (99) and 10 fails before anything is resized.
  packet.standings.resize(ReadCount(in, 11, left()));
  for (LeaguePlayer& player : packet.standings) {
    player.name = ReadText(in, kPlayerNameBytes, textsGood);
    player.netWorth = in.I64();
    player.turnsToday = in.U8();
    player.lastPlayedDay = in.U8();
  }
  packet.news.resize(ReadCount(in, 1, left()));
  for (std::string& line : packet.news) line = ReadText(in, kNewsBytes, textsGood);
  packet.notes.resize(ReadCount(in, 5, left()));
  for (Note& note : packet.notes) {
    note.toBoard = in.U16();
    note.toName = ReadText(in, kPlayerNameBytes, textsGood);
    note.fromName = ReadText(in, kPlayerNameBytes, textsGood);
    note.text = ReadText(in, kNoteBytes, textsGood);
  }
  // 2 + 4 + 4 for board, generation and highest, 2 for the count of missing ranges, 4 for
  // firstSent.
  packet.receipts.resize(ReadCount(in, 16, left()));
  for (Receipt& receipt : packet.receipts) {
    receipt.board = in.U16();
    receipt.generation = in.U32();
    receipt.highest = in.U32();
    receipt.missing.resize(ReadCount(in, 8, left()));
    for (SequenceRange& range : receipt.missing) {
      range.first = in.U32();
      range.last = in.U32();
      // With highest at 9, a range from 4 to 6 is good, while 6 to 4 or 8 to 10 fails the whole
      // packet.
      if (range.first > range.last || range.last > receipt.highest) in.Fail();
    }
    receipt.firstSent = in.U32();
  }
  // After a failure the loops above still run and fill in zeros and empty texts, so this test
  // comes before the others: an empty name may only be the trace of a failed read.
  if (in.failed() || !in.AtEnd()) {
    *fault = "malformed";
    return std::nullopt;
  }
  if (!textsGood || packet.boardName.empty()) {
    *fault = "bad-text";
    return std::nullopt;
  }
  for (const LeaguePlayer& player : packet.standings) {
    if (player.name.empty() || player.lastPlayedDay > 31) {
      *fault = "bad-text";
      return std::nullopt;
    }
  }
  return packet;
}

std::optional<MemberList> DecodeMemberList(std::string_view bytes, std::string* fault) {
  const std::optional<std::string_view> body = CheckedBody(bytes, PacketKind::kMemberList, fault);
  if (!body) return std::nullopt;
  MemberList list;
  list.header = *ReadHeader(bytes, fault);
  if (list.header.generation != 0) {
    *fault = "malformed";  // a member list belongs to no game's generation
    return std::nullopt;
  }
  WireReader in(*body);
  bool textsGood = true;
  list.leagueName = ReadText(in, kLeagueNameBytes, textsGood);
  // A member takes at least 37 bytes: 2 for the board, 2 for a name of one byte, 1 for an empty
  // address and 32 for the key.
  list.members.resize(ReadCount(in, 2 + 3 + kPublicKeyBytes, body->size() - in.offset()));
  for (Member& member : list.members) {
    member.board = in.U16();
    member.name = ReadText(in, kBoardNameBytes, textsGood);
    member.address = ReadText(in, kAddressBytes, textsGood);
    member.publicKey = in.Raw(kPublicKeyBytes);
    if (member.board == 0 || member.name.empty()) in.Fail();
  }
  if (in.failed() || !in.AtEnd()) {
    *fault = "malformed";
    return std::nullopt;
  }
  if (!textsGood) {
    *fault = "bad-text";
    return std::nullopt;
  }
  return list;
}

// DecodeBoardPacket reads these four fields in this order, so the two must change together.
void WriteNote(WireWriter& out, const Note& note) {
  out.U16(note.toBoard);
  out.Text(note.toName);
  out.Text(note.fromName);
  out.Text(note.text);
}

}  // namespace league
