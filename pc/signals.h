#pragma once
// The signals a door gets from its BBS. SIGHUP (the caller's terminal was closed) and SIGTERM (the
// BBS wants the door gone) only set a flag that the program looks at when it next waits or sends;
// SIGPIPE is ignored, so a failed write shows as an error (a lost carrier). SIGINT and SIGQUIT are
// ignored: a BBS hands the door a cooked terminal, on which a caller's Ctrl-C or Ctrl-\ would end
// it before the terminal is raw (and again once it has its settings back at the exit); in raw
// mode they are plain keys.

#include <poll.h>

#include <csignal>

namespace pc {

constexpr int kSignalHangup = 1;     // SIGHUP arrived
constexpr int kSignalTerminate = 2;  // SIGTERM arrived

// What has arrived since the start (or the last ClearSignals), as kSignal* bits.
int SignalsReceived();
void ClearSignals();  // for tests
// Records a signal as its handler does (for tests and for code that learns of a hang-up elsewhere).
void NoteSignal(int bits);

// Waits in poll() on `count` descriptors for up to `timeoutMs` (-1: no bound), and no longer once
// SIGHUP or SIGTERM has arrived, also one that came just before the call: the signals are let
// through only during the wait itself. Returns poll's count of ready descriptors (0 on a timeout
// or a signal).
int WaitForDescriptors(pollfd* fds, int count, int timeoutMs);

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
  struct sigaction previousInterrupt_ {};
  struct sigaction previousQuit_ {};
};

}  // namespace pc
