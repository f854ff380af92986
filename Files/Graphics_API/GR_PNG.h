#pragma once
// PNG images decoded from memory with libpng: one decoded image is kept until it is released.
// Pixels come out as 32-bit words A<<24 | R<<16 | G<<8 | B, rows packed.
#include <cstddef>
#include <cstdint>

// The image's size (divided by the texture global scale when `applyScale`); -1, -1 and false when
// the header cannot be read.
bool GR_PNG_GetSize(const uint8_t* data, size_t size, int* width, int* height, bool applyScale);
// The decoded pixels, valid until GR_PNG_Release; null (and -1, -1) on failure.
uint32_t* GR_PNG_Decode(const uint8_t* data, size_t size, int* width, int* height, bool applyScale);
void GR_PNG_Release();
// The texture global scale: a power of 2, 1 by default.
void GR_PNG_SetGlobalScale(int scale);
int GR_PNG_GetGlobalScale();
