#pragma once
// A piece of the machine run in a forked child that ends on the spot, as a kill ends it, just
// before one of its file writes: the child's exit then stands in for SIGKILL at that write.

#include <unistd.h>

#include <functional>
#include <optional>

#include "pc/machine.h"
#include "tests/support/machine/child.h"

namespace testing_support {

// The child's exit at the chosen write.
inline constexpr int kCutAtWriteExit = 77;

struct CutRun {
  int code = -1;    // the child's exit code (kCutAtWriteExit when cut), -1 when it did not end
  long writes = 0;  // the writes made before it ended
};

// Runs `body` in a child, with `setup.beforeFileWrite` set to end the child before its write
// `killAt` (counted from 1; 0: never) and to count the writes made; `body` builds its machine
// from `setup` and returns the child's exit code.
inline CutRun RunCutAtWrite(long killAt, const std::function<int(pc::MachineSetup& setup)>& body,
                            int timeoutMs = 60000) {
  int counted[2];
  if (pipe(counted) != 0) return {};
  ChildSetup keep;
  keep.keepFds = {counted[1]};
  Child child(keep, [&] {
    close(counted[0]);
    long made = 0;
    pc::MachineSetup setup;
    setup.beforeFileWrite = [&](std::string_view, int64_t, std::span<const uint8_t>) {
      if (++made == killAt) _exit(kCutAtWriteExit);
      (void)!write(counted[1], "w", 1);
    };
    return body(setup);
  });
  close(counted[1]);
  const std::optional<int> code = child.Wait(timeoutMs);
  CutRun run;
  run.code = code.value_or(-1);
  char mark;
  while (read(counted[0], &mark, 1) == 1) ++run.writes;
  close(counted[0]);
  return run;
}

}  // namespace testing_support
