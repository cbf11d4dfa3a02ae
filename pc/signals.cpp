#include "pc/signals.h"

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
}

SignalHandlers::~SignalHandlers() {
  sigaction(SIGHUP, &previousHup_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGPIPE, &previousPipe_, nullptr);
  sigaction(SIGXFSZ, &previousFileSize_, nullptr);
}

}  // namespace pc
