#include "tests/support/machine/connection.h"

#include <utility>

#include "pc/monotonic_clock.h"

namespace testing_support {

std::string Connection::ReadSome(int timeoutMs) {
  if (pending_.empty()) Receive(timeoutMs);
  while (Receive(0) == Arrival::kBytes) {
  }
  return std::exchange(pending_, {});
}

std::string Connection::ReadFor(int ms) {
  const int64_t deadline = pc::MonotonicMs() + ms;
  for (int64_t left = ms; left > 0; left = deadline - pc::MonotonicMs()) {
    if (Receive(static_cast<int>(left)) == Arrival::kEnded) break;
  }
  return std::exchange(pending_, {});
}

std::optional<std::string> Connection::ReadUntil(std::string_view text, int timeoutMs) {
  const int64_t deadline = pc::MonotonicMs() + timeoutMs;
  for (;;) {
    const size_t at = pending_.find(text);
    if (at != std::string::npos) {
      std::string upTo = pending_.substr(0, at + text.size());
      pending_.erase(0, at + text.size());
      return upTo;
    }
    const int64_t left = deadline - pc::MonotonicMs();
    if (left <= 0) return std::nullopt;
    if (Receive(static_cast<int>(left)) == Arrival::kEnded) return std::nullopt;
  }
}

}  // namespace testing_support
