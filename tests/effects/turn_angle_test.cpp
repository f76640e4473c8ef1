// The turn at an outline point, for every pair of vectors an outline can
// run along between the points it compares: against the turn in extended
// precision, and under every floating-point state a host may leave behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "effects/shapes/turn_angle.h"
#include "plugin/floating_point.h"
#include "tests/harness/hostile_floating_point.h"

namespace tessary {
namespace {

struct Vector {
  int x, y;
};

bool isZero(Vector v) { return v.x == 0 && v.y == 0; }

// Whether the vector points along an axis or a diagonal (or is zero).
bool onEighthTurn(Vector v) { return v.x == 0 || v.y == 0 || std::abs(v.x) == std::abs(v.y); }

// Whether the turn from u to v is a whole number of eighth turns. Between
// non-zero integer vectors it is a rational part of a turn only then: w =
// conj(u) v is a Gaussian integer, and w / conj(w), a root of unity when
// it is, can only be 1, i, -1 or -i. atan2 takes the zero vector as 0.
bool isEighthTurns(Vector u, Vector v) {
  if (isZero(u) || isZero(v)) return onEighthTurn(u) && onEighthTurn(v);
  const int cross = u.x * v.y - u.y * v.x, dot = u.x * v.x + u.y * v.y;
  return cross == 0 || dot == 0 || std::abs(cross) == std::abs(dot);
}

// Whether both vectors have the same angle, so that the turn is 0 in any
// library (atan2 takes the zero vector as 0, the angle of (1, 0)).
bool isStraight(Vector u, Vector v) {
  if (isZero(u) || isZero(v)) return (u.y == 0 && u.x >= 0) && (v.y == 0 && v.x >= 0);
  return u.x * v.y == u.y * v.x && u.x * v.x + u.y * v.y > 0;
}

// Truncated degrees brought within -180 ... 180 as the outline's rule does.
int wrapped(int degrees) { return degrees < -180 ? degrees + 360 : degrees > 180 ? degrees - 360 : degrees; }

// One turn: P -> Q along u, Q -> R along v.
struct Turn {
  Vector u, v;
  // The difference of the two angles times the factor, in extended precision.
  long double degrees;

  int of() const {
    const OutlinePoint P{100, 100, 0}, Q{static_cast<std::int16_t>(100 + u.x), static_cast<std::int16_t>(100 + u.y), 0},
        R{static_cast<std::int16_t>(Q.x + v.x), static_cast<std::int16_t>(Q.y + v.y), 0};
    return turnAngle(P, Q, R);
  }
};

// Each point is a step to one of its eight neighbours (the closing step
// too), so turnReach steps move at most turnReach either way: every such
// pair of vectors, a few more than outlines can take.
std::vector<Turn> reachableTurns() {
  // The factor as the outline's rule holds it, a double.
  const long double degreesPerRadian = 57.29577950560105;
  std::vector<Vector> vectors;
  for (int y = -turnReach; y <= turnReach; ++y) {
    for (int x = -turnReach; x <= turnReach; ++x) vectors.push_back({x, y});
  }
  std::vector<Turn> turns;
  for (const Vector u : vectors) {
    for (const Vector v : vectors) {
      const long double turn = std::atan2(static_cast<long double>(v.y), static_cast<long double>(v.x)) -
                               std::atan2(static_cast<long double>(u.y), static_cast<long double>(u.x));
      turns.push_back({u, v, turn * degreesPerRadian});
    }
  }
  return turns;
}

std::ostream& operator<<(std::ostream& out, const Turn& turn) {
  return out << "(" << turn.u.x << ", " << turn.u.y << ") then (" << turn.v.x << ", " << turn.v.y << ")";
}

TEST(TurnAngle, EveryTurnLiesFarFromAWholeDegree) {
  // The factor falls short of 180 / pi by 1.3e-10 of itself, so a turn of
  // a whole number of eighth turns (but none) comes out at least 45 x
  // 1.3e-10 degrees nearer 0 than its whole degrees and truncates to one
  // degree nearer 0; every other turn lies at least 1e-3 degrees off a whole
  // degree. A math library's last bits move a turn by about 1e-13 degrees,
  // so every library truncates every turn alike.
  const ScopedFloatingPointState standard;
  int eighthTurns = 0;
  for (const Turn& turn : reachableTurns()) {
    const long double offWhole = std::fabs(turn.degrees - std::round(turn.degrees));
    if (isStraight(turn.u, turn.v)) {
      ASSERT_LT(std::fabs(turn.degrees), 1e-12L) << turn;
      ASSERT_EQ(turn.of(), 0) << turn;
      continue;
    }
    if (isEighthTurns(turn.u, turn.v)) {
      ++eighthTurns;
      ASSERT_GT(offWhole, 5e-9L) << turn;
      const long double eighths = std::round(turn.degrees / 45);
      ASSERT_LT(std::fabs(turn.degrees), std::fabs(45 * eighths)) << turn;
    } else {
      ASSERT_GT(offWhole, 1e-3L) << turn;
    }
    ASSERT_EQ(turn.of(), wrapped(static_cast<int>(turn.degrees))) << turn;
  }
  EXPECT_GT(eighthTurns, 0);
}

TEST(TurnAngle, NoFloatingPointStateChangesATurn) {
  const std::vector<Turn> turns = reachableTurns();
  std::vector<int> expected(turns.size()), degrees(turns.size());
  {
    const ScopedFloatingPointState standard;
    for (std::size_t i = 0; i < turns.size(); ++i) expected[i] = turns[i].of();
  }
  for (const testing::HostileFloatingPoint& hostile : testing::hostileFloatingPointStates()) {
    {
      const ScopedFloatingPointState state(hostile.state);
      for (std::size_t i = 0; i < turns.size(); ++i) degrees[i] = turns[i].of();
    }
    for (std::size_t i = 0; i < turns.size(); ++i) {
      ASSERT_EQ(degrees[i], expected[i]) << hostile.name << ", " << turns[i];
    }
  }
}

}  // namespace
}  // namespace tessary
