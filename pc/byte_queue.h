#pragma once
// A fixed-size first-in first-out queue of bytes, for the endpoints' user-space buffers.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

template <size_t kCapacity>
class ByteQueue {
 public:
  size_t size() const { return count_; }
  size_t room() const { return kCapacity - count_; }
  bool empty() const { return count_ == 0; }

  // Appends what fits; returns how many bytes were taken.
  size_t Push(const uint8_t* bytes, size_t n) {
    n = std::min(n, room());
    for (size_t i = 0; i < n; ++i) bytes_[(head_ + count_ + i) % kCapacity] = bytes[i];
    count_ += n;
    return n;
  }
  // Removes up to `n` bytes into `out`; returns how many.
  size_t Pop(uint8_t* out, size_t n) {
    n = std::min(n, count_);
    for (size_t i = 0; i < n; ++i) out[i] = bytes_[(head_ + i) % kCapacity];
    Drop(n);
    return n;
  }
  // The oldest bytes as one contiguous run (up to the wrap), for a write straight from the queue.
  const uint8_t* Front(size_t* n) const {
    *n = std::min(count_, kCapacity - head_);
    return bytes_.data() + head_;
  }
  // The queued bytes as at most two contiguous runs, oldest first (the second when it wraps), for
  // one gathered write of everything queued; returns how many runs there are.
  int Runs(const uint8_t* starts[2], size_t lengths[2]) const {
    starts[0] = Front(&lengths[0]);
    starts[1] = bytes_.data();
    lengths[1] = count_ - lengths[0];
    return count_ == 0 ? 0 : lengths[1] == 0 ? 1 : 2;
  }
  void Drop(size_t n) {
    n = std::min(n, count_);
    head_ = (head_ + n) % kCapacity;
    count_ -= n;
  }
  // Room at the back as one contiguous run, for a read straight into the queue; then Commit.
  uint8_t* Back(size_t* n) {
    const size_t tail = (head_ + count_) % kCapacity;
    *n = tail >= head_ && count_ != kCapacity ? kCapacity - tail : room();
    if (count_ == kCapacity) *n = 0;
    return bytes_.data() + tail;
  }
  void Commit(size_t n) { count_ += std::min(n, room()); }

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace pc
