// The tessary command line end to end: real files in, real files out, the
// probe plug-in loaded from its library as any plug-in is.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <sys/stat.h>

#include <cstdio>

#include <jpeglib.h>  // needs FILE declared first

#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {
namespace {

const std::string tessary = TESSARY_PROGRAM;
const std::vector<std::string> probeOnly = {"TESSARY_PLUGIN_PATH=" PROBE_DIRECTORY};

// Puts the program in front of the arguments and hands the probe-only environment to runCommand.
// Only the Ctrl-C test passes an `interruptAfterMs` of its own (2500); every other test keeps the
// default of -1.
CommandResult tessaryRun(std::vector<std::string> arguments, int interruptAfterMs = -1) {
  arguments.insert(arguments.begin(), tessary);
  return runCommand(arguments, probeOnly, interruptAfterMs);
}

// The colour channels of `pixels` (alpha left out).
Pixels colours(const Pixels& pixels) {
  // Grey+alpha and RGBA keep alpha in their last channel, so 2 becomes 1 and 4 becomes 3. Counts 1
  // and 3 have no alpha and stay as they are.
  const int channels = pixels.channels == 2 || pixels.channels == 4 ? pixels.channels - 1 : pixels.channels;
  Pixels out(pixels.width, pixels.height, channels);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      // Copies only the first `channels` samples of each pixel, so the alpha sample, which comes
      // last, is dropped.
      for (int c = 0; c < channels; ++c) out.at(x, y, c) = pixels.at(x, y, c);
    }
  }
  return out;
}

// The last channel as a one-channel image. The test below calls it only for channel counts 2 and
// 4, where that channel is alpha.
Pixels alphaOf(const Pixels& pixels) {
  Pixels out(pixels.width, pixels.height, 1);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) out.at(x, y, 0) = pixels.at(x, y, pixels.channels - 1);
  }
  return out;
}

// Exact stderr text for the effect's own size refusal. These runs end with status 1, not the usage
// status 2.
const std::string tooSmall =
    "tessary: probe: The image or selection to be filtered is too small. Please choose a larger image or selection.\n";
const std::string sameColours =
    "tessary: probe: This effect uses the foreground and background colors. Since they are the same, all details in "
    "the image will be lost. Please ensure that the foreground and background colors are different.\n";

TEST(CliApply, FiltersGreyGreyAlphaRgbAndRgbaKeepingAlpha) {
  for (int channels : {1, 2, 3, 4}) {
    SCOPED_TRACE(channels);
    ScratchDirectory dir;
    const Pixels input = testPattern(21, 17, channels);
    writePng(dir.path("in.png"), input);
    const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Pixels output = readPng(dir.path("out.png"));
    ASSERT_EQ(output.channels, channels);
    // The expected result is the probe applied to the colours alone. Alpha is then checked
    // separately, for the even channel counts, to come through unchanged.
    EXPECT_EQ(colours(output), probeResult(colours(input), ProbeSettings{}));
    if (channels % 2 == 0) {
      EXPECT_EQ(alphaOf(output), alphaOf(input));
    }
  }
}

TEST(CliApply, ControlsBySliderLabelAndListEntryText) {
  ScratchDirectory dir;
  const Pixels input = testPattern(20, 12, 3);
  writePng(dir.path("in.png"), input);
  ProbeSettings negative;
  negative.brightness = -7;
  negative.pattern = 1;
  // Three spellings of one setting: slider numbers, --set with a case-insensitive label and list
  // entry text, and a mix of both forms. Each must produce the same image as brightness -7 with
  // pattern 1.
  const std::vector<std::vector<std::string>> sameSettings = {
      {"--s1", "-7", "--s2", "1"},
      {"--set", "BRIGHTNESS=-7", "--set", "pattern=negative"},
      {"--set", "Pattern=1", "--s1", "-7"},
  };
  for (const auto& options : sameSettings) {
    std::vector<std::string> arguments = {"apply", "probe", dir.path("in.png"), dir.path("out.png")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CommandResult run = tessaryRun(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, negative));
  }
}

TEST(CliApply, HostColoursReachTheEffect) {
  ScratchDirectory dir;
  const Pixels input = testPattern(16, 16, 3);
  writePng(dir.path("in.png"), input);
  // The foreground is given with a leading '#' and the background without one, in upper-case hex.
  // Both forms must reach the effect as the same three bytes.
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--set",
                                        "pattern=two colours", "--fg", "#102030", "--bg", "F0E0D0"});
  ASSERT_EQ(run.status, 0) << run.err;
  ProbeSettings twoColours;
  twoColours.pattern = 2;
  const std::uint8_t fg[3] = {0x10, 0x20, 0x30}, bg[3] = {0xF0, 0xE0, 0xD0};
  std::copy_n(fg, 3, twoColours.foreground);
  std::copy_n(bg, 3, twoColours.background);
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, twoColours));
}

TEST(CliApply, RectFiltersOnlyInsideWithItsOwnBorders) {
  ScratchDirectory dir;
  const Pixels input = testPattern(30, 25, 1);
  writePng(dir.path("in.png"), input);
  // "5,3,12,9" is read as left, top, width and height, as the ProbeSettings fields set below show.
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--rect", "5,3,12,9"});
  ASSERT_EQ(run.status, 0) << run.err;
  ProbeSettings inside;
  inside.left = 5;
  inside.top = 3;
  inside.width = 12;
  inside.height = 9;
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, inside));
}

TEST(CliApply, GreyOptionFiltersRgbAsItsAverage) {
  ScratchDirectory dir;
  const Pixels input = testPattern(12, 10, 3);
  writePng(dir.path("in.png"), input);
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--grey"});
  ASSERT_EQ(run.status, 0) << run.err;
  Pixels grey(12, 10, 1);
  for (int y = 0; y < 10; ++y) {
    // (r + g + b + 2) / 3 is the average rounded up. For example, samples 10, 10 and 11 give 33 /
    // 3 = 11.
    for (int x = 0; x < 12; ++x) grey.at(x, y, 0) = static_cast<std::uint8_t>((input.at(x, y, 0) + input.at(x, y, 1) + input.at(x, y, 2) + 2) / 3);
  }
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(grey, ProbeSettings{}));
}

TEST(CliApply, SixteenBitInputIsRoundedToEightBitsWithANotice) {
  ScratchDirectory dir;
  std::vector<std::uint16_t> samples;
  Pixels reduced(10, 9, 3);
  for (int i = 0; i < 10 * 9 * 3; ++i) {
    // Samples step by 2477 from 129, wrapping at 65536, so they spread over the whole 16-bit
    // range. For sample 129 the formula below gives (129*510 + 65535) / 131070 = 1.
    const auto sample = static_cast<std::uint16_t>((i * 2477 + 129) % 65536);
    samples.push_back(sample);
    // The nearest 8-bit value: sample * 255 / 65535, rounded half up.
    reduced.data[i] = static_cast<std::uint8_t>((static_cast<long>(sample) * 255 * 2 + 65535) / (2 * 65535));
  }
  writePng16(dir.path("in.png"), 10, 9, 3, samples);
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The reduction is reported on stderr, naming the input file, yet the run still ends with status
  // 0.
  EXPECT_EQ(run.err, "tessary: " + dir.path("in.png") + ": 16-bit samples reduced to 8 bits\n");
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(reduced, ProbeSettings{}));
}

TEST(CliApply, PaletteInputIsExpandedToRgb) {
  ScratchDirectory dir;
  // Three palette colours. Pixel (x, y) uses index (x*2 + y) % 3, and `expanded` holds the RGB
  // value the program should read for it.
  const png_color palette[3] = {{10, 200, 30}, {250, 5, 120}, {90, 90, 255}};
  Pixels indexes(13, 9, 1), expanded(13, 9, 3);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) {
      const int index = (x * 2 + y) % 3;
      indexes.at(x, y, 0) = static_cast<std::uint8_t>(index);
      expanded.at(x, y, 0) = palette[index].red;
      expanded.at(x, y, 1) = palette[index].green;
      expanded.at(x, y, 2) = palette[index].blue;
    }
  }
  // The palette PNG is written directly through libpng: 8-bit indexes, colour type palette, no
  // interlace.
  std::FILE* file = std::fopen(dir.path("in.png").c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 13, 9, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 3);
  png_write_info(png, info);
  // `indexes` is one channel, 13 pixels wide, so row y starts at byte y * 13.
  for (int y = 0; y < 9; ++y) png_write_row(png, &indexes.data[static_cast<std::size_t>(y) * 13]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(expanded, ProbeSettings{}));
}

// 32767 pixels across is accepted and filtered. 32768 in either direction is refused with status
// 3, and no output file is left behind.
TEST(CliApply, ImagesUpTo32767PixelsAcrossAreFilteredAndWiderOnesRefused) {
  ScratchDirectory dir;
  const Pixels widest = testPattern(32767, 8, 1);
  writePng(dir.path("widest.png"), widest);
  const CommandResult accepted = tessaryRun({"apply", "probe", dir.path("widest.png"), dir.path("out.png")});
  ASSERT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(widest, ProbeSettings{}));
  // Removing the first output means the later fileExists checks really show that the refused runs
  // wrote nothing.
  std::remove(dir.path("out.png").c_str());

  writePng(dir.path("wide.png"), Pixels(32768, 8, 1));
  writePng(dir.path("high.png"), Pixels(8, 32768, 1));
  for (const std::string name : {"wide.png", "high.png"}) {
    const CommandResult refused = tessaryRun({"apply", "probe", dir.path(name), dir.path("out.png")});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("wider or higher than 32767 pixels"), std::string::npos) << refused.err;
    EXPECT_FALSE(fileExists(dir.path("out.png")));
  }
}

TEST(CliApply, TiffInAndOutThroughLibtiff) {
  ScratchDirectory dir;
  const Pixels input = testPattern(14, 11, 3);
  // The input TIFF is built with libtiff: 8-bit contiguous RGB, one scanline per row. Each row
  // starts at y * width * channels in `input`.
  TIFF* in = TIFFOpen(dir.path("in.tif").c_str(), "w");
  TIFFSetField(in, TIFFTAG_IMAGEWIDTH, 14);
  TIFFSetField(in, TIFFTAG_IMAGELENGTH, 11);
  TIFFSetField(in, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(in, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(in, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(in, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  for (int y = 0; y < 11; ++y) TIFFWriteScanline(in, const_cast<std::uint8_t*>(input.data.data() + y * input.width * input.channels), y, 0);
  TIFFClose(in);
  // Output is named ".tiff" while the input is ".tif", so both extensions must be recognised as
  // TIFF.
  const CommandResult run = tessaryRun({"apply", "probe", dir.path("in.tif"), dir.path("out.tiff")});
  ASSERT_EQ(run.status, 0) << run.err;
  TIFF* out = TIFFOpen(dir.path("out.tiff").c_str(), "r");
  ASSERT_NE(out, nullptr);
  Pixels output(14, 11, 3);
  // Each scanline is read straight into the row of a 14 x 11 three-channel buffer. This relies on
  // the output keeping that layout.
  for (int y = 0; y < 11; ++y) TIFFReadScanline(out, &output.at(0, y, 0), y, 0);
  TIFFClose(out);
  EXPECT_EQ(output, probeResult(input, ProbeSettings{}));
}

TEST(CliApply, JpegInAndOutThroughLibjpeg) {
  ScratchDirectory dir;
  const Pixels input = testPattern(24, 16, 1);
  {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    std::FILE* file = std::fopen(dir.path("in.jpg").c_str(), "wb");
    jpeg_stdio_dest(&info, file);
    info.image_width = 24;
    info.image_height = 16;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // Even quality 100 is lossy, so the PNG comparison below uses the decoded JPEG rather than
    // `input`.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < 16; ++y) {
      JSAMPROW row = const_cast<std::uint8_t*>(input.data.data() + y * input.width * input.channels);
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
  }
  // Decodes a JPEG through libjpeg into Pixels with whatever size and component count the file
  // declares, one scanline at a time.
  auto decode = [](const std::string& path) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    Pixels pixels(static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.output_components);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &pixels.at(0, static_cast<int>(info.output_scanline), 0);
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
  };
  const CommandResult toPng = tessaryRun({"apply", "probe", dir.path("in.jpg"), dir.path("out.png")});
  ASSERT_EQ(toPng.status, 0) << toPng.err;
  // The program must filter exactly the pixels libjpeg decodes from the input.
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(decode(dir.path("in.jpg")), ProbeSettings{}));

  // The upper-case ".JPEG" extension must also select JPEG output. Because that output is lossy,
  // only its size and channel count are checked.
  const CommandResult toJpeg = tessaryRun({"apply", "probe", dir.path("in.jpg"), dir.path("out.JPEG")});
  ASSERT_EQ(toJpeg.status, 0) << toJpeg.err;
  const Pixels lossy = decode(dir.path("out.JPEG"));
  EXPECT_EQ(lossy.width, 24);
  EXPECT_EQ(lossy.height, 16);
  EXPECT_EQ(lossy.channels, 1);
}

// 8 x 8 is the probe's minimum. Seven pixels in either direction is refused with status 1 and no
// output. An 8 x 7 --rect on an 8 x 8 image is refused too, so the minimum applies to the
// rectangle.
TEST(CliApply, TheMinimumSizeIsAcceptedAndOnePixelLessRefused) {
  ScratchDirectory dir;
  writePng(dir.path("eight.png"), testPattern(8, 8, 1));
  EXPECT_EQ(tessaryRun({"apply", "probe", dir.path("eight.png"), dir.path("eight-out.png")}).status, 0);
  for (const auto& [width, height] : {std::pair{7, 8}, std::pair{8, 7}}) {
    writePng(dir.path("small.png"), testPattern(width, height, 3));
    const CommandResult run = tessaryRun({"apply", "probe", dir.path("small.png"), dir.path("out.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, tooSmall);
    EXPECT_FALSE(fileExists(dir.path("out.png")));
  }
  const CommandResult smallRect =
      tessaryRun({"apply", "probe", dir.path("eight.png"), dir.path("out.png"), "--rect", "0,0,8,7"});
  EXPECT_EQ(smallRect.status, 1);
  EXPECT_EQ(smallRect.err, tooSmall);
}

TEST(CliApply, EqualColoursAreRefusedByAnEffectThatNeedsThemDistinct) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 10, 3));
  const CommandResult run =
      tessaryRun({"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--fg", "7f7f7f", "--bg", "7F7F7F"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, sameColours);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"in.png"});
}

TEST(CliApply, ImageFilesThatCannotBeReadEndWithStatusThree) {
  ScratchDirectory dir;
  writePng(dir.path("good.png"), testPattern(40, 30, 3));
  const std::string png = readFile(dir.path("good.png"));
  writeFile(dir.path("truncated.png"), png.substr(0, png.size() / 2));
  writeFile(dir.path("text.png"), "this is not an image\n");
  writeFile(dir.path("empty.tif"), "");
  // A missing file, half a PNG, text with a PNG name, and an empty TIFF. Each must give status 3
  // and a single stderr line that starts with "cannot read" and the path.
  for (const std::string name : {"missing.png", "truncated.png", "text.png", "empty.tif"}) {
    SCOPED_TRACE(name);
    const CommandResult run = tessaryRun({"apply", "probe", dir.path(name), dir.path("out.png")});
    EXPECT_EQ(run.status, 3);
    // rfind with start position 0 succeeds only when the text is a prefix.
    EXPECT_EQ(run.err.rfind("tessary: cannot read " + dir.path(name) + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fileExists(dir.path("out.png")));
  }
  // An output path inside directories that do not exist also ends with status 3.
  const CommandResult unwritable = tessaryRun({"apply", "probe", dir.path("good.png"), dir.path("no/such/dir/out.png")});
  EXPECT_EQ(unwritable.status, 3);
}

TEST(CliApply, UsageErrorsEndWithStatusTwo) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(10, 10, 1));
  const std::string in = dir.path("in.png"), out = dir.path("out.png");
  // Among these usage errors: a plug-in name containing a path, an unknown control and an unknown
  // list entry, a non-numeric slider value, a malformed or zero-width rectangle, a rectangle past
  // the 10 x 10 edge (5 + 6 = 11), a texture option on an effect without textures, an unsupported
  // output extension, a missing output argument, and an unknown command.
  const std::vector<std::vector<std::string>> cases = {
      {"apply", "nosuch", in, out},
      {"apply", "../probe", in, out},
      {"apply", "probe", in, out, "--set", "sharpness=3"},
      {"apply", "probe", in, out, "--set", "pattern=striped"},
      {"apply", "probe", in, out, "--s1", "ten"},
      {"apply", "probe", in, out, "--s1", "3x"},
      {"apply", "probe", in, out, "--fg", "12345"},
      {"apply", "probe", in, out, "--bg", "gg0000"},
      {"apply", "probe", in, out, "--rect", "1,2,3"},
      {"apply", "probe", in, out, "--rect", "0,0,0,5"},
      {"apply", "probe", in, out, "--rect", "5,5,6,6"},
      {"apply", "probe", in, out, "--texture", "brick"},
      {"apply", "probe", in, out, "--frobnicate"},
      {"apply", "probe", in, dir.path("out.bmp")},
      {"apply", "probe", in},
      {"frobnicate"},
  };
  for (const auto& arguments : cases) {
    const CommandResult run = tessaryRun(arguments);
    // The last argument identifies which case failed.
    EXPECT_EQ(run.status, 2) << arguments.back() << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(fileExists(out));
  }
}

// The textured probe adds its texture values to its brightness: type, then
// (scaling - 100) / 25, relief, 10 x invert, 2 x light position, and the
// length of the file name when the type is 4 (a file).
TEST(CliApply, TextureOptionsReachTheParameterBlock) {
  ScratchDirectory dir;
  const Pixels input = testPattern(12, 10, 3);
  writePng(dir.path("in.png"), input);
  // From the header rule: brightness 4, texture type 2 for canvas, (100 - 100) / 25 = 0, relief 4,
  // no inversion, and light position 5 counted twice, for a total of 20.
  const int defaults = 4 + 2 + 0 + 4 + 0 + 2 * 5;  // brightness 4, canvas, 100 %, relief 4, light 5
  const std::string textureFile = dir.path("c.tif");
  // An empty file at that path. The expected brightness depends only on the length of its name.
  writeFile(textureFile, "");
  // Brick is two below canvas (type 0) and sandstone one above it (type 3). Scaling 150 gives (150
  // - 100) / 25 = 2, and relief 9 adds 5 over the default 4. A file sets type 4, two over canvas,
  // and adds its name length.
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{}, defaults},
      {{"--texture", "brick"}, defaults - 2},
      {{"--texture", "SANDSTONE"}, defaults + 1},
      {{"--scaling", "150"}, defaults + 2},
      {{"--relief", "9"}, defaults + 5},
      {{"--invert"}, defaults + 10},
      {{"--light", "0"}, defaults - 10},
      {{"--texture", textureFile}, defaults + 2 + static_cast<int>(textureFile.size())},
      {{"--set", "brightness=-3", "--relief", "0"}, defaults - 7 - 4},
  };
  for (const auto& [options, brightness] : cases) {
    std::vector<std::string> arguments = {"apply", "probetexture", dir.path("in.png"), dir.path("out.png")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CommandResult run = tessaryRun(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    ProbeSettings settings;
    settings.brightness = brightness;
    EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, settings)) << (options.empty() ? "" : options[0]);
  }
  // A texture name of 260 characters is refused as a usage error.
  const CommandResult tooLong = tessaryRun({"apply", "probetexture", dir.path("in.png"), dir.path("out2.png"),
                                            "--texture", std::string(256, 'x') + ".tif"});
  EXPECT_EQ(tooLong.status, 2);
  // probetexture refuses --s2 as a usage error even though probe accepts it.
  const CommandResult hidden = tessaryRun({"apply", "probetexture", dir.path("in.png"), dir.path("out2.png"), "--s2", "1"});
  EXPECT_EQ(hidden.status, 2);
}

TEST(CliApply, CtrlCStopsALongRunAndLeavesNoFile) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(20, 400, 1));
  // 400 rows of 25 ms each: ten seconds on one thread, interrupted after two
  // and a half, so the filter is running even on a slow or loaded machine;
  // in bands the output is being written meanwhile.
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    // The 25 ms row pause is set through --set by its list label, once on one thread and once on
    // three. After 2500 ms runCommand interrupts the run.
    const CommandResult run = tessaryRun(
        {"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--set", "row pause=25", "--threads", threads},
        2500);
    // Being stopped counts as the effect's failure (status 1). No partial output file may remain.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tessary: probe: stopped\n");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"in.png"});
  }
}

TEST(CliList, GivesEachEffectItsOneLineDescription) {
  const CommandResult run = tessaryRun({"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each effect gets one line: its name, padding, then the short description.
  EXPECT_NE(run.out.find("probe     Mean of each pixel and its neighbours above and below\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("probetexture "), std::string::npos) << run.out;
}

TEST(CliList, AnEffectByNameShowsItsFullDescriptionAndControls) {
  const CommandResult run = tessaryRun({"list", "probe"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The detail view opens with the name, the quoted title, the minimum size, and the effect's
  // needs.
  EXPECT_EQ(run.out.rfind("probe  \"Probe\"  minimum 8 x 8, needs different --fg and --bg\n", 0), 0u) << run.out;
  // The description wrapped at spaces into lines of at most 78 columns.
  EXPECT_NE(run.out.find("\n  Replaces every pixel by the mean of itself and the pixels above and below\n"
                         "  it, then applies the chosen pattern. Brightness is added to the result.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"Brightness\""), std::string::npos);
  EXPECT_NE(run.out.find("-50...50, default 4"), std::string::npos);
  EXPECT_NE(run.out.find("0 \"Mean\", 1 \"Negative\", 2 \"Two Colours\""), std::string::npos);

  const CommandResult texture = tessaryRun({"list", "probetexture"});
  ASSERT_EQ(texture.status, 0) << texture.err;
  EXPECT_NE(texture.out.find("probetexture  \"Probetexture\"  minimum 8 x 8, texture options"), std::string::npos);
  EXPECT_NE(texture.out.find("--texture  Brick Burlap Canvas Sandstone or FILE.tif, default Canvas"), std::string::npos);

  const CommandResult unknown = tessaryRun({"list", "nosuch"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "tessary: unknown effect 'nosuch' (see 'tessary list')\n");
}

TEST(CliList, NoPluginsFoundIsAUsageError) {
  // A copy of the program with no plug-in directory beside it.
  ScratchDirectory dir;
  // A copy of the program in a directory of its own, with the plug-in path pointed at that same
  // directory. No effect can be found there, so both list and demo must report it as a usage
  // error.
  mkdir(dir.path("bin").c_str(), 0755);
  writeFile(dir.path("bin/tessary"), readFile(tessary));
  chmod(dir.path("bin/tessary").c_str(), 0755);
  for (const char* command : {"list", "demo"}) {
    const CommandResult run = runCommand({dir.path("bin/tessary"), command}, {"TESSARY_PLUGIN_PATH=" + dir.path("bin")});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(run.err.rfind("tessary: no effects found", 0), 0u) << run.err;
  }
}

TEST(CliDemo, WritesOneImagePerEffectAndAContactSheet) {
  ScratchDirectory dir;
  const Pixels input = testPattern(30, 26, 3);  // every effect's minimum size is at most 26
  writePng(dir.path("photo.png"), input);
  const CommandResult run = tessaryRun({"demo", dir.path("photo.png"), dir.path("sheet")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The demo writes the probe's output with default settings into the sheet directory, named after
  // the effect. It also writes the unchanged input as original.png.
  EXPECT_EQ(readPng(dir.path("sheet/probe.png")), probeResult(input, ProbeSettings{}));
  EXPECT_TRUE(fileExists(dir.path("sheet/probetexture.png")));
  EXPECT_EQ(readPng(dir.path("sheet/original.png")), input);
  const std::string html = readFile(dir.path("sheet/index.html"));
  EXPECT_NE(html.find("<img src=\"probe.png\""), std::string::npos);
  // A JPEG stream begins with the bytes FF D8 FF, so checking them shows the contact sheet really
  // is a JPEG.
  EXPECT_EQ(readFile(dir.path("sheet/contact-sheet.jpg")).substr(0, 3), "\xFF\xD8\xFF");
  // Removes the five files the demo made, then the now-empty directory, before the scratch
  // directory goes away.
  for (const char* name : {"index.html", "original.png", "probe.png", "probetexture.png", "contact-sheet.jpg"}) std::remove(dir.path(std::string("sheet/") + name).c_str());
  rmdir(dir.path("sheet").c_str());
}

}  // namespace
}  // namespace tessary::e2e
