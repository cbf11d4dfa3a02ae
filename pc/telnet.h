#pragma once
// The telnet protocol on a caller's connection (RFC 854 and 855; the options BINARY 856, ECHO 857,
// SUPPRESS-GO-AHEAD 858): what the client sends is the caller's keys, but for the protocol's
// commands, which are answered or dropped here; what the door sends goes out with 0xFF doubled. A
// pure codec: bytes in, keys and answers out, no descriptor.
//
// What the door wants of the client is that it sends each key as it is typed, does not echo it
// (the door echoes what it takes) and passes all eight bits. So the door starts by offering ECHO,
// SUPPRESS-GO-AHEAD and BINARY on its side and asking for SUPPRESS-GO-AHEAD and BINARY on the
// client's; it agrees to those when the client asks, and refuses every other option (window size,
// terminal type, line mode and the rest: what they would report, the door has no use for). Each
// side of each option keeps its state, so an answer to the door's own request is never answered,
// a request for what is so already is let pass, and each option is refused once at most: no two
// ends can negotiate in a loop.
//
// Keys: IAC IAC is one 0xFF key; CR NUL and CR LF are one CR (the Enter key of a telnet client);
// every other command, and everything between SB and SE, never reaches the game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::telnet {

// Command bytes.
constexpr uint8_t kSe = 240;  // end of subnegotiation
constexpr uint8_t kNop = 241;
constexpr uint8_t kGoAhead = 249;
constexpr uint8_t kSb = 250;  // subnegotiation begins
constexpr uint8_t kWill = 251;
constexpr uint8_t kWont = 252;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;
constexpr uint8_t kIac = 255;  // "interpret as command"

// Options.
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kTerminalType = 24;
constexpr uint8_t kWindowSize = 31;
constexpr uint8_t kLineMode = 34;

// Where an option of one side stands.
enum class OptionState : uint8_t {
  kOff,
  kOn,
  kAsked,  // the door asked for it and waits for the answer
};

class Codec {
 public:
  // The door's opening requests, sent once when the connection starts.
  std::string Greeting();

  // Decodes `n` bytes from the client in place: the caller's keys are left at the front of
  // `bytes` and counted in the result; the door's answers to its negotiation are appended to
  // `answers`. A command cut off at the end of `bytes` is finished by the next call.
  size_t Receive(uint8_t* bytes, size_t n, std::string& answers);

  // The bytes that carry the door's byte `b` to the client (0xFF doubled); returns their count.
  static size_t Encode(uint8_t b, std::array<uint8_t, 2>& out);

  // The state of `option` on the door's side (WILL / WONT) and on the client's (DO / DONT).
  OptionState Ours(uint8_t option) const { return ours_[option].state; }
  OptionState Theirs(uint8_t option) const { return theirs_[option].state; }

  enum class State : uint8_t { kData, kAfterCr, kCommand, kOption, kSubnegotiation, kSubnegIac };

 private:
  struct Side {
    OptionState state = OptionState::kOff;
    bool refused = false;  // refused once already: a client that asks again is not answered
  };

  void Negotiate(uint8_t verb, uint8_t option, std::string& answers);

  State state_ = State::kData;
  uint8_t verb_ = 0;  // the WILL, WONT, DO or DONT whose option byte comes next
  std::array<Side, 256> ours_{};
  std::array<Side, 256> theirs_{};
};

}  // namespace pc::telnet
