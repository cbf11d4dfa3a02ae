#pragma once
// Real48: the six-byte real that holds every amount of money, price, share count and holding of the
// game, in memory and in the data files. A value is held as a double (every Real48 is exactly a
// double); every arithmetic result is rounded once, from the exact result, to the nearest Real48
// (halves away from zero), so the game computes exactly as the six-byte type does.
//
// Range: magnitudes from 2^-128 to (2 - 2^-39) * 2^126. A result beyond the largest magnitude
// saturates to it (with its sign); one below the smallest becomes 0; division by zero gives the
// largest magnitude with the dividend's sign (0 / 0 gives 0). Trunc and Round saturate to the
// 32-bit range. There are no infinities and no NaN.

#include <array>
#include <cstdint>
#include <string>

namespace pascal {

class Real48 {
 public:
  static constexpr int kSize = 6;
  using Bytes = std::array<uint8_t, kSize>;

  constexpr Real48() = default;
  Real48(int value);     // NOLINT: any 32-bit integer converts exactly
  Real48(double value);  // NOLINT: rounded to the nearest Real48

  static Real48 FromBytes(const uint8_t* bytes);  // exact
  static Real48 FromBytes(const Bytes& bytes) { return FromBytes(bytes.data()); }
  void ToBytes(uint8_t* bytes) const;  // exact: the value is already a Real48
  Bytes ToBytes() const;

  double value() const { return value_; }

  friend Real48 operator+(Real48 a, Real48 b);
  friend Real48 operator-(Real48 a, Real48 b);
  friend Real48 operator*(Real48 a, Real48 b);
  friend Real48 operator/(Real48 a, Real48 b);
  Real48 operator-() const;
  Real48& operator+=(Real48 b) { return *this = *this + b; }
  Real48& operator-=(Real48 b) { return *this = *this - b; }
  Real48& operator*=(Real48 b) { return *this = *this * b; }
  Real48& operator/=(Real48 b) { return *this = *this / b; }

  friend bool operator==(Real48 a, Real48 b) { return a.value_ == b.value_; }
  friend auto operator<=>(Real48 a, Real48 b) { return a.value_ <=> b.value_; }

  static Real48 Max();  // the largest magnitude

 private:
  double value_ = 0.0;
};

int32_t Trunc(Real48 x);  // towards zero
int32_t Round(Real48 x);  // nearest, halves away from zero
Real48 Int(Real48 x);     // the fraction removed towards zero
Real48 Frac(Real48 x);    // x - Int(x)

// The decimal text of a value rounded to a whole number (halves away from zero), with a leading "-"
// when negative, no grouping, no decimal point, right-aligned with spaces in at least `width`
// columns.
std::string WholeNumberText(Real48 x, int width);

}  // namespace pascal

// The game computes in Real48 everywhere, as the language's own real type.
using pascal::Frac;
using pascal::Int;
using pascal::Real48;
using pascal::Round;
using pascal::Trunc;
using pascal::WholeNumberText;
