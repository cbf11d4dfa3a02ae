#include "pc/charset_endpoint.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "pc/endpoints.h"
#include "pc/monotonic_clock.h"
#include "pc/queued_endpoint.h"
#include "pc/signals.h"

namespace pc {
namespace {

constexpr int kProbeLookMs = 10;  // a line that is not a queued endpoint is looked at this often
constexpr int kWatchedDescriptors = 4;
constexpr size_t kReadPieceBytes = 64;

class CharsetLine final : public Line, public QueuedEndpoint {
 public:
  CharsetLine(std::unique_ptr<Line> inner, LineCharset charset)
      : inner_(std::move(inner)),
        queued_(dynamic_cast<QueuedEndpoint*>(inner_.get())),
        charset_(charset) {}

  // Puts the probe to the terminal and waits for its answer or the end of the wait; the keys the
  // caller typed meanwhile are kept for the program.
  void Probe() {
    probe_.emplace();
    WriteRaw(CharsetProbe::Question());
    const int64_t deadlineMs = MonotonicMs() + CharsetProbe::kAnswerWaitMs;
    for (;;) {
      if (queued_) queued_->Service();
      Pull();
      if (probe_->answered() || !inner_->Status().dcd || SignalsReceived() != 0) break;
      const int64_t leftMs = deadlineMs - MonotonicMs();
      if (leftMs <= 0) break;
      WaitForInput(static_cast<int>(leftMs));
    }
    charset_ = probe_->Result();
    WriteRaw(CharsetProbe::Erasure());
    if (queued_) queued_->Service();
  }

  LineCharset charset() const { return charset_; }

  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (keys_.empty()) Pull();
    const size_t n = std::min(capacity, keys_.size());
    std::copy_n(keys_.begin(), n, buffer);
    keys_.erase(0, n);
    return n;
  }

  size_t Write(const uint8_t* bytes, size_t count) override {
    if (!FlushPending()) return 0;
    if (charset_ == LineCharset::kCp437) return inner_->Write(bytes, count);
    size_t taken = 0;
    while (taken < count) {
      uint8_t encoded[3];
      const size_t n = EncodeCp437AsUtf8(bytes[taken], encoded);
      const size_t accepted = inner_->Write(encoded, n);
      if (accepted == 0) break;
      ++taken;
      if (accepted < n) {  // the rest of the character goes first next time
        pending_.assign(encoded + accepted, encoded + n);
        break;
      }
    }
    return taken;
  }

  ModemLines Status() override { return inner_->Status(); }

  void SetModemControl(bool dtr, bool rts) override {
    FlushPending();
    inner_->SetModemControl(dtr, rts);
  }

  void SetLineSettings(const LineSettings& settings) override { inner_->SetLineSettings(settings); }

  bool Service() override { return ServiceWith(/*holdOutput=*/false); }
  bool ServiceHoldingOutput() override { return ServiceWith(/*holdOutput=*/true); }
  bool ModemLinesPolled() const override { return queued_ && queued_->ModemLinesPolled(); }

  int WatchDescriptors(pollfd* fds, int capacity) const override {
    return queued_ ? queued_->WatchDescriptors(fds, capacity) : 0;
  }

  void Drain(int timeoutMs) override {
    if (!queued_) return;
    queued_->Drain(timeoutMs);
    if (!FlushPending()) return;
    queued_->Drain(timeoutMs);
  }

  void AwaitDelivery(int64_t deadlineNs) override {
    if (queued_) queued_->AwaitDelivery(deadlineNs);
  }

  bool UsesStandardStreams() const override {
    return queued_ ? queued_->UsesStandardStreams() : false;
  }

 private:
  bool ServiceWith(bool holdOutput) {
    bool moved = false;
    if (queued_) moved = holdOutput ? queued_->ServiceHoldingOutput() : queued_->Service();
    FlushPending();
    const size_t before = keys_.size();
    Pull();
    return moved || keys_.size() != before;
  }

  void WriteRaw(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    inner_->Write(data, bytes.size());
  }

  // Hands the rest of a character cut off at the last write on; true when nothing is left.
  bool FlushPending() {
    if (pending_.empty()) return true;
    const size_t accepted =
        inner_->Write(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
    pending_.erase(0, accepted);
    return pending_.empty();
  }

  // Takes what the line below received, while the keys waiting for the program leave room (the
  // rest waits below, as it would without translation).
  void Pull() {
    std::array<uint8_t, kReadPieceBytes> piece{};
    while (keys_.size() < kReceiveQueueBytes) {
      const size_t n = inner_->Read(piece.data(), piece.size());
      if (n == 0) return;
      if (probe_ && !probe_->answered()) {
        std::string passed;
        probe_->Take(piece.data(), n, passed);  // the terminal's answer never becomes keys
        Translate(reinterpret_cast<const uint8_t*>(passed.data()), passed.size());
      } else {
        Translate(piece.data(), n);
      }
    }
  }

  void Translate(const uint8_t* bytes, size_t n) {
    if (charset_ == LineCharset::kUtf8) {
      decoder_.Decode(bytes, n, keys_);
    } else {
      keys_.append(reinterpret_cast<const char*>(bytes), n);
    }
  }

  void WaitForInput(int timeoutMs) {
    std::array<pollfd, kWatchedDescriptors> fds{};
    const int count = queued_ ? queued_->WatchDescriptors(fds.data(), kWatchedDescriptors) : 0;
    WaitForDescriptors(fds.data(), count,
                       std::min(count > 0 ? timeoutMs : kProbeLookMs, timeoutMs));
  }

  std::unique_ptr<Line> inner_;
  QueuedEndpoint* queued_;
  LineCharset charset_;
  std::optional<CharsetProbe> probe_;
  Utf8KeyDecoder decoder_;
  std::string keys_;     // the caller's keys, in CP437, for the program
  std::string pending_;  // the rest of a character the line below had no room for
};

}  // namespace

std::unique_ptr<Line> WithLineCharset(std::unique_ptr<Line> line, CharsetSetting setting) {
  if (!line || setting == CharsetSetting::kCp437) return line;
  auto translated = std::make_unique<CharsetLine>(
      std::move(line), setting == CharsetSetting::kUtf8 ? LineCharset::kUtf8 : LineCharset::kCp437);
  if (setting == CharsetSetting::kAuto) translated->Probe();
  return translated;
}

LineCharset CharsetOf(const Line& line) {
  const auto* translated = dynamic_cast<const CharsetLine*>(&line);
  return translated ? translated->charset() : LineCharset::kCp437;
}

}  // namespace pc
