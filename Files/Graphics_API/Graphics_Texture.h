#pragma once
// The texture table. This is its first form: texture pages from the data file get their ids, flags
// and scaled values; the device textures themselves are made with the graphics device.
#include <cstddef>
#include <cstdint>

constexpr int kTextureNone = -1;                  // draws nothing
constexpr uint16_t kTexturePageNoTexture = 0xFFFF;  // a texture page entry whose page does not exist
constexpr int kTextureMaxCount = 0xFFFF;          // ids stay below the marker in 16 bits
enum : uint32_t { TEXTURE_FLAG_SCALED = 0x10 };

// Makes a texture page from image data (`available` bytes may be read from `image`; null for none):
// the option word and flag go to the image loader. Answers the new id, or -1 when the table is full.
int GR_Texture_CreatePage(const uint8_t* image, size_t available, uint32_t option, bool flag);
bool GR_Texture_Exists(int id);
int GR_Texture_Count();
// Marks a texture as scaled (flag 0x10) and stores the value.
void GR_Texture_SetScaled(int id, uint32_t value);
uint32_t GR_Texture_GetFlags(int id);    // 0 for an id that does not exist
uint32_t GR_Texture_GetScaled(int id);
// The texture that a texture page entry's 16-bit field names: kTextureNone for the marker and for
// ids that do not exist.
int GR_Texture_FromPageField(uint16_t field);

// Frees every texture (shut-down; also the run-wide set-up).
void Textures_FreeAll();

// Remembers the runner's table of built-in images (particle shapes, splash images). First form: the
// runner carries no built-in images yet.
void GR_BuiltinImages_Register();
// A texture from image file data in memory (`size` bytes). First form: no image decoder exists yet,
// so every image is one that cannot be decoded: -1.
int GR_Texture_CreateFromImage(const uint8_t* data, size_t size);
