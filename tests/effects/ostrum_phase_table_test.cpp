// Ostrum's phase tables against the extended-precision formula that defines
// them, on every ramp length the effect can be given and for every slope,
// and under every floating-point state a host may leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/ostrum/phase_table.h"
#include "plugin/floating_point.h"
#include "tests/harness/hostile_floating_point.h"

namespace tessary {
namespace {

constexpr long double pi = 3.141592653589793238462643383279502884L;

// A ramp has n = max(width, 256) places, the width a difference of two
// 16-bit coordinates (at most 32767 inside any image, 65535 in all).
constexpr int shortestRamp = 256, longestRamp = 65535;

TEST(OstrumPhaseTable, EqualsTheExtendedPrecisionFormulaOnEveryRamp) {
  const ScopedFloatingPointState standard;
  long double slopeAngle[phaseTableEntries] = {};  // atan(-1 / d)
  for (int d = -255; d <= 255; ++d) {
    if (d != 0) slopeAngle[d + 255] = std::atan(-1.0L / d);
  }
  // atan(1 / t) / pi is rational only for t = 1, a quarter: only the slopes
  // -1 and 1 on ramps of n - 1 = 4k + 2 steps put x = place + 1/2 on a whole
  // number. There the formula's product and quotient land on it or a hair
  // below, which truncates one step nearer 0; the table must follow the
  // formula either way, and the sweep must meet both kinds.
  int exactLandings = 0, shortLandings = 0;
  std::int16_t table[phaseTableEntries];
  for (int n = shortestRamp; n <= longestRamp; ++n) {
    makePhaseTable(n, table);
    ASSERT_EQ(table[255], 0) << "n " << n;
    for (int d = -255; d <= 255; ++d) {
      if (d == 0) continue;
      const long double x = slopeAngle[d + 255] * (n - 1) / pi + 0.5L;
      const int f = static_cast<int>(x);
      ASSERT_EQ(table[d + 255], static_cast<std::int16_t>(f < 0 ? f + n - 1 : f)) << "n " << n << ", d " << d;
      const long double offWhole = std::fabs(x - std::round(x));
      if (std::abs(d) == 1 && (n - 1) % 4 == 2) {
        ASSERT_LT(offWhole, 1e-12L) << "n " << n << ", d " << d;
        (offWhole == 0 ? exactLandings : shortLandings) += 1;
      } else {
        // So far from a whole number that no library's last bit could move it.
        ASSERT_GT(offWhole, 1e-8L) << "n " << n << ", d " << d;
      }
    }
  }
  EXPECT_GT(exactLandings, 0);
  EXPECT_GT(shortLandings, 0);
}

TEST(OstrumPhaseTable, NoFloatingPointStateChangesAnEntry) {
  std::int16_t expected[phaseTableEntries], table[phaseTableEntries];
  for (const testing::HostileFloatingPoint& hostile : testing::hostileFloatingPointStates()) {
    for (int n = shortestRamp; n <= longestRamp; ++n) {
      {
        const ScopedFloatingPointState standard;
        makePhaseTable(n, expected);
      }
      {
        const ScopedFloatingPointState state(hostile.state);
        makePhaseTable(n, table);
      }
      ASSERT_TRUE(std::equal(table, table + phaseTableEntries, expected)) << hostile.name << ", n " << n;
    }
  }
}

}  // namespace
}  // namespace tessary
