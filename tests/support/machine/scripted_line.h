#pragma once
// A COM endpoint in memory for tests: the bytes the door sends collect in `sent`; `incoming` is
// what the caller types; the modem lines are set by hand.

#include <deque>
#include <string>

#include "pc/line.h"

namespace testing_support {

class ScriptedLine final : public pc::Line {
 public:
  size_t Read(uint8_t* buffer, size_t capacity) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  pc::ModemLines Status() override { return lines; }
  void SetModemControl(bool dtr, bool rts) override;
  void SetLineSettings(const pc::LineSettings& settings) override;

  std::string sent;
  std::deque<uint8_t> incoming;
  pc::ModemLines lines{.cts = true, .dsr = true, .ri = false, .dcd = true};
  size_t acceptLimit = SIZE_MAX;  // bytes Write will still accept (a full kernel buffer at 0)
  bool dtr = false;
  bool rts = false;
  int settingsChanges = 0;
  pc::LineSettings settings;
};

}  // namespace testing_support
