#include "real48/real48.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace pascal {

// Every Real48 is held as the double of the same value. Arithmetic is done on the exact integer
// mantissas (40 bits each, products and aligned sums in 128 bits), and the exact result is rounded
// once to 40 significant bits. Rounding a double result instead would round twice and now and then
// land one unit off.

namespace {

using Wide = unsigned __int128;

constexpr int kMantissaBits = 40;  // the hidden leading 1 and the 39 stored fraction bits
constexpr int kExponentBias = 129;
constexpr int kMaxExponentByte = 255;
constexpr int kMinExponentByte = 1;
// The exponent byte of mantissa * 2^exponent, the mantissa in [2^39, 2^40).
constexpr int kExponentByteOffset = kExponentBias + kMantissaBits - 1;
constexpr uint64_t kHiddenBit = uint64_t{1} << (kMantissaBits - 1);
constexpr uint64_t kMantissaLimit = uint64_t{1} << kMantissaBits;
constexpr uint8_t kSignBit = 0x80;
// Beyond this difference of exponents the smaller operand of a sum lies far below half a unit of
// the larger one and cannot change the rounded result.
constexpr int kMaxAlignShift = 80;
// Extra quotient bits, so that a quotient always has more than 40 bits before it is rounded.
constexpr int kDivisionShift = 42;

// A value as sign * mantissa * 2^exponent with the mantissa in [2^39, 2^40); mantissa 0 is zero.
struct Parts {
  bool negative = false;
  uint64_t mantissa = 0;
  int exponent = 0;
};

Parts Split(double value) {
  if (value == 0.0) return {};
  int k = 0;
  const double m = std::frexp(std::fabs(value), &k);  // m in [0.5, 1)
  return {value < 0.0, static_cast<uint64_t>(std::ldexp(m, kMantissaBits)), k - kMantissaBits};
}

double Largest() {
  return std::ldexp(static_cast<double>(kMantissaLimit - 1),
                    kMaxExponentByte - kExponentByteOffset);
}

double Signed(bool negative, double magnitude) { return negative ? -magnitude : magnitude; }

// Rounds the exact value sign * n * 2^exponent to the nearest Real48, halves away from zero; a
// magnitude beyond the largest saturates to it, one below the smallest becomes 0.
double Compose(bool negative, Wide n, int exponent) {
  if (n == 0) return 0.0;
  const int high = static_cast<uint64_t>(n >> 64) != 0
                       ? 128 - std::countl_zero(static_cast<uint64_t>(n >> 64))
                       : 64 - std::countl_zero(static_cast<uint64_t>(n));
  if (high > kMantissaBits) {
    const int drop = high - kMantissaBits;
    const Wide half = Wide{1} << (drop - 1);
    const Wide dropped = n & ((Wide{1} << drop) - 1);
    n >>= drop;
    exponent += drop;
    // Bits below the dropped ones (a division's remainder) cannot tip the decision: halves round
    // up, so only whether the dropped bits reach one half counts.
    if (dropped >= half) {
      ++n;
      if (n == kMantissaLimit) {  // the carry into the exponent
        n >>= 1;
        ++exponent;
      }
    }
  } else {
    n <<= kMantissaBits - high;
    exponent -= kMantissaBits - high;
  }
  const int exponentByte = exponent + kExponentByteOffset;
  if (exponentByte > kMaxExponentByte) return Signed(negative, Largest());
  if (exponentByte < kMinExponentByte) return 0.0;
  return Signed(negative, std::ldexp(static_cast<double>(static_cast<uint64_t>(n)), exponent));
}

int32_t Saturate32(double whole) {
  if (whole >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (whole <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(whole);
}

}  // namespace

Real48::Real48(int value)
    : value_(Compose(value < 0, static_cast<Wide>(value < 0 ? -static_cast<int64_t>(value) : value),
                     0)) {}

Real48::Real48(double value) {
  if (std::isnan(value)) return;  // no NaN: 0
  if (std::isinf(value)) {
    value_ = Signed(value < 0, Largest());
    return;
  }
  if (value == 0.0) return;  // -0 is 0
  int k = 0;
  const double m = std::frexp(std::fabs(value), &k);  // m in [0.5, 1): 53 bits of it are whole
  value_ = Compose(value < 0, static_cast<Wide>(std::ldexp(m, 53)), k - 53);
}

Real48 Real48::FromBytes(const uint8_t* bytes) {
  Real48 r;
  if (bytes[0] == 0) return r;  // exponent 0 is zero, whatever the other bytes hold
  uint64_t fraction = uint64_t{bytes[5] & 0x7Fu};
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const double magnitude =
      std::ldexp(static_cast<double>(kHiddenBit | fraction), bytes[0] - kExponentByteOffset);
  r.value_ = Signed((bytes[5] & kSignBit) != 0, magnitude);
  return r;
}

void Real48::ToBytes(uint8_t* bytes) const {
  const Parts p = Split(value_);
  if (p.mantissa == 0) {
    for (int i = 0; i < kSize; ++i) bytes[i] = 0;
    return;
  }
  const uint64_t fraction = p.mantissa - kHiddenBit;
  bytes[0] = static_cast<uint8_t>(p.exponent + kExponentByteOffset);
  for (int i = 1; i <= 4; ++i) bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
  bytes[5] = static_cast<uint8_t>(((fraction >> 32) & 0x7F) | (p.negative ? kSignBit : 0));
}

Real48::Bytes Real48::ToBytes() const {
  Bytes b{};
  ToBytes(b.data());
  return b;
}

Real48 Real48::Max() {
  Real48 r;
  r.value_ = Largest();
  return r;
}

namespace {

Real48 FromExact(double composed) {
  // Compose already gives a Real48 value; the double constructor keeps it as it is.
  return Real48(composed);
}

}  // namespace

Real48 operator+(Real48 a, Real48 b) {
  Parts x = Split(a.value_);
  Parts y = Split(b.value_);
  if (y.mantissa == 0) return a;
  if (x.mantissa == 0) return b;
  if (x.exponent < y.exponent) {
    std::swap(x, y);
    std::swap(a, b);
  }
  const int shift = x.exponent - y.exponent;
  if (shift > kMaxAlignShift) return a;
  const Wide big = Wide{x.mantissa} << shift;
  const Wide small = y.mantissa;
  if (x.negative == y.negative) return FromExact(Compose(x.negative, big + small, y.exponent));
  if (big >= small) return FromExact(Compose(x.negative, big - small, y.exponent));
  return FromExact(Compose(y.negative, small - big, y.exponent));
}

Real48 operator-(Real48 a, Real48 b) { return a + (-b); }

Real48 operator*(Real48 a, Real48 b) {
  const Parts x = Split(a.value_);
  const Parts y = Split(b.value_);
  if (x.mantissa == 0 || y.mantissa == 0) return Real48();
  return FromExact(
      Compose(x.negative != y.negative, Wide{x.mantissa} * y.mantissa, x.exponent + y.exponent));
}

Real48 operator/(Real48 a, Real48 b) {
  const Parts x = Split(a.value_);
  const Parts y = Split(b.value_);
  if (x.mantissa == 0) return Real48();
  if (y.mantissa == 0) return x.negative ? -Real48::Max() : Real48::Max();
  const Wide quotient = (Wide{x.mantissa} << kDivisionShift) / y.mantissa;
  return FromExact(
      Compose(x.negative != y.negative, quotient, x.exponent - y.exponent - kDivisionShift));
}

Real48 Real48::operator-() const {
  Real48 r;
  if (value_ != 0.0) r.value_ = -value_;
  return r;
}

int32_t Trunc(Real48 x) { return Saturate32(std::trunc(x.value())); }

int32_t Round(Real48 x) { return Saturate32(std::round(x.value())); }

// The whole part of a Real48 is a Real48 itself (it keeps some of the same bits), so both are
// exact.
Real48 Int(Real48 x) { return Real48(std::trunc(x.value())); }

Real48 Frac(Real48 x) { return x - Int(x); }

std::string WholeNumberText(Real48 x, int width) {
  double whole = std::round(x.value());  // halves away from zero
  if (whole == 0.0) whole = 0.0;         // no "-0" for a small negative value
  const int length = std::snprintf(nullptr, 0, "%*.0f", width, whole);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%*.0f", width, whole);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace pascal
