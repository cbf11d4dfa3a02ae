#pragma once
// The run time's text files, read line by line. A line ends with CR LF or LF alone (files written
// on Linux use LF; mixed endings are fine); the end of the file also ends the last line. Files are
// opened as pc/file_open.h says, and read up to kMostTextBytes: a text of the sysop or a BBS's drop
// file is far smaller, and a huge file is not taken into memory whole.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc {

// What is read of a text file at most: one megabyte; what lies beyond it is not read.
inline constexpr size_t kMostTextBytes = size_t{1} << 20;

class TextFile {
 public:
  // Opens for reading, or ends the run with the run-time error report.
  static TextFile Open(Machine& machine, std::string_view dosName);
  // Opens for reading; nothing when no file has the name. A file that is there but cannot be read
  // (no permission, not a regular file, a link that is not trusted, a failing disk) ends the run
  // with the run-time error report.
  [[nodiscard]] static std::optional<TextFile> TryOpen(Machine& machine, std::string_view dosName);

  // No more characters: a file that ends with a line end is at its end after that line.
  bool AtEnd() const;
  // Reads the next line: its first `maxChars` characters; the rest of the line and its line end are
  // skipped. At the end of the file it gives an empty text.
  std::string ReadLine(size_t maxChars = 255);
  const std::string& name() const { return dosName_; }

 private:
  TextFile(std::string dosName, std::string content);
  std::string dosName_;
  std::string content_;
  size_t position_ = 0;
};

}  // namespace pc
