// Where an output image goes: checked before any work, written whole or not
// at all, keeping the mode of the file it replaces and writing through a
// symbolic link.
#pragma once

#include <functional>
#include <string>

#include "hosts/tessary/image_file.h"

namespace tessary::cli {

// Throws an image-file Failure when `path` cannot be written: its folder is
// missing or not writable, or it is itself a folder.
void checkOutputPath(const std::string& path);
// Throws an image-file Failure when `folder` is missing, no folder or not writable.
void checkOutputFolder(const std::string& folder);

// Whether `path` takes the image as it is written (standard output, a FIFO,
// a device) rather than once it is complete.
bool writtenAsItGoes(const std::string& path);

// Writes the image `fill` produces to `path` ("-": standard output). A
// regular file is written to an unnamed file in its folder (a temporary
// file beside it where the file system has no unnamed ones) and takes its
// name only when complete; a pipe or FIFO is written directly. Throws an
// image-file Failure, or a stopped one after Ctrl-C.
// `beforeNaming`, when given, runs once a regular file is complete and
// before it takes its name; it throws to leave nothing behind.
void saveImage(const std::string& path, const WriteOptions& options, const ImageInfo& info, const RowFill& fill,
               const std::function<void()>& beforeNaming = {});
void saveImage(const std::string& path, const WriteOptions& options, const Image& image);

}  // namespace tessary::cli
