#include "door/sysop_note.h"

namespace door {

void TellSysopOfRefusal(Door& door, std::string_view what) {
  door.machine.NoteForSysop("refused: " + std::string(what));
}

std::string FullPath(Door& door, std::string_view dosName) {
  const std::string path = door.machine.HostPath(dosName);
  if (!path.empty() && path[0] == '/') return path;
  return door.machine.GetCurrentDirectory() + "/" + path;
}

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) text += (i > 0 ? " " : "") + args[i];
  return text;
}

}  // namespace door
