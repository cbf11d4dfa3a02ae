#pragma once
// A file used as a bell between the programs of one game: one program rings it by touching the
// file's times (its bytes stay as they are), and another, waiting for a key, hears it through the
// kernel (inotify) at once, with no look at the file on a schedule.

#include <string>

#include "pc/descriptor.h"

namespace pc {

class BellWatch {
 public:
  BellWatch() = default;
  // Listens for the bell of the file at `hostPath`; false, and nothing heard, when the kernel
  // cannot watch it (no such file, no inotify).
  bool Listen(const std::string& hostPath);
  bool listening() const { return fd_.valid(); }
  const std::string& path() const { return path_; }
  // The descriptor that polls readable when the bell has rung; -1 when not listening.
  int descriptor() const { return fd_.get(); }
  // Takes what the kernel has told; true when the bell rang since the last call.
  bool TakeRings();

 private:
  OwnedDescriptor fd_;
  std::string path_;
};

// Rings the bell of the file at `hostPath`: its times set to now, its bytes untouched. False when
// the file cannot be touched (it does not exist).
bool RingBell(const std::string& hostPath);

}  // namespace pc
