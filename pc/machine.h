#pragma once
// The PC that the door kit and the baud-lock utility program: an I/O port bus with four 8250 UARTs
// and an 8259 interrupt controller, the CPU's interrupt flag and vector table, the text console,
// and the DOS services (clock, date, current directory, exit). The UARTs' far sides are real Linux
// endpoints (pc/line.h); a test plugs in scripted ones instead.
//
// Interrupts are delivered only inside calls into the machine (a port access, a console poll, a
// clock read, EnableInterrupts): those calls first let the host loop (pc/host_loop.h) move what the
// endpoints received into the UARTs, then run the handler of every requesting, unmasked IRQ that is
// not in service, once per call. The run-time error report is pc/run_time_error.h.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/line.h"
#include "pc/random.h"
#include "pc/run_time_error.h"

namespace pc {

// Thrown by Machine::Exit; each program's main catches it and returns `code`.
struct UndoJournal;

struct ProgramExit {
  int code = 0;
};

// An interrupt vector's content: our stand-in for a far address.
using InterruptHandler = std::function<void()>;

// One access to the machine, recorded for tests that check an exact register sequence.
struct BusEvent {
  enum class Kind { kIn, kOut, kDisableInterrupts, kEnableInterrupts, kGetVector, kSetVector };
  Kind kind = Kind::kIn;
  uint16_t address = 0;  // the port, or the vector number
  uint8_t value = 0;     // the byte read or written (0 for the others)
  bool operator==(const BusEvent&) const = default;
};

struct MachineSetup {
  Clock* clock = nullptr;          // nullptr: the system clock
  RandomSource* random = nullptr;  // nullptr: the run time's generator
  Console* console = nullptr;      // nullptr: the terminal (standard input and output)
  // What is plugged into COM n (1..4), asked when the port's UART is first used. nullptr: the
  // endpoint named by BULV_COMn (pc/endpoints.h). Returning nullptr means nothing answers there: a
  // UART without carrier.
  std::function<std::unique_ptr<Line>(int com)> openLine;
  // Opens the endpoint named by PlugIntoComPort for COM n. nullptr: the endpoint of that name
  // (pc/endpoints.h), as BULV_COMn would name it.
  std::function<std::unique_ptr<Line>(int com, std::string_view name)> openNamedLine;
  std::vector<BusEvent>* trace = nullptr;  // when set, every port access and vector/flag change
  // The real programs: SIGPIPE, SIGINT and SIGQUIT ignored, SIGHUP and SIGTERM flagged
  // (pc/signals.h).
  bool handleSignals = false;
  // How often, in microseconds of monotonic time, the endpoints and the keyboard are serviced
  // (bytes read and written, modem lines looked at) while the program polls. -1: the host default
  // (about 150 us); 0: on every call, which makes a test with scripted lines deterministic.
  int64_t serviceIntervalUs = -1;
  // The longest idle wait, in milliseconds, once the program has only been polling for a while.
  // -1: the host default (200 ms, so the program's own clock checks still run on time).
  int idleWaitMs = -1;
  // Called just before every write of a file through DosFile, with the file's DOS name, the offset
  // and the bytes about to be written: a test journals what reaches the disk. nullptr: nothing.
  std::function<void(std::string_view dosName, int64_t offset, std::span<const uint8_t> bytes)>
      beforeFileWrite;
  // At an orderly exit, wait (boundedly) until what was written has reached its reader, for a BBS
  // that stops relaying the door's terminal the moment it exits. A program that only a sysop runs
  // at his own shell (the baud lock) turns it off: nothing relays it.
  bool awaitDeliveryAtExit = true;
  // Called as the game lock is let go, with how long it was held in nanoseconds of monotonic time:
  // a benchmark measures what a game of several callers makes the others wait. nullptr: nothing.
  std::function<void(int64_t heldNs)> afterGameLockHeld;
  // The boot of the machine that the undo journal tells a kill from a restart by. Empty: the
  // kernel's own (/proc/sys/kernel/random/boot_id); a test names boots of its own to restart one.
  std::string bootId;
};

class Machine {
 public:
  explicit Machine(MachineSetup setup = {});
  ~Machine();  // flushes what the endpoints still hold, restores terminal settings
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // I/O ports. Unknown ports read 0xFF; writes to them are ignored.
  uint8_t PortIn(uint16_t port);
  void PortOut(uint16_t port, uint8_t value);

  // The CPU's interrupt flag and the 256 interrupt vectors.
  void DisableInterrupts();
  void EnableInterrupts();
  bool InterruptsEnabled() const;
  InterruptHandler GetVector(uint8_t number);
  void SetVector(uint8_t number, InterruptHandler handler);

  // The local screen and keyboard.
  void ScreenWrite(uint8_t ch);
  void ScreenSetForeground(int colour);  // PC colour 0..15
  void ScreenSetBackground(int colour);  // PC colour 0..7
  void ScreenClear();
  void ScreenNewLine();
  bool KeyPressed();
  uint8_t ReadKey();  // an extended key comes as 0, then its scan code
  bool KeyboardEnded();

  // What is plugged into COM `com` (1..4) from now on, in place of what BULV_COMn names: an
  // endpoint name as BULV_COMn takes it ("telnet:5"). False, and nothing changed, when the port's
  // UART has been used already (its endpoint is open) or there is no such port.
  bool PlugIntoComPort(int com, std::string endpointName);
  // The descriptor `fd`, inherited from the program that started this one, is an open socket.
  bool IsOpenSocket(int fd);
  // Something was named for COM `com`: BULV_COMn, or the setup's own lines (a test's).
  bool ComPortNamed(int com) const;

  // DOS services.
  DosTime GetTime();
  DosDate GetDate();
  // The clock's monotonic reading (pc/clock.h), in milliseconds: for durations, never set back.
  int64_t MonotonicMs();
  std::string GetCurrentDirectory();  // a Linux path
  // Changes the current directory; a DOS path: backslashes separate directories, a drive letter and
  // its colon are ignored. False when the change fails.
  bool ChangeDirectory(std::string_view dosPath);
  // The Linux path of a DOS file name: backslashes become slashes, a drive is dropped, and when the
  // file does not exist as spelled, a file in the same directory whose name differs only in letter
  // case is used (the exact spelling wins when both exist).
  std::string HostPath(std::string_view dosName);
  // The names of the entries of a directory (a DOS path; "" is the current directory), as DOS's
  // find-first and find-next give them; none when the directory cannot be read.
  std::vector<std::string> FileNamesIn(std::string_view dosDirectory);
  [[noreturn]] void Exit(int code);
  // The run-time error report: one line naming the error and the file on standard error and on the
  // local screen, then Exit(code).
  [[noreturn]] void RunTimeError(int code, std::string_view fileName, int systemError = 0);
  // The journal of the change of the game's files being made (pc/undo_journal.h).
  UndoJournal& undoJournal();
  // One plain line for the sysop on standard error, the program's name before it, unless standard
  // error is where the caller reads: the caller's line (a door on standard I/O whose standard error
  // is its standard output) or, in a local session, the terminal that is the screen. For remarks
  // that must not spoil what the caller sees (a bulletin or a log that cannot be written).
  void NoteForSysop(std::string_view text);

  // The run time's random numbers.
  void Randomize();             // seeds from the time of day, a fresh sequence even within one tick
  uint32_t Random(uint32_t n);  // 0..n-1; 0 when n is 0

  // SIGHUP or SIGTERM arrived (the BBS closed the caller's terminal, or wants the door gone).
  bool HangupSignalled();

  // A key wait with nothing to do before a key, a hang-up, the bell or `timeoutMs`: the next call
  // sleeps until one of them at once (pc/host_loop.h). `mark` is ActivityMark as the wait's pass
  // began: a byte or key moved since then, or before the next call, voids the offer.
  uint64_t ActivityMark() const;
  void MayWaitFor(int64_t timeoutMs, uint64_t mark);
  // The bell of a DOS file (pc/bell.h): another program touches the file's times, and a key wait
  // here wakes at once. ListenForBell listens for that file's bell from now on (false when it
  // cannot be heard: the waiter must look for itself); BellRang says whether it rang since the
  // last ask (a new watch counts as rung); RingBell rings a file's bell (false when it cannot).
  bool ListenForBell(std::string_view dosName);
  bool BellRang();
  bool RingBell(std::string_view dosName);

  // The setup the machine was built with.
  const MachineSetup& setup() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
