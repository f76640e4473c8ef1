// The Effect Settings dialog's three preview views under wine: what the
// source and result views show of a photograph next to what tessary makes of
// the same region, dragging the marker, and the dialog without a preview.
// Pictures of the dialog are left beside the test for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/wine_support.h"

namespace tessary::e2e {
namespace {

constexpr int kReducedView = 407, kSourceView = 408, kResultView = 409, kPreviewButton = 412, kCancel = 2;
constexpr std::uint8_t kViewBackground = 128;  // the grey stock brush

// `image` cut to `region`, widened to three channels as the screen shows it.
Pixels screenPixels(const Pixels& image, const Region& region) {
  const Pixels part = cut(image, region);
  Pixels shown(part.width, part.height, 3);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      for (int c = 0; c < 3; ++c) shown.at(x, y, c) = part.at(x, y, part.channels == 1 ? 0 : c);
    }
  }
  return shown;
}

// Where `block` (3 channels, as the screen shows pixels) lies in `image`
// (1 or 3 channels); left -1 when nowhere.
Region locate(const Pixels& image, const Pixels& block) {
  const auto same = [&](int left, int top) {
    for (int y = 0; y < block.height; ++y) {
      for (int x = 0; x < block.width; ++x) {
        for (int c = 0; c < 3; ++c) {
          if (image.at(left + x, top + y, image.channels == 1 ? 0 : c) != block.at(x, y, c)) return false;
        }
      }
    }
    return true;
  };
  for (int top = 0; top + block.height <= image.height; ++top) {
    for (int left = 0; left + block.width <= image.width; ++left) {
      if (same(left, top)) return {left, top, block.width, block.height};
    }
  }
  return {};
}

bool allBackground(const Pixels& view, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (view.at(x, y, c) != kViewBackground) return false;
      }
    }
  }
  return true;
}

// The dialog of `dll` opened on the photograph and driven by `script`; it
// ends with Cancel, so the run ends with 1 and the image is left alone.
WinhostResult runDialog(const std::string& dll, const Photograph& photo, const std::string& script,
                        const std::vector<std::string>& options = {}) {
  const std::string scriptFile = photo.dir.path("script.txt");
  writeFile(scriptFile, "wait 300\n" + script + "click " + std::to_string(kCancel) + "\n");
  std::vector<std::string> arguments = {dll, "run", photo.netpbm, photo.dir.path("out.ppm"), "--dialog",
                                        "--script", scriptFile};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return winhostRun(arguments);
}

std::string rectOption(const Region& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}

// What tessary makes of the photograph with the effect's defaults, filtering
// only `rect` when it is given.
Pixels tessaryImage(const NativePlugin& plugin, const Photograph& photo, const Region* rect) {
  const std::string out = photo.dir.path("tessary.png");
  std::vector<std::string> arguments = {tessary, "apply", plugin.constants().name, photo.png, out};
  if (rect != nullptr) arguments.insert(arguments.end(), {"--rect", rectOption(*rect)});
  const HostOptions options = valueOptions(plugin, defaultValues(plugin.constants()));
  arguments.insert(arguments.end(), options.native.begin(), options.native.end());
  const CommandResult run = runCommand(arguments, {"TESSARY_PLUGIN_PATH=" + nativePlugins});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? readPng(out) : Pixels{};
}

// What tessary makes of `region` filtered as its own rectangle, as the
// screen would show it.
Pixels tessaryRegion(const NativePlugin& plugin, const Photograph& photo, const Region& region) {
  const Pixels image = tessaryImage(plugin, photo, &region);
  return image.width > 0 ? screenPixels(image, region) : Pixels{};
}

Region inset(const Region& r, int margin) {
  return {r.left + margin, r.top + margin, r.width - 2 * margin, r.height - 2 * margin};
}

// The winhost options giving the dialog the effect's defaults.
std::vector<std::string> defaultOptions(const NativePlugin& plugin) {
  return valueOptions(plugin, defaultValues(plugin.constants())).windows;
}

void keepPicture(const std::string& bmp, const std::string& name) {
  ASSERT_TRUE(fileExists(bmp)) << bmp;
  writePng(pictures + "/" + name + ".png", readBmp(bmp));
}

std::string pixelsStep(int view, const std::string& path) { return "pixels " + std::to_string(view) + " " + path + "\n"; }
std::string showStep(int control) { return "show " + std::to_string(control) + "\n"; }
std::string clickStep(int control) { return "click " + std::to_string(control) + "\n"; }

TEST(WinePreview, DovrakOnAPhotographMatchesTessaryOnTheSameRegion) {
  ASSERT_FALSE(windowsBuild.empty() || wine.empty()) << "run through run_under_wine.sh";
  const NativePlugin dovrak(nativePlugins + "/libdovrak.so");
  ASSERT_TRUE(dovrak.opened());
  for (int planes : {3, 1}) {
    SCOPED_TRACE("planes " + std::to_string(planes));
    const Photograph photo(planes);
    const auto file = [&](const char* name) { return photo.dir.path(name); };
    const WinhostResult run = runDialog(windowsPlugins + "/dovrak.dll", photo,
                                        pixelsStep(kSourceView, file("source.ppm")) +
                                            pixelsStep(kResultView, file("empty.ppm")) + "shot " + file("before.bmp") +
                                            "\n" + showStep(kPreviewButton) + clickStep(kPreviewButton) + "wait 200\n" +
                                            pixelsStep(kResultView, file("result.ppm")) + "shot " + file("after.bmp") +
                                            "\n" + showStep(kPreviewButton),
                                        defaultOptions(dovrak));
    EXPECT_TRUE(run.has("result: 1 selector 4"));
    EXPECT_TRUE(run.startingWith("message: ").empty());
    EXPECT_EQ(run.startingWith("control 412: "),
              (std::vector<std::string>{"control 412: enabled '&Preview'", "control 412: disabled '&Preview'"}));

    // The source view shows the photograph's centre, one pixel per pixel.
    const Pixels source = readNetpbm(file("source.ppm"));
    const Region region = locate(photo.pixels, source);
    ASSERT_GE(region.left, 0) << "the source view shows no part of the photograph";
    EXPECT_EQ(region.left, photo.pixels.width / 2 - source.width / 2);
    EXPECT_EQ(region.top, photo.pixels.height / 2 - source.height / 2);

    // Before Preview the result view is empty; after it, it shows the effect
    // on the region as tessary makes it when the region is its rectangle.
    const Pixels empty = readNetpbm(file("empty.ppm"));
    EXPECT_TRUE(allBackground(empty, 0, 0, empty.width, empty.height));
    const Pixels result = readNetpbm(file("result.ppm"));
    ASSERT_EQ(result.width, source.width);
    ASSERT_EQ(result.height, source.height);
    EXPECT_EQ(result, tessaryRegion(dovrak, photo, region));

    const std::string kind = planes == 1 ? "grey" : "rgb";
    keepPicture(file("before.bmp"), "preview_dovrak_" + kind + "_before");
    keepPicture(file("after.bmp"), "preview_dovrak_" + kind + "_after");
    EXPECT_NE(readBmp(file("before.bmp")), readBmp(file("after.bmp")));
  }
}

// The marker's centre in the reduced view: the region is centred in the
// area, so the marker is centred in the fitted rectangle, which starts at the
// view's top-left and fills it in the direction that limits it.
struct Fit {
  double scale;
  int width, height;
};
Fit fitted(const Pixels& image, int viewWidth, int viewHeight) {
  const double scale = std::max(double(image.width) / viewWidth, double(image.height) / viewHeight);
  return {scale, int(image.width / scale), int(image.height / scale)};
}

TEST(WinePreview, DraggingTheMarkerMovesTheSourceViewAndReenablesPreview) {
  const NativePlugin dovrak(nativePlugins + "/libdovrak.so");
  ASSERT_TRUE(dovrak.opened());
  const Photograph photo(3);
  const auto file = [&](const char* name) { return photo.dir.path(name); };
  const std::string dll = windowsPlugins + "/dovrak.dll";

  // First the views' sizes, to know where the marker is.
  runDialog(dll, photo, pixelsStep(kReducedView, file("reduced.ppm")), defaultOptions(dovrak));
  const Pixels reduced = readNetpbm(file("reduced.ppm"));
  ASSERT_GT(reduced.width, 0);
  const Fit fit = fitted(photo.pixels, reduced.width, reduced.height);
  const int centreX = fit.width / 2, centreY = fit.height / 2, dx = 24, dy = -12;

  const WinhostResult run = runDialog(
      dll, photo,
      pixelsStep(kSourceView, file("before.ppm")) + clickStep(kPreviewButton) + "wait 200\n" +
          showStep(kPreviewButton) + "drag " + std::to_string(kReducedView) + " " + std::to_string(centreX) + " " + std::to_string(centreY) + " " +
          std::to_string(centreX + dx) + " " + std::to_string(centreY + dy) + "\nwait 200\n" +
          pixelsStep(kSourceView, file("after.ppm")) + pixelsStep(kResultView, file("result.ppm")) +
          showStep(kPreviewButton) + "shot " + file("dragged.bmp") + "\n",
      defaultOptions(dovrak));
  EXPECT_TRUE(run.startingWith("message: ").empty());
  EXPECT_EQ(run.startingWith("control 412: "),
            (std::vector<std::string>{"control 412: disabled '&Preview'", "control 412: enabled '&Preview'"}));

  const Pixels before = readNetpbm(file("before.ppm")), after = readNetpbm(file("after.ppm"));
  const Region from = locate(photo.pixels, before), to = locate(photo.pixels, after);
  ASSERT_GE(from.left, 0);
  ASSERT_GE(to.left, 0) << "the source view does not show the photograph after the drag";
  // The region moves by the drag scaled up to the image, to a pixel or two.
  EXPECT_NEAR(to.left - from.left, dx * fit.scale, 2.0);
  EXPECT_NEAR(to.top - from.top, dy * fit.scale, 2.0);
  // The result view keeps the result of the old region until Preview.
  EXPECT_EQ(readNetpbm(file("result.ppm")), tessaryRegion(dovrak, photo, from));
  keepPicture(file("dragged.bmp"), "preview_dovrak_dragged");
}

TEST(WinePreview, TooLittleMemoryShowsTheTwoLinesAndDisablesPreview) {
  const NativePlugin dovrak(nativePlugins + "/libdovrak.so");
  ASSERT_TRUE(dovrak.opened());
  const Photograph photo(3);
  const auto file = [&](const char* name) { return photo.dir.path(name); };
  std::vector<std::string> options = defaultOptions(dovrak);
  // Three quarters of 133,332 is 99,999: one byte short of a preview.
  options.insert(options.end(), {"--memory", "133332"});
  const WinhostResult run =
      runDialog(windowsPlugins + "/dovrak.dll", photo,
                pixelsStep(kReducedView, file("reduced.ppm")) + pixelsStep(kSourceView, file("source.ppm")) +
                    showStep(kPreviewButton) + clickStep(kPreviewButton) + pixelsStep(kResultView, file("result.ppm")) +
                    "shot " + file("nomemory.bmp") + "\n",
                options);
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_TRUE(run.startingWith("message: ").empty());
  EXPECT_EQ(run.startingWith("control 412: "), std::vector<std::string>{"control 412: disabled '&Preview'"});

  // Text only from 10,10: a line from row 10 and another from row 30.
  const Pixels reduced = readNetpbm(file("reduced.ppm"));
  ASSERT_GT(reduced.height, 60);
  EXPECT_TRUE(allBackground(reduced, 0, 0, reduced.width, 10));
  EXPECT_TRUE(allBackground(reduced, 0, 0, 10, reduced.height));
  EXPECT_FALSE(allBackground(reduced, 10, 10, reduced.width, 30));
  EXPECT_FALSE(allBackground(reduced, 10, 30, reduced.width, 50));
  EXPECT_TRUE(allBackground(reduced, 0, 60, reduced.width, reduced.height));
  const Pixels source = readNetpbm(file("source.ppm")), result = readNetpbm(file("result.ppm"));
  EXPECT_TRUE(allBackground(source, 0, 0, source.width, source.height));
  EXPECT_TRUE(allBackground(result, 0, 0, result.width, result.height));
  keepPicture(file("nomemory.bmp"), "preview_no_memory");
}

TEST(WinePreview, AnImageSmallerThanTheSourceViewIsShownWholeAndCannotBeDragged) {
  const NativePlugin dovrak(nativePlugins + "/libdovrak.so");
  ASSERT_TRUE(dovrak.opened());
  // 47 columns: the source view's rows are off the four-pixel grid.
  const Region part{180, 100, 47, 50};
  const Photograph photo(3, &part);
  const auto file = [&](const char* name) { return photo.dir.path(name); };
  const WinhostResult run = runDialog(
      windowsPlugins + "/dovrak.dll", photo,
      "drag " + std::to_string(kReducedView) + " 23 25 5 5\nwait 200\n" + pixelsStep(kSourceView, file("source.ppm")) +
          clickStep(kPreviewButton) + "wait 200\n" + pixelsStep(kResultView, file("result.ppm")) + "shot " +
          file("small.bmp") + "\n",
      defaultOptions(dovrak));
  EXPECT_TRUE(run.startingWith("message: ").empty());

  // The whole image at the view's top-left, the rest of the view empty.
  const Region whole{0, 0, part.width, part.height};
  const Pixels source = readNetpbm(file("source.ppm")), result = readNetpbm(file("result.ppm"));
  ASSERT_GT(source.width, part.width);
  ASSERT_GT(source.height, part.height);
  EXPECT_EQ(screenPixels(source, whole), screenPixels(photo.pixels, whole));
  EXPECT_TRUE(allBackground(source, part.width, 0, source.width, source.height));
  EXPECT_TRUE(allBackground(source, 0, part.height, source.width, source.height));
  // The preview filters the whole image, as tessary does.
  EXPECT_EQ(screenPixels(result, whole), tessaryRegion(dovrak, photo, whole));
  EXPECT_TRUE(allBackground(result, part.width, 0, result.width, result.height));
  keepPicture(file("small.bmp"), "preview_dovrak_small_image");
}

// ostrum lays a ramp of light across the whole area; its preview shows its
// part of that ramp, so it is the whole image's result in the region, except
// near the region's border, where the windows (blur 3, smoothing 3 at the
// defaults) reach rows that the preview mirrors.
constexpr int kOstrumBorder = 8;

// One effect's preview on the photograph against tessary on the same region.
void expectPreviewLikeTessary(const std::string& name, const Photograph& photo) {
  SCOPED_TRACE(name);
  const NativePlugin plugin(nativePlugins + "/lib" + name + ".so");
  ASSERT_TRUE(plugin.opened());
  const std::string source = photo.dir.path(name + "_source.ppm"), result = photo.dir.path(name + "_result.ppm");
  const WinhostResult run =
      runDialog(windowsPlugins + "/" + name + ".dll", photo,
                clickStep(kPreviewButton) + "wait 200\n" + pixelsStep(kSourceView, source) + pixelsStep(kResultView, result),
                defaultOptions(plugin));
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_TRUE(run.startingWith("message: ").empty()) << run.startingWith("message: ")[0];
  ASSERT_TRUE(fileExists(source) && fileExists(result)) << "the dialog did not open";
  const Region region = locate(photo.pixels, readNetpbm(source));
  ASSERT_GE(region.left, 0) << "the source view shows no part of the photograph";
  const Pixels preview = readNetpbm(result);
  if (name != "ostrum") {
    EXPECT_EQ(preview, tessaryRegion(plugin, photo, region));
    return;
  }
  const Region inner = inset(region, kOstrumBorder);
  const Region innerOfView = inset({0, 0, region.width, region.height}, kOstrumBorder);
  EXPECT_EQ(screenPixels(preview, innerOfView), screenPixels(tessaryImage(plugin, photo, nullptr), inner));
}

TEST(WinePreview, EveryEffectsPreviewMatchesTessaryOnTheSameRegion) {
  const Photograph photo(3);
  for (const std::string& name : nativePluginNames()) expectPreviewLikeTessary(name, photo);
}

}  // namespace
}  // namespace tessary::e2e
