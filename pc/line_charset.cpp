#include "pc/line_charset.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pc/cp437.h"
#include "pc/run_time_error.h"

namespace pc {
namespace {

constexpr uint8_t kUnknownCharacter = '?';
constexpr uint8_t kEscape = 0x1B;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// The UTF-8 box character of the probe (U+2500) and the cursor position request.
constexpr std::string_view kQuestion = "\r\xE2\x94\x80\x1B[6n";
// A terminal that shows neither UTF-8 nor escape sequences may show up to eight characters.
constexpr std::string_view kErasure = "\r        \r";
constexpr int kColumnAfterOneWide = 2;
constexpr int kColumnAfterTwoWide = 3;
constexpr size_t kLongestAnswer = 16;  // ESC [ row ; column R, with a few digits to spare

// Every character of CP437's upper half with its byte, sorted by character, for typed text.
struct UpperEntry {
  char16_t character;
  uint8_t byte;
};
std::array<UpperEntry, 128> SortedUpperHalf() {
  std::array<UpperEntry, 128> entries{};
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto byte = static_cast<uint8_t>(0x80 + i);
    entries[i] = {Cp437UpperCharacter(byte), byte};
  }
  std::sort(entries.begin(), entries.end(),
            [](const UpperEntry& a, const UpperEntry& b) { return a.character < b.character; });
  return entries;
}

// A UTF-8 lead byte: how many continuation bytes follow, and its own bits; -1 when it cannot lead.
int ContinuationsAfter(uint8_t lead, char32_t* bits, char32_t* smallest) {
  if ((lead & 0xE0) == 0xC0) {
    *bits = lead & 0x1Fu;
    *smallest = 0x80;
    return 1;
  }
  if ((lead & 0xF0) == 0xE0) {
    *bits = lead & 0x0Fu;
    *smallest = 0x800;
    return 2;
  }
  if ((lead & 0xF8) == 0xF0) {
    *bits = lead & 0x07u;
    *smallest = 0x10000;
    return 3;
  }
  return -1;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

bool Valid(char32_t codePoint, char32_t smallest) {
  return codePoint >= smallest && codePoint <= kLastCodePoint &&
         (codePoint < kFirstSurrogate || codePoint > kLastSurrogate);
}

}  // namespace

std::optional<CharsetSetting> ParseCharsetSetting(std::string_view text) {
  std::string lower;
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty() || lower == "cp437") return CharsetSetting::kCp437;
  if (lower == "utf-8" || lower == "utf8") return CharsetSetting::kUtf8;
  if (lower == "auto") return CharsetSetting::kAuto;
  return std::nullopt;
}

CharsetSetting CharsetSettingFromEnvironment(bool reportUnknown) {
  const char* value = std::getenv("BULV_CHARSET");
  if (value == nullptr) return CharsetSetting::kCp437;
  if (const std::optional<CharsetSetting> setting = ParseCharsetSetting(value)) return *setting;
  if (reportUnknown) {
    WriteSysopLine("BULV_CHARSET=" + std::string(value) +
                   " names no character set (cp437, utf-8, auto): cp437");
  }
  return CharsetSetting::kCp437;
}

size_t EncodeCp437AsUtf8(uint8_t byte, uint8_t out[3]) {
  if (byte < 0x80) {
    out[0] = byte;
    return 1;
  }
  const char16_t ch = Cp437UpperCharacter(byte);
  if (ch < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (ch >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
    return 2;
  }
  out[0] = static_cast<uint8_t>(0xE0 | (ch >> 12));
  out[1] = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
  return 3;
}

uint8_t Cp437ByteOf(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  static const std::array<UpperEntry, 128> kSorted = SortedUpperHalf();
  const auto found = std::lower_bound(
      kSorted.begin(), kSorted.end(), codePoint,
      [](const UpperEntry& entry, char32_t wanted) { return entry.character < wanted; });
  if (found != kSorted.end() && found->character == codePoint) return found->byte;
  return kUnknownCharacter;
}

std::optional<std::string> Utf8TextAsCp437(std::string_view text) {
  std::string converted;
  bool outsideAscii = false;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      converted += static_cast<char>(lead);
      ++i;
      continue;
    }
    char32_t codePoint = 0;
    char32_t smallest = 0;
    const int continuations = ContinuationsAfter(lead, &codePoint, &smallest);
    if (continuations < 0 || i + static_cast<size_t>(continuations) >= text.size()) {
      return std::nullopt;
    }
    for (int k = 1; k <= continuations; ++k) {
      const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      if (!IsContinuation(next)) return std::nullopt;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (!Valid(codePoint, smallest)) return std::nullopt;
    converted += static_cast<char>(Cp437ByteOf(codePoint));
    outsideAscii = true;
    i += 1 + static_cast<size_t>(continuations);
  }
  if (!outsideAscii) return std::nullopt;
  return converted;
}

void Utf8KeyDecoder::Decode(const uint8_t* bytes, size_t n, std::string& keys) {
  for (size_t i = 0; i < n; ++i) Take(bytes[i], keys);
}

void Utf8KeyDecoder::Take(uint8_t byte, std::string& keys) {
  if (continuationsDue_ > 0) {
    if (IsContinuation(byte)) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
      if (--continuationsDue_ == 0) {
        keys += static_cast<char>(Valid(codePoint_, smallest_) ? Cp437ByteOf(codePoint_)
                                                               : kUnknownCharacter);
      }
      return;
    }
    continuationsDue_ = 0;  // a character cut short: it is unknown, and this byte starts anew
    keys += static_cast<char>(kUnknownCharacter);
  }
  if (byte < 0x80) {
    keys += static_cast<char>(byte);
    return;
  }
  const int continuations = ContinuationsAfter(byte, &codePoint_, &smallest_);
  if (continuations < 0) {
    keys += static_cast<char>(kUnknownCharacter);  // a stray continuation, or no UTF-8 at all
    return;
  }
  continuationsDue_ = continuations;
}

std::string_view CharsetProbe::Question() { return kQuestion; }
std::string_view CharsetProbe::Erasure() { return kErasure; }

void CharsetProbe::Take(const uint8_t* bytes, size_t n, std::string& keys) {
  for (size_t i = 0; i < n; ++i) TakeByte(bytes[i], keys);
}

// The answer is ESC [ digits ; digits R. A byte that does not fit gives back what was held, as
// keys, and is looked at again as the possible start of an answer.
void CharsetProbe::TakeByte(uint8_t byte, std::string& keys) {
  if (answered()) {
    keys += static_cast<char>(byte);
    return;
  }
  const auto fits = [&] {
    if (held_.empty()) return byte == kEscape;
    if (held_.size() == 1) return byte == '[';
    if (held_.size() >= kLongestAnswer) return false;
    const bool seenSemicolon = held_.find(';') != std::string::npos;
    if (byte >= '0' && byte <= '9') return true;
    if (byte == ';') return !seenSemicolon && held_.back() != '[';
    return byte == 'R' && seenSemicolon && held_.back() != ';';
  };
  if (!fits()) {
    const bool wasHolding = !held_.empty();
    keys += held_;
    held_.clear();
    if (wasHolding) {
      TakeByte(byte, keys);
    } else {
      keys += static_cast<char>(byte);
    }
    return;
  }
  held_ += static_cast<char>(byte);
  if (byte != 'R') return;
  column_ = std::atoi(held_.c_str() + held_.find(';') + 1);
  held_.clear();
}

LineCharset CharsetProbe::Result() const {
  if (column_ == kColumnAfterOneWide || column_ == kColumnAfterTwoWide) return LineCharset::kUtf8;
  return LineCharset::kCp437;
}

}  // namespace pc
