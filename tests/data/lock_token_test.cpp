// Work that may run only under the game lock takes the lock's proof, data::LockHeld, which only a
// GameLock makes. The compiler is the check: each misuse below is compiled on its own and must be
// refused for the proof's sake, while the right use beside them compiles.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/machine/scratch_directory.h"

namespace {

// Builds small programs, runs the compiler on them through the shell, and compares the exit status
// and the diagnostics with what is expected. This prelude leaves the body of its function open:
// the test adds one statement list and the closing brace, so door and lock are in scope for it.
constexpr char kPrelude[] = R"(
#include "data/game_lock.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/shared_session.h"
void Use(door::Door& door, data::GameLock& lock) {
  (void)door;
  (void)lock;
)";

struct Use {
  const char* what;
  const char* body;
  bool compiles;
};

struct Compiled {
  bool ok;
  std::string diagnostics;
};

// The scratch directory is current while this runs, so the relative names for the source and the
// diagnostics land there and vanish with it. The compiler checks the source without producing an
// object file.
Compiled Compile(const std::string& source) {
  testing_support::ScratchDirectory dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the compiler opens it.
  std::ofstream("use.cpp") << source;
  const std::string command = std::string(BULV_CXX_COMPILER) + " -std=c++20 -fsyntax-only -I" +
                              BULV_SOURCE_DIR + " use.cpp > diagnostics.txt 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream diagnostics;
  diagnostics << std::ifstream("diagnostics.txt").rdbuf();
  return {status == 0, diagnostics.str()};
}

TEST(LockToken, OnlyTheGameLockMakesTheProofAndTheLockedWorkWantsIt) {
  // The uses that must compile guard the others: a broken prelude or include path would otherwise
  // make a refusal look like success.
  const Use uses[] = {
      {"the proof of a held lock", "data::ReadSharedSession(door, lock.Held());", true},
      {"a seat taken with the proof", "auto seat = data::TakeFreeSeat(door, 2, lock.Held());",
       true},
      {"a proof made without a lock", "data::LockHeld made; (void)made;", false},
      {"a proof made in braces", "data::ReadSharedSession(door, data::LockHeld{});", false},
      {"a proof copied away from its lock", "data::LockHeld copy = lock.Held(); (void)copy;",
       false},
      {"a proof moved away from its lock",
       "data::LockHeld moved = static_cast<data::LockHeld&&>(const_cast<data::LockHeld&>("
       "lock.Held())); (void)moved;",
       false},
      {"the shared session read without the proof", "data::ReadSharedSession(door);", false},
      {"a seat taken without the proof", "auto seat = data::TakeFreeSeat(door, 2);", false},
      {"the players' records rewritten with the proof",
       "data::RewritePlayerRecords(door, [](int, data::PlayerRecord&) { return false; }, "
       "lock.Held());",
       true},
      {"the players' records rewritten without the proof",
       "data::RewritePlayerRecords(door, [](int, data::PlayerRecord&) { return false; });", false},
  };
  for (const Use& use : uses) {
    SCOPED_TRACE(use.what);
    const Compiled compiled = Compile(std::string(kPrelude) + use.body + "\n}\n");
    EXPECT_EQ(compiled.ok, use.compiles) << compiled.diagnostics;
    if (!use.compiles) {
      // A refusal counts just when the diagnostics mention LockHeld; a misspelt call or a missing
      // header would fail to compile too.
      EXPECT_NE(compiled.diagnostics.find("LockHeld"), std::string::npos)
          << "refused for another reason:\n"
          << compiled.diagnostics;
    }
  }
}

}  // namespace
