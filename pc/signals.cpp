#include "pc/signals.h"

#include <time.h>

#include <atomic>

namespace pc {
namespace {

// The one global of the program: a signal handler can reach nothing else.
std::atomic<int> gSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSignal(int number) {
  gSignals.fetch_or(number == SIGHUP ? kSignalHangup : kSignalTerminate);
}

}  // namespace

int SignalsReceived() { return gSignals.load(); }
void ClearSignals() { gSignals.store(0); }
void NoteSignal(int bits) { gSignals.fetch_or(bits); }

int WaitForDescriptors(pollfd* fds, int count, int timeoutMs) {
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &previous);
  int ready = 0;
  if (SignalsReceived() == 0) {
    const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
    ready = ppoll(fds, static_cast<nfds_t>(count), timeoutMs < 0 ? nullptr : &timeout, &previous);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ready < 0 ? 0 : ready;
}

SignalHandlers::SignalHandlers() {
  struct sigaction flag {};
  flag.sa_handler = OnSignal;
  sigemptyset(&flag.sa_mask);
  flag.sa_flags = 0;  // no SA_RESTART: a blocking wait returns at once
  sigaction(SIGHUP, &flag, &previousHup_);
  sigaction(SIGTERM, &flag, &previousTerm_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe_);
  // A write past a file-size limit fails with EFBIG and gets the run-time error report, instead of
  // the signal ending the door before it could say why.
  sigaction(SIGXFSZ, &ignore, &previousFileSize_);
  sigaction(SIGINT, &ignore, &previousInterrupt_);
  sigaction(SIGQUIT, &ignore, &previousQuit_);
}

SignalHandlers::~SignalHandlers() {
  sigaction(SIGHUP, &previousHup_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGPIPE, &previousPipe_, nullptr);
  sigaction(SIGXFSZ, &previousFileSize_, nullptr);
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGQUIT, &previousQuit_, nullptr);
}

}  // namespace pc
