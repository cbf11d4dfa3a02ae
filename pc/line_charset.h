#pragma once
// The character set of a caller's line. The game speaks code page 437; a caller on a UTF-8
// terminal gets every byte above 0x7F as the UTF-8 of its CP437 character, and what he types in
// UTF-8 comes in as the CP437 byte of the character (a character CP437 cannot hold comes in as
// "?"). Bytes below 0x80 (the control codes and escape sequences among them) pass unchanged both
// ways. Pure codecs: bytes in, bytes out, no descriptor. `BULV_CHARSET` chooses (pc/endpoints.h):
//   cp437  (the default) the program's own bytes, unchanged;
//   utf-8  UTF-8 both ways;
//   auto   the terminal is asked before the first screen (CharsetProbe below).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class LineCharset { kCp437, kUtf8 };
enum class CharsetSetting { kCp437, kUtf8, kAuto };

// What `BULV_CHARSET` holds: "cp437", "utf-8" (or "utf8"), "auto", any letter case; unset or
// empty is kCp437; anything else is nothing (the caller reports it).
std::optional<CharsetSetting> ParseCharsetSetting(std::string_view text);
// BULV_CHARSET as set in the environment; a value that names no setting is kCp437, with one line
// on standard error when `reportUnknown`.
CharsetSetting CharsetSettingFromEnvironment(bool reportUnknown = true);

// The UTF-8 bytes of CP437 byte `byte` (the byte itself below 0x80); returns their count (1..3).
size_t EncodeCp437AsUtf8(uint8_t byte, uint8_t out[3]);
// The CP437 byte of Unicode character `codePoint`, or "?" when CP437 has none.
uint8_t Cp437ByteOf(char32_t codePoint);

// `text` taken as UTF-8 and given as CP437, when it is valid UTF-8 and holds a character outside
// ASCII; otherwise nothing (plain ASCII, or bytes that are CP437 already).
std::optional<std::string> Utf8TextAsCp437(std::string_view text);

// Typed UTF-8 to CP437 bytes, a character at a time; a character cut off at the end of one read
// is finished by the next.
class Utf8KeyDecoder {
 public:
  // Decodes `n` bytes, appending the CP437 keys to `keys`.
  void Decode(const uint8_t* bytes, size_t n, std::string& keys);

 private:
  void Take(uint8_t byte, std::string& keys);

  char32_t codePoint_ = 0;
  int continuationsDue_ = 0;
  char32_t smallest_ = 0;  // the least character of the sequence's length: below it, overlong
};

// The question put to a terminal under `auto`: where did one UTF-8 box character leave the
// cursor? The probe returns to the line's first column, sends the box character (three bytes in
// UTF-8) and a cursor position request; a terminal that shows UTF-8 answers column 2, one that
// shows each byte as a CP437 character column 4. The answer (ESC [ row ; column R) is taken out of
// what the caller sends, even when it comes in pieces or after the wait has ended; every other
// byte is his. The probe is then erased with spaces, so a terminal that does not answer is left
// with a clean line.
class CharsetProbe {
 public:
  static constexpr int kAnswerWaitMs = 500;

  // The probe's bytes, sent as they are (before any character set applies).
  static std::string_view Question();
  // The bytes that erase what the probe may have shown.
  static std::string_view Erasure();

  // Takes `n` bytes that came from the terminal while the probe waits; what is not the answer is
  // appended to `keys`.
  void Take(const uint8_t* bytes, size_t n, std::string& keys);
  bool answered() const { return column_.has_value(); }
  // The character set the answer shows: UTF-8 when the box character took one column (or two, on
  // a terminal that draws it wide), CP437 when it took three, without an answer, or with an answer
  // that fits neither.
  LineCharset Result() const;

 private:
  void TakeByte(uint8_t byte, std::string& keys);

  std::string held_;  // the bytes of an answer that has begun
  std::optional<int> column_;
};

}  // namespace pc
