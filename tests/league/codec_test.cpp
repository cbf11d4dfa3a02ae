// The league's pieces below the programs: the packet codec and its signature, the receive rules on
// a state in memory, the settings file's faults, the outbound's names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_config.h"
#include "league/league_state.h"
#include "league/outbound.h"
#include "league/packet.h"

namespace {

using league::BoardPacket;
using league::SequenceRange;
using league::Verdict;

// One key pair for the whole test program, made on first use, so that what one call signs another
// can check.
const league::KeyPair& Keys() {
  static const league::KeyPair keys = league::MakeKeyPair();
  return keys;
}

// Fills every list of the packet and includes the awkward values: a negative net worth, name bytes
// above 127, a receipt with two missing ranges and one with none.
BoardPacket FullPacket() {
  BoardPacket packet;
  packet.header.league = 7;
  packet.header.sender = 2;
  packet.header.generation = 3;
  packet.header.sequence = 41;
  packet.boardName = "The Ledge";
  packet.listSerial = 5;
  packet.standings = {{"Alice", 123456789, 4, 22}, {"Bob \x84ngstr\x94m", -5, 0, 0}};
  packet.news = {"Company 3 has split 2 for 1!"};
  packet.notes = {{1, "Carol", "Alice", "See you at the top"}};
  packet.receipts = {{1, 2, 17, {{3, 4}, {9, 9}}, 1}, {3, 1, 0, {}, 40}};
  return packet;
}

TEST(LeaguePacket, ReadsBackWhatItWrote) {
  const std::string bytes = league::EncodeBoardPacket(FullPacket(), Keys().secretKey);
  EXPECT_TRUE(league::SignatureHolds(bytes, Keys().publicKey));
  std::string fault;
  const std::optional<BoardPacket> read = league::DecodeBoardPacket(bytes, &fault);
  ASSERT_TRUE(read.has_value()) << fault;
  EXPECT_EQ(read->header.sequence, 41u);
  EXPECT_EQ(read->header.generation, 3u);
  EXPECT_EQ(read->standings[1].name, "Bob \x84ngstr\x94m");
  EXPECT_EQ(read->standings[1].netWorth, -5);
  EXPECT_EQ(read->receipts[0].missing, (std::vector<SequenceRange>{{3, 4}, {9, 9}}));
  EXPECT_EQ(read->receipts[1].firstSent, 40u);
  // Encoding the decoded packet again must give identical bytes. This covers the fields not
  // compared one by one above, and it relies on the same key and content giving the same
  // signature.
  EXPECT_EQ(league::EncodeBoardPacket(*read, Keys().secretKey), bytes);
}

TEST(LeaguePacket, AnyByteChangedOrCutBreaksTheSignatureOrTheShape) {
  const std::string bytes = league::EncodeBoardPacket(FullPacket(), Keys().secretKey);
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // Flipping one bit guarantees that the byte really differs. The loop runs over the entire
    // encoding, so the signature's own bytes are covered too.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(league::SignatureHolds(changed, Keys().publicKey)) << "byte " << at;
  }
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::string fault;
    // Even a cut that leaves the header itself whole must be refused, so ReadHeader has to check
    // more than its own fields: losing just the last byte is enough.
    EXPECT_FALSE(league::ReadHeader(bytes.substr(0, length), &fault)) << length;
  }
  const league::KeyPair other = league::MakeKeyPair();
  EXPECT_FALSE(league::SignatureHolds(bytes, other.publicKey));
}

TEST(LeaguePacket, TextsACallerCouldNotTypeAreRefused) {
  // Bytes above 127 pass, as does an empty text, while control characters, delete and the backtick
  // do not.
  const struct {
    const char* text;
    bool good;
  } kCases[] = {
      {"Plain Name", true},  {"Caf\x82", true},   {"Bell\x07", false}, {"Escape\x1b[2J", false},
      {"Delete\x7f", false}, {"Colour`4", false}, {"", true}};
  for (const auto& c : kCases) {
    BoardPacket packet = FullPacket();
    packet.notes[0].text = c.text;
    std::string fault;
    // The decoder is given no public key, so a refusal here comes from the text and not from the
    // signature.
    const bool read =
        league::DecodeBoardPacket(league::EncodeBoardPacket(packet, Keys().secretKey), &fault)
            .has_value();
    EXPECT_EQ(read, c.good) << c.text;
  }
}

// Marks its contents with its own numbers so that a test can tell which packet they came from:
// generation 1, sequence 5 gives the player "S5", "news 1.5" and "note 1.5". The note is for board
// 1.
BoardPacket PacketOf(uint16_t sender, uint32_t generation, uint32_t sequence) {
  BoardPacket packet;
  packet.header.sender = sender;
  packet.header.generation = generation;
  packet.header.sequence = sequence;
  packet.boardName = "B";
  packet.standings = {{"S" + std::to_string(sequence), sequence, 0, 1}};
  packet.news = {"news " + std::to_string(generation) + "." + std::to_string(sequence)};
  packet.notes = {
      {1, "Carol", "Bob", "note " + std::to_string(generation) + "." + std::to_string(sequence)}};
  packet.receipts = {{1, 0, 0, {}, 1}};
  return packet;
}

TEST(LeagueRules, GenerationThenSequenceDecideNeverTheClock) {
  // The steps run in order on one state, each building on the last. After 2 and 5 the gaps are 1
  // and 3-4; the late 3 leaves 1 and 4; the late 1 leaves 4. Generation 2 then starts with no
  // gaps, and a packet of generation 1 can no longer change anything.
  const struct {
    uint32_t generation;
    uint32_t sequence;
    Verdict verdict;
    uint32_t standingsFrom;  // the sequence whose standings are held after it
    std::vector<SequenceRange> missing;
  } kSteps[] = {
      {1, 2, Verdict::kApplied, 2, {{1, 1}}},  // packet 1 is missing in transit
      {1, 5, Verdict::kApplied, 5, {{1, 1}, {3, 4}}},
      {1, 5, Verdict::kDuplicate, 5, {{1, 1}, {3, 4}}},
      {1, 3, Verdict::kLate, 5, {{1, 1}, {4, 4}}},  // fills a gap, keeps the newer standings
      {1, 1, Verdict::kLate, 5, {{4, 4}}},
      {2, 1, Verdict::kApplied, 1, {}},        // a reroll: the board's records anew
      {1, 4, Verdict::kOldGeneration, 1, {}},  // the old game's late packet
      {2, 1, Verdict::kDuplicate, 1, {}},
  };
  league::LeagueState state;
  size_t notes = 0;
  for (const auto& step : kSteps) {
    SCOPED_TRACE(std::to_string(step.generation) + "." + std::to_string(step.sequence));
    const BoardPacket packet = PacketOf(2, step.generation, step.sequence);
    // The 1 is the receiving board's own number. The time is deliberately not a date, since no
    // verdict may depend on it.
    EXPECT_EQ(league::ApplyBoardPacket(state, packet, 1, "any time"), step.verdict);
    const league::BoardRecord* record = state.Find(2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->standings.at(0).name, "S" + std::to_string(step.standingsFrom));
    EXPECT_EQ(record->Missing(), step.missing);
    // Late packets still deliver their notes and news although their standings are ignored;
    // duplicates and old generations deliver nothing. The eight steps therefore end with five of
    // each, and the reroll does not clear those taken before it.
    if (step.verdict == Verdict::kApplied || step.verdict == Verdict::kLate) ++notes;
    EXPECT_EQ(state.notesIn.size(), notes) << "a note taken once per packet";
    EXPECT_EQ(state.news.size(), notes);
  }
}

TEST(LeagueRules, NotesForOtherBoardsStayOut) {
  league::LeagueState state;
  BoardPacket packet = PacketOf(2, 1, 1);
  // PacketOf already put in a note for board 1, so the packet now carries one note to keep and one
  // to leave out.
  packet.notes.push_back({3, "Dave", "Bob", "for board 3"});
  league::ApplyBoardPacket(state, packet, 1, "");
  ASSERT_EQ(state.notesIn.size(), 1u);
  EXPECT_EQ(state.notesIn[0].note.toName, "Carol");
  EXPECT_EQ(state.notesIn[0].fromBoard, 2);
}

TEST(LeagueState, RangesJoinAndTheFileReadsBack) {
  std::vector<SequenceRange> ranges;
  // The order makes ranges grow and merge: 5 and 3 stand apart until 4 joins them into 3-5, 1
  // stands alone until 2 joins it into 1-5, and 8 extends 9 downwards.
  for (uint32_t sequence : {5u, 3u, 4u, 9u, 1u, 2u, 8u}) {
    EXPECT_TRUE(league::AddToRanges(ranges, sequence));
  }
  // A number already inside a range returns false and leaves the ranges as they were.
  EXPECT_FALSE(league::AddToRanges(ranges, 4));
  EXPECT_EQ(ranges, (std::vector<SequenceRange>{{1, 5}, {8, 9}}));

  league::LeagueState state;
  // Starting at sequence 3 leaves a gap below it, so the state written to the file holds a board
  // record with missing packets as well as a note and news.
  league::ApplyBoardPacket(state, PacketOf(2, 1, 3), 1, "2026-12-22 12:00");
  state.notesOut = {{2, "Bob", "Carol", "hello"}};
  state.sent = {{1, 7, "01010007.BLV", 20000}};
  state.pending = {{3, "01010007.BLV"}};
  const std::string bytes = league::EncodeLeagueState(state);
  const std::optional<league::LeagueState> read = league::DecodeLeagueState(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(league::EncodeLeagueState(*read), bytes);
  // Every shorter prefix must be refused, the empty one included, so a half-written file is never
  // taken for a smaller state.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(league::DecodeLeagueState(bytes.substr(0, length)).has_value()) << length;
  }
}

constexpr char kGoodConfig[] =
    "# the league\n"
    "league_name = Bullvane Nights\n"
    "league_number = 7\n"
    "board_number = 2\n"
    "board_name = The Ledge\n"
    "address = 21:1/102\n"
    "outbound = /var/spool/ftn/out\n"
    "inbound = /var/spool/ftn/in\n"
    "coordinator = 1\n";

TEST(LeagueConfig, EveryValueIsCheckedAndAFaultNamesItsLine) {
  const league::ConfigReading good = league::ParseLeagueConfig(kGoodConfig);
  ASSERT_TRUE(good.config.has_value()) << good.fault;
  // An address without a point reads as point 0.
  EXPECT_EQ(good.config->address, (league::FtnAddress{21, 1, 102, 0}));
  EXPECT_EQ(good.config->boardName, "The Ledge");
  const struct {
    std::string from;
    std::string to;
    std::string fault;
  } kFaults[] = {
      {"league_number = 7", "league_number = 0", "line 3: league_number must be"},
      {"board_number = 2", "board_number = 256", "line 4: board_number must be"},
      {"board_number = 2", "board_number = 2x", "line 4: board_number must be"},
      {"address = 21:1/102", "address = 21/102", "line 6: address must be"},
      {"outbound = /var/spool/ftn/out", "outbound = out", "line 7: outbound must be"},
      {"board_name = The Ledge", "board_name = The\x1bLedge", "line 5: board_name must be"},
      {"coordinator = 1", "coordinator = 1\ncoordinator = 2",
       "line 10: coordinator is given twice"},
      {"coordinator = 1", "coordinater = 1", "line 9: unknown key coordinater"},
      {"inbound = /var/spool/ftn/in", "inbound /var/spool/ftn/in", "line 8: not a key = value"},
      {"inbound = /var/spool/ftn/in\n", "", "BULVLEAG.CFG: no inbound line"},
  };
  for (const auto& c : kFaults) {
    std::string text = kGoodConfig;
    // If `from` is no longer in the good text, replace throws on npos, so an outdated case cannot
    // pass unnoticed.
    text.replace(text.find(c.from), c.from.size(), c.to);
    const league::ConfigReading reading = league::ParseLeagueConfig(text);
    EXPECT_FALSE(reading.config.has_value()) << c.to;
    EXPECT_NE(reading.fault.find(c.fault), std::string::npos) << reading.fault;
  }
}

TEST(LeagueOutbound, NamesOfTheOutboundAndThePackets) {
  // Net and node are four hex digits each: 104/36 gives 0068 and 0024. A point gets a file of its
  // own in a .pnt directory named after its node, and a zone other than the home zone 21 adds a
  // three-digit suffix to the directory, .002 for zone 2.
  const struct {
    league::FtnAddress node;
    const char* flow;
    const char* busy;
  } kPlaces[] = {
      {{21, 1, 102, 0}, "/o/out/00010066.flo", "/o/out/00010066.bsy"},
      {{21, 104, 36, 0}, "/o/out/00680024.flo", "/o/out/00680024.bsy"},
      {{21, 1, 102, 3}, "/o/out/00010066.pnt/00000003.flo", "/o/out/00010066.pnt/00000003.bsy"},
      {{2, 5020, 1, 0}, "/o/out.002/139c0001.flo", "/o/out.002/139c0001.bsy"},
  };
  for (const auto& place : kPlaces) {
    const league::OutboundPlace found = league::PlaceOf("/o/out", 21, place.node);
    EXPECT_EQ(found.flowFile, place.flow);
    EXPECT_EQ(found.busyFlag, place.busy);
  }
  EXPECT_EQ(league::PacketFileName(2, 1, 7), "02010007.BLV");
  // The first number is written in hex, 255 as FF, the other two in base 36, where 36 is 10. The
  // last has four digits and wraps at 36 to the fourth power, so that value plus 35 comes out as
  // 000Z.
  EXPECT_EQ(league::PacketFileName(255, 36, 36 * 36 * 36 * 36 + 35), "FF10000Z.BLV");
  // The trailing slash must not count as a level: the bad folder lies beside the inbound, not
  // inside it.
  EXPECT_EQ(league::BadFolderOf("/var/spool/ftn/in/"), "/var/spool/ftn/bad");
}

}  // namespace
