#pragma once
// What a test reads off the game's output: the screen split into lines as a terminal shows them,
// and the colour sequences a caller's terminal receives, built in the order the door kit sends
// them.

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The screen's lines: split at every line end, each line as a terminal shows it (a backspace steps
// back one column, a lone carriage return goes back to the first, the next byte overwrites). A
// clear of the screen is kept as the text "<CLS>".
inline std::vector<std::string> ScreenLines(std::string_view screen) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen.substr(i, 2) == "\r\n") {
      lines.push_back(line);
      line.clear();
      column = 0;
      ++i;
      continue;
    }
    const char ch = screen[i];
    if (ch == '\b') {
      if (column > 0) --column;
      continue;
    }
    if (ch == '\r') {
      column = 0;
      continue;
    }
    if (column < line.size()) {
      line[column] = ch;
    } else {
      line.push_back(ch);
    }
    ++column;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The whole screen as lines joined by "\n", each line as shown.
inline std::string Rendered(std::string_view screen) {
  std::string text;
  for (const std::string& line : ScreenLines(screen)) text += line + "\n";
  return text;
}

inline bool ScreenHasLine(std::string_view screen, std::string_view wanted) {
  for (const std::string& line : ScreenLines(screen)) {
    if (line == wanted) return true;
  }
  return false;
}

inline int Occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The bytes a caller's terminal receives, built piece by piece: texts, and the sequence of each
// colour number as the door kit sends it, keeping track of whether the last sequence left the
// terminal in bold. Starts, like the door kit, not bold unless told otherwise.
class SentBytes {
 public:
  explicit SentBytes(bool bright = false) : bright_(bright) {}

  SentBytes& Colour(int colour) {
    const bool wasBright = bright_;
    auto bold = [&](const char* code) {
      bright_ = true;
      return std::string("\x1b[") + (wasBright ? "" : "1;") + code + ";40m";
    };
    switch (colour) {
      case 1:
        bytes_ += bold("36");
        break;
      case 2:
        bytes_ += bold("33");
        break;
      case 3:
        bytes_ += bold("35");
        break;
      case 4:
        bright_ = true;
        bytes_ += "\x1b[0;1;40m\x1b[44m";
        break;
      case 5:
        bright_ = false;
        bytes_ += std::string("\x1b[") + (wasBright ? "0;" : "") + "32;40m";
        break;
      case 6:
      case 7:
        bytes_ += bold("31");
        break;
      default:
        bright_ = true;
        bytes_ += "\x1b[0;1;40m";
        break;
    }
    return *this;
  }
  SentBytes& Text(std::string_view text) {
    bytes_ += text;
    return *this;
  }
  SentBytes& LineEnd() { return Text("\r\n").Colour(0); }  // CR LF, then white
  const std::string& bytes() const { return bytes_; }

 private:
  bool bright_;
  std::string bytes_;
};

}  // namespace testing_support
