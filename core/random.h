// The runtime's random generator: 15-bit values from a linear congruential
// generator, one state per loaded plug-in, never seeded by the system.
#pragma once

namespace tessary {

int rand();  // 0 ... 32767

namespace test {
void resetRandom();  // back to the state of a freshly loaded library
}  // namespace test

}  // namespace tessary
