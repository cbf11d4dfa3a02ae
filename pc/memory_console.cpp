#include "pc/console.h"

namespace pc {

void MemoryConsole::Write(uint8_t ch) {
  if (!silent) screen.push_back(static_cast<char>(ch));
}

void MemoryConsole::Clear() {
  if (!silent) screen += "<CLS>";
}

void MemoryConsole::NewLine() {
  if (!silent) screen += "\r\n";
}

bool MemoryConsole::KeyWaiting() { return !silent && !keys.empty(); }

uint8_t MemoryConsole::ReadKey() {
  if (silent || keys.empty()) return 0;
  const uint8_t key = keys.front();
  keys.pop_front();
  return key;
}

}  // namespace pc
