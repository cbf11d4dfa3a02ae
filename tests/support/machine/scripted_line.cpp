#include "tests/support/machine/scripted_line.h"

#include <algorithm>

namespace testing_support {

size_t ScriptedLine::Read(uint8_t* buffer, size_t capacity) {
  const size_t n = std::min(capacity, incoming.size());
  for (size_t i = 0; i < n; ++i) {
    buffer[i] = incoming.front();
    incoming.pop_front();
  }
  return n;
}

size_t ScriptedLine::Write(const uint8_t* bytes, size_t count) {
  const size_t n = std::min(count, acceptLimit);
  sent.append(reinterpret_cast<const char*>(bytes), n);
  if (acceptLimit != SIZE_MAX) acceptLimit -= n;
  return n;
}

void ScriptedLine::SetModemControl(bool newDtr, bool newRts) {
  dtr = newDtr;
  rts = newRts;
}

void ScriptedLine::SetLineSettings(const pc::LineSettings& newSettings) {
  settings = newSettings;
  ++settingsChanges;
}

}  // namespace testing_support
