#pragma once
// PNG images decoded from memory with libpng (the last decoded image is kept until it is released or
// other data is decoded), and PNG files written into the save area.
// Pixels come out as 32-bit words A<<24 | R<<16 | G<<8 | B, rows packed.
#include <cstddef>
#include <cstdint>

// The image's size (divided by the texture global scale when `applyScale`); -1, -1 and false when
// the header cannot be read.
bool GR_PNG_GetSize(const uint8_t* data, size_t size, int* width, int* height, bool applyScale);
// The decoded pixels, valid until GR_PNG_Release; null (and -1, -1) on failure.
uint32_t* GR_PNG_Decode(const uint8_t* data, size_t size, int* width, int* height, bool applyScale);
void GR_PNG_Release();
// Every decode from now on is kept for the rest of the process and answers a later decode of the
// same bytes (a process that starts the same game many times); off by default.
void GR_PNG_KeepDecodes(bool keep);
// The texture global scale: a power of 2, 1 by default.
void GR_PNG_SetGlobalScale(int scale);
int GR_PNG_GetGlobalScale();

// Writes width × height pixels (bytes R, G, B, A, rows packed) as an 8-bit RGBA PNG file under the
// name in the save area, making missing folders there. False when the name leads outside the save
// area, the file does not open or a libpng step fails (each failure writes its console line).
bool write_png_file(const char* name, const uint8_t* pixels, int width, int height);
