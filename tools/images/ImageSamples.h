#pragma once
// Sample inputs with images: a sample game with TXTR, TPAG and EMBI chunks, and image files, for
// the fuzz seeds and the damaged-corpus tests.
#include <cstdint>
#include <vector>

namespace zkimage {

// The data file writer's sample game with a texture page ("RAW " 4 x 4 and a PNG), two texture
// page entries and a named embedded image appended.
std::vector<uint8_t> SampleGameWithTextures();
// A "RAW " 32-bit, a "RAW " 16-bit and a PNG image.
std::vector<std::vector<uint8_t>> SampleImages();
// Damaged copies of each input: cut short at several lengths and with bytes flipped at fixed
// places (deterministic).
std::vector<std::vector<uint8_t>> Damaged(const std::vector<std::vector<uint8_t>>& inputs);

}  // namespace zkimage
