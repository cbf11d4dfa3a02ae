#pragma once
// A short string, the language's string[N], as the data files hold it: a length byte, then N
// character bytes. The bytes after the length are kept as they were read or last written, as a
// record buffer keeps them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pascal {

template <int N>
struct ShortString {
  static constexpr int kCapacity = N;
  static constexpr int kSize = N + 1;  // bytes in a record

  uint8_t length = 0;
  std::array<uint8_t, static_cast<size_t>(N)> chars{};

  // A length byte larger than the field is cut to the field.
  static ShortString Decode(const uint8_t* bytes) {
    ShortString s;
    s.length = std::min<uint8_t>(bytes[0], N);
    std::copy(bytes + 1, bytes + 1 + N, s.chars.begin());
    return s;
  }
  void Encode(uint8_t* bytes) const {
    bytes[0] = length;
    std::copy(chars.begin(), chars.end(), bytes + 1);
  }
  // Sets the text, cut to N characters; the bytes after it stay.
  void Assign(std::string_view text) {
    length = static_cast<uint8_t>(std::min<size_t>(text.size(), N));
    std::copy(text.begin(), text.begin() + length, chars.begin());
  }
  std::string Text() const { return std::string(chars.begin(), chars.begin() + length); }
  bool Empty() const { return length == 0; }
  bool Equals(std::string_view text) const {
    return text.size() == length && std::equal(text.begin(), text.end(), chars.begin());
  }
};

}  // namespace pascal

using pascal::ShortString;
