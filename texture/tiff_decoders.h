// The three compressions of texture files, each decoding one strip from a
// caller-owned input buffer into a caller-owned output buffer. Each returns 0
// when the output is filled exactly, or tiffCorruptData: a code not in the
// tables, a run or string past the end, or input that ends too early.
#pragma once

#include <cstdint>

#include "texture/tiff_errors.h"

namespace tessary {

// LZW with 9- to 12-bit codes, most significant bit first.
int decodeLzw(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output, std::uint32_t outputBytes);

// PackBits run lengths.
int decodePackBits(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                   std::uint32_t outputBytes);

// One-dimensional modified Huffman runs without end-of-line codes: each of
// the output's rows (rowBytes bytes, `width` pixels, black = 1 bits) starts
// on a byte boundary of the input.
int decodeModifiedHuffman(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                          std::uint32_t outputBytes, std::int32_t width, std::uint32_t rowBytes);

}  // namespace tessary
