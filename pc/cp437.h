#pragma once
// The PC's character set, code page 437, as Unicode text: for programs that print the game's texts
// (names, messages) on a Linux terminal line by line rather than through the console.

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character that CP437 byte `byte` (0x80..0xFF) stands for.
char16_t Cp437UpperCharacter(uint8_t byte);

// `text` (CP437 bytes) as UTF-8. Control bytes, which would drive the terminal, become "?".
std::string Cp437ToUtf8(std::string_view text);

}  // namespace pc
