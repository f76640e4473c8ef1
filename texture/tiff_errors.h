// The TIFF reader's error codes. The texture engine shows every one of them
// as message 321.
#pragma once

namespace tessary {

enum TiffError : int {
  tiffOk = 0,
  tiffOutOfMemory = 201,
  tiffReadFailed = 202,    // read failed or returned fewer bytes than asked
  tiffSeekFailed = 204,
  tiffNegativeSize = 208,  // negative value count or size
  tiffStopped = 209,       // by the progress callback
  tiffNoConversion = 210,  // missing buffer, or no conversion for this pixel kind
  tiffBadStructure = 221,  // bad header, bad structure or missing required tag
  tiffUnsupported = 222,   // unsupported tag value or value type
  tiffBadSize = 223,       // width or height out of range
  tiffCorruptData = 225,   // corrupt compressed data
};

}  // namespace tessary
