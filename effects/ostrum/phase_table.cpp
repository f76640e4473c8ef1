#include "effects/ostrum/phase_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <utility>

namespace tessary {
namespace {

// A 128-bit whole number from two 64-bit halves (not every target has one).
struct Wide {
  std::uint64_t high = 0, low = 0;

  constexpr Wide() = default;
  constexpr Wide(std::uint64_t value) : low(value) {}
  constexpr Wide(std::uint64_t high, std::uint64_t low) : high(high), low(low) {}

  static constexpr Wide product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t middle = (a0 * b0 >> 32) + (a1 * b0 & 0xFFFFFFFFu) + (a0 * b1 & 0xFFFFFFFFu);
    return {a1 * b1 + (a1 * b0 >> 32) + (a0 * b1 >> 32) + (middle >> 32), a * b};
  }
  // Shifts by 0 ... 127.
  constexpr Wide operator<<(int n) const {
    if (n == 0) return *this;
    if (n >= 64) return {low << (n - 64), 0};
    return {high << n | low >> (64 - n), low << n};
  }
  constexpr Wide operator>>(int n) const {
    if (n == 0) return *this;
    if (n >= 64) return {0, high >> (n - 64)};
    return {high >> n, low >> n | high << (64 - n)};
  }
  constexpr Wide operator|(const Wide& b) const { return {high | b.high, low | b.low}; }
  constexpr Wide operator+(const Wide& b) const { return {high + b.high + (low + b.low < low ? 1 : 0), low + b.low}; }
  constexpr Wide operator-(const Wide& b) const { return {high - b.high - (low < b.low ? 1 : 0), low - b.low}; }
  constexpr bool operator==(const Wide&) const = default;
  constexpr auto operator<=>(const Wide&) const = default;
  constexpr bool isZero() const { return high == 0 && low == 0; }
  // The place of the highest bit set; the number is not 0.
  constexpr int topBit() const { return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(low); }
  // The number without its bits from `n` up (n is 1 ... 127).
  constexpr Wide below(int n) const {
    if (n >= 64) return {high & ((std::uint64_t{1} << (n - 64)) - 1), low};
    return {low & ((std::uint64_t{1} << n) - 1)};
  }
};

// The entries follow extended precision's rounding where it decides them:
// the 80-bit format's 64-bit significand, rounded to nearest even after every
// operation. It is worked here in whole numbers, so that every target (those
// whose long double is another format too) computes the same bits.
class Extended {
 public:
  constexpr Extended() = default;
  constexpr Extended(int value) {
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (magnitude != 0) *this = rounded(value < 0, magnitude, 0);
  }
  constexpr Extended(std::uint64_t value) {
    if (value != 0) *this = rounded(false, value, 0);
  }
  // significand x 2^exponent, the significand's top bit set.
  static constexpr Extended exactly(std::uint64_t significand, int exponent) {
    Extended x;
    x.significand_ = significand;
    x.exponent_ = exponent;
    return x;
  }

  constexpr Extended operator-() const {
    Extended x = *this;
    x.negative_ = !negative_;
    return x;
  }

  friend constexpr Extended operator*(const Extended& a, const Extended& b) {
    if (a.isZero() || b.isZero()) return Extended();
    return rounded(a.negative_ != b.negative_, Wide::product(a.significand_, b.significand_), a.exponent_ + b.exponent_);
  }

  // Long division in 32-bit digits (the divisor's top bit is set, so each
  // digit's estimate from the divisor's top half is at most 2 too large):
  // the quotient's top bit, which lies between 1/2 and 2, then 96 bits, and
  // a sticky bit for the remainder.
  friend constexpr Extended operator/(const Extended& a, const Extended& b) {
    if (a.isZero()) return Extended();
    const std::uint64_t divisor = b.significand_;
    std::uint64_t remainder = a.significand_;
    const bool first = remainder >= divisor;
    if (first) remainder -= divisor;
    Wide quotient{first ? 1u : 0u};
    for (int digit = 0; digit < 3; ++digit) {
      const Wide shifted{remainder >> 32, remainder << 32};
      std::uint64_t estimate = std::min<std::uint64_t>(remainder / (divisor >> 32), 0xFFFFFFFFu);
      while (Wide::product(estimate, divisor) > shifted) --estimate;
      remainder = (shifted - Wide::product(estimate, divisor)).low;
      quotient = quotient << 32 | Wide{estimate};
    }
    const Wide withSticky = quotient << 1 | Wide{remainder != 0 ? 1u : 0u};
    return rounded(a.negative_ != b.negative_, withSticky, a.exponent_ - b.exponent_ - 97);
  }

  // Both significands aligned 63 bits up; what the smaller one loses to the
  // alignment is kept as one sticky bit, which rounds as the lost bits would.
  friend constexpr Extended operator+(const Extended& a, const Extended& b) {
    if (a.isZero()) return b;
    if (b.isZero()) return a;
    const bool aLarger = a.exponent_ > b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ >= b.significand_);
    const Extended& large = aLarger ? a : b;
    const Extended& small = aLarger ? b : a;
    const int gap = large.exponent_ - small.exponent_;
    const Wide wideLarge = Wide{large.significand_} << 63;
    Wide wideSmall = Wide{small.significand_} << 63;
    if (gap >= 127) {
      wideSmall = Wide{1};
    } else if (gap > 0) {
      const bool lost = !wideSmall.below(gap).isZero();
      wideSmall = (wideSmall >> gap) | Wide{lost ? 1u : 0u};
    }
    const Wide sum = large.negative_ == small.negative_ ? wideLarge + wideSmall : wideLarge - wideSmall;
    if (sum.isZero()) return Extended();
    return rounded(large.negative_, sum, large.exponent_ - 63);
  }

  // Towards zero, as a conversion to a whole number does.
  constexpr bool operator==(const Extended&) const = default;

  explicit constexpr operator std::int64_t() const {
    if (isZero() || exponent_ <= -64) return 0;
    const std::uint64_t magnitude = exponent_ >= 0 ? significand_ << exponent_ : significand_ >> -exponent_;
    return negative_ ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  }

 private:
  constexpr bool isZero() const { return significand_ == 0; }

  // value x 2^exponent (value not 0) to 64 significant bits, to nearest even.
  static constexpr Extended rounded(bool negative, const Wide& value, int exponent) {
    const int top = value.topBit();
    Extended x;
    x.negative_ = negative;
    if (top <= 63) {
      x.significand_ = (value << (63 - top)).low;
      x.exponent_ = exponent - (63 - top);
      return x;
    }
    const int dropped = top - 63;
    const Wide rest = value.below(dropped), half = Wide{1} << (dropped - 1);
    Wide kept = value >> dropped;
    if (rest > half || (rest == half && (kept.low & 1) != 0)) kept = kept + Wide{1};
    x.exponent_ = exponent + dropped;
    if (kept.high != 0) {  // rounded up to the next power of two
      kept = kept >> 1;
      ++x.exponent_;
    }
    x.significand_ = kept.low;
    return x;
  }

  bool negative_ = false;
  std::uint64_t significand_ = 0;
  int exponent_ = 0;
};

// pi to 64 significant bits: 0xC90FDAA22168C234 C4C6... rounds up.
template <typename Number>
constexpr Number piIn = Extended::exactly(0xC90FDAA22168C235u, -62);

// Angles are whole multiples of 2^-48 of a half turn: on a ramp of at most
// 65534 steps a place is then off by less than 2^-33, far less than any
// place that is not a whole number and a half lies from one.
constexpr int angleBits = 48;
constexpr std::uint64_t halfTurn = std::uint64_t{1} << angleBits;

// atan(1 / t) for t >= 2 from its series, whose terms fall at least
// fourfold, in extended precision at compile time: up to 40 terms, ending
// where a term no longer changes the sum (nor can any smaller one after it).
template <typename Number>
constexpr Number atanOfReciprocal(int t) {
  Number sum = 0, power = Number(1) / t;
  for (int k = 0; k < 40; ++k, power = power / (t * t)) {
    const Number next = sum + (k % 2 == 0 ? power : -power) / (2 * k + 1);
    if (k > 0 && next == sum) break;
    sum = next;
  }
  return sum;
}

// atan(1 / t) / pi for t = 1 ... 255 in those units; t = 1 is a quarter.
// Each entry is a constant of its own, which keeps every compile-time
// evaluation within the compilers' step limits.
template <typename Number, int t>
constexpr std::uint64_t slopeAngleOf = [] {
  if (t < 2) return t == 1 ? halfTurn / 4 : 0;
  const Number angle = atanOfReciprocal<Number>(t) / piIn<Number> * halfTurn + Number(1) / 2;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(angle));
}();

template <typename Number, std::size_t... t>
constexpr std::array<std::uint64_t, sizeof...(t)> slopeAnglesOf(std::index_sequence<t...>) {
  return {slopeAngleOf<Number, t>...};
}

template <typename Number>
constexpr auto slopeAngles = slopeAnglesOf<Number>(std::make_index_sequence<256>());

// On a ramp of m = 4k + 2 steps the slopes -1 and 1 lie exactly k + 1/2
// steps along, where the truncation turns. Bit k is set where the extended
// product and quotient, (pi / 4) m / pi, come out a hair below k + 1/2,
// which truncates f of both one step nearer 0. One constant per 64 bits.
constexpr int maxSteps = 65534;
constexpr int quarterWords = maxSteps / 4 / 64 + 1;

template <typename Number, int word>
constexpr std::uint64_t quarterFallsShortWord = [] {
  const Number quarterTurn = piIn<Number> / 4, half = Number(1) / 2;
  std::uint64_t bits = 0;
  for (int k = word * 64; k < word * 64 + 64 && 4 * k + 2 <= maxSteps; ++k) {
    const Number place = quarterTurn * (4 * k + 2) / piIn<Number> + half;
    if (static_cast<std::int64_t>(place) == k) bits |= std::uint64_t{1} << (k % 64);
  }
  return bits;
}();

template <typename Number, std::size_t... word>
constexpr std::array<std::uint64_t, sizeof...(word)> quarterFallsShortOf(std::index_sequence<word...>) {
  return {quarterFallsShortWord<Number, word>...};
}

template <typename Number>
constexpr auto quarterFallsShortBits = quarterFallsShortOf<Number>(std::make_index_sequence<quarterWords>());

constexpr auto slopeAngle = slopeAngles<Extended>;
constexpr auto quarterFallsShort = quarterFallsShortBits<Extended>;

#if LDBL_MANT_DIG == 64
// Where long double is the extended format itself, the emulation gives its bits.
template <>
constexpr long double piIn<long double> = 3.141592653589793238462643383279502884L;
static_assert(slopeAngles<long double> == slopeAngle);
static_assert(quarterFallsShortBits<long double> == quarterFallsShort);
#endif

}  // namespace

void makePhaseTable(int n, std::int16_t* table) {
  const auto m = static_cast<std::uint64_t>(n - 1);
  const std::uint64_t k = m / 4;
  const bool shortQuarter = m % 4 == 2 && ((quarterFallsShort[k / 64] >> (k % 64)) & 1) != 0;
  table[255] = 0;
  for (int t = 1; t <= 255; ++t) {
    // The place p = m atan(1 / t) / pi: d = -t gives trunc(p + 1/2), d = t
    // gives trunc(1/2 - p), which is 0 or minus the whole part of p - 1/2.
    const std::uint64_t place = m * slopeAngle[t], half = halfTurn / 2;
    const std::uint64_t towardZero = t == 1 && shortQuarter ? 1 : 0;
    const std::uint64_t up = ((place + half) >> angleBits) - towardZero;
    const std::uint64_t down = place > half ? ((place - half) >> angleBits) - towardZero : 0;
    table[255 - t] = static_cast<std::int16_t>(up);
    table[255 + t] = static_cast<std::int16_t>(down > 0 ? m - down : 0);
  }
}

}  // namespace tessary
