// The BBS's drop files as the door's start-up reads them: LASTUSER.BBS of OPUS, CHAIN.TXT of WWIV
// and CALLINFO.BBS of WILDCAT, in the current directory or in one named on the command line,
// holding anything at all. The first byte picks the kind and the place; the rest is the file.
// Start-up may refuse the file (the run-time error report), but it never crashes, never takes a
// name longer than a caller's name, and always comes back to the directory it started in.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/startup.h"
#include "fuzz/fuzz_support.h"

namespace {

struct DropFile {
  const char* bbsSwitch;
  const char* name;
};
constexpr DropFile kDropFiles[] = {
    {"/O", "LASTUSER.BBS"}, {"/W", "CHAIN.TXT"}, {"/C", "CALLINFO.BBS"}};
constexpr size_t kMostNameChars = 25;
constexpr uint8_t kInDirectory = 0x04;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchDirectory();
  mkdir("DROP", 0755);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const DropFile& kind = kDropFiles[data[0] % 3];
  const bool inDirectory = (data[0] & kInDirectory) != 0;
  for (const DropFile& other : kDropFiles) {
    fuzz::RemoveFile(other.name);
    fuzz::RemoveFile(std::string("DROP/") + other.name);
  }
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> args = {kind.bbsSwitch, "1"};
  if (inDirectory) {
    fuzz::WriteFile(std::string("DROP/") + kind.name, content);
    args.push_back("/DROP\\");
  } else {
    fuzz::WriteFile(kind.name, content);
  }

  const std::filesystem::path started = std::filesystem::current_path();
  fuzz::Game game(1, 22);
  try {
    door::StartDoor(game.door, args);
  } catch (const pc::ProgramExit&) {
  }
  if (game.door.caller.CallerName.size() > kMostNameChars) std::abort();
  if (std::filesystem::current_path() != started) std::abort();
  return 0;
}
