#pragma once
// Drop files as today's BBS packages write them, for the start-up tests.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace door_test {

inline std::string Lines(const std::vector<std::string>& lines, std::string_view ending = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + std::string(ending);
  return text;
}

// CHAIN.TXT as WWIV 5 writes it (37 lines), with lines replaced by number (1-based).
inline std::vector<std::string> ChainLines(std::initializer_list<std::pair<int, std::string>> changes = {}) {
  std::vector<std::string> lines = {
      "1", "JOHN DOE", "John Doe", "", "30", "M", "      120.00", "01/01/90", "80", "25", "255",
      "1", "1", "1", "1", "    3540.00", "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "LOG.TXT",
      "2400", "1", "My BBS", "WWIV", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
      "0", "0"};
  for (const auto& [number, text] : changes) lines[number - 1] = text;
  return lines;
}

inline std::vector<std::string> CallInfoLines(int count, const std::string& line28) {
  std::vector<std::string> lines(count, "x");
  lines[0] = "Jane Caller";
  lines[27] = line28;
  return lines;
}

// A LASTUSER.BBS user record: the name field of 36 bytes, then binary fields (including bytes that
// look like line ends).
inline std::string LastUser(std::string_view nameField) {
  std::string record(nameField);
  record.resize(36, '\0');
  for (int i = 0; i < 150; ++i) record += static_cast<char>(i % 7 == 0 ? 0x0A : i);
  return record;
}

}  // namespace door_test
