// The tessary command line with real photographs' files: metadata read back
// through libvips' header API and libexif, formats, batches, pipes, FIFOs,
// and where outputs may go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {
namespace {

const std::string tessary = TESSARY_PROGRAM;
// Literal concatenation builds a single environment entry that limits plug-in lookup to the
// probe's folder.
const std::vector<std::string> probeOnly = {"TESSARY_PLUGIN_PATH=" PROBE_DIRECTORY};

// Puts the program path in front of the arguments and runs it with only the probe plug-in visible.
CommandResult tessaryRun(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), tessary);
  return runCommand(arguments, probeOnly);
}

// A shell command line, for pipes.
CommandResult shellRun(const std::string& line) { return runCommand({"/bin/sh", "-c", line}, probeOnly); }

// Owns one reference to a VipsImage and drops it with g_object_unref when destroyed or reset.
// Copying is deleted so that two owners never drop the same reference.
class VipsImageRef {
 public:
  explicit VipsImageRef(VipsImage* image = nullptr) : image_(image) {}
  ~VipsImageRef() {
    if (image_ != nullptr) g_object_unref(image_);
  }
  VipsImageRef(const VipsImageRef&) = delete;
  VipsImageRef& operator=(const VipsImageRef&) = delete;
  VipsImage* get() const { return image_; }
  // Takes ownership of the new image after releasing the one held.
  void reset(VipsImage* image) {
    if (image_ != nullptr) g_object_unref(image_);
    image_ = image;
  }

 private:
  VipsImage* image_;
};

void startVips() {
  // A function-local static is initialised once per process, so VIPS_INIT runs once and later
  // calls only recheck its stored result.
  static const bool started = VIPS_INIT("cli_files_test") == 0;
  ASSERT_TRUE(started);
}

VipsImage* fromPixels(const Pixels& pixels) {
  // Copies the bytes into a new uchar image, then tags a copy sRGB for 3 or more channels and B_W
  // otherwise. The untyped image's reference is dropped, and the caller owns the typed one.
  VipsImage* memory = vips_image_new_from_memory_copy(pixels.data.data(), pixels.data.size(), pixels.width,
                                                      pixels.height, pixels.channels, VIPS_FORMAT_UCHAR);
  VipsImage* typed = nullptr;
  vips_copy(memory, &typed, "interpretation", pixels.channels >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W,
            nullptr);
  g_object_unref(memory);
  return typed;
}

Pixels toPixels(VipsImage* image) {
  std::size_t size = 0;
  // Writes the image into one contiguous buffer. The copy is capped at the Pixels' size so a
  // longer buffer cannot overrun it, and the buffer is then freed with g_free.
  void* data = vips_image_write_to_memory(image, &size);
  Pixels pixels(image->Xsize, image->Ysize, image->Bands);
  std::memcpy(pixels.data.data(), data, std::min(size, pixels.data.size()));
  g_free(data);
  return pixels;
}

Pixels decoded(const std::string& path) {
  // Decodes any format libvips can load. On failure it records a test failure with libvips' error
  // text and returns default Pixels, so the comparison that follows fails rather than crashing.
  VipsImageRef image(vips_image_new_from_file(path.c_str(), nullptr));
  EXPECT_NE(image.get(), nullptr) << vips_error_buffer();
  return image.get() == nullptr ? Pixels() : toPixels(image.get());
}

Pixels withoutAlpha(const Pixels& pixels) {
  // Only 4 or 2 channels count as having alpha: the last channel is dropped, so RGBA becomes RGB
  // and grey-with-alpha becomes grey. Any other count comes back unchanged.
  if (pixels.channels != 4 && pixels.channels != 2) return pixels;
  Pixels colours(pixels.width, pixels.height, pixels.channels - 1);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      for (int c = 0; c < colours.channels; ++c) colours.at(x, y, c) = pixels.at(x, y, c);
    }
  }
  return colours;
}

std::string blobOf(VipsImage* image, const char* name) {
  const void* data = nullptr;
  std::size_t length = 0;
  // Empty when the field is absent (typeof 0) or cannot be read as a blob, so a missing profile
  // compares unequal to a real one.
  if (vips_image_get_typeof(image, name) == 0 || vips_image_get_blob(image, name, &data, &length) != 0) return "";
  return std::string(static_cast<const char*>(data), length);
}

// A colour profile that is not the one a library would put in by itself.
std::string displayP3Profile() {
  VipsBlob* blob = nullptr;
  // Loads the profile libvips has under the name "p3" and copies its bytes before releasing the
  // blob. An empty result means the load failed, which the test asserts against.
  if (vips_profile_load("p3", &blob, nullptr) != 0) return "";
  std::size_t length = 0;
  const void* data = vips_blob_get(blob, &length);
  std::string bytes(static_cast<const char*>(data), length);
  vips_area_unref(reinterpret_cast<VipsArea*>(blob));
  return bytes;
}

// The EXIF orientation of a file as libexif reads it; 0 when it has none.
int exifOrientation(const std::string& path) {
  ExifData* exif = exif_data_new_from_file(path.c_str());
  // A file with no EXIF block gives null, reported as orientation 0.
  if (exif == nullptr) return 0;
  int orientation = 0;
  if (ExifEntry* entry = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
    // The short is read in the file's own byte order, so both Intel and Motorola EXIF give the
    // same number.
    orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
  }
  exif_data_unref(exif);
  return orientation;
}

// libvips keeps resolution in pixels per millimetre, so 300 dpi is 300 / 25.4 ≈ 11.81.
const double dotsPerMillimetre300 = 300 / 25.4;

// A camera's JPEG: turned by EXIF orientation 6, with a profile, XMP and
// 300 dots per inch.
void writeCameraJpeg(const std::string& path, const Pixels& pixels, const std::string& profile, const std::string& xmp) {
  VipsImageRef image(fromPixels(pixels));
  VipsImage* resolved = nullptr;
  // vips_copy returns a new image with the resolution set, and reset swaps it in so the metadata
  // below lands on that copy.
  vips_copy(image.get(), &resolved, "xres", dotsPerMillimetre300, "yres", dotsPerMillimetre300, nullptr);
  image.reset(resolved);
  vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, profile.data(), profile.size());
  vips_image_set_blob_copy(image.get(), VIPS_META_XMP_NAME, xmp.data(), xmp.size());
  vips_image_set_int(image.get(), VIPS_META_ORIENTATION, 6);
  ASSERT_EQ(vips_image_write_to_file(image.get(), path.c_str(), "Q", 95, nullptr), 0) << vips_error_buffer();
}

TEST(CliMetadata, ACameraJpegComesOutUprightWithItsProfileXmpAndResolution) {
  startVips();
  ScratchDirectory dir;
  const std::string profile = displayP3Profile();
  ASSERT_FALSE(profile.empty());
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/></rdf:RDF></x:xmpmeta>";
  // The stored picture is 40 wide and 24 high; orientation 6 is what makes a viewer show it
  // turned.
  writeCameraJpeg(dir.path("camera.jpg"), testPattern(40, 24, 3), profile, xmp);
  ASSERT_EQ(exifOrientation(dir.path("camera.jpg")), 6);

  // The same camera JPEG goes out as four formats, and each must carry the profile byte for byte
  // plus the XMP text.
  for (const char* output : {"out.jpg", "out.png", "out.webp", "out.tif"}) {
    SCOPED_TRACE(output);
    const CommandResult run = tessaryRun({"apply", "probe", dir.path("camera.jpg"), dir.path(output)});
    ASSERT_EQ(run.status, 0) << run.err;
    VipsImageRef result(vips_image_new_from_file(dir.path(output).c_str(), nullptr));
    ASSERT_NE(result.get(), nullptr);
    // Orientation 6: the stored picture is turned a quarter clockwise to be seen.
    EXPECT_EQ(result.get()->Xsize, 24);
    EXPECT_EQ(result.get()->Ysize, 40);
    EXPECT_EQ(blobOf(result.get(), VIPS_META_ICC_NAME), profile);
    // WebP output is not checked for resolution.
    if (std::string(output) != "out.webp") {
      EXPECT_NEAR(result.get()->Xres, dotsPerMillimetre300, 0.01);
    }
    EXPECT_NE(blobOf(result.get(), VIPS_META_XMP_NAME).find("dc:format=\"image/jpeg\""), std::string::npos);
  }
  // Once the pixels are turned upright, the JPEG says orientation 1, so a viewer does not turn
  // them a second time.
  EXPECT_EQ(exifOrientation(dir.path("out.jpg")), 1);

  // --no-rotate keeps the stored layout, the orientation tag and the profile: the output stays 40
  // wide and still says 6.
  const CommandResult kept = tessaryRun({"apply", "probe", dir.path("camera.jpg"), dir.path("kept.jpg"), "--no-rotate"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(exifOrientation(dir.path("kept.jpg")), 6);
  VipsImageRef stored(vips_image_new_from_file(dir.path("kept.jpg").c_str(), nullptr));
  EXPECT_EQ(stored.get()->Xsize, 40);
  EXPECT_EQ(blobOf(stored.get(), VIPS_META_ICC_NAME), profile);
}

TEST(CliMetadata, TurningUprightMovesThePixelsAsTheOrientationSays) {
  startVips();
  ScratchDirectory dir;
  // Lossless: a TIFF carrying orientation 6.
  const Pixels stored = testPattern(30, 20, 3);
  VipsImageRef image(fromPixels(stored));
  vips_image_set_int(image.get(), VIPS_META_ORIENTATION, 6);
  ASSERT_EQ(vips_image_write_to_file(image.get(), dir.path("turned.tif").c_str(), nullptr), 0) << vips_error_buffer();
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("turned.tif"), dir.path("out.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Upright pixel (x, y) is stored pixel (y, H - 1 - x): the top row seen is
  // the stored left column read upwards.
  Pixels upright(20, 30, 3);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 20; ++x) {
      for (int c = 0; c < 3; ++c) upright.at(x, y, c) = stored.at(y, 19 - x, c);
    }
  }
  // The probe's output is compared with the probe applied to the hand-turned pixels, so only the
  // turning can differ.
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(upright, ProbeSettings{}));
}

TEST(CliFormats, WebpGifAndCmykJpegAreRead) {
  startVips();
  ScratchDirectory dir;
  const Pixels input = testPattern(26, 18, 3);
  VipsImageRef image(fromPixels(input));
  // Lossless WebP returns the exact pixels, so the comparison below can be exact.
  ASSERT_EQ(vips_image_write_to_file(image.get(), dir.path("in.webp").c_str(), "lossless", TRUE, nullptr), 0);
  ASSERT_EQ(vips_image_write_to_file(image.get(), dir.path("in.gif").c_str(), nullptr), 0) << vips_error_buffer();

  const CommandResult webp = tessaryRun({"apply", "probe", dir.path("in.webp"), dir.path("webp.png")});
  ASSERT_EQ(webp.status, 0) << webp.err;
  EXPECT_EQ(readPng(dir.path("webp.png")), probeResult(input, ProbeSettings{}));

  const CommandResult gif = tessaryRun({"apply", "probe", dir.path("in.gif"), dir.path("gif.png")});
  ASSERT_EQ(gif.status, 0) << gif.err;
  // The GIF keeps fewer colours: the reference starts from what it holds.
  EXPECT_EQ(withoutAlpha(readPng(dir.path("gif.png"))), probeResult(withoutAlpha(decoded(dir.path("in.gif"))), ProbeSettings{}));

  // Two frames: the first is filtered, with a notice.
  const Pixels twoFrames = testPattern(26, 36, 3, 5);
  VipsImageRef animation(fromPixels(twoFrames));
  // page-height 18 splits the 36-row image into two 18-row frames. The output's height of 18 shows
  // that only the first frame went through.
  vips_image_set_int(animation.get(), "page-height", 18);
  ASSERT_EQ(vips_image_write_to_file(animation.get(), dir.path("two.gif").c_str(), nullptr), 0) << vips_error_buffer();
  const CommandResult first = tessaryRun({"apply", "probe", dir.path("two.gif"), dir.path("first.png")});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "tessary: " + dir.path("two.gif") + ": only the first of its 2 frames is filtered\n");
  EXPECT_EQ(readPng(dir.path("first.png")).height, 18);

  // CMYK with and without its own profile.
  VipsImage* cmyk = nullptr;
  // Exports through the CMYK profile libvips has under the name "cmyk", and the assert checks that
  // the result really is CMYK before it is written.
  ASSERT_EQ(vips_icc_export(image.get(), &cmyk, "output_profile", "cmyk", nullptr), 0) << vips_error_buffer();
  VipsImageRef cmykImage(cmyk);
  ASSERT_EQ(vips_image_get_interpretation(cmyk), VIPS_INTERPRETATION_CMYK);
  ASSERT_EQ(vips_image_write_to_file(cmyk, dir.path("profiled.jpg").c_str(), nullptr), 0) << vips_error_buffer();
  // Without its ICC field, and written with strip, bare.jpg has no profile of its own, so tessary
  // must name the standard-profile route in its notice.
  vips_image_remove(cmyk, VIPS_META_ICC_NAME);
  ASSERT_EQ(vips_image_write_to_file(cmyk, dir.path("bare.jpg").c_str(), "strip", TRUE, nullptr), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"profiled.jpg", "CMYK converted to RGB through its colour profile"},
      {"bare.jpg", "CMYK converted to RGB through a standard CMYK profile"},
  };
  for (const auto& [name, notice] : cases) {
    const CommandResult run = tessaryRun({"apply", "probe", dir.path(name), dir.path(name + ".png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "tessary: " + dir.path(name) + ": " + notice + "\n");
    const Pixels rgb = readPng(dir.path(name + ".png"));
    EXPECT_EQ(rgb.channels, 3);
    // The colours come back near the original's (CMYK and JPEG lose a little).
    int far = 0;
    const Pixels expected = probeResult(input, ProbeSettings{});
    // Counts bytes more than 40 away from the reference. For 26 × 18 × 3 = 1404 bytes, fewer than
    // 140 may be that far.
    for (std::size_t i = 0; i < rgb.data.size(); ++i) far += std::abs(rgb.data[i] - expected.data[i]) > 40;
    EXPECT_LT(far, static_cast<int>(rgb.data.size() / 10)) << name;
  }
}

TEST(CliBatch, OneBadFileInThreeLeavesTwoOutputsAndASummary) {
  ScratchDirectory dir;
  mkdir(dir.path("in").c_str(), 0755);
  mkdir(dir.path("out").c_str(), 0755);
  const Pixels a = testPattern(12, 10, 3, 1), c = testPattern(14, 9, 1, 2);
  writePng(dir.path("in/a.png"), a);
  // A text file under a .png name makes the middle image unreadable while the other two are valid.
  writeFile(dir.path("in/b.png"), "not a picture");
  writePng(dir.path("in/c.png"), c);
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in/a.png"), dir.path("in/b.png"),
                                        dir.path("in/c.png"), "-o", dir.path("out"), "-j", "2"});
  // With two jobs the good images are still written. The run ends with status 3, and a summary
  // line counts and names the failed file.
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("tessary: cannot read " + dir.path("in/b.png") + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("tessary: 1 of 3 images failed: " + dir.path("in/b.png") + "\n"), std::string::npos) << run.err;
  EXPECT_EQ(readPng(dir.path("out/a.png")), probeResult(a, ProbeSettings{}));
  EXPECT_EQ(readPng(dir.path("out/c.png")), probeResult(c, ProbeSettings{}));
  EXPECT_FALSE(fileExists(dir.path("out/b.png")));

  // Without -o, --suffix and --format put each output beside its input: in/a.png becomes
  // in/a-probe.tif.
  const CommandResult beside =
      tessaryRun({"apply", "probe", dir.path("in/a.png"), dir.path("in/c.png"), "--suffix", "-probe", "--format", "tif"});
  ASSERT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(fileExists(dir.path("in/a-probe.tif")));
  EXPECT_TRUE(fileExists(dir.path("in/c-probe.tif")));
}

TEST(CliLargeImages, RowsBeyondWhatARunKeepsInMemoryWaitInATemporaryFile) {
  ScratchDirectory dir, temporary;
  // 1800 × 1700 × 3 = 9,180,000 bytes of rows.
  const Pixels input = testPattern(1800, 1700, 3);  // 9 MB of rows: more than a run keeps in memory
  writePng(dir.path("in.png"), input);
  std::vector<std::string> environment = probeOnly;
  environment.push_back("TMPDIR=" + temporary.path());
  const CommandResult run = runCommand({tessary, "apply", "probe", dir.path("in.png"), dir.path("out.png")}, environment);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, ProbeSettings{}));
  // TMPDIR points at an empty scratch folder, so any leftover temporary file would show up here.
  EXPECT_TRUE(temporary.files().empty());  // the temporary file goes with the run

  const std::string missing = dir.path("no-such-folder");
  // A TMPDIR that does not exist makes the run fail with status 3 before any output file is
  // created.
  environment.back() = "TMPDIR=" + missing;
  const CommandResult refused =
      runCommand({tessary, "apply", "probe", dir.path("in.png"), dir.path("refused.png")}, environment);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "tessary: cannot create a temporary file in " + missing + ": No such file or directory\n");
  EXPECT_FALSE(fileExists(dir.path("refused.png")));
}

TEST(CliPipes, StandardInputToStandardOutputEqualsFileToFile) {
  ScratchDirectory dir;
  const Pixels input = testPattern(33, 21, 3);
  writePng(dir.path("in.png"), input);
  // A cat on each side makes tessary's standard input and output pipes rather than files, and '-'
  // names each of them.
  const CommandResult piped = shellRun("cat '" + dir.path("in.png") + "' | '" + tessary + "' apply probe - - | cat > '" +
                                       dir.path("piped.png") + "'");
  ASSERT_EQ(piped.status, 0) << piped.err;
  const CommandResult files = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("files.png")});
  ASSERT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(readPng(dir.path("piped.png")), readPng(dir.path("files.png")));
  EXPECT_EQ(readPng(dir.path("piped.png")), probeResult(input, ProbeSettings{}));

  const CommandResult asTiff =
      shellRun("'" + tessary + "' apply probe - - --format=tif < '" + dir.path("in.png") + "' > '" + dir.path("o.tif") + "'");
  ASSERT_EQ(asTiff.status, 0) << asTiff.err;
  // "II" opens a little-endian TIFF file.
  EXPECT_EQ(readFile(dir.path("o.tif")).substr(0, 2), "II");
}

TEST(CliPipes, AFifoIsReadAndWritten) {
  ScratchDirectory dir;
  const Pixels input = testPattern(19, 23, 1);
  writePng(dir.path("in.png"), input);
  const std::string bytes = readFile(dir.path("in.png"));
  // Opening a FIFO waits for its other end, so a writer thread and a reader thread run alongside
  // tessary. Without them the run would block.
  ASSERT_EQ(mkfifo(dir.path("fifo-in").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.path("fifo-out.png").c_str(), 0600), 0);
  std::thread writer([&] { writeFile(dir.path("fifo-in"), bytes); });
  std::string written;
  std::thread reader([&] { written = readFile(dir.path("fifo-out.png")); });
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("fifo-in"), dir.path("fifo-out.png")});
  writer.join();
  reader.join();
  ASSERT_EQ(run.status, 0) << run.err;
  writeFile(dir.path("out.png"), written);
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, ProbeSettings{}));
  struct stat status {};
  ASSERT_EQ(stat(dir.path("fifo-out.png").c_str(), &status), 0);
  // The output is still a FIFO, so tessary wrote into it rather than putting a new file in its
  // place.
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(CliArguments, ValuesOutsideAControlsRangeNameTheRange) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 10, 3));
  const std::string in = dir.path("in.png"), out = dir.path("out.png");
  // 99999999999 does not fit an int, yet the message repeats it as given. The name passed to --set
  // in lower case is matched and shown as "Row Pause".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--s1", "51"}, "probe: --s1 \"Brightness\" must lie between -50 and 50, not 51"},
      {{"--s1=99999999999"}, "probe: --s1 \"Brightness\" must lie between -50 and 50, not 99999999999"},
      {{"--s3", "-1"}, "probe: --s3 \"Row Pause\" must lie between 0 and 25, not -1"},
      {{"--set", "row pause=26"}, "probe: --set \"Row Pause\" must lie between 0 and 25, not 26"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> arguments = {"apply", "probe", in, out};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CommandResult run = tessaryRun(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tessary: " + message + "\n");
  }
  const CommandResult scaling = tessaryRun({"apply", "probetexture", in, out, "--scaling", "20"});
  EXPECT_EQ(scaling.status, 2);
  EXPECT_EQ(scaling.err, "tessary: --scaling must lie between 50 and 200, not 20\n");
  const CommandResult texture = tessaryRun({"apply", "probetexture", in, out, "--texture", "bricks"});
  EXPECT_EQ(texture.status, 2);
  EXPECT_EQ(texture.err, "tessary: probetexture: no texture 'bricks' (choices: brick, burlap, canvas, sandstone, or a TIFF file)\n");
  // None of the refused runs may create the output.
  EXPECT_FALSE(fileExists(out));
}

TEST(CliArguments, InlineValuesAndTheEndOfOptions) {
  ScratchDirectory dir;
  const Pixels input = testPattern(12, 10, 3);
  writePng(dir.path("-in.png"), input);
  // Relative names beginning with '-' after '--', run inside the folder.
  const CommandResult inside = shellRun("cd '" + dir.path() + "' && '" + tessary +
                                        "' apply probe --s1=-7 --set=pattern=negative -- -in.png -out.png");
  ASSERT_EQ(inside.status, 0) << inside.err;
  ProbeSettings negative;
  negative.brightness = -7;
  negative.pattern = 1;
  EXPECT_EQ(readPng(dir.path("-out.png")), probeResult(input, negative));
  // A flag given an inline value is a usage error, status 2.
  const CommandResult flag = tessaryRun({"apply", "probe", dir.path("-in.png"), dir.path("x.png"), "--grey=yes"});
  EXPECT_EQ(flag.status, 2);
  EXPECT_EQ(flag.err, "tessary: --grey takes no value\n");
}

// The documented exit statuses: 0 done, 1 stopped, 2 usage, 3 image file.
TEST(CliExitStatus, EachCaseEndsWithItsStatusAndMessage) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 10, 1));
  mkdir(dir.path("folder").c_str(), 0755);
  const std::string in = dir.path("in.png");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    // An empty errStart means the case prints only to standard output, as --help and --version do.
    std::string errStart;  // the start of what is printed on stderr ("" for nothing)
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, ""},
      {{"--version"}, 0, ""},
      {{"apply", "--help"}, 0, ""},
      {{"list", "--help"}, 0, ""},
      {{"demo", "--help"}, 0, ""},
      {{"apply", "probe", in, dir.path("out.png"), "--memory", "lots"}, 2, "tessary: --memory needs a number, not 'lots'"},
      {{"apply", "probe", in, dir.path("out.png"), "--memory", "-1"}, 2, "tessary: --memory must lie between 0 and"},
      {{"frobnicate"}, 2, "tessary: unknown command 'frobnicate'"},
      {{}, 2, "tessary: a command is needed"},
      {{"apply", "probe", in, dir.path("folder")}, 3, "tessary: cannot write " + dir.path("folder") + ": it is a folder"},
      {{"apply", "probe", in, dir.path("no/such/out.png")}, 3,
       "tessary: cannot write " + dir.path("no/such/out.png") + ": the folder " + dir.path("no/such") + " does not exist"},
      // The output is checked before the input is read.
      {{"apply", "probe", dir.path("missing.png"), dir.path("no/out.png")}, 3, "tessary: cannot write " + dir.path("no/out.png")},
      {{"apply", "probe", dir.path("missing.png"), dir.path("out.png")}, 3, "tessary: cannot read " + dir.path("missing.png")},
  };
  for (const Case& c : cases) {
    const CommandResult run = tessaryRun(c.arguments);
    // The last argument names the case in failure messages.
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
    EXPECT_EQ(run.status, c.status) << shown << ": " << run.err;
    if (c.errStart.empty()) {
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_FALSE(run.out.empty()) << shown;
    } else {
      // rfind from position 0 is a prefix test: the error must begin with errStart.
      EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << shown << ": " << run.err;
    }
  }
  // No refused case may leave an output in the folder. The last run, with --memory 1000, succeeds.
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"folder", "in.png"}));
  EXPECT_EQ(tessaryRun({"apply", "probe", in, dir.path("out.png"), "--memory", "1000"}).status, 0);
}

TEST(CliExitStatus, APlugInAskingForPixelsOutsideTheImageStopsWithOne) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 10, 3));
  // This pattern makes the probe ask for pixels outside the image, which stops the run with status
  // 1 and leaves no output.
  const CommandResult run =
      tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--set", "pattern=beyond the image"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessary: probe: the plug-in asked for pixels outside the image\n");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"in.png"});
}

// Sets the immutable flag on a file for the guard's lifetime: not even root
// may then replace or remove it, so renaming onto it fails.
class ImmutableFile {
 public:
  // Opened read-only only to get and set the inode flags. set_ stays false if any step fails, and
  // the test then skips.
  explicit ImmutableFile(const std::string& path) : descriptor_(open(path.c_str(), O_RDONLY)) {
    int flags = 0;
    if (descriptor_ < 0 || ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) != 0) return;
    flags |= FS_IMMUTABLE_FL;
    set_ = ioctl(descriptor_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  // Clears only the flag this guard set, so the file can be removed again afterwards.
  ~ImmutableFile() {
    int flags = 0;
    if (set_ && ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(descriptor_, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor_ >= 0) close(descriptor_);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool isSet() const { return set_; }

 private:
  int descriptor_;
  bool set_ = false;
};

// An output file that cannot be replaced: every check passes and the image
// is written in full beside it; only the final rename onto it fails.
TEST(CliExitStatus, AFailedFinalRenameLeavesNothingAndEndsWithThree) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 12, 1));
  writeFile(dir.path("out.png"), "old");
  const ImmutableFile immutable(dir.path("out.png"));
  if (!immutable.isSet()) {
    GTEST_SKIP() << "the immutable flag cannot be set here (needs CAP_LINUX_IMMUTABLE and a file system that keeps it)";
  }
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png")});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "tessary: cannot write " + dir.path("out.png") + ": " + std::strerror(EPERM) + "\n");
  // The old contents survive, and no temporary file is left beside them.
  EXPECT_EQ(readFile(dir.path("out.png")), "old");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"in.png", "out.png"}));  // no temporary file left
}

// A name longer than a folder entry may be passes every check made before
// the run; only giving the finished file its name fails.
TEST(CliExitStatus, ANameTheFolderCannotHoldFailsWhenTheFileIsNamedAndLeavesNothing) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 12, 1));
  // 300 'o' characters plus ".png" make a 304-byte name, longer than the 255-byte name limit
  // common to Linux file systems.
  const std::string out = dir.path(std::string(300, 'o') + ".png");
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), out});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "tessary: cannot write " + out + ": " + std::strerror(ENAMETOOLONG) + "\n");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"in.png"});
}

// The input comes through a FIFO: once tessary opens it, every check of the
// output has passed, and a folder then takes the output's name before the
// image arrives.
TEST(CliExitStatus, AFolderTakingTheOutputsNameDuringTheRunEndsWithThree) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 12, 1));
  const std::string bytes = readFile(dir.path("in.png"));
  ASSERT_EQ(mkfifo(dir.path("fifo-in").c_str(), 0600), 0);
  std::thread writer([&] {
    // Without a reader the open fails at once; tessary opens its input within seconds.
    int fifo = -1;
    // A non-blocking write-only open of a FIFO fails with ENXIO while no reader has it open. The
    // thread polls every 10 ms, for up to 60 seconds, until tessary opens its input.
    for (int waited = 0; waited < 60000; waited += 10) {
      fifo = open(dir.path("fifo-in").c_str(), O_WRONLY | O_NONBLOCK);
      if (fifo >= 0 || errno != ENXIO) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fifo < 0) return;
    // Clears O_NONBLOCK so the writes below block until tessary reads, rather than failing when
    // the pipe is full.
    fcntl(fifo, F_SETFL, 0);
    // The folder appears only after tessary has opened its input, so it comes after the output
    // checks but before any byte of the image is sent.
    mkdir(dir.path("out.png").c_str(), 0755);
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = write(fifo, bytes.data() + sent, bytes.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    close(fifo);
  });
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("fifo-in"), dir.path("out.png")});
  writer.join();
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "tessary: cannot write " + dir.path("out.png") + ": " + std::strerror(EISDIR) + "\n");
  // The folder is left in place, and no temporary file is left beside it.
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"fifo-in", "in.png", "out.png"}));
}

TEST(CliOutput, WritingOverAFileKeepsItsModeAndWritesThroughASymbolicLink) {
  ScratchDirectory dir;
  const Pixels input = testPattern(11, 9, 3);
  writePng(dir.path("in.png"), input);
  writeFile(dir.path("target.png"), "old");
  chmod(dir.path("target.png").c_str(), 0640);
  // A relative link target, resolved inside the scratch folder.
  ASSERT_EQ(symlink("target.png", dir.path("link.png").c_str()), 0);
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("link.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat status {};
  // lstat looks at the link itself: it must still be a link, with the new image written to its
  // target.
  ASSERT_EQ(lstat(dir.path("link.png").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ASSERT_EQ(stat(dir.path("target.png").c_str(), &status), 0);
  // The replaced target keeps 0640 rather than taking the default mode for new files.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(readPng(dir.path("target.png")), probeResult(input, ProbeSettings{}));

  // Over its own input: the mode stays too.
  chmod(dir.path("in.png").c_str(), 0600);
  // Input and output are the same file, so the input must be fully read before the output takes
  // its name.
  ASSERT_EQ(tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("in.png")}).status, 0);
  ASSERT_EQ(stat(dir.path("in.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(readPng(dir.path("in.png")), probeResult(input, ProbeSettings{}));
}

}  // namespace
}  // namespace tessary::e2e
