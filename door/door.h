#pragma once
// The door kit's state: one struct for the whole run, passed by reference to every operation of the
// kit. It knows the caller and the terminal, not the game.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "real48/real48.h"

namespace door {

constexpr int kRingSize = 1024;

// Bytes received from the caller's modem, filled by the receive interrupt handler. Positions run
// 1..kRingSize (index 0 is unused) and advance from kRingSize back to 1.
struct ReceiveRing {
  std::array<uint8_t, kRingSize + 1> bytes{};
  uint16_t head = 1;   // next position to write (handler only)
  uint16_t tail = 1;   // next position to read (SerialReadByte only)
  uint16_t count = 0;  // unread bytes; the handler increases it, SerialReadByte decreases it
};

// Who is calling, from the BBS's drop file and command line.
struct CallerInfo {
  std::string CallerName;   // up to 25 characters: the player's name in the game
  bool Remote = false;      // on the serial port; off = a local session at the sysop's keyboard
  int PortNumber = 0;       // 1..9 as typed; 1..4 have a UART
  int timeLeftSeconds = 0;  // the caller's time left on the board as the BBS gave it; 0: unbounded
  int node = 0;             // the BBS's node the caller is on, where the drop file says it; or 0
};

// What the caller's screen shows on its current line since the last line end: each column's byte
// and the colour number it was shown in, and where the cursor stands. A line the door puts in the
// middle of a prompt (a warning) is followed by this line again, so the prompt and what the caller
// had typed stay before his eyes.
struct ScreenLine {
  struct Cell {
    uint8_t byte = 0;
    int colour = 0;
  };
  std::vector<Cell> cells;
  size_t cursor = 0;  // the column the next byte is shown in
  int colour = 0;     // the colour number in effect (the next byte's)
};

// Output kept back while the program holds a lock that others wait for (door/held_output.h): the
// pieces for the local screen and for the caller, in the order they were made.
struct HeldOutput {
  enum class Kind : uint8_t {
    kScreenByte,
    kScreenNewLine,
    kScreenClear,
    kScreenForeground,
    kScreenBackground,
    kCallerByte,
  };
  struct Piece {
    Kind kind;
    int value;
  };
  bool holding = false;
  std::vector<Piece> pieces;
};

// How a run ends, for the visit log: set by the code that ends it, just before it leaves.
enum class Ending {
  kNone,        // not named: the run goes on, or the run-time error report ended it
  kQuit,        // the caller quit the game
  kLastTurn,    // the caller played his last turn of the day
  kHangUp,      // the carrier went, or the BBS closed the caller's terminal
  kInactivity,  // no key for the inactivity limit
  kTimeUp,      // the caller's time on the board ran out
  kStalled,     // the caller stayed connected but took no output for the inactivity limit
  kRefused,     // sent back before the visit (or the sysop's run) could begin: see Refusal
  kDone,        // a sysop's program did its work (the reroll made a new game)
  kAborted,     // the sysop said no (to the reroll's question)
};

// Why a run was refused.
enum class Refusal {
  kNone,
  kBadSwitch,         // no switch, or an invalid switch or port on the command line
  kNoDropFile,        // the drop file is not there
  kNoSerialPort,      // the port number has no UART
  kInUse,             // another node holds the game, or every seat of the game is taken
  kPlayingElsewhere,  // the caller's name is playing on another node now
  kMissingDataFiles,  // a data file is missing: the game wants a reroll
  kSentinelName,      // the caller's name is the founding shareholder's
  kReservedName,      // the caller's name is empty or one the message file addresses by
  kAtCapacity,        // a new player, and the player file is full
  kPlayedToday,       // the caller has used his turns today
  kNoTextConfig,      // the reroll found no BULVTXT.CFG
  kBadTextConfig,     // the reroll found a fault in BULVTXT.CFG
  kNoCallerSocket,    // the drop file's socket handle is no socket, and nothing else is named
};

// The caller's serial port as the driver opened it (door/serial.h).
struct SerialPort {
  ReceiveRing ring;
  uint16_t base = 0;                 // UART base address of the open port
  int irq = 0;                       // its interrupt request line
  bool open = false;                 // SerialOpen installed the handler
  pc::InterruptHandler savedVector;  // what the port's vector held before SerialOpen
};

// The caller's clocks, on the machine's monotonic reading (a step of the time of day moves
// neither): the last key, for the inactivity limit; the end of his time on the board, when the
// BBS gave one.
struct CallerClocks {
  Real48 LastKeyTime;  // time of day (seconds) of the last key taken
  int64_t lastKeyMs = 0;
  bool inactivityWarned = false;       // the warning before the limit has been given since the key
  std::optional<int64_t> visitEndsMs;  // nothing: the visit is not bounded
  size_t timeWarningsGiven = 0;        // how many of the time-left warnings have been shown
  // The time-left warnings wait (the program's opening screens would clear them away at once):
  // the one then due is shown at the first key wait after this is false again.
  bool timeWarningsHeld = false;
};

// Called now and then (about once a second) while a key is awaited and none has come: what the
// program would show the caller while he thinks (door/input.h, ShowInTheMiddle). Empty: nothing.
// With a bell (pc/bell.h: a DOS file whose times another program touches when there is something
// to show) that can be heard, it is called when the bell rings instead, and the wait sleeps.
struct WhileWaiting {
  std::function<void()> show;
  int64_t lastShownMs = 0;  // when it was last called
  std::string bell;         // the bell's file; empty: none
};

// What the visit log needs to know of the run (visitlog/visit_log.h).
struct VisitLogState {
  std::string dropFileName;  // the drop file StartDoor read, as the command line led to it
  Ending ending = Ending::kNone;
  Refusal refusal = Refusal::kNone;
  bool visitBegun = false;  // the log holds the visit's start line
  int loggedNode = 0;  // the node a visit of a game of several callers is on; 0 with one caller
  bool logTroubleNoted = false;  // the sysop has been told that the log cannot be written
};

struct Door {
  explicit Door(pc::Machine& m) : machine(m) {}

  pc::Machine& machine;
  CallerInfo caller;

  // The caller's terminal.
  bool AnsiEnabled = false;       // colour sequences are sent and local colours applied
  bool LineFeedsEnabled = false;  // ExtraLineFeed produces a blank line
  bool OutputStopped = false;     // a stoppable listing was cut short with a space
  bool brightState = false;       // the last foreground sequence left the caller's terminal bold

  SerialPort port;
  CallerClocks clocks;
  ScreenLine screenLine;  // the caller's current line, kept by the output
  WhileWaiting whileWaiting;
  HeldOutput held;  // output kept back (door/held_output.h)
  VisitLogState visitLog;
};

// Records that the run ends by refusing, and why (the code that refuses leaves right after).
inline void NoteRefusal(Door& door, Refusal why) {
  door.visitLog.ending = Ending::kRefused;
  door.visitLog.refusal = why;
}

}  // namespace door
