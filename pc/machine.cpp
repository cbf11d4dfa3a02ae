#include "pc/machine.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "pc/delivery.h"
#include "pc/dos_path.h"
#include "pc/endpoints.h"
#include "pc/host_loop.h"
#include "pc/monotonic_clock.h"
#include "pc/pic.h"
#include "pc/run_time_error.h"
#include "pc/signals.h"
#include "pc/terminal_console.h"
#include "pc/undo_journal.h"

namespace pc {

struct Machine::Impl {
  explicit Impl(MachineSetup s) : setup(std::move(s)) {}

  MachineSetup setup;
  SystemClock systemClock;
  Generator generator;
  // Before the terminal: the keys of a cooked terminal must not end the program until it is raw,
  // nor after it has its settings back (members end in the reverse order).
  std::optional<SignalHandlers> signals;
  std::unique_ptr<TerminalConsole> terminal;
  Clock* clock = nullptr;
  RandomSource* random = nullptr;
  Console* console = nullptr;
  uint64_t reseeds = 0;  // Randomize calls so far
  bool screenIsStderr = false;
  OutputPace standardErrorPace;
  UndoJournal undoJournal;       // the lines written to standard error, for the wait at the exit
  std::optional<HostLoop> host;  // built once the console is known

  Pic pic;
  bool interruptsEnabled = true;
  int handlerDepth = 0;
  std::array<InterruptHandler, 256> vectors;
  uint8_t requestLines = 0;  // the IRQ lines the UARTs hold up, as the 8259 was last told
  std::string bellDosName;   // the file whose bell the host loop listens for
  bool bellHeard = false;

  // Per COM port: the endpoint name plugged in by the program, and whether its endpoint is open.
  std::array<std::optional<std::string>, kComPortCount> pluggedEndpoints;
  std::array<bool, kComPortCount> endpointOpened{};

  // What the host loop opens for COM `com` when its UART is first used.
  std::unique_ptr<Line> OpenLine(int com) {
    endpointOpened[ComPortIndex(com)] = true;
    if (const std::optional<std::string>& name = pluggedEndpoints[ComPortIndex(com)]) {
      return setup.openNamedLine ? setup.openNamedLine(com, *name) : OpenEndpoint(com, *name);
    }
    return setup.openLine ? setup.openLine(com) : OpenComEndpoint(com);
  }

  void Trace(BusEvent::Kind kind, uint16_t address, uint8_t value = 0) {
    if (setup.trace) [[unlikely]]
      Record(kind, address, value);
  }
  // Out of line: a traced machine is a test's, and the call of every register access stays small.
  [[gnu::noinline]] void Record(BusEvent::Kind kind, uint16_t address, uint8_t value) {
    setup.trace->push_back(BusEvent{kind, address, value});
  }

  uint8_t BusRead(uint16_t port) {
    if (port == kPicCommandPort || port == kPicMaskPort) return pic.Read(port);
    return host->ReadUart(port).value_or(0xFF);
  }

  void BusWrite(uint16_t port, uint8_t value) {
    if (port == kPicCommandPort || port == kPicMaskPort) {
      pic.Write(port, value);
      return;
    }
    host->WriteUart(port, value);
  }

  // The host loop's work comes first on every call, but not inside an interrupt handler: the
  // handler runs within a call that has done it already.
  void Prepare(HostLoop::Call call = HostLoop::Call::kPoll) {
    if (handlerDepth == 0) host->Prepare(call);
  }

  void Step(HostLoop::Call call = HostLoop::Call::kPoll) {
    Prepare(call);
    Deliver();
  }

  // The 8259 is told only of the request lines that changed.
  void UpdateRequests() {
    const uint8_t lines = host->RequestLines();
    const uint8_t changed = lines ^ requestLines;
    if (changed == 0) return;
    requestLines = lines;
    for (int irq = 0; irq < kPicIrqCount; ++irq) {
      if (changed & (1u << irq)) pic.SetRequest(irq, (lines & (1u << irq)) != 0);
    }
  }

  // Runs the handler of every requesting, unmasked IRQ that is not in service, once per call, with
  // the interrupt flag cleared while it runs and restored after, as the CPU does. Nearly every call
  // finds the request lines as they were and nothing unmasked requesting: that look stays inline.
  void Deliver() {
    if (!interruptsEnabled || handlerDepth > 0) return;
    if (host->RequestLines() == requestLines && (pic.requests() & ~pic.mask()) == 0) return;
    DeliverRequests();
  }

  [[gnu::noinline]] void DeliverRequests() {
    uint8_t delivered = 0;
    for (;;) {
      UpdateRequests();
      if ((pic.requests() & ~pic.mask() & ~delivered) == 0) return;  // nothing to take
      const int irq = pic.PendingIrq(delivered);
      if (irq < 0) return;
      delivered |= static_cast<uint8_t>(1u << irq);
      const InterruptHandler handler = vectors[static_cast<size_t>(irq + kPicVectorBase)];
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
};

Machine::Machine(MachineSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {
  Impl& m = *impl_;
  m.clock = m.setup.clock ? m.setup.clock : &m.systemClock;
  m.random = m.setup.random ? m.setup.random : &m.generator;
  if (m.setup.handleSignals) {
    ClearSignals();  // a new run: nothing has arrived yet
    m.signals.emplace();
  }
  if (m.setup.console) {
    m.console = m.setup.console;
  } else {
    m.terminal = std::make_unique<TerminalConsole>();
    m.console = m.terminal.get();
    m.screenIsStderr = StandardErrorIsTheScreen();
  }
  m.host.emplace(HostLoopSetup{
      .console = m.console,
      .openLine = [&m](int com) { return m.OpenLine(com); },
      .serviceIntervalUs = m.setup.serviceIntervalUs,
      .idleWaitMs = m.setup.idleWaitMs,
      .monotonicNs = {},
      .waitForEvents = {},
  });
}

Machine::~Machine() {
  try {
    Impl& m = *impl_;
    const int64_t deadlineNs = m.setup.awaitDeliveryAtExit ? DeliveryDeadlineNs() : MonotonicNs();
    m.host->Shutdown(deadlineNs);
    AwaitDelivery(STDERR_FILENO, m.standardErrorPace, deadlineNs);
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
  impl_->host->NoteActivity();
}

void Machine::ScreenSetForeground(int colour) { impl_->console->SetForeground(colour); }
void Machine::ScreenSetBackground(int colour) { impl_->console->SetBackground(colour); }

void Machine::ScreenClear() {
  impl_->console->Clear();
  impl_->host->NoteActivity();
}

void Machine::ScreenNewLine() {
  impl_->console->NewLine();
  impl_->host->NoteActivity();
}

bool Machine::KeyPressed() {
  impl_->Step();
  const bool waiting = impl_->console->KeyWaiting();
  if (waiting) impl_->host->NoteActivity();
  return waiting;
}

uint8_t Machine::ReadKey() {
  impl_->Step();
  impl_->console->Flush();
  const uint8_t key = impl_->console->ReadKey();  // may have waited for the key
  impl_->host->ReadClockNextCall();
  impl_->host->NoteActivity();
  return key;
}

bool Machine::KeyboardEnded() {
  impl_->Step();
  return impl_->console->InputEnded();
}

bool Machine::PlugIntoComPort(int com, std::string endpointName) {
  if (com < 1 || com > kComPortCount || impl_->endpointOpened[ComPortIndex(com)]) return false;
  impl_->pluggedEndpoints[ComPortIndex(com)] = std::move(endpointName);
  return true;
}

bool Machine::ComPortNamed(int com) const {
  return impl_->setup.openLine != nullptr || EndpointNamed(com);
}

bool Machine::IsOpenSocket(int fd) {
  struct stat info {};
  return fd >= 0 && fcntl(fd, F_GETFD) != -1 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

DosTime Machine::GetTime() {
  impl_->Step(HostLoop::Call::kClock);
  return impl_->clock->TimeOfDay();
}

DosDate Machine::GetDate() {
  impl_->Step(HostLoop::Call::kClock);
  return impl_->clock->Date();
}

int64_t Machine::MonotonicMs() {
  impl_->Step(HostLoop::Call::kClock);
  return impl_->clock->MonotonicMs();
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

std::vector<std::string> Machine::FileNamesIn(std::string_view dosDirectory) {
  const std::string path = DosToLinuxPath(dosDirectory);
  return DirectoryEntries(path.empty() ? "." : path);
}

void Machine::Exit(int code) {
  impl_->console->Flush();
  throw ProgramExit{code};
}

void Machine::RunTimeError(int code, std::string_view fileName, int systemError) {
  const std::string line = RunTimeErrorLine(code, fileName, systemError);
  ReportRunTimeError(*impl_->console, impl_->screenIsStderr, line);
  impl_->standardErrorPace.Wrote(line.size(), MonotonicNs());
  Exit(code);
}

void Machine::NoteForSysop(std::string_view text) {
  Impl& m = *impl_;
  if (m.host->StandardErrorIsCallersLine() || (!m.host->AnyPortOpened() && m.screenIsStderr)) {
    return;
  }
  m.console->Flush();
  WriteSysopLine(text);
  m.standardErrorPace.Wrote(std::strlen(program_invocation_short_name) + 2 + text.size(),
                            MonotonicNs());
}

void Machine::Randomize() {
  Impl& m = *impl_;
  m.random->Seed(ReseedValue(m.clock->MicrosecondsOfDay(), m.reseeds++));
}

uint32_t Machine::Random(uint32_t n) { return n == 0 ? 0 : impl_->random->Next(n); }

const MachineSetup& Machine::setup() const { return impl_->setup; }

UndoJournal& Machine::undoJournal() { return impl_->undoJournal; }

bool Machine::HangupSignalled() {
  impl_->Step();
  return SignalsReceived() != 0;
}

uint64_t Machine::ActivityMark() const { return impl_->host->ActivityMark(); }

void Machine::MayWaitFor(int64_t timeoutMs, uint64_t mark) {
  impl_->host->MayWaitFor(timeoutMs, mark);
}

bool Machine::ListenForBell(std::string_view dosName) {
  Impl& m = *impl_;
  // A key wait asks on every pass: the name is looked up only when it changes.
  if (dosName != m.bellDosName) {
    m.bellDosName = dosName;
    m.bellHeard = m.host->ListenForBell(ResolveHostPath(dosName));
  }
  return m.bellHeard;
}

bool Machine::BellRang() { return impl_->host->TakeBellRung(); }

bool Machine::RingBell(std::string_view dosName) { return pc::RingBell(ResolveHostPath(dosName)); }

}  // namespace pc
