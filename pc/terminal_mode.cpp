#include "pc/terminal_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <optional>

#include "pc/descriptor.h"

namespace pc {
namespace {

// Saved settings of the terminals in raw mode. The exit and terminate fallbacks must find them
// without any object to hand, so this table is process-wide; it holds nothing but restore data.
struct SavedTerminal {
  bool used = false;
  dev_t device = 0;
  int fd =
      -1;  // a duplicate of the descriptor, so the restore works whatever became of the original
  termios settings{};
  int holders = 0;
  unsigned generation = 0;  // tells a RawMode whether the slot is still the one it took
};
constexpr size_t kMaxTerminals = 8;

// The one process-wide object of the machine besides the signal flag (pc/signals.cpp): what the
// exit and terminate fallbacks restore, and what they need to be installed once.
struct RestoreTable {
  std::array<SavedTerminal, kMaxTerminals> saved;
  bool fallbacksInstalled = false;
  unsigned nextGeneration = 1;
  std::terminate_handler previousTerminate = nullptr;
};
RestoreTable gRestore;

void RestoreSlot(SavedTerminal& saved) {
  if (!saved.used) return;
  RetryOnInterrupt([&] { return tcsetattr(saved.fd, TCSANOW, &saved.settings); });
  close(saved.fd);
  saved = SavedTerminal{};
}

void RestoreAtExit() { RestoreTerminals(); }

[[noreturn]] void RestoreAndTerminate() {
  RestoreTerminals();
  if (gRestore.previousTerminate) gRestore.previousTerminate();
  std::abort();
}

void InstallFallbacks() {
  if (gRestore.fallbacksInstalled) return;
  gRestore.fallbacksInstalled = true;
  std::atexit(RestoreAtExit);
  gRestore.previousTerminate = std::set_terminate(RestoreAndTerminate);
}

}  // namespace

void MakeRaw(termios& settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY | IMAXBEL | IUCLC);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag |= CREAD;
  // A read returns what is there; with VMIN 0 a read would also return 0 when nothing is waiting,
  // which could not be told from a hang-up.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

RawMode::RawMode(int fd) {
  termios found{};
  struct stat info {};
  if (!isatty(fd) || tcgetattr(fd, &found) != 0 || fstat(fd, &info) != 0) return;
  std::optional<size_t> free;
  for (size_t i = 0; i < kMaxTerminals; ++i) {
    if (gRestore.saved[i].used && gRestore.saved[i].device == info.st_rdev) {
      ++gRestore.saved[i].holders;
      slot_ = i;
      generation_ = gRestore.saved[i].generation;
      return;
    }
    if (!gRestore.saved[i].used && !free) free = i;
  }
  if (!free) return;
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return;
  InstallFallbacks();
  generation_ = gRestore.nextGeneration++;
  gRestore.saved[*free] = SavedTerminal{true, info.st_rdev, copy, found, 1, generation_};
  termios raw = found;
  MakeRaw(raw);
  RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &raw); });
  slot_ = free;
}

RawMode::~RawMode() {
  if (!slot_) return;
  SavedTerminal& saved = gRestore.saved[*slot_];
  if (saved.used && saved.generation == generation_ && --saved.holders <= 0) RestoreSlot(saved);
}

void RestoreTerminals() {
  for (SavedTerminal& saved : gRestore.saved) RestoreSlot(saved);
}

}  // namespace pc
