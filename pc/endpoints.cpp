#include "pc/endpoints.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "pc/byte_queue.h"
#include "pc/channel.h"
#include "pc/charset_endpoint.h"
#include "pc/delivery.h"
#include "pc/descriptor.h"
#include "pc/line_termios.h"
#include "pc/monotonic_clock.h"
#include "pc/queued_endpoint.h"
#include "pc/run_time_error.h"
#include "pc/signals.h"
#include "pc/telnet.h"
#include "pc/terminal_mode.h"

namespace pc {
namespace {

constexpr int kCloseDrainMs = 2000;  // how long a dropped DTR waits for the last bytes to go out

void ReportOpenFailure(int com, std::string_view name, int error) {
  WriteSysopLine("COM" + std::to_string(com) + ": cannot open " + std::string(name) + ": " +
                 std::strerror(error));
}

// The common part of every endpoint: the user-space queues and the moves to and from the kernel.
class DescriptorLine : public Line, public QueuedEndpoint {
 public:
  size_t Read(uint8_t* buffer, size_t capacity) override { return received_.Pop(buffer, capacity); }

  size_t Write(const uint8_t* bytes, size_t count) override {
    if (gone_) return count;  // nobody is there any more: the bytes go nowhere, nothing waits
    return sending_.Push(bytes, count);
  }

  ModemLines Status() override { return lines_; }

  bool Service() override { return ServiceWith(/*holdOutput=*/false); }
  bool ServiceHoldingOutput() override { return ServiceWith(/*holdOutput=*/true); }

  int WatchDescriptors(pollfd* fds, int capacity) const override {
    if (gone_) return 0;
    int used = 0;
    const bool wantIn = received_.room() > 0 && ReadAllowance() > 0;
    const bool wantOut = !sending_.empty();
    if (input().fd() == output().fd()) {
      const short events = static_cast<short>((wantIn ? POLLIN : 0) | (wantOut ? POLLOUT : 0));
      if (events && used < capacity) fds[used++] = pollfd{input().fd(), events, 0};
      return used;
    }
    if (wantIn && used < capacity) fds[used++] = pollfd{input().fd(), POLLIN, 0};
    if (wantOut && used < capacity) fds[used++] = pollfd{output().fd(), POLLOUT, 0};
    return used;
  }

  void Drain(int timeoutMs) override {
    const int64_t deadline = MonotonicMs() + timeoutMs;
    int64_t movedMs = MonotonicMs();
    for (;;) {
      if (HandOn()) movedMs = MonotonicMs();
      if (gone_ || sending_.empty()) return;
      const int64_t nowMs = MonotonicMs();
      const int64_t left = std::min(deadline, movedMs + kNoProgressMs) - nowMs;
      if (left <= 0) return;
      pollfd out{output().fd(), POLLOUT, 0};
      WaitForDescriptors(&out, 1, static_cast<int>(left));
      if (SignalsReceived() != 0) return;
    }
  }

  void AwaitDelivery(int64_t deadlineNs) override {
    if (!gone_) pc::AwaitDelivery(output().fd(), pace_, deadlineNs);
  }

 protected:
  virtual const Channel& input() const = 0;
  virtual const Channel& output() const = 0;
  // The bytes just read from the far side, in place: those that are the caller's (all of them,
  // unless the stream speaks a protocol of its own) are left at the front; returns their count.
  virtual size_t CallersBytes(uint8_t* /*bytes*/, size_t n) { return n; }
  // How many bytes the far side may send before the line stops reading (a protocol's answers
  // that wait for room bound it); the kernel keeps the rest, and the far side slows down.
  virtual size_t ReadAllowance() const { return kReceiveQueueBytes; }
  // The modem lines as the far side drives them; called once per service.
  virtual void WatchLines() { lines_ = ModemLines{.cts = true, .dsr = true, .dcd = !gone_}; }

  void Hangup() {
    gone_ = true;
    lines_.dcd = false;
  }

  // Takes in what the far side sent, as much as the queue holds; true when bytes came.
  bool TakeIn() {
    bool received = false;
    while (!gone_) {
      size_t room = 0;
      uint8_t* back = received_.Back(&room);
      room = std::min(room, ReadAllowance());
      if (room == 0) break;
      const ssize_t n = input().Read(back, room);
      if (n > 0) {
        received_.Commit(CallersBytes(back, static_cast<size_t>(n)));
        pace_.Answered(MonotonicNs());
        received = true;
        if (static_cast<size_t>(n) < room) break;
        continue;  // the queue wrapped: there may be more room at its front
      }
      if (n == 0) {
        Hangup();  // end of input: a closed socket, a hung-up tty
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        Hangup();  // EIO: the far side of a pseudo-terminal closed
      }
      break;
    }
    return received;
  }

  bool ServiceWith(bool holdOutput) {
    const ModemLines before = lines_;
    const bool received = TakeIn();
    const bool sent = HoldsOutput(holdOutput) ? false : HandOn();
    WatchLines();
    return received || sent || before != lines_;
  }

  // The output stays queued: the service may hold it, and it has not waited kOutputHoldNs yet.
  bool HoldsOutput(bool mayHold) {
    if (sending_.empty()) return false;
    if (!mayHold) return false;
    const int64_t nowNs = MonotonicNs();
    if (heldSinceNs_ == 0) heldSinceNs_ = nowNs;
    return nowNs - heldSinceNs_ < kOutputHoldNs;
  }

  // Hands queued output on to the kernel, as much as it takes; true when bytes went.
  bool HandOn() {
    heldSinceNs_ = 0;
    bool sent = false;
    while (!gone_ && !sending_.empty()) {
      const uint8_t* starts[2] = {};
      size_t lengths[2] = {};
      const int count = sending_.Runs(starts, lengths);
      const iovec runs[2] = {{const_cast<uint8_t*>(starts[0]), lengths[0]},
                             {const_cast<uint8_t*>(starts[1]), lengths[1]}};
      const ssize_t written = output().WriteRuns(runs, count);
      if (written > 0) {
        sending_.Drop(static_cast<size_t>(written));
        pace_.Wrote(static_cast<size_t>(written), MonotonicNs());
        sent = true;
        continue;
      }
      if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      Hangup();  // EPIPE, EIO, ECONNRESET: a failed write is a lost carrier
    }
    return sent;
  }

  bool gone_ = false;
  // When the output now queued was first seen at a service that held it; 0: none is held.
  int64_t heldSinceNs_ = 0;
  ModemLines lines_{.cts = true, .dsr = true, .ri = false, .dcd = true};
  OutputPace pace_;  // what was handed to the kernel, for the wait before an exit
  ByteQueue<kReceiveQueueBytes> received_;
  ByteQueue<kTransmitQueueBytes> sending_;
};

// A tty device: a serial port (with modem lines) or a pseudo-terminal (without).
class TtyDeviceLine final : public DescriptorLine {
 public:
  explicit TtyDeviceLine(OwnedDescriptor device) {
    channel_.Own(std::move(device));
    const int fd = channel_.fd();
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
      MakeRaw(settings);
      settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);  // DTR stays up when the door returns
      tcsetattr(fd, TCSANOW, &settings);
    }
    WatchLines();
  }

  void SetModemControl(bool dtr, bool rts) override {
    if (!hasModemLines_) return;
    // Dropping DTR makes the modem hang up: what was sent before goes out first.
    if (dtrOn_ && !dtr) {
      Drain(kCloseDrainMs);
      AwaitDelivery(DeliveryDeadlineNs());
    }
    dtrOn_ = dtr;
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (on) ioctl(channel_.fd(), TIOCMBIS, &on);
    if (off) ioctl(channel_.fd(), TIOCMBIC, &off);
  }

  bool ModemLinesPolled() const override { return hasModemLines_; }

  void SetLineSettings(const LineSettings& settings) override {
    Drain(kCloseDrainMs);  // bytes already sent go out in the old format
    if (!ApplyLineSettings(channel_.fd(), settings)) {
      WriteSysopLine(std::string("cannot set the line format: ") + std::strerror(errno));
    }
  }

 protected:
  const Channel& input() const override { return channel_; }
  const Channel& output() const override { return channel_; }

  void WatchLines() override {
    int bits = 0;
    if (hasModemLines_ && ioctl(channel_.fd(), TIOCMGET, &bits) != 0) hasModemLines_ = false;
    if (!hasModemLines_) {
      // A pseudo-terminal: the carrier lasts while the other side is open, CTS is always on.
      DescriptorLine::WatchLines();
      return;
    }
    lines_ = ModemLines{.cts = (bits & TIOCM_CTS) != 0,
                        .dsr = (bits & TIOCM_DSR) != 0,
                        .ri = (bits & TIOCM_RNG) != 0,
                        .dcd = !gone_ && (bits & TIOCM_CAR) != 0};
  }

 private:
  Channel channel_;
  bool hasModemLines_ = true;
  bool dtrOn_ = false;
};

// The caller on standard input and output, or on an inherited descriptor. The carrier lasts until
// input ends, a read or write fails, or SIGHUP arrives; dropping DTR closes the connection.
class StreamLine : public DescriptorLine {
 public:
  explicit StreamLine(bool standardStreams) : standardStreams_(standardStreams) {}

  bool Open(int fd) {
    if (standardStreams_) {
      if (!in_.Borrow(STDIN_FILENO, O_RDONLY) || !out_.Borrow(STDOUT_FILENO, O_WRONLY)) {
        return false;
      }
      inputMode_.emplace(STDIN_FILENO);
      outputMode_.emplace(STDOUT_FILENO);  // the same terminal as stdin: shares its saved settings
      return true;
    }
    if (!in_.Borrow(fd, O_RDWR)) return false;
    inputMode_.emplace(fd);
    return true;
  }

  void SetModemControl(bool dtr, bool) override {
    if (dtrOn_ && !dtr) CloseConnection();
    dtrOn_ = dtr;
  }

  void SetLineSettings(const LineSettings&) override {}  // a stream has no line format

  bool UsesStandardStreams() const override { return standardStreams_; }

 protected:
  const Channel& input() const override { return in_; }
  const Channel& output() const override { return standardStreams_ ? out_ : in_; }

  void WatchLines() override {
    if (SignalsReceived() & kSignalHangup) Hangup();  // the BBS closed the caller's terminal
    DescriptorLine::WatchLines();
  }

 private:
  void CloseConnection() {
    if (gone_ && in_.fd() < 0) return;
    Drain(kCloseDrainMs);
    AwaitDelivery(DeliveryDeadlineNs());
    inputMode_.reset();
    outputMode_.reset();
    if (in_.socket()) shutdown(in_.fd(), SHUT_RDWR);
    const int inOriginal = in_.original();
    const int outOriginal = out_.original();
    in_.Close();
    out_.Close();
    // The inherited descriptors are closed too, but their numbers stay taken by /dev/null.
    const OwnedDescriptor null(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null.valid()) {
      if (inOriginal >= 0) dup2(null.get(), inOriginal);
      if (outOriginal >= 0) dup2(null.get(), outOriginal);
    }
    Hangup();
  }

  bool standardStreams_;
  bool dtrOn_ = false;
  Channel in_;
  Channel out_;
  std::optional<RawMode> inputMode_;
  std::optional<RawMode> outputMode_;
};

// An inherited socket that speaks telnet (what a DOOR32.SYS of comm type 2 hands over): the
// stream's commands are answered or dropped (pc/telnet.h) and 0xFF is doubled on the way out; a
// closed socket is a lost carrier, as on fd:N.
class TelnetLine final : public StreamLine {
 public:
  TelnetLine() : StreamLine(false) {}

  bool Open(int fd) {
    if (!StreamLine::Open(fd)) return false;
    answers_ = codec_.Greeting();
    QueueAnswers();
    return true;
  }

  size_t Write(const uint8_t* bytes, size_t count) override {
    if (gone_) return count;
    QueueAnswers();
    size_t taken = 0;
    for (; taken < count; ++taken) {
      std::array<uint8_t, 2> encoded{};
      const size_t n = telnet::Codec::Encode(bytes[taken], encoded);
      if (sending_.room() < n) break;  // the byte waits whole
      sending_.Push(encoded.data(), n);
    }
    return taken;
  }

 protected:
  size_t CallersBytes(uint8_t* bytes, size_t n) override {
    const size_t keys = codec_.Receive(bytes, n, answers_);
    QueueAnswers();
    return keys;
  }

  // A client's bytes bring at most as many bytes of answers, and a command cut off at the end of
  // one read brings its answer with the next: so the answers never outgrow their bound. A client
  // that asks and asks but never reads (an option storm) is read no more once they fill it, and
  // is then a caller who takes no output: his door's memory stays as it is.
  size_t ReadAllowance() const override {
    const size_t waiting = answers_.size() + kAnswerBytes;
    return waiting < kMostWaitingAnswerBytes ? kMostWaitingAnswerBytes - waiting : 0;
  }

 private:
  // The answers go out ahead of what the door sends next, each one whole.
  void QueueAnswers() {
    const size_t fits = std::min(answers_.size(), sending_.room() / kAnswerBytes * kAnswerBytes);
    sending_.Push(reinterpret_cast<const uint8_t*>(answers_.data()), fits);
    answers_.erase(0, fits);
  }

  static constexpr size_t kAnswerBytes = 3;  // IAC, the verb, the option
  // Answers that wait for room in the output queue, at most.
  static constexpr size_t kMostWaitingAnswerBytes = 1024;
  telnet::Codec codec_;
  std::string answers_;  // negotiation that waits for room in the queue
};

std::optional<int> ParseDescriptor(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr std::string_view kFdPrefix = "fd:";
constexpr std::string_view kTelnetPrefix = "telnet:";

// The descriptor that "fd:N" or "telnet:N" names, when it is open; else nothing, and the reason on
// standard error.
std::optional<int> InheritedDescriptor(int com, std::string_view name, std::string_view prefix) {
  const std::optional<int> fd = ParseDescriptor(name.substr(prefix.size()));
  if (!fd || fcntl(*fd, F_GETFD) < 0) {
    ReportOpenFailure(com, name, EBADF);
    return std::nullopt;
  }
  return fd;
}

// A stream line opened on `fd` (standard input and output for stdio), or nullptr and the reason on
// standard error.
template <typename StreamType, typename... Args>
std::unique_ptr<Line> OpenStream(int com, std::string_view name, int fd, Args... args) {
  auto line = std::make_unique<StreamType>(args...);
  if (!line->Open(fd)) {
    ReportOpenFailure(com, name, errno);
    return nullptr;
  }
  line->Service();
  return line;
}

}  // namespace

bool EndpointNamed(int com) {
  const std::string variable = "BULV_COM" + std::to_string(com);
  const char* value = std::getenv(variable.c_str());
  return value != nullptr && *value != '\0';
}

std::string EndpointName(int com) {
  const std::string variable = "BULV_COM" + std::to_string(com);
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return value;
  }
  return "/dev/ttyS" + std::to_string(com - 1);
}

std::unique_ptr<Line> OpenPlainEndpoint(int com, std::string_view name) {
  if (name == "stdio") return OpenStream<StreamLine>(com, name, -1, true);
  if (name.starts_with(kFdPrefix)) {
    const std::optional<int> fd = InheritedDescriptor(com, name, kFdPrefix);
    return fd ? OpenStream<StreamLine>(com, name, *fd, false) : nullptr;
  }
  if (name.starts_with(kTelnetPrefix)) {
    const std::optional<int> fd = InheritedDescriptor(com, name, kTelnetPrefix);
    return fd ? OpenStream<TelnetLine>(com, name, *fd) : nullptr;
  }
  const std::string path(name);
  OwnedDescriptor fd(RetryOnInterrupt(
      [&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
  if (!fd.valid()) {
    ReportOpenFailure(com, name, errno);
    return nullptr;
  }
  if (!isatty(fd.get())) {
    ReportOpenFailure(com, name, ENOTTY);
    return nullptr;
  }
  auto line = std::make_unique<TtyDeviceLine>(std::move(fd));
  line->Service();
  return line;
}

std::unique_ptr<Line> OpenEndpoint(int com, std::string_view name) {
  return WithLineCharset(OpenPlainEndpoint(com, name), CharsetSettingFromEnvironment());
}

std::unique_ptr<Line> OpenComEndpoint(int com) { return OpenEndpoint(com, EndpointName(com)); }

}  // namespace pc
