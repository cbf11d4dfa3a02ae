// Packets that must never be applied, each put in a board's secure inbound beside nothing else:
// each is moved to the bad folder with one log line saying why, and the board's records of the
// sender stay as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "league/keys.h"
#include "league/league_state.h"
#include "league/packet.h"
#include "tests/support/programs/league_boards.h"

namespace {

using testing_support::League;
namespace fs = std::filesystem;

// A table of forgeries is run one after another against a league of two boards. A genuine packet
// from board 2 is sent, carried and received by board 1 first, so that board 1 already knows the
// sender, and its bytes also serve as raw material for the altered copies. Each pass writes forged
// bytes to the inbound, runs the receive command, then checks the log, the folders and the decoded
// state. ReadAll gives an empty string for a file that cannot be opened, which is why the genuine
// bytes are checked before use.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The key file holds hex text ended by a newline, which has to go before decoding. With no newline
// in it, find gives npos and erase throws, which fails the test.
std::string SecretKeyOf(League& game, int board) {
  std::string hex = ReadAll(game.Board(board).dir + "/BULVLEAG.SEC");
  hex.erase(hex.find('\n'));
  return league::FromHex(hex, league::kSecretKeyBytes).value();
}

// A packet in board 2's name with one outrageous standing. The tests pass 5, above the 1 that
// board 1 has already received, so that the sequence gives no reason to refuse it.
league::BoardPacket PacketOfB(uint32_t sequence) {
  league::BoardPacket packet;
  packet.header.league = 7;
  packet.header.sender = 2;
  packet.header.generation = 1;
  packet.header.sequence = sequence;
  packet.boardName = "Board B";
  packet.standings = {{"B Forger", 999999999, 0, 1}};
  return packet;
}

struct Forgery {
  const char* what;
  const char* why;
  // A plain function pointer, so the lambdas below cannot capture: the running league and the
  // genuine bytes reach them as arguments.
  std::string (*make)(League& game, const std::string& genuine);
};

const Forgery kForgeries[] = {
    {"signed by a key that is no member's", "bad-signature",
     [](League&, const std::string&) {
       return league::EncodeBoardPacket(PacketOfB(5), league::MakeKeyPair().secretKey);
     }},
    {"from a board that is not in the list", "not-member",
     [](League&, const std::string&) {
       league::BoardPacket packet = PacketOfB(5);
       // The league has boards 1 and 2 only.
       packet.header.sender = 9;
       return league::EncodeBoardPacket(packet, league::MakeKeyPair().secretKey);
     }},
    {"one byte changed", "bad-signature",
     [](League&, const std::string& genuine) {
       std::string bytes = genuine;
       // Flipping a bit gives a different byte whatever was there before; the signature stays as
       // it was.
       bytes[league::HeaderOffsets::kBody + 12] ^= 0x01;
       return bytes;
     }},
    {"an old sequence replayed", "duplicate",
     [](League&, const std::string& genuine) { return genuine; }},
    {"of another league", "other-league",
     [](League& game, const std::string&) {
       league::BoardPacket packet = PacketOfB(5);
       packet.header.league = 8;
       // Signed with board 2's real key, so that the league number is the only thing wrong.
       return league::EncodeBoardPacket(packet, SecretKeyOf(game, 2));
     }},
    {"cut short", "truncated",
     [](League&, const std::string& genuine) { return genuine.substr(0, genuine.size() - 10); }},
    {"a name holding control bytes", "bad-text",
     [](League& game, const std::string&) {
       league::BoardPacket packet = PacketOfB(5);
       packet.standings[0].name = "Evil\x1b[2J";
       return league::EncodeBoardPacket(packet, SecretKeyOf(game, 2));
     }},
    {"of an unknown format version", "unknown-version",
     [](League&, const std::string& genuine) {
       std::string bytes = genuine;
       // The signature is not made anew, yet the reason expected is the version.
       bytes[league::HeaderOffsets::kVersion] = 2;
       return bytes;
     }},
    {"larger than any packet may be", "too-large",
     [](League&, const std::string&) { return std::string(league::kMaxPacketBytes + 1, 'B'); }},
};

TEST(LeagueForgeries, EachIsRefusedAndLoggedAndNothingChanges) {
  League game(2);
  // Board 1 must have received sequence 1 before the loop, or the replay would not be a duplicate.
  game.MustRun(2, {"league", "send"});
  game.CarryAll();
  game.MustRun(1, {"league", "receive"});
  const std::string genuine = ReadAll(game.Board(2).dir + "/BULVLEAG.OUT/02010001.BLV");
  ASSERT_FALSE(genuine.empty());
  const std::string before = ReadAll(game.Board(1).dir + "/BULVLEAG.DAT");
  size_t refused = 0;
  for (const Forgery& forgery : kForgeries) {
    SCOPED_TRACE(forgery.what);
    // The counter still holds the number of earlier passes here, so the files are 02011000.BLV,
    // 02011001.BLV and so on; raised below, it is the number of log lines expected.
    const std::string name = "0201" + std::to_string(1000 + refused) + ".BLV";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // receive command runs.
    std::ofstream(game.Board(1).inbound + "/" + name, std::ios::binary)
        << forgery.make(game, genuine);
    EXPECT_EQ(game.Bulvsys(1, {"league", "receive"}).code, 0);
    const std::vector<std::string> lines = game.LogLines(1, "league-refused");
    ASSERT_EQ(lines.size(), ++refused);
    EXPECT_NE(lines.back().find("file=\"" + name + "\" why=" + forgery.why), std::string::npos)
        << lines.back();
    EXPECT_FALSE(fs::exists(game.Board(1).inbound + "/" + name));
    EXPECT_TRUE(fs::exists(fs::path(game.Board(1).inbound).parent_path() / "bad" / name));
    const std::optional<league::LeagueState> state =
        league::DecodeLeagueState(ReadAll(game.Board(1).dir + "/BULVLEAG.DAT"));
    ASSERT_TRUE(state.has_value());
    const league::BoardRecord* b = state->Find(2);
    ASSERT_NE(b, nullptr);
    // A forged packet that was applied could show here as sequence 5, or below as one standing in
    // place of three.
    EXPECT_EQ(b->Highest(), 1u);
    ASSERT_EQ(b->standings.size(), 3u);
    EXPECT_EQ(b->standings[0].name, "B Player 1");
  }
  EXPECT_NE(ReadAll(game.Board(1).dir + "/BULVLEAG.DAT"), before) << "the refusals are counted";
}

}  // namespace
