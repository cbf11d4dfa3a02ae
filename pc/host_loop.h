#pragma once
// The host side of the machine: what runs on every call a program makes into the machine, before
// the call's own work. It moves bytes and modem lines between each COM port's UART and the Linux
// endpoint plugged into it, services the endpoints and the keyboard on a schedule, hands the
// caller his answer at once, and puts a program that has only been polling for a while to sleep in
// an idle wait that whatever it waits for ends at once.

#include <poll.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "pc/bell.h"
#include "pc/com_ports.h"
#include "pc/console.h"
#include "pc/line.h"
#include "pc/queued_endpoint.h"
#include "pc/uart.h"

namespace pc {

struct HostLoopSetup {
  Console* console = nullptr;
  // What is plugged into COM n (1..4), asked when the port's UART is first used; nullptr: nothing
  // answers there (a UART without carrier).
  std::function<std::unique_ptr<Line>(int com)> openLine;
  // How often, in microseconds of monotonic time, the endpoints and the keyboard are serviced.
  // -1: the default (150 us); 0: on every call.
  int64_t serviceIntervalUs = -1;
  // The longest idle wait in milliseconds. -1: the default (200 ms).
  int idleWaitMs = -1;
  // The host's monotonic clock in nanoseconds. Empty: pc::MonotonicNs (a test scripts it).
  std::function<int64_t()> monotonicNs;
  // The idle wait itself: blocks until one of the `count` descriptors is ready, `timeoutMs`
  // passes, or SIGHUP or SIGTERM arrives. Empty: WaitForDescriptors (pc/signals.h).
  std::function<void(pollfd* fds, int count, int timeoutMs)> waitForEvents;
};

class HostLoop {
 public:
  explicit HostLoop(HostLoopSetup setup);
  HostLoop(const HostLoop&) = delete;
  HostLoop& operator=(const HostLoop&) = delete;

  // A call that asks whether something has come or can go (a port, the keyboard, a signal) is how
  // a program waits, and counts towards the idle rule; a clock read is not: a program that reads
  // the clock between pieces of work (a date per record of a long file) is working, and a wait
  // would only hold it up. The door's waits ask the keyboard or the port on every pass.
  enum class Call { kPoll, kClock };

  // Services the endpoints when their time has come, moves bytes between UARTs and endpoints, and
  // waits when the program has only been polling for a while. Most calls find nothing to do: a
  // full pass runs only when the clock is due to be read (every kCallsPerClockRead-th call), a
  // register access or a service left something to move, or the idle rule wants a wait.
  void Prepare(Call call) {
    if (call == Call::kPoll && ++idleCalls_ >= kIdleCalls) return Pass(call);
    if (--callsUntilClockRead_ > 0 && !passWanted_) return;
    Pass(call);
  }

  // The UART register at I/O address `address`; nothing when no UART sits there. The port's
  // endpoint is opened on its first access.
  std::optional<uint8_t> ReadUart(uint16_t address) {
    uint8_t offset = 0;
    ComPort* com = PortAt(address, &offset);
    if (!com) return std::nullopt;
    if (!com->opened) EnsureOpen(*com);
    if (offset == uart_reg::kData) WantPass(*com);  // the receiver may take the next byte
    const uint8_t value = com->uart.Read(offset);
    // A read can only take a request back (data read, status seen, IIR read).
    if (com->requestedLines != 0) NoteRequest(*com);
    return value;
  }
  // Writes the UART register at `address`; false when no UART sits there. A byte to THR of a
  // queued line that nothing changed since the last pass (nearly every byte sent) only moves the
  // byte to the line's queue, inline.
  bool WriteUart(uint16_t address, uint8_t value) {
    uint8_t offset = 0;
    ComPort* com = PortAt(address, &offset);
    if (!com) return false;
    if (offset != uart_reg::kData || !com->opened || com->stale || !com->queued) {
      return WriteUartRegister(*com, offset, value);
    }
    com->uart.Write(offset, value);
    Transmit(*com);
    NoteRequest(*com);
    return true;
  }
  // The IRQ lines that the UARTs' interrupt outputs hold up, one bit per line. Kept up to date
  // by every change of a UART, so asking costs nothing.
  uint8_t RequestLines() const { return requestLines_; }

  // A byte moved, the screen changed or a key came: the idle count starts again.
  void NoteActivity() {
    activity_ = true;
    idleCalls_ = 0;
    keyWaitMs_ = -1;
    ++activitySerial_;
  }
  // A mark of the activity so far: a key wait takes one as its pass begins.
  uint64_t ActivityMark() const { return activitySerial_; }
  // The program waits for a key and, having looked at everything since `mark`, has nothing to do
  // before one comes, a hang-up signal arrives, the bell rings or `timeoutMs` passes: the next
  // call that finds nothing to move sleeps until then at once, rather than after the idle rule's
  // run of polls and in its growing steps. Activity since `mark` (a byte that came while the pass
  // looked elsewhere) voids the offer, and so does any before that call.
  void MayWaitFor(int64_t timeoutMs, uint64_t mark) {
    if (mark != activitySerial_) return;
    keyWaitMs_ = timeoutMs < 0 ? 0 : timeoutMs;
    idleCalls_ = kIdleCalls;
  }
  // Listens from now on for the bell of the file at `hostPath` (pc/bell.h), in place of any other;
  // false when it cannot be heard. The same file again keeps the watch (and what it heard).
  bool ListenForBell(const std::string& hostPath);
  // The bell has rung since the last call (or since listening began: what rang before cannot be
  // told, so a new watch counts as rung).
  bool TakeBellRung() { return std::exchange(bellRung_, false); }
  // The program may have waited inside its call (for a key): the next call reads the clock afresh.
  void ReadClockNextCall();
  // Before an orderly exit: gives each endpoint a bounded time to hand on what it still holds,
  // flushes the screen, and waits until `deadlineNs` at most for what they were given to reach
  // the far side (pc/delivery.h).
  void Shutdown(int64_t deadlineNs);

  // Some COM port's endpoint has been opened (a remote session).
  bool AnyPortOpened() const;
  // The caller is on standard input and output and standard error is the same file as standard
  // output: what goes there, the caller reads. Noted when the endpoint opened, since a hang-up
  // puts /dev/null in standard output's place.
  bool StandardErrorIsCallersLine() const { return standardErrorIsCallersLine_; }

 private:
  // One COM port: its UART, the endpoint plugged into it, and what the loop knows of the two.
  struct ComPort {
    ComPortWiring wiring{};
    int com = 0;
    Uart uart;
    std::unique_ptr<Line> line;
    QueuedEndpoint* queued = nullptr;  // the line's host side, when it queues in user space
    bool opened = false;
    uint8_t forwardedMcr = 0;  // DTR and RTS as the line was last told
    ModemLines givenLines;     // the modem inputs as the UART was last given them
    // A queued line's answers change only when it is serviced; then bytes need moving only after
    // a service or a register access that changed the UART (stale).
    bool stale = true;
    // A byte came in and nothing has gone out since: the program's first byte after it is the
    // caller's answer (an echo, the next prompt), handed to the endpoint's far side at once.
    bool answerDue = false;
    // The endpoint's queue refused a byte since its last service.
    bool refusedSinceService = false;
    // The IRQ line (one bit) the port's interrupt output holds up as the 8259 was last told; 0:
    // none. Kept beside the UART, as every register read looks at it.
    uint8_t requestedLines = 0;
  };

  // After this many calls in a row that moved no byte, the host blocks until something arrives
  // (see IdleWait).
  static constexpr int kIdleCalls = 1000;
  // Reading the monotonic clock costs more than several calls (a byte sent takes some eight), so
  // it is read on every kCallsPerClockRead-th call only, and afresh after a wait: the service
  // time is then looked at a microsecond late or so.
  static constexpr int kCallsPerClockRead = 256;

  void Pass(Call call);
  // A register access or a service changed what a pass would move.
  void WantPass(ComPort& com) {
    com.stale = true;
    passWanted_ = true;
  }
  // The port's interrupt output as the 8259 is to see it, after any change of its UART (two ports
  // share each IRQ line).
  void NoteRequest(ComPort& com) {
    const bool up = com.opened && com.uart.InterruptRequest();
    uint8_t& portLines = com.requestedLines;
    const uint8_t now = up ? static_cast<uint8_t>(1u << com.wiring.irq) : 0;
    if (now == portLines) return;
    portLines = now;
    uint8_t lines = 0;
    for (const ComPort& port : ports_) lines |= port.requestedLines;
    requestLines_ = lines;
  }
  // The port whose registers hold `address`, and the register's offset in `offset`; the port
  // last used is looked at first.
  ComPort* PortAt(uint16_t address, uint8_t* offset) {
    if (lastPort_ &&
        static_cast<uint16_t>(address - lastPort_->wiring.base) < uart_reg::kPortCount) {
      *offset = static_cast<uint8_t>(address - lastPort_->wiring.base);
      return lastPort_;
    }
    for (ComPort& com : ports_) {
      if (address >= com.wiring.base && address < com.wiring.base + uart_reg::kPortCount) {
        *offset = static_cast<uint8_t>(address - com.wiring.base);
        lastPort_ = &com;
        return &com;
      }
    }
    return nullptr;
  }
  bool WriteUartRegister(ComPort& com, uint8_t offset, uint8_t value);
  // The byte written to THR, to the endpoint.
  void Transmit(ComPort& com) {
    Uart& uart = com.uart;
    if (!uart.TransmitPending() || (uart.modemControl() & kMcrLoop)) return;
    const uint8_t byte = uart.PendingTransmit();
    bool taken = com.line->Write(&byte, 1) == 1;
    if (!taken && RoomMayBeMade(com)) taken = com.line->Write(&byte, 1) == 1;
    if (!taken) return;
    uart.TransmitTaken();
    NoteActivity();
    if (com.answerDue) SendAnswer(com);
  }
  void EnsureOpen(ComPort& com);
  void ForwardModemControl(ComPort& com);
  void ForwardLineSettings(ComPort& com);
  void MoveBytes(ComPort& com);
  bool RoomMayBeMade(ComPort& com);
  void SendAnswer(ComPort& com);
  void GiveModemInputs(ComPort& com);
  void ServiceEndpoints(int64_t nowNs);
  void IdleWait(int64_t nowNs);
  int WaitBoundMs(int64_t nowNs, bool modemLinesPolled) const;
  int64_t Now();

  HostLoopSetup setup_;
  Console& console_;
  std::function<int64_t()> monotonicNs_;
  std::function<void(pollfd* fds, int count, int timeoutMs)> waitForEvents_;
  std::array<ComPort, kComPortCount> ports_;
  ComPort* lastPort_ = nullptr;
  int64_t serviceIntervalNs_;
  int64_t nextServiceNs_ = 0;
  int idleCalls_ = 0;
  int callsUntilClockRead_ = 0;  // the next call reads the clock
  int64_t keyWaitMs_ = -1;       // what MayWaitFor offered; -1: nothing
  uint64_t activitySerial_ = 0;  // NoteActivity calls so far
  BellWatch bell_;
  bool bellRung_ = false;
  // A pass is wanted on the next call: a port is stale, or some open port is not queued (its
  // answers can change at any time), or the endpoints are serviced on every call.
  bool passWanted_ = false;
  bool passOnEveryCall_ = false;
  bool unqueuedPortOpen_ = false;
  uint8_t requestLines_ = 0;
  bool activity_ = false;
  int64_t lastActivityNs_ = 0;
  int64_t nowNs_ = 0;  // the monotonic clock as last read
  bool standardErrorIsCallersLine_ = false;
};

}  // namespace pc
