// tessary demo [IMAGE] [OUTDIR]: every plug-in found, at its defaults, on one
// image, with an HTML contact sheet of the results.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "hosts/tessary/commands.h"
#include "hosts/tessary/contact_sheet.h"
#include "hosts/tessary/filter_image.h"
#include "hosts/tessary/output_file.h"
#include "hosts/tessary/terminal.h"

namespace tessary::cli {
namespace {

// The sample photograph installed beside the plug-ins: ../share/tessary.
std::string bundledSample() {
  char path[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length, one byte
  // kept spare.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // When the link cannot be read, "./tessary" stands in, giving ./../share/tessary/sample.png
  // relative to the working directory.
  std::string executable = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "./tessary";
  // The executable's directory is kept: /usr/bin/tessary gives
  // /usr/bin/../share/tessary/sample.png.
  return executable.substr(0, executable.rfind('/')) + "/../share/tessary/sample.png";
}

// Escapes the characters that would break text or a double-quoted attribute; single quotes pass
// unchanged, which holds because every attribute written below is double-quoted.
std::string htmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// One figure of index.html: the image file (empty for a failed effect, which then shows only its
// caption), its title and a note put after a dash.
struct SheetEntry {
  std::string file, title, note;
};

// Throws an image-file Failure when index.html cannot be opened or closed; checking fclose also
// catches buffered writes that never reached the file.
void writeContactSheet(const std::string& directory, const std::string& source, const std::vector<SheetEntry>& entries) {
  const std::string path = directory + "/index.html";
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw Failure(exitImageFile, "cannot write " + path + ": " + std::strerror(errno));
  std::fprintf(file,
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tessary effects</title>\n"
               "<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;margin:8px;"
               "vertical-align:top}img{max-width:320px;display:block}figcaption{text-align:center}</style>"
               "</head><body>\n<h1>Tessary effects at their defaults</h1>\n<p>Source: %s</p>\n",
               htmlEscaped(source).c_str());
  for (const SheetEntry& entry : entries) {
    std::fprintf(file, "<figure>");
    if (!entry.file.empty()) std::fprintf(file, "<img src=\"%s\" alt=\"%s\">", htmlEscaped(entry.file).c_str(), htmlEscaped(entry.title).c_str());
    std::fprintf(file, "<figcaption>%s%s</figcaption></figure>\n", htmlEscaped(entry.title).c_str(),
                 entry.note.empty() ? "" : (" &mdash; " + htmlEscaped(entry.note)).c_str());
  }
  std::fprintf(file, "</body></html>\n");
  if (std::fclose(file) != 0) throw Failure(exitImageFile, "cannot write " + path + ": " + std::strerror(errno));
}

// Every file the demo saves is PNG, whatever the input's format.
const WriteOptions asPng{"png"};

}  // namespace

// A plug-in that cannot be opened or fails makes the status exitStopped, yet the others still run;
// an interrupt returns exitStopped at once, with no contact sheet written.
ExitStatus runDemo(const std::vector<std::string>& arguments) {
  if (arguments.size() > 2) throw usageError("demo takes at most IMAGE and OUTDIR (see 'tessary --help')");
  // With no arguments the bundled sample is read and results go to demo-out.
  const std::string input = !arguments.empty() ? arguments[0] : bundledSample();
  const std::string directory = arguments.size() > 1 ? arguments[1] : "demo-out";
  const std::vector<std::string> names = requirePlugins();
  // Set up before any plug-in runs, since interrupted() is polled before each plug-in and by the
  // run's listener.
  catchInterrupt();
  std::string reason;
  if (!startImageLibrary(reason)) throw Failure(exitImageFile, reason);
  Image original;
  const ReadResult read = readImage(input, ReadOptions{}, original);
  if (!read.ok) throw Failure(exitImageFile, "cannot read " + input + ": " + read.reason);
  // An existing directory (EEXIST) is used as it is.
  if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    throw Failure(exitImageFile, "cannot create " + directory + ": " + std::strerror(errno));
  }
  saveImage(directory + "/original.png", asPng, original);
  std::vector<SheetEntry> sheet{{"original.png", "Original", ""}};
  std::vector<Image> filteredImages;  // for the contact sheet picture
  std::vector<std::string> captions;

  ExitStatus status = exitSuccess;
  for (const std::string& name : names) {
    if (interrupted()) return exitStopped;
    host::PluginLibrary plugin;
    // Shadows the outer reason, which is left for the contact sheet picture below.
    std::string reason;
    if (!plugin.open(name, reason)) {
      std::fprintf(stderr, "tessary: %s\n", reason.c_str());
      status = exitStopped;
      continue;
    }
    std::printf("%-8s ...", name.c_str());
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    host::ParameterBlock block;
    applyToParameters(ApplyOptions{}, plugin, block.values);
    // Each effect gets its own copy, since filterImage replaces the copy's pixels and leaves them
    // gone after a failure.
    Image image = original;
    const ExitStatus filtered = filterImage(plugin, block, FilterRequest{}, image);
    // The time covers setting the parameters, copying the image and filtering, but not the save.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string title = plugin.displayName() + " (" + name + ")";
    if (filtered != exitSuccess) {
      std::printf(" failed\n");
      // A failed effect still gets a figure captioned "failed", but no tile in the picture.
      sheet.push_back({"", title, "failed"});
      status = exitStopped;
      continue;
    }
    saveImage(directory + "/" + name + ".png", asPng, image);
    std::printf(" done in %.2f s\n", seconds);
    sheet.push_back({name + ".png", title, ""});
    // Moved only after saving; captions[i] stays paired with filteredImages[i].
    filteredImages.push_back(std::move(image));
    captions.push_back(name + ": " + plugin.summary());
  }
  // Tiles point into filteredImages, which no longer grows, so the pointers stay valid.
  std::vector<SheetTile> tiles{{"original", &original}};
  for (std::size_t i = 0; i < filteredImages.size(); ++i) tiles.push_back({captions[i], &filteredImages[i]});
  const std::string picture = directory + "/contact-sheet.jpg";
  // Four tiles of 200 pixels to a row.
  if (!writeContactSheetPicture(tiles, 4, 200, picture, reason)) throw Failure(exitImageFile, "cannot write " + picture + ": " + reason);
  writeContactSheet(directory, input, sheet);
  std::printf("Contact sheet: %s/index.html and %s\n", directory.c_str(), picture.c_str());
  return status;
}

}  // namespace tessary::cli
