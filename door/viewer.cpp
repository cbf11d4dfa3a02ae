// The text file viewer: the players' instructions, page by page.

#include "door/viewer.h"

#include <optional>
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "pc/text_file.h"

namespace door {
namespace {

constexpr int kLinesPerPage = 24;
constexpr size_t kLineLength = 255;
constexpr std::string_view kIndent = "    ";

}  // namespace

void ShowTextFile(Door& door, std::string_view name) {
  std::optional<pc::TextFile> file = pc::TextFile::TryOpen(door.machine, name);
  if (!file) {
    PrintLine(door, std::string(name) + " Not Found...");
  } else {
    int lines = 0;
    while (!file->AtEnd()) {
      ++lines;
      std::string line = file->ReadLine(kLineLength);
      if (!line.empty()) line.erase(0, 1);
      PrintLine(door, std::string(kIndent) + line);
      if (lines % kLinesPerPage == 0) {
        NewLine(door);
        PressSpace(door);
        NewLine(door);
      }
    }
  }
  NewLine(door);
  NewLine(door);
}

}  // namespace door
