#include "pc/telnet.h"

#include <algorithm>

namespace pc::telnet {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kNul = 0x00;

using State = Codec::State;
constexpr size_t kStates = 6;

// What a received byte is, as far as the protocol goes.
enum ByteClass : uint8_t {
  kIacByte,
  kCrByte,
  kNulByte,
  kLfByte,
  kVerbByte,
  kSbByte,
  kSeByte,
  kOther,
};
constexpr size_t kClasses = 8;

ByteClass ClassOf(uint8_t b) {
  switch (b) {
    case kIac:
      return kIacByte;
    case kCarriageReturn:
      return kCrByte;
    case kNul:
      return kNulByte;
    case kLineFeed:
      return kLfByte;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      return kVerbByte;
    case kSb:
      return kSbByte;
    case kSe:
      return kSeByte;
    default:
      return kOther;
  }
}

enum class Action : uint8_t {
  kKey,        // the byte is the caller's key
  kDrop,       // part of a command, or the NUL or LF after a CR
  kVerb,       // WILL, WONT, DO or DONT: the option follows
  kNegotiate,  // the option of the verb before
  kRefeed,     // a subnegotiation cut short by another command: the byte is that command's
};

struct Step {
  Action action;
  State next;
};

constexpr Step Key(State next) { return {Action::kKey, next}; }
constexpr Step Drop(State next) { return {Action::kDrop, next}; }
constexpr Step Verb() { return {Action::kVerb, State::kOption}; }
constexpr Step Negotiate() { return {Action::kNegotiate, State::kData}; }
constexpr Step Refeed() { return {Action::kRefeed, State::kCommand}; }

using Row = std::array<Step, kClasses>;

// The decoder: for each state, the step each class of byte takes. Columns: IAC, CR, NUL, LF,
// WILL/WONT/DO/DONT, SB, SE, any other byte.
constexpr std::array<Row, kStates> kSteps = {
    // kData
    Row{Drop(State::kCommand), Key(State::kAfterCr), Key(State::kData), Key(State::kData),
        Key(State::kData), Key(State::kData), Key(State::kData), Key(State::kData)},
    // kAfterCr: CR NUL and CR LF are the one CR already taken
    Row{Drop(State::kCommand), Key(State::kAfterCr), Drop(State::kData), Drop(State::kData),
        Key(State::kData), Key(State::kData), Key(State::kData), Key(State::kData)},
    // kCommand, after IAC: IAC IAC is a 0xFF key; every other command is dropped
    Row{Key(State::kData), Drop(State::kData), Drop(State::kData), Drop(State::kData), Verb(),
        Drop(State::kSubnegotiation), Drop(State::kData), Drop(State::kData)},
    // kOption
    Row{Negotiate(), Negotiate(), Negotiate(), Negotiate(), Negotiate(), Negotiate(), Negotiate(),
        Negotiate()},
    // kSubnegotiation: everything up to IAC SE is dropped
    Row{Drop(State::kSubnegIac), Drop(State::kSubnegotiation), Drop(State::kSubnegotiation),
        Drop(State::kSubnegotiation), Drop(State::kSubnegotiation), Drop(State::kSubnegotiation),
        Drop(State::kSubnegotiation), Drop(State::kSubnegotiation)},
    // kSubnegIac: IAC IAC is a 0xFF of the subnegotiation's data, IAC SE its end; another command
    // ends it too, and is taken as that command
    Row{Drop(State::kSubnegotiation), Refeed(), Refeed(), Refeed(), Refeed(), Refeed(),
        Drop(State::kData), Refeed()},
};

// The options the door agrees to, on its own side and on the client's.
constexpr std::array<uint8_t, 3> kOursAgreed = {kEcho, kSuppressGoAhead, kBinary};
constexpr std::array<uint8_t, 2> kTheirsAgreed = {kBinary, kSuppressGoAhead};

bool Agreed(const auto& options, uint8_t option) {
  return std::find(options.begin(), options.end(), option) != options.end();
}

// What each verb asks, and the door's answers: agreeing to a request to enable, refusing one, or
// acknowledging that the option is off.
struct VerbRule {
  uint8_t verb;
  bool ourSide;  // DO and DONT ask about the door's side, WILL and WONT tell of the client's
  bool enable;
  uint8_t agree;
  uint8_t refuse;
};
constexpr std::array<VerbRule, 4> kVerbRules = {{
    {kWill, false, true, kDo, kDont},
    {kWont, false, false, kDo, kDont},
    {kDo, true, true, kWill, kWont},
    {kDont, true, false, kWill, kWont},
}};

void Append(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string Codec::Greeting() {
  std::string out;
  for (uint8_t option : kOursAgreed) {
    ours_[option].state = OptionState::kAsked;
    Append(out, kWill, option);
  }
  for (uint8_t option : kTheirsAgreed) {
    theirs_[option].state = OptionState::kAsked;
    Append(out, kDo, option);
  }
  return out;
}

size_t Codec::Receive(uint8_t* bytes, size_t n, std::string& answers) {
  size_t keys = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    Step step = kSteps[static_cast<size_t>(state_)][ClassOf(b)];
    if (step.action == Action::kRefeed) {
      state_ = step.next;
      step = kSteps[static_cast<size_t>(state_)][ClassOf(b)];
    }
    switch (step.action) {
      case Action::kKey:
        bytes[keys++] = b;
        break;
      case Action::kVerb:
        verb_ = b;
        break;
      case Action::kNegotiate:
        Negotiate(verb_, b, answers);
        break;
      case Action::kDrop:
      case Action::kRefeed:
        break;
    }
    state_ = step.next;
  }
  return keys;
}

// A request about one side of an option, answered as its state and the door's wishes say:
//   enable, option off      agreed: on, and agree; not agreed: refuse (once)
//   enable, asked or on     on, no answer (it answers the door, or changes nothing)
//   disable, option on      off, and acknowledge
//   disable, off or asked   off, no answer
void Codec::Negotiate(uint8_t verb, uint8_t option, std::string& answers) {
  for (const VerbRule& rule : kVerbRules) {
    if (rule.verb != verb) continue;
    Side& side = rule.ourSide ? ours_[option] : theirs_[option];
    const bool agreed = rule.ourSide ? Agreed(kOursAgreed, option) : Agreed(kTheirsAgreed, option);
    if (!rule.enable) {
      if (side.state == OptionState::kOn) Append(answers, rule.refuse, option);
      side.state = OptionState::kOff;
    } else if (side.state != OptionState::kOff) {
      side.state = OptionState::kOn;
    } else if (agreed) {
      side.state = OptionState::kOn;
      Append(answers, rule.agree, option);
    } else if (!side.refused) {
      side.refused = true;
      Append(answers, rule.refuse, option);
    }
    return;
  }
}

size_t Codec::Encode(uint8_t b, std::array<uint8_t, 2>& out) {
  out[0] = b;
  if (b != kIac) return 1;
  out[1] = kIac;
  return 2;
}

}  // namespace pc::telnet
