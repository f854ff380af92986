#pragma once
// JPEG and GIF images decoded from memory into 32-bit words A<<24 | R<<16 | G<<8 | B, rows from the
// top. Each answers a new memory-manager block of width x height words (the caller frees it with
// MM_Free) and gives the size, or null on data it cannot read. Images above 16384 on a side are
// refused. The decoders never read past the data and never end the process.
#include <cstddef>
#include <cstdint>

// JPEG through libjpeg: tables-only streams in front of the image are read past; one component is
// grey, three are R, G, B, four are R, G, B, A. A truncated stream ends with what was read.
uint32_t* JPEG_Decode(const uint8_t* data, size_t size, int* width, int* height);

// GIF through giflib: the first image on a transparent screen of the file's screen size, placed at
// its offset and clipped, coloured through the global colour map (no global map gives null). The
// graphics-control transparent index, and any index past the map, give alpha 0.
uint32_t* GIF_Decode(const uint8_t* data, size_t size, int* width, int* height);

// Which decoder the first bytes ask for.
bool Image_IsJPEG(const uint8_t* data, size_t size);  // FF D8 FF
bool Image_IsGIF(const uint8_t* data, size_t size);   // "GIF8"
bool Image_IsPNG(const uint8_t* data, size_t size);   // 0x89 "PNG"
bool Image_IsBMP(const uint8_t* data, size_t size);   // "BM"

// JPEG, GIF or BMP data by signature (BMP opaque, through the platform bitmap); null for anything
// else, PNG included (PNG has its own decoder and cache).
uint32_t* Image_DecodeOther(const uint8_t* data, size_t size, int* width, int* height);
