#pragma once
// Image files for fixtures and the built-in images: the runner's "RAW " layout and PNG (libpng).
#include <cstdint>
#include <vector>

namespace zkimage {

// "RAW " data: magic, u32 width, height, pixel format (0: 32-bit, 1: 16-bit), then the pixels as
// given (32-bit pixels as bytes red, green, blue, alpha; 16-bit as little-endian words).
std::vector<uint8_t> Raw(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels);
// A PNG of 8-bit RGBA pixels (bytes red, green, blue, alpha, rows top-first).
std::vector<uint8_t> Png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// A PNG of another colour type (2 RGB, 0 grey, 4 grey and alpha, 6 RGBA) and bit depth; `pixels`
// rows as libpng takes them.
std::vector<uint8_t> PngOfType(uint32_t width, uint32_t height, int colourType, int bitDepth,
                               const std::vector<uint8_t>& pixels);

}  // namespace zkimage
