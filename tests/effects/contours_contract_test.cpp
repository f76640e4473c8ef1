// What vossin, mirvel and nimbrel owe the host: refusals at prepare, the
// selected rectangle only, abort, and memory failures that free everything.
#include <gtest/gtest.h>

#include "effects/mirvel/mirvel.h"
#include "effects/nimbrel/nimbrel.h"
#include "effects/vossin/vossin.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/three_controls.h"

namespace tessary::testkit {
namespace {

// One parameter set for every ContourEffect test: the effect under test, the three control values
// stored before each run, and the label gtest gives that instance.
struct Case {
  const Effect* effect;
  Controls controls;
  const char* name;
};

// Each entry becomes its own instance of every test below, so vossin is checked with four
// different second-control values and mirvel and nimbrel each with two settings.
const Case cases[] = {
    {&vossinEffect, {40, 0, 50}, "vossinRegular"},       {&vossinEffect, {40, 3, 70}, "vossinClumped"},
    {&vossinEffect, {40, 7, 50}, "vossinHorizontal"},    {&vossinEffect, {40, 9, 50}, "vossinSpeckle"},
    {&mirvelEffect, {2, 38, 5}, "mirvel"},               {&mirvelEffect, {5, 10, 4}, "mirvelDarkEven"},
    {&nimbrelEffect, {2, 6, 5}, "nimbrel"},              {&nimbrelEffect, {7, 12, 8}, "nimbrelWideEven"},
};

class ContourEffect : public ::testing::TestWithParam<Case> {
 protected:
  // Builds a fresh host per image so that no state carries over between runs. The two colours
  // differ, so vossin's equal-colour refusal cannot hide the behaviour the other tests check.
  std::unique_ptr<TestHost> host(const Image& image) {
    auto made = std::make_unique<TestHost>(entryOf(*GetParam().effect), image);
    storeControls(*made, GetParam().controls);
    made->setColours(0x102030, 0xE0D0C0);
    return made;
  }
};

// A side of 7 in either direction must be refused at prepare: the run returns 1, posts exactly one
// message and writes no row. An 8 x 8 area, grey or RGB, must run cleanly and record 8 written
// rows, so 8 is the smallest side that is accepted.
TEST_P(ContourEffect, RefusesAreasUnder8PixelsAndRunsAt8) {
  for (auto [width, height] : {std::pair{7, 20}, std::pair{20, 7}}) {
    auto h = host(testImage(width, height, 3, 1));
    EXPECT_EQ(h->runRepeat(), 1);
    EXPECT_EQ(h->messages.size(), 1u);
    EXPECT_TRUE(h->writtenRows.empty());
  }
  for (int planes : {1, 3}) {
    auto exact = host(testImage(8, 8, planes, 1));
    EXPECT_EQ(exact->runRepeat(), 0);
    EXPECT_TRUE(exact->messages.empty());
    EXPECT_EQ(exact->writtenRows.size(), 8u);
  }
}

// With equal colours, vossin returns 1 with one message. Mirvel and nimbrel must run to completion
// with no message at all.
TEST_P(ContourEffect, EqualColoursAreRefusedOnlyByVossin) {
  auto h = host(testImage(20, 20, 3, 1));
  h->setColours(0x336699, 0x336699);
  const bool needsColours = GetParam().effect == &vossinEffect;
  EXPECT_EQ(h->runRepeat(), needsColours ? 1 : 0);
  EXPECT_EQ(h->messages.size(), needsColours ? 1u : 0u);
}

TEST_P(ContourEffect, FiltersOnlyTheSelectedRectangle) {
  expectOnlyTheRectangleFiltered([&](const Image& image) { return host(image); }, testImage(50, 40, 3, 7), 10, 5, 38, 33);
}

TEST_P(ContourEffect, AbortStopsTheRunAndFreesEverything) {
  expectAbortStopsTheRun([&](const Image& image) { return host(image); }, testImage(30, 30, 3, 1), 12);
}

// Repeated for grey and RGB images, so every allocation in start is made to fail once for each
// layout, and each failure must end in an out-of-memory result.
TEST_P(ContourEffect, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] { return host(testImage(20, 20, planes, 1)); });
    expectEachOutOfMemory(failed);
    EXPECT_GT(failed.size(), 5u);  // every buffer's allocation was made to fail in turn
  }
}

// Instance names come from Case::name, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Each, ContourEffect, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessary::testkit
