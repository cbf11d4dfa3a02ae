#include "data/history_file.h"

#include "pc/text_file.h"

namespace data {

std::vector<std::string> ReadHistoryLines(door::Door& door) {
  pc::TextFile text = pc::TextFile::Open(door.machine, kHistoryFile);
  std::vector<std::string> lines;
  do {
    lines.push_back(text.ReadLine(kHistoryLineChars));
  } while (!text.AtEnd());
  return lines;
}

}  // namespace data
