/*
 * Checks the Real48 number type: its six-byte encoding, rounding, arithmetic, range limits,
 * integer conversions, comparisons and text form. Tables pin down chosen cases, and two random
 * runs with fixed seeds sample many more, drawing the same values each time. For random arithmetic
 * the yardstick is integer arithmetic: ExactOf turns operands and results into a 128-bit integer
 * times a power of two, At brings these to a common exponent, and ExpectNearest compares the error
 * with half a unit of the last place. The tests share no state, so they can run in any order.
 */
#include "real48/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Wide = __int128;

Real48::Bytes B(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
  return {b0, b1, b2, b3, b4, b5};
}

TEST(Real48, EncodingTableBothWays) {
  struct Case {
    double value;
    Real48::Bytes bytes;
  };
  // The first byte is the exponent plus 129, with 0 kept for zero; the other five hold the
  // mantissa without its leading 1, lowest byte first, and the top bit of the last byte is the
  // sign. For 5000 = 1.220703125 * 2^12 the first byte is 12 + 129 = 0x8D, and 0.220703125 * 128 =
  // 28.25 gives 0x1C in the last byte and 0.25 * 256 = 0x40 in the one before.
  const std::vector<Case> cases = {
      {0, B(0x00, 0, 0, 0, 0, 0x00)},
      {1, B(0x81, 0, 0, 0, 0, 0x00)},
      {2, B(0x82, 0, 0, 0, 0, 0x00)},
      {10, B(0x84, 0, 0, 0, 0, 0x20)},
      {20, B(0x85, 0, 0, 0, 0, 0x20)},
      {30, B(0x85, 0, 0, 0, 0, 0x70)},
      {100, B(0x87, 0, 0, 0, 0, 0x48)},
      {1000, B(0x8A, 0, 0, 0, 0, 0x7A)},
      {4000, B(0x8C, 0, 0, 0, 0, 0x7A)},
      {5000, B(0x8D, 0, 0, 0, 0x40, 0x1C)},
      {10000, B(0x8E, 0, 0, 0, 0x40, 0x1C)},
      {-1, B(0x81, 0, 0, 0, 0, 0x80)},
      {0.5, B(0x80, 0, 0, 0, 0, 0x00)},
      // The largest and the smallest magnitudes.
      {std::ldexp(2.0 - std::ldexp(1.0, -39), 126), B(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F)},
      {std::ldexp(1.0, -128), B(0x01, 0, 0, 0, 0, 0x00)},
      {-std::ldexp(1.0 + std::ldexp(1.0, -39), 0), B(0x81, 0x01, 0, 0, 0, 0x80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Real48(c.value).ToBytes(), c.bytes);
    EXPECT_EQ(Real48::FromBytes(c.bytes).value(), c.value);
  }
}

TEST(Real48, ZeroExponentReadsAsZeroWhateverTheOtherBytes) {
  for (const Real48::Bytes& bytes : {B(0, 0, 0, 0, 0, 0), B(0, 0xFF, 0x12, 0x34, 0x56, 0x7F),
                                     B(0, 0, 0, 0, 0, 0x80), B(0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF)}) {
    const Real48 r = Real48::FromBytes(bytes);
    EXPECT_EQ(r, Real48(0));
    // A negative zero compares equal to zero, so the sign has to be looked at separately.
    EXPECT_FALSE(std::signbit(r.value()));
    EXPECT_EQ(r.ToBytes(), B(0, 0, 0, 0, 0, 0));
  }
}

// Compares bytes rather than values, since a leftover sign bit would show in the encoding even
// where the values compare equal.
TEST(Real48, NegativeZeroIsZero) {
  EXPECT_EQ(Real48(-0.0).ToBytes(), B(0, 0, 0, 0, 0, 0));
  EXPECT_EQ((-Real48(0)).ToBytes(), B(0, 0, 0, 0, 0, 0));
  EXPECT_EQ((Real48(-1) * Real48(0)).ToBytes(), B(0, 0, 0, 0, 0, 0));
  EXPECT_EQ((Real48(3) - Real48(3)).ToBytes(), B(0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(Real48::FromBytes(B(0, 0, 0, 0, 0, 0x80)) == Real48(0));
  EXPECT_FALSE(Real48::FromBytes(B(0, 0, 0, 0, 0, 0x80)) < Real48(0));
}

TEST(Real48, RandomBytesDecodeAndReencodeUnchanged) {
  std::mt19937_64 gen(48);
  for (int i = 0; i < 20000; ++i) {
    Real48::Bytes bytes;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen());
    // Many byte patterns with a zero exponent read as zero, and they are written back as six zero
    // bytes, so they cannot come back unchanged.
    if (bytes[0] == 0) continue;
    const Real48 r = Real48::FromBytes(bytes);
    ASSERT_EQ(r.ToBytes(), bytes);
    ASSERT_LE(std::fabs(r.value()), Real48::Max().value());
  }
}

TEST(Real48, EncodingRoundsToNearestWithTheCarryIntoTheExponent) {
  struct Case {
    double in;
    double out;
  };
  const double u = std::ldexp(1.0, -39);  // one unit of the last place at 1
  const std::vector<Case> cases = {
      {2.0 - std::ldexp(1.0, -41), 2.0},  // carries into the exponent
      {-(2.0 - std::ldexp(1.0, -41)), -2.0},
      {1.0 + u / 2, 1.0 + u},  // a half rounds away from zero
      {-(1.0 + u / 2), -(1.0 + u)},
      {1.0 + u / 2 - std::ldexp(1.0, -52), 1.0},  // just below a half
      {1.0 + u + u / 2, 1.0 + 2 * u},
      {std::ldexp(1.0, 200), Real48::Max().value()},  // beyond the range saturates
      {-std::ldexp(1.0, 200), -Real48::Max().value()},
      {std::numeric_limits<double>::infinity(), Real48::Max().value()},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
      {std::ldexp(1.0, -129), 0.0},  // below the smallest
      {std::ldexp(1.0, -1074), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Real48(c.in).value(), c.out);
  }
}

// The nearest Real48 to hundredths/100, found by integer division: the constants the game uses
// (1.11 for an 11% rise and the like) must be the Real48 nearest the decimal, not merely nearest
// the double.
double NearestToHundredths(int64_t hundredths) {
  // Finds the smallest shift whose quotient reaches 2^39, which gives a mantissa of 40 significant
  // bits. For 111 that is 39, since 1.11 * 2^39 is the first to reach it; for 6 it is 44, as 0.06
  // * 2^5 = 1.92. The argument must be positive, because with 0 the quotient never grows.
  int shift = 0;
  while ((Wide{hundredths} << shift) / 100 < (Wide{1} << 39)) ++shift;
  const Wide scaled = Wide{hundredths} << shift;
  Wide mantissa = scaled / 100;
  // Doubling the remainder tests for a half without leaving integers; a half goes up, which for
  // positive input is away from zero.
  if ((scaled % 100) * 2 >= 100) ++mantissa;
  return std::ldexp(static_cast<double>(static_cast<int64_t>(mantissa)), -shift);
}

TEST(Real48, DecimalFactorsAreTheNearestReal48) {
  for (int hundredths : {111, 83, 92, 90, 105, 110, 6, 8, 10, 50, 106}) {
    SCOPED_TRACE(hundredths);
    EXPECT_EQ(Real48(hundredths / 100.0).value(), NearestToHundredths(hundredths));
  }
}

TEST(Real48, IntegersConvertExactly) {
  for (int v : {0, 1, -1, 32767, -32768, 65535, 1000000, std::numeric_limits<int>::max(),
                std::numeric_limits<int>::min()}) {
    // An int needs at most 32 bits and the mantissa has 40, so both ends of the int range convert
    // without rounding.
    EXPECT_EQ(Real48(v).value(), static_cast<double>(v));
    EXPECT_EQ(Trunc(Real48(v)), v);
  }
}

// Results whose exact value lies just off a midpoint of the Real48 grid, so that rounding the
// double result (one rounding to 53 bits, then one to 40) would land one unit off.
TEST(Real48, ArithmeticRoundsOnceFromTheExactResult) {
  struct Case {
    char op;
    double a;
    double b;
    double expected;
  };
  // In the third row the last place at 2^39 is worth 1, and the exact sum 2^39 + 0.5 - 2^-20 lies
  // just below the midpoint, so it rounds down to 2^39. A double there has steps of 2^-13, so it
  // would first round the sum to 2^39 + 0.5 and then, halves going away from zero, to 2^39 + 1.
  const std::vector<Case> cases = {
      {'+', -0x1.a60cb80036000p+17, 0x1.704be5cb96000p+36, 0x1.704bb109fe000p+36},
      {'+', 0x1.b2865fffca000p-9, 0x1.d72d0dc0fe000p+12, 0x1.d72d1b5530000p+12},
      {'+', 0x1p39, 0.5 - 0x1p-20, 0x1p39},
      {'-', 0x1.6054f4066e000p+41, 0x1.c000b825ea000p+3, 0x1.6054f40666000p+41},
      {'-', 0x1.8e3559c194000p+48, -0x1.77c6fffdaa000p+24, 0x1.8e355b395a000p+48},
      {'*', 0x1.88b6c3355e000p+0, -0x1.0c28c03af8000p+22, -0x1.9b5dd7cde6000p+22},
      {'*', 0x1.9b3fe1cb34000p+42, 0x1.6932678b46000p+9, 0x1.221f071c0a000p+52},
      {'*', 1 + 0x1p-20, 1 + 0x1p-20 - 0x1p-39, 1 + 0x1p-19 - 0x1p-39},
      {'/', 0x1.2f0e973b88000p+28, -0x1.0b9d129272000p+36, -0x1.21e7c1be64000p-8},
      {'/', 0x1.718c8b28a8000p+30, -0x1.50444e310c000p+24, -0x1.1956758886000p+6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.op) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
    const Real48 a(c.a), b(c.b);
    // The operands must be exact Real48 values; if they were rounded on the way in, the expected
    // result would belong to a different calculation.
    ASSERT_EQ(a.value(), c.a);
    ASSERT_EQ(b.value(), c.b);
    Real48 r;
    switch (c.op) {
      case '+':
        r = a + b;
        break;
      case '-':
        r = a - b;
        break;
      case '*':
        r = a * b;
        break;
      default:
        r = a / b;
        break;
    }
    EXPECT_EQ(r.value(), c.expected);
  }
}

// An exact value n * 2^e with n a signed 128-bit integer.
struct Exact {
  Wide n;
  int e;
};

// frexp returns a fraction of magnitude at least 0.5 and below 1, and scaling it by 2^40 makes it
// whole because a Real48 has 40 significant bits. So e is the exponent of x's last place: 1
// becomes 2^39 * 2^-39. Zero gives n = 0.
Exact ExactOf(Real48 x) {
  int k = 0;
  const double m = std::frexp(x.value(), &k);
  return {static_cast<Wide>(std::ldexp(m, 40)), k - 40};
}

// Rewrites x as a count of 2^e units. e must not be above x.e, or the shift would be negative.
Wide At(const Exact& x, int e) { return x.n << (x.e - e); }

// Checks that r is the nearest Real48 to `exact` with halves away from zero: |exact - r| is at most
// half a unit of r's last place, and a tie is resolved to the larger magnitude. For a quotient both
// sides are multiplied by the divisor: |a - r * b| <= half * |b|.
void ExpectNearest(const Exact& exact, Real48 r, const Exact& rTimesScale,
                   const Exact& halfTimesScale) {
  // The smallest of the three exponents keeps each shift in At at zero or more, so no bits are
  // lost.
  const int e = std::min({exact.e, rTimesScale.e, halfTimesScale.e});
  const Wide diff = At(exact, e) - At(rTimesScale, e);
  // The half unit comes in negative when a quotient's divisor is negative, so its magnitude is
  // taken.
  const Wide half = At(halfTimesScale, e) < 0 ? -At(halfTimesScale, e) : At(halfTimesScale, e);
  const Wide distance = diff < 0 ? -diff : diff;
  // A fatal assertion leaves only this helper, which is why the callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  ASSERT_LE(distance, half) << r.value();
  if (distance == half) {
    const Wide ex = At(exact, e), rs = At(rTimesScale, e);
    ASSERT_GT(rs < 0 ? -rs : rs, ex < 0 ? -ex : ex) << "a tie goes away from zero";
  }
}

TEST(Real48, RandomArithmeticIsCorrectlyRounded) {
  std::mt19937_64 gen(1948);
  // Keeps 40 random bits and sets the top one, so the mantissa is normalized and the value is
  // never zero, which also makes it a valid divisor. A spread of 40 gives exponents -20 to 19,
  // that is, magnitudes from 2^-20 to just under 2^20, small enough for the exact sums and
  // products to fit in 128 bits.
  auto draw = [&](int exponentSpread) {
    const int64_t mantissa = static_cast<int64_t>((gen() >> 24) | (uint64_t{1} << 39));
    const int exponent =
        static_cast<int>(gen() % static_cast<uint64_t>(exponentSpread)) - exponentSpread / 2;
    const double v = std::ldexp(static_cast<double>(mantissa), exponent - 39);
    return Real48(gen() % 2 ? -v : v);
  };
  for (int i = 0; i < 20000; ++i) {
    const Real48 a = draw(40), b = draw(40);
    const Exact x = ExactOf(a), y = ExactOf(b);
    {
      const Real48 r = a + b;
      const int e = std::min(x.e, y.e);
      const Exact sum{At(x, e) + At(y, e), e};
      // Zero has no last place to measure half a unit by, so an exact cancellation must give
      // exactly zero.
      if (sum.n == 0) {
        ASSERT_EQ(r.value(), 0.0);
      } else {
        const Exact er = ExactOf(r);
        // er.e is the exponent of r's last place, so 1 * 2^(er.e - 1) is half a unit: for r = 1 it
        // is 2^-40.
        ASSERT_NO_FATAL_FAILURE(ExpectNearest(sum, r, er, {1, er.e - 1}));
      }
    }
    {
      const Real48 r = a * b;
      const Exact er = ExactOf(r);
      ASSERT_NO_FATAL_FAILURE(ExpectNearest({x.n * y.n, x.e + y.e}, r, er, {1, er.e - 1}));
    }
    {
      const Real48 r = a / b;
      const Exact er = ExactOf(r);
      // a / b is seldom a finite binary fraction, so r * b is compared with a instead, and the
      // allowed half unit is multiplied by b too.
      ASSERT_NO_FATAL_FAILURE(ExpectNearest(x, r, {er.n * y.n, er.e + y.e}, {y.n, er.e - 1 + y.e}));
    }
  }
}

TEST(Real48, RangeSaturatesAndNeverLeavesIt) {
  const Real48 max = Real48::Max();
  EXPECT_EQ(max * Real48(2), max);
  EXPECT_EQ(max + max, max);
  EXPECT_EQ(-max - max, -max);
  EXPECT_EQ(Real48(7) / Real48(0), max);
  EXPECT_EQ(Real48(-7) / Real48(0), -max);
  EXPECT_EQ(Real48(0) / Real48(0), Real48(0));
  // The smallest magnitude, 2^-128. Halving it gives 2^-129, which becomes zero although halves
  // elsewhere round away from zero.
  const Real48 tiny = Real48::FromBytes(B(0x01, 0, 0, 0, 0, 0));
  EXPECT_EQ(tiny * tiny, Real48(0));
  EXPECT_EQ(tiny / Real48(2), Real48(0));
  EXPECT_EQ((max * Real48(3)).ToBytes(), B(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F));
}

TEST(Real48, TruncRoundIntFrac) {
  struct Case {
    double x;
    int32_t trunc;
    int32_t round;
    double intPart;
    double fracPart;
  };
  // Trunc drops the fraction toward zero and Round takes halves away from zero, so -2.5 gives -2
  // and -3. Both stop at the int32_t limits, as the rows for 3e9 and -3e9 show, while Int stays a
  // real number and keeps the full value.
  const std::vector<Case> cases = {
      {-2.5, -2, -3, -2.0, -0.5},
      {2.5, 2, 3, 2.0, 0.5},
      {0.5, 0, 1, 0.0, 0.5},
      {-0.5, 0, -1, 0.0, -0.5},
      {7.75, 7, 8, 7.0, 0.75},
      {-7.25, -7, -7, -7.0, -0.25},
      {1234.0, 1234, 1234, 1234.0, 0.0},
      {3e9, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 3e9, 0.0},
      {-3e9, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), -3e9, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const Real48 x(c.x);
    EXPECT_EQ(Trunc(x), c.trunc);
    EXPECT_EQ(Round(x), c.round);
    EXPECT_EQ(Int(x).value(), c.intPart);
    EXPECT_EQ(Frac(x).value(), c.fracPart);
    EXPECT_EQ(Int(x) + Frac(x), x);
  }
  // A fraction near the last place survives Frac exactly.
  const Real48 y(std::ldexp(1.0, 30) + 0.25);
  EXPECT_EQ(Frac(y).value(), 0.25);
}

TEST(Real48, Comparisons) {
  const Real48 a(-3), b(2), c(2.0);
  EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b);
  EXPECT_TRUE(b == c && b <= c && b >= c && !(b < c) && !(b != c));
  EXPECT_TRUE(Real48(0.5) < Real48(1));
}

TEST(Real48, WholeNumberText) {
  struct Case {
    double x;
    int width;
    std::string text;
  };
  // The width is a minimum: shorter text is padded with spaces on the left and longer text is kept
  // whole. Halves round away from zero, so -0.5 prints as "-1", while -0.4 rounds to zero and
  // prints without a minus sign.
  const std::vector<Case> cases = {
      {7, 2, " 7"},
      {0, 2, " 0"},
      {1234.4, 2, "1234"},
      {-3, 2, "-3"},
      {0.5, 2, " 1"},
      {-0.5, 2, "-1"},
      {2.5, 2, " 3"},
      {1.5, 2, " 2"},
      {99999999, 2, "99999999"},
      {-0.4, 2, " 0"},
      {1234, 6, "  1234"},
      {-12, 1, "-12"},
      {999999999999.0, 2, "999999999999"},
      {-999999999999.0, 2, "-999999999999"},
      {0x1p70, 2, "1180591620717411303424"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeNumberText(Real48(c.x), c.width), c.text) << c.x;
  }
  // The largest value is just under 2^127, about 1.7 * 10^38, which takes 39 digits.
  EXPECT_EQ(WholeNumberText(Real48::Max(), 2).size(), 39u);
}

}  // namespace
