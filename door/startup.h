#pragma once
// Start-up from the BBS: the command-line switches, the directory of the caller's drop file (whose
// readers are in door/drop_files.h), and the door kit's initial state.

#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"

namespace door {

// `args` are the program's parameters without the program name. Returns with the caller known and,
// for a remote caller, the port open; or ends the run with exit code 0 after a message.
void StartDoor(Door& door, const std::vector<std::string>& args);
// Whether a file has the name; one that is there but cannot be read ends the run with the run-time
// error report (pc::FileExists).
bool FileExists(Door& door, std::string_view name);
// Changes the current directory to `path`; the change stays in effect (the caller changes back).
bool DirectoryExists(Door& door, std::string_view path);

}  // namespace door
