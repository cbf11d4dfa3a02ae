#include "pc/machine.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "pc/dos_path.h"
#include "pc/endpoints.h"
#include "pc/pic.h"
#include "pc/signals.h"
#include "pc/terminal_console.h"
#include "pc/uart.h"

namespace pc {
namespace {

struct ComPortWiring {
  uint16_t base;
  int irq;
};
constexpr std::array<ComPortWiring, 4> kComPorts = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

constexpr int64_t kDefaultServiceIntervalNs = 150'000;
// The idle rule: after this many calls in a row that moved no byte, the host blocks until something
// arrives or the wait bound passes. The bound grows with the time since the last byte moved (1 ms
// after a burst of traffic, tens of ms once the program has been quiet that long, at most
// kIdleWaitMs), so a program in the middle of an exchange is never held up, and one that waits
// for a key wakes only a few times a second.
constexpr int kIdleCalls = 1000;
constexpr int kIdleWaitMs = 200;
// After a wait in which nothing arrived, the program needs only a pass or two of its wait loop (its
// clock and carrier checks) before the next one.
constexpr int kCallsBetweenIdleWaits = 100;
constexpr int kExitDrainMs = 2000;
constexpr int kMaxWatched = 16;
// Reading the monotonic clock costs more than the rest of a call (a byte sent takes some ten
// calls), so it is read on every kCallsPerClockRead-th call only, and afresh after a wait: the
// service time is then looked at a few microseconds late at most.
constexpr int kCallsPerClockRead = 16;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

const char* RunTimeErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Path not found";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kDiskReadError: return "Disk read error";
    case kDiskWriteError: return "Disk write error";
    case 102: return "File not assigned";
    case kFileNotOpen: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case kInvalidNumericFormat: return "Invalid numeric format";
  }
  return "Run-time error";
}

bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return isatty(a) && isatty(b) && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

struct ComPort {
  uint16_t base = 0;
  int irq = 0;
  int com = 0;
  Uart uart;
  std::unique_ptr<Line> line;
  bool opened = false;
  uint8_t forwardedMcr = 0;  // DTR and RTS as the line was last told
  ModemLines givenLines;     // the modem inputs as the UART was last given them
  // The line's answers change only when it is serviced; then bytes need moving only after a
  // service or a register access that changed the UART (stale).
  bool changesOnlyWhenServiced = false;
  bool stale = true;
  // A byte came in and nothing has gone out since: the program's first byte after it is the
  // caller's answer (an echo, the next prompt), handed to the endpoint's far side at once.
  bool answerDue = false;
  // The endpoint's queue refused a byte since its last service.
  bool refusedSinceService = false;
};

bool SameLines(const ModemLines& a, const ModemLines& b) {
  return a.cts == b.cts && a.dsr == b.dsr && a.ri == b.ri && a.dcd == b.dcd;
}

struct Machine::Impl {
  explicit Impl(MachineSetup s) : setup(std::move(s)) {}

  MachineSetup setup;
  SystemClock systemClock;
  Generator generator;
  std::unique_ptr<TerminalConsole> terminal;
  Clock* clock = nullptr;
  RandomSource* random = nullptr;
  Console* console = nullptr;
  std::optional<SignalHandlers> signals;
  bool screenIsStderr = false;

  Pic pic;
  std::array<ComPort, 4> ports;
  bool interruptsEnabled = true;
  int handlerDepth = 0;
  std::array<InterruptHandler, 256> vectors;

  int64_t serviceIntervalNs = kDefaultServiceIntervalNs;
  int64_t nextServiceNs = 0;
  int idleCalls = 0;
  bool activity = false;
  int64_t lastActivityNs = 0;
  uint8_t requestLines = 0;  // the IRQ lines the UARTs hold up, as the 8259 was last told
  int64_t nowNs = 0;  // the monotonic clock as last read
  int callsSinceClockRead = kCallsPerClockRead;

  void Trace(BusEvent::Kind kind, uint16_t address, uint8_t value = 0) {
    if (setup.trace) setup.trace->push_back(BusEvent{kind, address, value});
  }
  void NoteActivity() {
    activity = true;
    idleCalls = 0;
  }

  ComPort* PortAt(uint16_t port, uint8_t* offset) {
    for (ComPort& com : ports) {
      if (port >= com.base && port < com.base + uart_reg::kPortCount) {
        *offset = static_cast<uint8_t>(port - com.base);
        return &com;
      }
    }
    return nullptr;
  }

  // The endpoint is opened when the program first touches the port's UART: a local session, which
  // never does, opens nothing.
  void EnsureOpen(ComPort& com) {
    if (com.opened) return;
    com.opened = true;
    com.line = setup.openLine ? setup.openLine(com.com) : OpenComEndpoint(com.com);
    if (!com.line) return;
    com.changesOnlyWhenServiced = com.line->ChangesOnlyWhenServiced();
    com.givenLines = com.line->Status();
    com.uart.SetModemInputs(com.givenLines, /*initial=*/true);
    if (com.line->UsesStandardStreams()) console->SetSilent(true);
  }

  uint8_t BusRead(uint16_t port) {
    if (port == kPicCommandPort || port == kPicMaskPort) return pic.Read(port);
    uint8_t offset = 0;
    ComPort* com = PortAt(port, &offset);
    if (!com) return 0xFF;
    EnsureOpen(*com);
    if (offset == uart_reg::kData) com->stale = true;  // the receiver may take the next byte
    return com->uart.Read(offset);
  }

  void BusWrite(uint16_t port, uint8_t value) {
    if (port == kPicCommandPort || port == kPicMaskPort) {
      pic.Write(port, value);
      return;
    }
    uint8_t offset = 0;
    ComPort* com = PortAt(port, &offset);
    if (!com) return;
    EnsureOpen(*com);
    com->stale = true;
    com->uart.Write(offset, value);
    if (offset == uart_reg::kModemControl) ForwardModemControl(*com);
    if (offset == uart_reg::kLineControl) ForwardLineSettings(*com);
    if (offset == uart_reg::kData) MoveBytes(*com);  // THRE again at once while the queue has room
  }

  void ForwardModemControl(ComPort& com) {
    const uint8_t lines = com.uart.modemControl() & (kMcrDtr | kMcrRts);
    if (lines == com.forwardedMcr || !com.line) return;
    com.forwardedMcr = lines;
    com.line->SetModemControl((lines & kMcrDtr) != 0, (lines & kMcrRts) != 0);
  }

  void ForwardLineSettings(ComPort& com) {
    const std::optional<LineSettings> settings = com.uart.TakeSettingsChange();
    if (settings && com.line) com.line->SetLineSettings(*settings);
  }

  // Bytes between a UART and its endpoint's queues: no system call.
  void MoveBytes(ComPort& com) {
    com.stale = false;
    Uart& uart = com.uart;
    if (uart.modemControl() & kMcrLoop) return;  // loopback: the UART talks to itself
    if (!com.line) {
      if (uart.TransmitPending()) uart.TransmitTaken();  // nothing is plugged in: the byte is lost
      return;
    }
    if (!uart.ReceiverFull()) {
      uint8_t byte = 0;
      if (com.line->Read(&byte, 1) == 1) {
        uart.Receive(byte);
        NoteActivity();
        com.answerDue = true;
      }
    }
    if (uart.TransmitPending()) {
      const uint8_t byte = uart.PendingTransmit();
      bool taken = com.line->Write(&byte, 1) == 1;
      if (!taken && RoomMayBeMade(com)) taken = com.line->Write(&byte, 1) == 1;
      if (taken) {
        uart.TransmitTaken();
        NoteActivity();
        if (com.answerDue) SendAnswer(com);
      }
    }
    GiveModemInputs(com);
  }

  // A full queue is handed on to the kernel at once, once per service interval, so a program
  // sending a long text does not wait for the next service while the kernel has room; when THRE
  // then stays clear, the kernel is full as well.
  bool RoomMayBeMade(ComPort& com) {
    if (!com.changesOnlyWhenServiced || com.refusedSinceService) return false;
    com.refusedSinceService = true;
    com.line->Service();
    return true;
  }

  // Without this, the answer would wait for the next service, up to a service interval.
  void SendAnswer(ComPort& com) {
    com.answerDue = false;
    if (!com.changesOnlyWhenServiced) return;
    com.line->Service();
    com.stale = true;
  }

  void GiveModemInputs(ComPort& com) {
    const ModemLines lines = com.line->Status();
    if (SameLines(lines, com.givenLines)) return;
    com.givenLines = lines;
    com.uart.SetModemInputs(lines);
  }

  void UpdateRequests() {
    uint8_t lines = 0;
    for (const ComPort& com : ports) {
      if (com.opened && com.uart.InterruptRequest()) lines |= static_cast<uint8_t>(1u << com.irq);
    }
    if (lines == requestLines) return;
    requestLines = lines;
    pic.SetRequest(3, (lines & (1u << 3)) != 0);
    pic.SetRequest(4, (lines & (1u << 4)) != 0);
  }

  void ServiceEndpoints(int64_t now) {
    for (ComPort& com : ports) {
      if (!com.line) continue;
      com.line->Service();
      com.stale = true;
      com.refusedSinceService = false;
    }
    console->Service();
    console->Flush();
    nextServiceNs = now + serviceIntervalNs;
  }

  int64_t Now() {
    if (++callsSinceClockRead >= kCallsPerClockRead) {
      callsSinceClockRead = 0;
      nowNs = MonotonicNs();
    }
    return nowNs;
  }
  void ReadClockNextCall() { callsSinceClockRead = kCallsPerClockRead; }

  // A call that asks whether something has come or can go (a port, the keyboard, a signal) is how
  // a program waits, and counts towards the idle rule; a clock read is not: a program that reads
  // the clock between pieces of work (a date per record of a long file) is working, and a wait
  // would only hold it up. The door's waits ask the keyboard or the port on every pass.
  enum class Call { kPoll, kClock };

  // What every call into the machine does before its own work: service the endpoints when their
  // time has come, move bytes between UARTs and endpoints, and wait when the program has only been
  // polling for a while. Deliver follows the call's own work, before it returns.
  void Prepare(Call call = Call::kPoll) {
    if (handlerDepth > 0) return;
    const int64_t now = Now();
    if (activity) {
      activity = false;
      lastActivityNs = now;
    }
    if (now >= nextServiceNs) ServiceEndpoints(now);
    for (ComPort& com : ports) {
      if (com.opened && (com.stale || !com.changesOnlyWhenServiced)) MoveBytes(com);
    }
    if (call == Call::kPoll && ++idleCalls >= kIdleCalls) {
      idleCalls = kIdleCalls - kCallsBetweenIdleWaits;
      IdleWait(now);  // anything that arrives during it resets the count
    }
  }

  void Step(Call call = Call::kPoll) {
    Prepare(call);
    Deliver();
  }

  void IdleWait(int64_t now) {
    console->Flush();
    std::array<pollfd, kMaxWatched> watched{};
    int count = 0;
    if (const int fd = console->PollDescriptor(); fd >= 0) watched[count++] = pollfd{fd, POLLIN, 0};
    for (ComPort& com : ports) {
      if (!com.line) continue;
      com.line->Service();  // hands queued output on before the wait
      count += com.line->WatchDescriptors(watched.data() + count, kMaxWatched - count);
    }
    // Nothing that could wake the wait (a scripted machine): waiting would only stall.
    if (count == 0) {
      idleCalls = 0;
      return;
    }
    const int64_t quietMs = (now - lastActivityNs) / 1'000'000;
    const int boundMs = setup.idleWaitMs >= 0 ? setup.idleWaitMs : kIdleWaitMs;
    int timeoutMs = static_cast<int>(std::clamp<int64_t>(quietMs, 1, boundMs > 0 ? boundMs : 1));
    if (const int wake = console->WakeAfterMs(); wake >= 0 && wake < timeoutMs) timeoutMs = wake;

    // SIGHUP and SIGTERM are blocked up to the wait and let through during it, so one that
    // arrives just before the wait still ends it at once.
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &previous);
    if (SignalsReceived() == 0) {
      const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
      ppoll(watched.data(), static_cast<nfds_t>(count), &timeout, &previous);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    ReadClockNextCall();
    ServiceEndpoints(MonotonicNs());
    for (ComPort& com : ports) {
      if (com.opened) MoveBytes(com);
    }
  }

  // Runs the handler of every requesting, unmasked IRQ that is not in service, once per call, with
  // the interrupt flag cleared while it runs and restored after, as the CPU does.
  void Deliver() {
    if (!interruptsEnabled || handlerDepth > 0) return;
    uint8_t delivered = 0;
    for (;;) {
      UpdateRequests();
      if ((pic.requests() & ~pic.mask() & ~delivered) == 0) return;  // nothing to take
      const int irq = pic.PendingIrq(delivered);
      if (irq < 0) return;
      delivered |= static_cast<uint8_t>(1u << irq);
      const InterruptHandler handler = vectors[irq + kPicVectorBase];
      if (!handler) continue;
      pic.Acknowledge(irq);
      const bool flag = interruptsEnabled;
      interruptsEnabled = false;
      ++handlerDepth;
      try {
        handler();
      } catch (...) {
        --handlerDepth;
        interruptsEnabled = flag;
        throw;
      }
      --handlerDepth;
      interruptsEnabled = flag;
    }
  }

  void Shutdown() {
    for (ComPort& com : ports) {
      if (com.line) com.line->Drain(kExitDrainMs);
    }
    console->Flush();
  }
};

Machine::Machine(MachineSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {
  Impl& m = *impl_;
  m.clock = m.setup.clock ? m.setup.clock : &m.systemClock;
  m.random = m.setup.random ? m.setup.random : &m.generator;
  if (m.setup.console) {
    m.console = m.setup.console;
  } else {
    m.terminal = std::make_unique<TerminalConsole>();
    m.console = m.terminal.get();
    m.screenIsStderr = SameTerminal(STDOUT_FILENO, STDERR_FILENO);
  }
  if (m.setup.handleSignals) {
    ClearSignals();  // a new run: nothing has arrived yet
    m.signals.emplace();
  }
  if (m.setup.serviceIntervalUs >= 0) m.serviceIntervalNs = m.setup.serviceIntervalUs * 1000;
  for (size_t i = 0; i < m.ports.size(); ++i) {
    m.ports[i].base = kComPorts[i].base;
    m.ports[i].irq = kComPorts[i].irq;
    m.ports[i].com = static_cast<int>(i) + 1;
  }
  m.lastActivityNs = MonotonicNs();
}

Machine::~Machine() {
  try {
    impl_->Shutdown();
  } catch (...) {
  }
}

uint8_t Machine::PortIn(uint16_t port) {
  impl_->Prepare();
  const uint8_t value = impl_->BusRead(port);
  impl_->Trace(BusEvent::Kind::kIn, port, value);
  impl_->Deliver();
  return value;
}

void Machine::PortOut(uint16_t port, uint8_t value) {
  impl_->Prepare();
  impl_->Trace(BusEvent::Kind::kOut, port, value);
  impl_->BusWrite(port, value);
  impl_->Deliver();
}

void Machine::DisableInterrupts() {
  impl_->Trace(BusEvent::Kind::kDisableInterrupts, 0);
  impl_->interruptsEnabled = false;
}

void Machine::EnableInterrupts() {
  impl_->Trace(BusEvent::Kind::kEnableInterrupts, 0);
  impl_->interruptsEnabled = true;
  impl_->Step();
}

bool Machine::InterruptsEnabled() const { return impl_->interruptsEnabled; }

InterruptHandler Machine::GetVector(uint8_t number) {
  impl_->Trace(BusEvent::Kind::kGetVector, number);
  return impl_->vectors[number];
}

void Machine::SetVector(uint8_t number, InterruptHandler handler) {
  impl_->Trace(BusEvent::Kind::kSetVector, number);
  impl_->vectors[number] = std::move(handler);
}

void Machine::ScreenWrite(uint8_t ch) {
  impl_->console->Write(ch);
  impl_->NoteActivity();
}

void Machine::ScreenSetForeground(int colour) { impl_->console->SetForeground(colour); }
void Machine::ScreenSetBackground(int colour) { impl_->console->SetBackground(colour); }

void Machine::ScreenClear() {
  impl_->console->Clear();
  impl_->NoteActivity();
}

void Machine::ScreenNewLine() {
  impl_->console->NewLine();
  impl_->NoteActivity();
}

bool Machine::KeyPressed() {
  impl_->Step();
  const bool waiting = impl_->console->KeyWaiting();
  if (waiting) impl_->NoteActivity();
  return waiting;
}

uint8_t Machine::ReadKey() {
  impl_->Step();
  impl_->console->Flush();
  const uint8_t key = impl_->console->ReadKey();  // may have waited for the key
  impl_->ReadClockNextCall();
  impl_->NoteActivity();
  return key;
}

bool Machine::KeyboardEnded() {
  impl_->Step();
  return impl_->console->InputEnded();
}

DosTime Machine::GetTime() {
  impl_->Step(Impl::Call::kClock);
  return impl_->clock->TimeOfDay();
}

DosDate Machine::GetDate() {
  impl_->Step(Impl::Call::kClock);
  return impl_->clock->Date();
}

std::string Machine::GetCurrentDirectory() {
  std::string path(256, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

bool Machine::ChangeDirectory(std::string_view dosPath) {
  const std::string path = DosToLinuxPath(dosPath);
  return !path.empty() && chdir(path.c_str()) == 0;
}

std::string Machine::HostPath(std::string_view dosName) { return ResolveHostPath(dosName); }

void Machine::Exit(int code) {
  impl_->console->Flush();
  throw ProgramExit{code};
}

void Machine::RunTimeError(int code, std::string_view fileName, int systemError) {
  std::string text = "Runtime error " + std::to_string(code) + ": " + RunTimeErrorText(code) +
                     " (" + std::string(fileName);
  // Not found says it all; for the others the system's reason tells the sysop what to mend.
  if (systemError != 0 && code != kFileNotFound && code != kPathNotFound) {
    text += ": ";
    text += std::strerror(systemError);
  }
  text += ")";
  Impl& m = *impl_;
  if (!m.screenIsStderr) {
    for (char c : text) m.console->Write(static_cast<uint8_t>(c));
    m.console->NewLine();
  }
  m.console->Flush();
  WriteAll(STDERR_FILENO, text + (isatty(STDERR_FILENO) ? "\r\n" : "\n"));
  Exit(code);
}

void Machine::Randomize() { impl_->random->Seed(static_cast<uint64_t>(impl_->clock->MicrosecondsOfDay())); }

uint32_t Machine::Random(uint32_t n) { return n == 0 ? 0 : impl_->random->Next(n); }

const MachineSetup& Machine::setup() const { return impl_->setup; }

bool Machine::HangupSignalled() {
  impl_->Step();
  return SignalsReceived() != 0;
}

}  // namespace pc
