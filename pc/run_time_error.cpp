#include "pc/run_time_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "pc/descriptor.h"

namespace pc {
namespace {

struct NamedError {
  int code;
  const char* text;
};

constexpr std::array<NamedError, 11> kErrorTexts = {{
    {kFileNotFound, "File not found"},
    {kPathNotFound, "Path not found"},
    {kTooManyOpenFiles, "Too many open files"},
    {kAccessDenied, "File access denied"},
    {kDiskReadError, "Disk read error"},
    {kDiskWriteError, "Disk write error"},
    {102, "File not assigned"},
    {kFileNotOpen, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {kInvalidNumericFormat, "Invalid numeric format"},
}};

struct NamedReason {
  int reason;
  const char* text;
};

constexpr std::array<NamedReason, 7> kRefusalReasons = {{
    {kNotRegularFile, "not a regular file"},
    {kUntrustedLink, "a symbolic link that neither root nor the directory's owner made"},
    {kDanglingLink, "a symbolic link to a file that does not exist"},
    {kOwnFileLink, "a symbolic link, where the game keeps a file of its own"},
    {kManyHardLinks, "a file with another name (a hard link) as well"},
    {kTooLarge, "larger than the file can be"},
    {kLockHeldTooLong, "held by another program for longer than a change can take"},
}};

bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return isatty(a) && isatty(b) && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n =
        RetryOnInterrupt([&] { return write(fd, text.data() + done, text.size() - done); });
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

const char* RunTimeErrorText(int code) {
  for (const NamedError& error : kErrorTexts) {
    if (error.code == code) return error.text;
  }
  return "Run-time error";
}

std::string FileErrorReason(int reason) {
  for (const NamedReason& named : kRefusalReasons) {
    if (named.reason == reason) return named.text;
  }
  return std::strerror(reason);
}

std::string RunTimeErrorLine(int code, std::string_view fileName, int systemError) {
  std::string text = "Runtime error " + std::to_string(code) + ": " + RunTimeErrorText(code) +
                     " (" + std::string(fileName);
  // Not found says it all; for the others the system's reason tells the sysop what to mend.
  if (systemError != 0 && code != kFileNotFound && code != kPathNotFound) {
    text += ": ";
    text += FileErrorReason(systemError);
  }
  text += ")";
  return text;
}

bool StandardErrorIsTheScreen() { return SameTerminal(STDOUT_FILENO, STDERR_FILENO); }

void ReportRunTimeError(Console& console, bool screenIsStandardError, const std::string& line) {
  if (!screenIsStandardError) {
    for (char c : line) console.Write(static_cast<uint8_t>(c));
    console.NewLine();
  }
  console.Flush();
  WriteStandardErrorLine(line);
}

void WriteStandardErrorLine(const std::string& line) {
  WriteAll(STDERR_FILENO, line + (isatty(STDERR_FILENO) ? "\r\n" : "\n"));
}

void WriteSysopLine(std::string_view text) {
  WriteStandardErrorLine(std::string(program_invocation_short_name) + ": " + std::string(text));
}

}  // namespace pc
