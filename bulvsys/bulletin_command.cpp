// bulletin: the score bulletin written now, from the files as they stand.

#include <ostream>

#include "bulletin/score_bulletin.h"
#include "bulvsys/sysop_tool.h"

namespace bulvsys {

int WriteBulletinNow(Tool& tool, const Invocation&) {
  if (!tool.TakeGameLock()) return kExitRefused;
  const std::string problem = bulletin::WriteBulletin(tool.door);
  if (!problem.empty()) {
    tool.Complain("cannot write the score bulletin: " + problem);
    return kExitFileError;
  }
  tool.out << bulletin::kAnsiBulletin << " and " << bulletin::kAsciiBulletin << " written.\n";
  return kExitDone;
}

}  // namespace bulvsys
