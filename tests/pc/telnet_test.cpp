// The telnet codec byte for byte: which received bytes are keys, what the door answers to each
// negotiation, the opening requests, 0xFF doubled on the way out, every stream split across reads
// at every position, and no negotiation loop with clients that answer everything.

#include "pc/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pc::telnet;

// Builds a byte string from integers, so values such as 0xFF can be listed without a narrowing
// error. Pushing byte by byte keeps zeros: a C string literal passed as a plain pointer would end
// at the first NUL.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// What one stream produced: the bytes left as keys, and the bytes the codec wants sent back. Feed
// collects both over all its reads.
struct Decoded {
  std::string keys;
  std::string answers;
};

// Feeds `stream` to `codec` in pieces that end at `splits` (positions into the stream).
Decoded Feed(Codec& codec, const std::string& stream, const std::vector<size_t>& splits = {}) {
  Decoded out;
  size_t from = 0;
  // The end of the stream is always the last split, so with no splits the whole stream is one
  // read. Splits must be ascending and within the stream; a smaller position after a larger one
  // would make `end - from` wrap around.
  std::vector<size_t> ends = splits;
  ends.push_back(stream.size());
  for (size_t end : ends) {
    // A separate, writable copy, because Receive works in place: it moves the keys to the front of
    // the buffer it is given and returns how many there are. The answers are appended to
    // `out.answers`, so they add up across pieces.
    std::string piece = stream.substr(from, end - from);
    const size_t keys =
        codec.Receive(reinterpret_cast<uint8_t*>(piece.data()), piece.size(), out.answers);
    // Only the first `keys` bytes are meaningful; what follows them in the piece is left over from
    // commands.
    out.keys += piece.substr(0, keys);
    from = end;
  }
  return out;
}

// Uses a codec that has not sent its greeting and is fed in one read. State held between calls,
// such as a CR just seen, cannot leak from one stream to the next.
Decoded Decode(const std::string& stream) {
  Codec codec;
  return Feed(codec, stream);
}

TEST(TelnetCodec, KeysAndCommands) {
  // Two rules explain most rows. After a CR one NUL or LF is swallowed, so CR LF LF gives CR and
  // LF, while a command in between makes the LF a key again. Inside a subnegotiation IAC IAC is a
  // data byte and does not end it; IAC SE does, and so does another command, after which 'k' is a
  // key.
  const struct {
    const char* what;
    std::string stream;
    std::string keys;
  } cases[] = {
      {"plain keys", "Pq1 ?", "Pq1 ?"},
      {"IAC IAC is one 0xFF", B({'a', kIac, kIac, 'b'}), B({'a', 0xFF, 'b'})},
      {"two of them", B({kIac, kIac, kIac, kIac}), B({0xFF, 0xFF})},
      {"a command after a 0xFF key", B({kIac, kIac, kIac, kWill, kWindowSize}), B({0xFF})},
      {"CR NUL is CR", B({'y', '\r', 0, 'n'}), "y\rn"},
      {"CR LF is CR", "y\r\nn", "y\rn"},
      {"CR alone stays", "y\rn", "y\rn"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"CR LF LF: the second LF is a key", "\r\n\n", "\r\n"},
      {"LF and NUL alone are keys", B({'\n', 0}), B({'\n', 0})},
      {"a command between CR and LF ends the CR", B({'\r', kIac, kNop, '\n'}), "\r\n"},
      {"CR then IAC IAC", B({'\r', kIac, kIac}), B({'\r', 0xFF})},
      {"NOP, GA, AYT, IP, BRK, DM, EC, EL, AO, EOR dropped",
       B({'a',  kIac, kNop, kIac, kGoAhead, kIac, 246,  kIac, 244,  kIac, 243,
          kIac, 242,  kIac, 247,  kIac,     248,  kIac, 245,  kIac, 239,  'b'}),
       "ab"},
      {"a stray SE dropped", B({'a', kIac, kSe, 'b'}), "ab"},
      {"window size report", B({'a', kIac, kSb, kWindowSize, 0, 80, 0, 24, kIac, kSe, 'b'}), "ab"},
      {"window size with 255 columns",
       B({kIac, kSb, kWindowSize, 0, kIac, kIac, 0, 24, kIac, kSe, 'b'}), "b"},
      {"window size with bytes that look like keys and line ends",
       B({kIac, kSb, kWindowSize, 0, 13, 0, 10, kIac, kSe, 'q'}), "q"},
      {"terminal type", B({kIac, kSb, kTerminalType, 0, 'X', 'T', 'E', 'R', 'M', kIac, kSe}), ""},
      {"a subnegotiation cut short by another command",
       B({kIac, kSb, kWindowSize, 0, 80, kIac, kNop, 'k'}), "k"},
      {"bytes 240..250 are plain keys outside a command", B({240, 241, 250, 251, 254}),
       B({240, 241, 250, 251, 254})},
      {"negotiation in the middle of keys",
       B({'a', kIac, kWill, kWindowSize, 'b', kIac, kDo, kEcho, 'c'}), "abc"},
  };
  for (const auto& c : cases) {
    // Only the keys are compared. Some rows also contain negotiations that produce answers; those
    // are checked in AnswersToEachNegotiation.
    EXPECT_EQ(Decode(c.stream).keys, c.keys) << c.what;
  }
}

TEST(TelnetCodec, OpeningRequestsOfferEchoSuppressGoAheadAndBinary) {
  Codec codec;
  // Five requests of three bytes each. BINARY and SUPPRESS-GO-AHEAD are asked for in both
  // directions, but ECHO is only offered: the door echoes and never asks the client to.
  EXPECT_EQ(codec.Greeting(), B({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead, kIac, kWill,
                                 kBinary, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
  // Ours holds options the door performs (WILL/WONT), Theirs those the client performs (DO/DONT).
  // Sending a request already moves the option to kAsked, which lets the codec tell a later reply
  // from a new request.
  EXPECT_EQ(codec.Ours(kEcho), OptionState::kAsked);
  EXPECT_EQ(codec.Theirs(kBinary), OptionState::kAsked);
}

TEST(TelnetCodec, AnswersToEachNegotiation) {
  // The same bytes can need different answers. DO ECHO after the greeting is a reply and gets
  // silence; without the greeting it is a request and gets WILL ECHO. In the "once on" row for
  // ECHO, the first DO turns it on silently, DONT is acknowledged with WONT, and the second DO is
  // a fresh request answered with WILL.
  const struct {
    const char* what;
    bool greeted;  // the door's opening requests went out first
    std::string stream;
    std::string answers;
  } cases[] = {
      // The client's answers to the door's requests are not answered.
      {"DO ECHO answers WILL ECHO", true, B({kIac, kDo, kEcho}), ""},
      {"WILL BINARY answers DO BINARY", true, B({kIac, kWill, kBinary}), ""},
      {"DONT ECHO refuses WILL ECHO", true, B({kIac, kDont, kEcho}), ""},
      {"WONT SUPPRESS-GO-AHEAD refuses DO", true, B({kIac, kWont, kSuppressGoAhead}), ""},
      // The client's own requests.
      {"DO ECHO agreed", false, B({kIac, kDo, kEcho}), B({kIac, kWill, kEcho})},
      {"DO SUPPRESS-GO-AHEAD agreed", false, B({kIac, kDo, kSuppressGoAhead}),
       B({kIac, kWill, kSuppressGoAhead})},
      {"WILL BINARY agreed", false, B({kIac, kWill, kBinary}), B({kIac, kDo, kBinary})},
      {"WILL SUPPRESS-GO-AHEAD agreed", false, B({kIac, kWill, kSuppressGoAhead}),
       B({kIac, kDo, kSuppressGoAhead})},
      {"WILL ECHO refused: the client must not echo", false, B({kIac, kWill, kEcho}),
       B({kIac, kDont, kEcho})},
      {"WILL NAWS refused", true, B({kIac, kWill, kWindowSize}), B({kIac, kDont, kWindowSize})},
      {"WILL TTYPE refused", true, B({kIac, kWill, kTerminalType}),
       B({kIac, kDont, kTerminalType})},
      {"WILL LINEMODE refused: no line mode", true, B({kIac, kWill, kLineMode}),
       B({kIac, kDont, kLineMode})},
      {"DO TTYPE refused", true, B({kIac, kDo, kTerminalType}), B({kIac, kWont, kTerminalType})},
      {"DO LINEMODE refused", true, B({kIac, kDo, kLineMode}), B({kIac, kWont, kLineMode})},
      {"a refused option asked again is not refused again", true,
       B({kIac, kWill, kWindowSize, kIac, kWill, kWindowSize}), B({kIac, kDont, kWindowSize})},
      {"WONT and DONT for what is off pass", false,
       B({kIac, kWont, kWindowSize, kIac, kDont, kTerminalType, kIac, kDont, kEcho}), ""},
      {"an agreed option asked again passes", false, B({kIac, kDo, kEcho, kIac, kDo, kEcho}),
       B({kIac, kWill, kEcho})},
      {"DONT ECHO once on: acknowledged, and DO ECHO agreed again", true,
       B({kIac, kDo, kEcho, kIac, kDont, kEcho, kIac, kDo, kEcho}),
       B({kIac, kWont, kEcho, kIac, kWill, kEcho})},
      {"WONT BINARY once on: acknowledged", true, B({kIac, kWill, kBinary, kIac, kWont, kBinary}),
       B({kIac, kDont, kBinary})},
  };
  for (const auto& c : cases) {
    Codec codec;
    // Called only for its effect on the option states; the returned bytes are not needed here.
    if (c.greeted) codec.Greeting();
    const Decoded got = Feed(codec, c.stream);
    EXPECT_EQ(got.answers, c.answers) << c.what;
    // Every row is pure negotiation, so a byte showing up as a key means that a command was parsed
    // wrongly.
    EXPECT_EQ(got.keys, "") << c.what;
  }
}

TEST(TelnetCodec, OptionStatesFollowTheNegotiation) {
  Codec codec;
  codec.Greeting();
  // One reply to each of the five opening requests, some agreeing and some refusing. BINARY gets
  // DONT for the door's side and WILL for the client's, which shows that the two directions are
  // kept apart.
  Feed(codec, B({kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead, kIac, kDont, kBinary, kIac, kWill,
                 kBinary, kIac, kWont, kSuppressGoAhead}));
  EXPECT_EQ(codec.Ours(kEcho), OptionState::kOn);
  EXPECT_EQ(codec.Ours(kSuppressGoAhead), OptionState::kOn);
  EXPECT_EQ(codec.Ours(kBinary), OptionState::kOff);
  EXPECT_EQ(codec.Theirs(kBinary), OptionState::kOn);
  EXPECT_EQ(codec.Theirs(kSuppressGoAhead), OptionState::kOff);
  // Never mentioned by either side, so it still has its starting state.
  EXPECT_EQ(codec.Theirs(kWindowSize), OptionState::kOff);
}

// One stream with every kind of thing in it, fed whole, byte by byte and split in two at every
// position: the same keys and the same answers each time.
TEST(TelnetCodec, SplitAcrossReadsAtEveryPosition) {
  // The lone zero goes through B because a literal would stop at it. The stream ends in a CR,
  // which must come out at once and not wait for a byte that may turn out to be LF or NUL.
  const std::string stream =
      "ab" + B({kIac, kIac}) + "c\r" + B({0}) + "d\r\n" +
      B({kIac, kWill, kWindowSize, kIac, kSb, kWindowSize, 0, kIac, kIac, 0, 24, kIac, kSe}) + "e" +
      B({kIac, kDo, kTerminalType, kIac, kNop}) + "f\r" +
      B({kIac, kSb, kTerminalType, 0, 'V', 'T', kIac, kSe, kIac, kWill, kBinary}) + "\r";
  Codec whole;
  whole.Greeting();
  const Decoded expected = Feed(whole, stream);
  EXPECT_EQ(expected.keys, "ab" + B({0xFF}) + "c\rd\ref\r\r");
  // WILL BINARY near the end gets no answer, since it replies to the DO BINARY of the greeting.
  EXPECT_EQ(expected.answers, B({kIac, kDont, kWindowSize, kIac, kWont, kTerminalType}));

  std::vector<size_t> everyByte;
  // Starts at 1, as a split at 0 would only add an empty read. Feed adds the final end, so every
  // piece is exactly one byte.
  for (size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
  Codec byByte;
  byByte.Greeting();
  const Decoded oneByOne = Feed(byByte, stream, everyByte);
  EXPECT_EQ(oneByOne.keys, expected.keys);
  EXPECT_EQ(oneByOne.answers, expected.answers);

  for (size_t split = 1; split < stream.size(); ++split) {
    Codec codec;
    codec.Greeting();
    // The braces make a vector holding one position, not a vector of `split` elements. Two reads
    // catch state lost between them, for example when the cut falls between IAC and its verb or
    // between CR and LF.
    const Decoded got = Feed(codec, stream, {split});
    EXPECT_EQ(got.keys, expected.keys) << "split at " << split;
    EXPECT_EQ(got.answers, expected.answers) << "split at " << split;
  }
}

TEST(TelnetCodec, ZeroFFIsDoubledOnTheWayOut) {
  std::array<uint8_t, 2> out{};
  // Encode fills the caller's two-byte buffer and returns how many of its bytes to send.
  EXPECT_EQ(Codec::Encode(0xFF, out), 2u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  // CR goes out as a single byte, with no NUL added. 0xF0, 0xFA and 0xFE are command codes only
  // after an IAC, so they need no doubling.
  for (int b : {0x00, 0x0D, 0x0A, 0x1B, 0xF0, 0xFA, 0xFE}) {
    EXPECT_EQ(Codec::Encode(static_cast<uint8_t>(b), out), 1u) << b;
    EXPECT_EQ(out[0], b);
  }
}

// Clients that answer every negotiation they get, rightly or wrongly: the exchange ends.
TEST(TelnetCodec, NoNegotiationLoopWithClientsThatAnswerEverything) {
  // What each kind of client sends back for each verb it receives (0: nothing).
  struct Client {
    const char* what;
    // The reply verb for each verb received. A zero onWill also selects the mirror below, so a
    // scripted client must have a nonzero reply to WILL.
    uint8_t onWill, onWont, onDo, onDont;
    std::string opening;  // what it sends at the start, unasked
  };
  const Client clients[] = {
      {"agrees to everything", kDo, kDont, kWill, kWont,
       B({kIac, kWill, kWindowSize, kIac, kWill, kTerminalType, kIac, kWill, kLineMode})},
      {"refuses everything", kDont, kDont, kWont, kWont, B({kIac, kDo, kLineMode})},
      {"asks again what it was refused", kDo, kWill, kWill, kWill,
       B({kIac, kWill, kWindowSize, kIac, kDo, kTerminalType})},
      {"the door itself", 0, 0, 0, 0, ""},
  };
  for (const Client& client : clients) {
    SCOPED_TRACE(client.what);
    Codec door;
    Codec mirror;  // for "the door itself": a second codec as the client
    const bool isMirror = client.onWill == 0;
    // Both openings are under way before either side has read anything, so requests can cross.
    std::string toClient = door.Greeting();
    std::string toDoor = isMirror ? mirror.Greeting() : client.opening;
    int rounds = 0;
    // Ends when nothing is in flight in either direction. The cap of 20 keeps an endless exchange
    // from hanging the test.
    for (; rounds < 20 && !(toClient.empty() && toDoor.empty()); ++rounds) {
      std::string doorAnswers;
      std::string bytes = toDoor;
      door.Receive(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), doorAnswers);
      std::string clientAnswers;
      if (isMirror) {
        std::string in = toClient;
        mirror.Receive(reinterpret_cast<uint8_t*>(in.data()), in.size(), clientAnswers);
      } else {
        // The door's greeting and answers consist of three-byte commands, IAC, verb and option, so
        // the client can step through them without a parser.
        for (size_t i = 0; i + 2 < toClient.size(); i += 3) {
          const uint8_t verb = static_cast<uint8_t>(toClient[i + 1]);
          const uint8_t reply = verb == kWill   ? client.onWill
                                : verb == kWont ? client.onWont
                                : verb == kDo   ? client.onDo
                                                : client.onDont;
          clientAnswers += B({kIac, reply, static_cast<uint8_t>(toClient[i + 2])});
        }
      }
      // Swapped only after both sides have read, so each round delivers what the other side wrote
      // in the previous one.
      toClient = doorAnswers;
      toDoor = clientAnswers;
    }
    // A loop would run to the cap of 20 and fail here. The client that agrees to everything takes
    // three rounds: openings cross; the door's three DONTs meet the client's agreements; the
    // client's three WONTs arrive and get no answer.
    EXPECT_LT(rounds, 6) << "the negotiation settles";
  }
}

}  // namespace
