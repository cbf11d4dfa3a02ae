#include "data/node_setting.h"

#include <cerrno>
#include <optional>

#include "pc/plain_file.h"
#include "pc/run_time_error.h"

namespace data {
namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A text as a problem line shows it: at most 20 characters, bytes outside plain ASCII as '?'.
std::string Shown(std::string_view text) {
  constexpr size_t kShownChars = 20;
  std::string shown;
  for (const char ch : text.substr(0, kShownChars)) {
    const auto byte = static_cast<unsigned char>(ch);
    shown += byte >= 0x20 && byte < 0x7F ? ch : '?';
  }
  if (text.size() > kShownChars) shown += "...";
  return shown;
}

}  // namespace

NodeSetting ParseNodeSetting(std::string_view text) {
  const std::string_view number = Trimmed(text);
  if (number.empty()) return {};
  int value = 0;
  bool digitsOnly = number.size() <= 3;
  for (const char ch : number) {
    if (ch < '0' || ch > '9') {
      digitsOnly = false;
      break;
    }
    value = value * 10 + (ch - '0');
  }
  if (!digitsOnly || value < 1 || value > kMostCallersAtOnce) {
    return {1, std::string(kNodeSettingFile) + " holds \"" + Shown(number) +
                   "\", not a number of callers from 1 to 99"};
  }
  return {value, ""};
}

// The setting is a number of callers and a line end: a file any larger is no setting.
constexpr size_t kMostNodeSettingBytes = 4096;

NodeSetting ReadNodeSetting(door::Door& door) {
  int error = 0;
  const std::optional<std::string> text =
      pc::ReadWholeFile(door.machine, kNodeSettingFile, kMostNodeSettingBytes, &error);
  if (text) return ParseNodeSetting(*text);
  if (error == ENOENT) return {};
  return {1, "cannot read " + std::string(kNodeSettingFile) + ": " + pc::FileErrorReason(error)};
}

std::string NodeSettingText(int callers) { return std::to_string(callers) + "\r\n"; }

int WriteNodeSetting(door::Door& door, int callers) {
  return pc::ReplaceWholeFile(door.machine, kNodeSettingFile, NodeSettingText(callers));
}

}  // namespace data
