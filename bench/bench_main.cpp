// Megapixels per second of the window filters and of the effects at their
// defaults on the benchmark picture. The grey filters run on each of the
// three planes, so every figure counts the picture's 12 million pixels.
//   tessary_bench [--write-image FILE.ppm] [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_image.h"
#include "core/row_window.h"
#include "effects/bramil/bramil.h"
#include "effects/dovrak/dovrak.h"
#include "effects/dranth/dranth.h"
#include "effects/fennow/fennow.h"
#include "effects/hesket/hesket.h"
#include "effects/kesmid/kesmid.h"
#include "effects/lumtar/lumtar.h"
#include "effects/mirvel/mirvel.h"
#include "effects/nimbrel/nimbrel.h"
#include "effects/orvale/orvale.h"
#include "effects/ostrum/ostrum.h"
#include "effects/pewlin/pewlin.h"
#include "effects/pribel/pribel.h"
#include "effects/quorn/quorn.h"
#include "effects/strokes/diagonal_rank.h"
#include "effects/tindle/tindle.h"
#include "effects/vossin/vossin.h"
#include "effects/welmor/welmor.h"
#include "effects/yorrin/yorrin.h"
#include "effects/zarrow/zarrow.h"
#include "imageops/range_filters.h"
#include "imageops/rank_filters_rgb.h"
#include "imageops/row_ops.h"
#include "imageops/window_filters.h"
#include "tests/harness/test_host.h"

namespace tessary::bench {
namespace {

// 4000 x 3000 = 12,000,000 pixels, the figure each MP/s counter counts per iteration.
constexpr double pixels = double(imageWidth) * imageHeight;

// One plane of the picture with `margin` reflected pixels on each side of
// every row, as a row window holds it.
std::vector<std::vector<std::uint8_t>> paddedPlane(int channel, int margin) {
  const testkit::Image& image = benchImage();
  // Each row is imageWidth + 2 * margin bytes with pixel 0 at offset margin; for side 25, margin
  // 12 gives rows of 4024 bytes.
  std::vector<std::vector<std::uint8_t>> rows(imageHeight, std::vector<std::uint8_t>(imageWidth + 2 * margin));
  for (int y = 0; y < imageHeight; ++y) {
    takeChannel(image.row(y), rows[y].data() + margin, channel, imageWidth);
    mirrorRowMargins(rows[y].data(), imageWidth, margin, 1);
  }
  return rows;
}

// Reflects without repeating the edge: mirror(-1, n) is 1 and mirror(n, n) is n - 2; it holds
// while i is above -n and below 2n - 1, which the half-windows here keep.
int mirror(int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; }

// Runs `filter(rows, out)` for every row of the three planes through a
// side x side window.
template <class Filter>
void runWindowFilter(benchmark::State& state, int side, Filter filter) {
  // The planes are padded before the timed loop, so only the filtering is measured.
  std::vector<std::vector<std::uint8_t>> planes[3];
  for (int c = 0; c < 3; ++c) planes[c] = paddedPlane(c, side / 2);
  std::vector<std::uint8_t> out(imageWidth);
  // side must not exceed maxWindowRows, the size of this pointer array.
  const std::uint8_t* window[maxWindowRows];
  for (auto _ : state) {
    for (const auto& plane : planes) {
      for (int y = 0; y < imageHeight; ++y) {
        // Window row i is image row y - side / 2 + i, reflected at the top and bottom: side 5 at y
        // 0 takes rows 2, 1, 0, 1, 2.
        for (int i = 0; i < side; ++i) window[i] = plane[mirror(y - side / 2 + i, imageHeight)].data();
        filter(window, out.data());
      }
    }
    // Keeps the compiler from treating the filter output as unused and dropping the work.
    benchmark::DoNotOptimize(out.data());
  }
  // kIsRate divides by elapsed seconds: 10 iterations take 12e6 x 10 / 1e6 = 120, and over 0.5 s
  // that gives 240 MP/s.
  state.counters["MP/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void boxMeanBench(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  runWindowFilter(state, side, [side](const std::uint8_t* const* rows, std::uint8_t* out) {
    boxMean(side, side, imageWidth, out, rows);
  });
}

void medianBench(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  runWindowFilter(state, side, [side](const std::uint8_t* const* rows, std::uint8_t* out) {
    // Side 5 gives rank 13 of 25 window values, side 25 gives rank 313 of 625.
    rankFilter(side, side, (side * side + 1) / 2, imageWidth, out, rows);
  });
}

void modeBench(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  runWindowFilter(state, side, [side](const std::uint8_t* const* rows, std::uint8_t* out) {
    modeFilter(side, side, imageWidth, out, rows);
  });
}

// The picture's interleaved RGB rows with `margin` reflected pixels on each
// side, run through `filter(rows, out)` row by row over a side x side window.
template <class Filter>
void runRgbWindowFilter(benchmark::State& state, int side, Filter filter) {
  const testkit::Image& image = benchImage();
  const int margin = side / 2;
  // Rows hold three bytes per pixel, so the margin and the copy offset are three times the pixel
  // margin, and mirrorRowMargins is given stride 3.
  std::vector<std::vector<std::uint8_t>> rows(imageHeight, std::vector<std::uint8_t>(3 * (imageWidth + 2 * margin)));
  for (int y = 0; y < imageHeight; ++y) {
    std::memcpy(rows[y].data() + 3 * margin, image.row(y), 3 * imageWidth);
    mirrorRowMargins(rows[y].data(), imageWidth, margin, 3);
  }
  std::vector<std::uint8_t> out(3 * imageWidth);
  const std::uint8_t* window[maxWindowRows];
  for (auto _ : state) {
    for (int y = 0; y < imageHeight; ++y) {
      // One pass covers all three channels at once, so each iteration still counts the 12 million
      // pixels once.
      for (int i = 0; i < side; ++i) window[i] = rows[mirror(y - side / 2 + i, imageHeight)].data();
      filter(window, out.data());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MP/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void rgbMedianBench(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  runRgbWindowFilter(state, side, [side](const std::uint8_t* const* rows, std::uint8_t* out) {
    rankFilterRgb(side, side, (side * side + 1) / 2, imageWidth, out, rows);
  });
}

void rgbRangeBench(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  runRgbWindowFilter(state, side, [side](const std::uint8_t* const* rows, std::uint8_t* out) {
    rangeFilterRgb(side, side, imageWidth, out, rows);
  });
}

// The rising diagonal rank filter, L x n, rank r, over the three planes: the
// cost should not depend on r.
void diagonalRankBench(benchmark::State& state) {
  // Each Args triple gives L, n and r; the three 15 x 2 cases differ only in r, which shows
  // whether the cost follows the rank.
  const int L = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const int r = static_cast<int>(state.range(2));
  std::vector<std::vector<std::uint8_t>> planes[3];
  // The padding comes from bandMargin(L, n), not from a half-side as in the square windows.
  for (int c = 0; c < 3; ++c) planes[c] = paddedPlane(c, bandMargin(L, n));
  std::vector<std::uint8_t> out(imageWidth);
  // Rect16 is top, left, bottom, right, so this covers the whole picture; 3000 and 4000 fit in
  // int16.
  const Rect16 rect{0, 0, static_cast<std::int16_t>(imageHeight), static_cast<std::int16_t>(imageWidth)};
  // L must not exceed maxBandLength, the size of this ring.
  const std::uint8_t* ring[maxBandLength];
  for (auto _ : state) {
    for (const auto& plane : planes) {
      for (int y = 0; y < imageHeight; ++y) {
        // Image row y' of the window lives in ring slot y' mod L.
        for (int k = L / 2 - L + 1; k <= L / 2; ++k) ring[(y + k + L) % L] = plane[mirror(y + k, imageHeight)].data();
        diagonalRank(L, n, bandRising, r, imageWidth, rect, y + 1, out.data(), ring);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MP/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// An effect through the host protocol, one row per call, at its defaults or
// with the three sliders given.
void effectBench(benchmark::State& state, const Effect* effect, std::vector<int> sliders = {}) {
  std::int32_t bufferSpace = 0;
  for (auto _ : state) {
    // Building the host is paused out of the timing. Each iteration gets a new TestHost over the
    // same picture.
    state.PauseTiming();
    auto host = std::make_unique<testkit::TestHost>(testkit::entryOf(*effect), benchImage());
    // The three values are read as sliders[0...2] only when the list is non-empty; an empty list
    // sets no parameters here.
    if (!sliders.empty()) {
      EffectParameters& parameters = host->createParameters();
      parameters.slider1 = static_cast<std::int16_t>(sliders[0]);
      parameters.slider2 = static_cast<std::int16_t>(sliders[1]);
      parameters.slider3 = static_cast<std::int16_t>(sliders[2]);
    }
    state.ResumeTiming();
    // A non-zero run result marks the benchmark as errored rather than reporting a rate.
    if (host->runRepeat() != 0) state.SkipWithError("the run failed");
    // The counter reports the bufferSpace of the last iteration.
    bufferSpace = host->record.bufferSpace;
    state.PauseTiming();
    // Destroying the host is also kept out of the timing.
    host.reset();
    state.ResumeTiming();
  }
  state.counters["MP/s"] = benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  state.counters["bufferSpace"] = bufferSpace;
}

// The most heap in use beyond the host's own while an effect runs, sampled
// at every abort check (every continue call and every engine loop step).
std::size_t heapInUse() {
  // In glibc, uordblks is the bytes held in arena allocations and hblkhd the bytes in mmapped
  // blocks; their sum counts both kinds.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
// A global, because AbortProc is a plain function pointer with no context argument to carry the
// peak.
std::size_t peakHeap = 0;
std::int32_t sampleHeap() {
  peakHeap = std::max(peakHeap, heapInUse());
  // Always 0; it only samples.
  return 0;
}

void memoryBench(benchmark::State& state, const Effect* effect) {
  for (auto _ : state) {
    auto host = std::make_unique<testkit::TestHost>(testkit::entryOf(*effect), benchImage());
    // Every abort check the run makes now samples the heap.
    host->record.abortProc = sampleHeap;
    // Taken after the host is built, so the host's own allocations are not counted. The peak
    // restarts from here on each iteration.
    const std::size_t before = heapInUse();
    peakHeap = before;
    if (host->runRepeat() != 0) state.SkipWithError("the run failed");
    // In decimal megabytes: a peak 60,000,000 bytes above before gives 60. peakHeap starts at
    // before and only grows, so the unsigned difference cannot wrap.
    state.counters["heldMB"] = static_cast<double>(peakHeap - before) / 1e6;
  }
}

// Each Arg is the window side.
BENCHMARK(boxMeanBench)->Name("boxMean")->Arg(11)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(medianBench)->Name("rankFilter median")->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(modeBench)->Name("modeFilter")->Arg(11)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(rgbMedianBench)->Name("rankFilterRgb median")->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(rgbRangeBench)->Name("rangeFilterRgb")->Arg(3)->Unit(benchmark::kMillisecond);
// Each Args triple is L, n and r for diagonalRankBench.
BENCHMARK(diagonalRankBench)
    ->Name("diagonalRank")
    ->Args({15, 2, 1})
    ->Args({15, 2, 15})
    ->Args({15, 2, 30})
    ->Args({50, 1, 25})
    ->Unit(benchmark::kMillisecond);
// The effect pointer is bound as effectBench's extra argument; Name replaces the generated
// benchmark name.
BENCHMARK_CAPTURE(effectBench, dovrak, &dovrakEffect)->Name("dovrak")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, pewlin, &pewlinEffect)->Name("pewlin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, yorrin, &yorrinEffect)->Name("yorrin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, ostrum, &ostrumEffect)->Name("ostrum")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, vossin, &vossinEffect)->Name("vossin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, mirvel, &mirvelEffect)->Name("mirvel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, nimbrel, &nimbrelEffect)->Name("nimbrel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, orvale, &orvaleEffect)->Name("orvale")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, kesmid, &kesmidEffect)->Name("kesmid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, dranth, &dranthEffect)->Name("dranth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, quorn, &quornEffect)->Name("quorn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, tindle, &tindleEffect)->Name("tindle")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, lumtar, &lumtarEffect)->Name("lumtar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, hesket, &hesketEffect)->Name("hesket")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, zarrow, &zarrowEffect)->Name("zarrow")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, fennow, &fennowEffect)->Name("fennow")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, bramil, &bramilEffect)->Name("bramil")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, pribel, &pribelEffect)->Name("pribel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, welmor, &welmorEffect)->Name("welmor")->Unit(benchmark::kMillisecond);
// The heaviest settings of the long-band stroke effects, and what pribel holds.
BENCHMARK_CAPTURE(effectBench, hesketHeaviest, &hesketEffect, {50, 6, 3})
    ->Name("hesket L50 strength3")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effectBench, zarrowHeaviest, &zarrowEffect, {50, 50, 3})
    ->Name("zarrow L50")
    ->Unit(benchmark::kMillisecond);
// A single iteration, since heldMB is overwritten on each one.
BENCHMARK_CAPTURE(memoryBench, pribel, &pribelEffect)->Name("pribel memory")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) {
  // Checked before Google Benchmark parses the arguments: it writes the picture, returns 1 if
  // writing fails and runs no benchmark.
  if (argc >= 3 && std::strcmp(argv[1], "--write-image") == 0) {
    return tessary::bench::writePpm(tessary::bench::benchImage(), argv[2]) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  // Arguments left after Initialize has removed its own make the program exit with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
