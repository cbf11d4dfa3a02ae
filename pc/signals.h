#pragma once
// The signals a door gets from its BBS. SIGHUP (the caller's terminal was closed) and SIGTERM (the
// BBS wants the door gone) only set a flag that the program looks at when it next waits or sends;
// SIGPIPE is ignored, so a failed write shows as an error (a lost carrier).

#include <csignal>

namespace pc {

constexpr int kSignalHangup = 1;     // SIGHUP arrived
constexpr int kSignalTerminate = 2;  // SIGTERM arrived

// What has arrived since the start (or the last ClearSignals), as kSignal* bits.
int SignalsReceived();
void ClearSignals();  // for tests
// Records a signal as its handler does (for tests and for code that learns of a hang-up elsewhere).
void NoteSignal(int bits);

// Installs the handlers while it lives and puts the previous ones back after.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  struct sigaction previousHup_ {};
  struct sigaction previousTerm_ {};
  struct sigaction previousPipe_ {};
  struct sigaction previousFileSize_ {};
};

}  // namespace pc
