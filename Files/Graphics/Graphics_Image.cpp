// Image signatures and the decoders behind them.
#include <cstring>
#include <memory>

#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics/Graphics_Decode.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Support/Support_Stream.h"

bool Image_IsJPEG(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }
bool Image_IsGIF(const uint8_t* d, size_t n) { return n >= 4 && std::memcmp(d, "GIF8", 4) == 0; }
bool Image_IsPNG(const uint8_t* d, size_t n) { return n >= 4 && d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0; }
bool Image_IsBMP(const uint8_t* d, size_t n) { return n >= 2 && d[0] == 'B' && d[1] == 'M'; }

// Picks the decoder by signature, in the order JPEG, GIF, BMP. BMP data is written into an
// in-memory stream, loaded through the platform bitmap, made opaque with no colour key or
// smoothing, and then copied into a new memory-manager block. The caller frees that block with
// MM_Free, as it does for the other decoders.
uint32_t* Image_DecodeOther(const uint8_t* data, size_t size, int* width, int* height) {
    if (data == nullptr) return nullptr;
    if (Image_IsJPEG(data, size)) return JPEG_Decode(data, size, width, height);
    if (Image_IsGIF(data, size)) return GIF_Decode(data, size, width, height);
    if (!Image_IsBMP(data, size)) return nullptr;
    CStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    // Rewound so LoadFromStream reads from the first byte written.
    stream.SetPosition(0);
    TBitmap bmp;
    bmp.LoadFromStream(&stream);
    CBitmap32 b;
    b.FromTBitmapOpaque(bmp, false, false);
    // Formats FromTBitmapOpaque cannot take, and failed loads, give null here.
    if (!b.IsValid()) return nullptr;
    const size_t bytes = static_cast<size_t>(b.GetWidth()) * static_cast<size_t>(b.GetHeight()) * 4;
    auto* out = static_cast<uint32_t*>(MM_Alloc(bytes));
    std::memcpy(out, b.GetPixels(), bytes);
    *width = b.GetWidth();
    *height = b.GetHeight();
    return out;
}
