// The BBS's drop files as the door's start-up reads them: LASTUSER.BBS of OPUS, CHAIN.TXT of WWIV,
// CALLINFO.BBS of WILDCAT, DOOR.SYS, DOOR32.SYS and DORINFOn.DEF, in the current directory or in
// one named on the command line, holding anything at all. The first byte picks the kind and the
// place; the rest is the file. Start-up may refuse the file (the run-time error report), but it
// never crashes, never takes a name longer than a caller's name or with a control byte in it, and
// always comes back to the directory it started in.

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
// Byte 0: its two low bits pick the kind within a group (3 counts as 0), bit 3 the group, bit 2
// the place.
constexpr DropFile kDropFiles[] = {{"/O", "LASTUSER.BBS"}, {"/W", "CHAIN.TXT"},
                                   {"/C", "CALLINFO.BBS"}, {"/D", "DOOR.SYS"},
                                   {"/3", "door32.sys"},   {"/I", "DORINFO2.DEF"}};
constexpr size_t kMostNameChars = 25;
constexpr uint8_t kInDirectory = 0x04;
constexpr uint8_t kSecondGroup = 0x08;

bool HoldsAControlByte(const std::string& name) {
  for (char ch : name) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchDirectory();
  mkdir("DROP", 0755);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const DropFile& kind = kDropFiles[(data[0] & 0x03) % 3 + ((data[0] & kSecondGroup) ? 3 : 0)];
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
  if (HoldsAControlByte(game.door.caller.CallerName)) std::abort();
  if (std::filesystem::current_path() != started) std::abort();
  return 0;
}
