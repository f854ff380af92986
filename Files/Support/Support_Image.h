#pragma once
// Pixel helpers of the image functions.
#include <cstddef>
#include <cstdint>

// Exchanges the first and third byte of every 32-bit pixel (red and blue).
void Image_SwapRedBlue(uint32_t* pixels, size_t count);
// Sets the top byte (alpha) of every 32-bit pixel to 255.
void Image_SetOpaque(uint32_t* pixels, size_t count);
