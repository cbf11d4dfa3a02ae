/*
 * Turns the text of the settings file into a LeagueConfig, or into one sentence that says what is
 * wrong with it. ReadLeagueConfig fetches the file and tells a missing one from an unreadable one;
 * ParseLeagueConfig then takes it line by line and looks each key up in the table of rules, whose
 * functions check and store the value. The first fault ends the work, so a reading holds either a
 * complete config or a fault, or neither when there is no file. FTN addresses are parsed and
 * formatted here too.
 */
#include "league/league_config.h"

#include <cerrno>
#include <charconv>
#include <string_view>

#include "league/packet.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"
#include "pc/text_file.h"

namespace league {
namespace {

constexpr size_t kConfigCapBytes = 16 * 1024;

// A carriage return is taken off the end only, where a CR LF line still has one after the split at
// the line feed.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The whole text must be the number: "7x", "+7" and an empty text give nothing, and so does a
// value too large for a long.
std::optional<long> Number(std::string_view text, long least, long most) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

bool PrintableName(std::string_view text, size_t maxBytes) {
  return !text.empty() && TextAcceptable(text, maxBytes);
}

// One key: how its value is checked and stored; the fault names what it must be.
struct KeyRule {
  std::string_view key;
  std::string_view mustBe;
  bool (*store)(LeagueConfig& config, std::string_view value);
};

// `most` must not exceed 65535, or the cast would change the number. The least is 1, so a zero is
// refused for each key that uses this.
bool StoreUnsigned(uint16_t& field, std::string_view value, long most) {
  const std::optional<long> number = Number(value, 1, most);
  if (number) field = static_cast<uint16_t>(*number);
  return number.has_value();
}

bool StorePath(std::string& field, std::string_view value) {
  if (value.empty() || value.front() != '/') return false;
  field = std::string(value);
  return true;
}

// A rule's position here is also its index in `seen`, and when several keys are absent the first
// of them in this order is the one reported.
const KeyRule kKeyRules[] = {
    {"league_name", "a name of 1 to 30 characters",
     [](LeagueConfig& c, std::string_view v) {
       // Stored before the check; a refused value ends the parse and the half-filled config is
       // dropped with it.
       c.leagueName = std::string(v);
       return PrintableName(v, kLeagueNameBytes);
     }},
    {"league_number", "a number from 1 to 65535",
     [](LeagueConfig& c, std::string_view v) { return StoreUnsigned(c.leagueNumber, v, 65535); }},
    {"board_number", "a number from 1 to 255",
     [](LeagueConfig& c, std::string_view v) { return StoreUnsigned(c.boardNumber, v, 255); }},
    {"board_name", "a name of 1 to 30 characters",
     [](LeagueConfig& c, std::string_view v) {
       c.boardName = std::string(v);
       return PrintableName(v, kBoardNameBytes);
     }},
    {"address", "an FTN address such as 21:1/102",
     [](LeagueConfig& c, std::string_view v) {
       const std::optional<FtnAddress> address = ParseFtnAddress(v);
       if (address) c.address = *address;
       return address.has_value();
     }},
    {"outbound", "an absolute path",
     [](LeagueConfig& c, std::string_view v) { return StorePath(c.outbound, v); }},
    {"inbound", "an absolute path",
     [](LeagueConfig& c, std::string_view v) { return StorePath(c.inbound, v); }},
    {"coordinator", "a board number from 1 to 255",
     [](LeagueConfig& c, std::string_view v) { return StoreUnsigned(c.coordinator, v, 255); }},
};

std::string LineFault(int line, std::string_view text) {
  return std::string(kLeagueConfigFile) + " line " + std::to_string(line) + ": " +
         std::string(text);
}

}  // namespace

// Cuts the text at the colon, the slash and an optional dot, and lets Number judge each piece.
// "21:1/102.3" gives zone 21, net 1, node 102 and point 3. An empty piece, as in "21:/102" or
// "21:1/102.", is refused.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const size_t colon = text.find(':');
  const size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  // Searched from the slash on, so a dot in the zone or net stays in that piece and makes Number
  // refuse it.
  const size_t dot = text.find('.', slash);
  const std::string_view nodeText = text.substr(
      slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
  const auto zone = Number(text.substr(0, colon), 1, 32767);
  const auto net = Number(text.substr(colon + 1, slash - colon - 1), 0, 32767);
  const auto node = Number(nodeText, 0, 32767);
  std::optional<long> point = 0;
  if (dot != std::string_view::npos) point = Number(text.substr(dot + 1), 0, 32767);
  if (!zone || !net || !node || !point) return std::nullopt;
  return FtnAddress{static_cast<uint16_t>(*zone), static_cast<uint16_t>(*net),
                    static_cast<uint16_t>(*node), static_cast<uint16_t>(*point)};
}

std::string FormatFtnAddress(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  // Point 0 is the node itself and is left out, so "21:1/102.0" comes back as "21:1/102".
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

ConfigReading ParseLeagueConfig(std::string_view text) {
  ConfigReading reading;
  reading.present = true;
  LeagueConfig config;
  bool seen[std::size(kKeyRules)] = {};
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so a fault gives the line as an editor
    // numbers it.
    ++lineNumber;
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // The first equals sign divides the line, so a value may hold further ones. A # after the
    // value is part of the value, as only a line's first character can make it a comment.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      reading.fault = LineFault(lineNumber, "not a key = value line");
      return reading;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    size_t rule = 0;
    while (rule < std::size(kKeyRules) && kKeyRules[rule].key != key) ++rule;
    if (rule == std::size(kKeyRules)) {
      reading.fault = LineFault(lineNumber, "unknown key " + std::string(key));
      return reading;
    }
    if (seen[rule]) {
      reading.fault = LineFault(lineNumber, std::string(key) + " is given twice");
      return reading;
    }
    seen[rule] = true;
    if (!kKeyRules[rule].store(config, value)) {
      reading.fault = LineFault(
          lineNumber, std::string(key) + " must be " + std::string(kKeyRules[rule].mustBe));
      return reading;
    }
  }
  for (size_t rule = 0; rule < std::size(kKeyRules); ++rule) {
    if (!seen[rule]) {
      reading.fault =
          std::string(kLeagueConfigFile) + ": no " + std::string(kKeyRules[rule].key) + " line";
      return reading;
    }
  }
  // Handed over only once all keys were seen and accepted, so a caller that finds a config need
  // not look for gaps.
  reading.config = config;
  return reading;
}

ConfigReading ReadLeagueConfig(door::Door& door) {
  ConfigReading reading;
  int error = 0;
  const std::optional<std::string> text =
      pc::ReadWholeFile(door.machine, kLeagueConfigFile, pc::kMostTextBytes, &error);
  if (!text && (error == ENOENT || error == ENOTDIR)) return reading;  // no league here
  // From here on the file counts as present: one that is there but cannot be read becomes a fault
  // and is not mistaken for a game without a league.
  reading.present = true;
  if (!text) {
    reading.fault =
        std::string(kLeagueConfigFile) + ": cannot be read (" + pc::FileErrorReason(error) + ")";
    return reading;
  }
  if (text->size() > kConfigCapBytes) {
    reading.fault = std::string(kLeagueConfigFile) + ": larger than a league's settings can be";
    return reading;
  }
  return ParseLeagueConfig(*text);
}

}  // namespace league
