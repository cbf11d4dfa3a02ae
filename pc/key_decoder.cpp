#include "pc/key_decoder.h"

#include <array>
#include <string_view>

namespace pc {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kBackspace = 0x08;
constexpr size_t kLongestSequence = 16;

struct SequenceKey {
  std::string_view sequence;  // after the ESC, without modifier parameters
  uint8_t scanCode;
};

// Every sequence the common terminals (xterm and its kin, the Linux console, VT220) send.
constexpr std::array<SequenceKey, 44> kSequences = {{
    {"[A", scan::kUp},      {"[B", scan::kDown},      {"[C", scan::kRight},   {"[D", scan::kLeft},
    {"[H", scan::kHome},    {"[F", scan::kEnd},       {"OA", scan::kUp},      {"OB", scan::kDown},
    {"OC", scan::kRight},   {"OD", scan::kLeft},      {"OH", scan::kHome},    {"OF", scan::kEnd},
    {"[1~", scan::kHome},   {"[2~", scan::kInsert},   {"[3~", scan::kDelete}, {"[4~", scan::kEnd},
    {"[5~", scan::kPageUp}, {"[6~", scan::kPageDown}, {"[7~", scan::kHome},   {"[8~", scan::kEnd},
    {"OP", scan::kF1},      {"OQ", scan::kF2},        {"OR", scan::kF3},      {"OS", scan::kF4},
    {"[P", scan::kF1},      {"[Q", scan::kF2},        {"[R", scan::kF3},      {"[S", scan::kF4},
    {"[11~", scan::kF1},    {"[12~", scan::kF2},      {"[13~", scan::kF3},    {"[14~", scan::kF4},
    {"[15~", scan::kF5},    {"[17~", scan::kF6},      {"[18~", scan::kF7},    {"[19~", scan::kF8},
    {"[20~", scan::kF9},    {"[21~", scan::kF10},     {"[23~", scan::kF11},   {"[24~", scan::kF12},
    {"[[A", scan::kF1},     {"[[B", scan::kF2},       {"[[C", scan::kF3},     {"[[D", scan::kF4},
}};
constexpr SequenceKey kLinuxF5 = {"[[E", scan::kF5};

// Drops modifier parameters (ESC [ 1 ; 5 A is Ctrl-Up): the PC key is the same.
std::string WithoutModifiers(const std::string& sequence) {
  const size_t semicolon = sequence.find(';');
  if (semicolon == std::string::npos) return sequence;
  std::string plain = sequence.substr(0, semicolon) + sequence.back();
  if (plain == "[1A" || plain == "[1B" || plain == "[1C" || plain == "[1D" || plain == "[1H" ||
      plain == "[1F" || plain == "[1P" || plain == "[1Q" || plain == "[1R" || plain == "[1S") {
    plain.erase(1, 1);
  }
  return plain;
}

int ScanCodeOf(const std::string& sequence) {
  const std::string plain = WithoutModifiers(sequence);
  for (const SequenceKey& key : kSequences) {
    if (key.sequence == plain) return key.scanCode;
  }
  if (plain == kLinuxF5.sequence) return kLinuxF5.scanCode;
  return -1;
}

// The sequence (after ESC) is complete: ESC O x, ESC [ [ x, or ESC [ params final.
bool Complete(const std::string& body) {
  if (body.size() < 2) return false;
  if (body[0] == 'O') return true;
  if (body[1] == '[') return body.size() >= 3;
  const unsigned char last = static_cast<unsigned char>(body.back());
  return last >= 0x40 && last <= 0x7E;
}

}  // namespace

void KeyDecoder::Feed(const uint8_t* bytes, size_t n, int64_t nowMs, std::deque<uint8_t>& keys) {
  for (size_t i = 0; i < n; ++i) {
    if (sequence_.empty() && bytes[i] == kEsc) escapeAtMs_ = nowMs;
    FeedByte(bytes[i], keys);
  }
}

void KeyDecoder::FeedByte(uint8_t byte, std::deque<uint8_t>& keys) {
  if (sequence_.empty()) {
    if (byte == kEsc) {
      sequence_.push_back(static_cast<char>(byte));
    } else if (byte == kDel) {
      keys.push_back(kBackspace);
    } else if (byte == 0) {
      keys.push_back(0);
      keys.push_back(scan::kCtrl2);
    } else {
      keys.push_back(byte);
    }
    return;
  }
  if (sequence_.size() == 1 && byte != '[' && byte != 'O') {
    // ESC followed by an ordinary key: the ESC was typed on its own.
    sequence_.clear();
    keys.push_back(kEsc);
    FeedByte(byte, keys);
    return;
  }
  sequence_.push_back(static_cast<char>(byte));
  if (Complete(sequence_.substr(1)) || sequence_.size() > kLongestSequence) Finish(keys);
}

void KeyDecoder::Finish(std::deque<uint8_t>& keys) {
  const int code = ScanCodeOf(sequence_.substr(1));
  if (code >= 0) {
    keys.push_back(0);
    keys.push_back(static_cast<uint8_t>(code));
  }
  // A sequence no PC key stands for (a mouse report, a focus event) gives no key at all.
  sequence_.clear();
}

void KeyDecoder::Expire(int64_t nowMs, std::deque<uint8_t>& keys) {
  if (sequence_.empty() || nowMs - escapeAtMs_ < kEscapeTimeoutMs) return;
  for (char c : sequence_) keys.push_back(static_cast<uint8_t>(c));
  sequence_.clear();
}

int KeyDecoder::MsUntilExpiry(int64_t nowMs) const {
  if (sequence_.empty()) return -1;
  const int64_t left = escapeAtMs_ + kEscapeTimeoutMs - nowMs;
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace pc
