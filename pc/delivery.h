#pragma once
// Whether the bytes a program wrote to a descriptor have reached the reader on the far side, and
// the bounded wait for them before an orderly exit. A BBS that relays the door's terminal to the
// caller's connection stops relaying the moment the door exits (WWIV does), so what the door wrote
// last (its closing screen, "In Use On Another Node", the inactivity message, a usage screen, a
// run-time error report) would never reach the caller. Where the kernel can tell, it is asked:
//   a serial port      until its output queue is empty (TIOCOUTQ), then the last character sent;
//   a socket           until its send queue is empty (SIOCOUTQ): the caller's side has it all;
//   a pipe or FIFO     until the reader has taken everything (FIONREAD);
// and a queue that has not shrunk for kNoProgressMs has a reader that stalled: the wait ends.
// A pseudo-terminal (or another terminal without modem lines) cannot say whether its reader has
// taken the bytes, so the program lingers for as long as a relay needs: kLingerAfterLastByteMs
// after the last byte (the relay's time to be woken and scheduled), or until a relay copying at
// kRelayBytesPerSecond would have copied everything written since the caller last answered (a
// key of his: he has seen what came before), whichever is later. A hang-up ends
// any of these waits at once: the far side closed, or SIGHUP or SIGTERM came. A regular file or a
// device such as /dev/null needs no wait.

#include <cstddef>
#include <cstdint>

namespace pc {

// A relay that copies one byte per loop (poll, read one byte, write it on, ask whether the door
// has exited) was measured at 1.5 microseconds a byte on a loaded machine; the pace allowed here
// is 20 microseconds a byte, and the relay gets 50 ms to wake after the door's last byte. A
// closing screen of a few hundred bytes thus keeps the door some 50 ms, not a second.
constexpr int kLingerAfterLastByteMs = 50;
constexpr int64_t kRelayBytesPerSecond = 50'000;
constexpr int kNoProgressMs = 1000;
// The longest an exit waits for all its descriptors together.
constexpr int kDeliveryBoundMs = 5000;

// What was written to one descriptor and when: the linger rule's record.
class OutputPace {
 public:
  // `bytes` were handed to the kernel at `nowNs` (monotonic).
  void Wrote(size_t bytes, int64_t nowNs);
  // The far side answered at `nowNs` (a key came): what was written before has reached it.
  void Answered(int64_t nowNs);
  bool wrote() const { return wrote_; }
  // When a linger for these bytes ends: kLingerAfterLastByteMs after the last byte, or when a
  // relay at that pace would have copied all that was written since the far side last
  // answered, if that is later.
  int64_t LingerEndNs() const;

 private:
  bool wrote_ = false;
  int64_t lastByteNs_ = 0;
  int64_t relayDoneNs_ = 0;
};

// What the far side of a descriptor is, as far as delivery goes.
enum class OutputKind {
  kNoWait,      // a regular file, /dev/null and the like, or no descriptor at all
  kSerialPort,  // a terminal with modem lines
  kSocket,
  kPipe,      // a pipe or FIFO
  kTerminal,  // a pseudo-terminal or another terminal without modem lines: linger
};
OutputKind KindOfOutput(int fd);

// Waits until what `pace` records as written to `fd` has reached its reader, as the kind of `fd`
// allows telling (see above), a hang-up comes, or `deadlineNs` (monotonic) passes.
void AwaitDelivery(int fd, const OutputPace& pace, int64_t deadlineNs);

// The deadline of an exit's waits that begin now: kDeliveryBoundMs from now.
int64_t DeliveryDeadlineNs();

}  // namespace pc
