#pragma once
// The runner's own 32-bit image: words A<<24 | R<<16 | G<<8 | B, rows from the top, with the
// transparency operations sprites and backgrounds need (colour key, edge bleeding, edge softening,
// alpha from grey), resizing, gradients and the opaque rectangle. An invalid bitmap has no pixels
// and every operation on it does nothing.
#include <cstdint>

class IBitmap;
class TBitmap;
struct TexturePageEntry;

// An inclusive integer rectangle: pixels [left, right] x [top, bottom].
struct IntRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class CBitmap32 {
public:
    CBitmap32() = default;
    CBitmap32(const CBitmap32& other);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32();

    // Replaces this bitmap with a copy of the other.
    void Assign(const CBitmap32& other);
    // The sub-rectangle of the other, row by row; invalid when the other is invalid or the rectangle
    // leaves it.
    void CreateSub(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
    // Every pixel the opaque form of a BGR colour word (0xBBGGRR); sizes below 1 become 1.
    void CreateFilled(int32_t width, int32_t height, uint32_t bgr);
    // From a 24- or 32-bit bitmap, every pixel made opaque; then, when transparent, the colour key,
    // and when smooth as well, the softened edges. Other formats leave it invalid.
    void FromTBitmap(const IBitmap& bitmap, bool transparent, bool smooth);
    // From a 32-bit bitmap with its alpha kept; then the same two optional steps.
    void FromTBitmapAlpha(const IBitmap& bitmap, bool transparent, bool smooth);
    void FromTBitmapOpaque(const IBitmap& bitmap, bool transparent, bool smooth);
    void FromTBitmapEither(const IBitmap& bitmap, bool transparent, bool smooth, bool keepAlpha);
    // Kinds 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical
    // from BGR colour 1 to colour 2; any other kind is black. Opaque; sizes below 1 become 1.
    void CreateGradient(int32_t width, int32_t height, uint32_t bgr1, uint32_t bgr2, int32_t kind);
    // A new 32-bit bitmap with the same pixels; null when invalid.
    TBitmap* ToTBitmap() const;

    bool IsValid() const { return valid; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    uint32_t* GetPixels() const { return pixels; }
    // Around the pixels whose alpha is not 0, from (width - 1, height - 1, 0, 0) (so no such pixel
    // gives that inverted rectangle); (0, 0, 0, 0) for an invalid bitmap.
    IntRect GetOpaqueRect() const;
    // Nearest-pixel resampling with integer arithmetic.
    void Resize(int32_t newWidth, int32_t newHeight);
    // Alpha becomes the smaller of its own and the other pixel's grey level, in the common area.
    void SetAlphaFrom(const CBitmap32& other);
    void RemoveBackground();
    void BleedEdges();
    void SmoothEdges();

private:
    void Free();
    // Makes a zero-filled valid bitmap; false (and invalid) for a size that is not usable.
    bool Allocate(int32_t w, int32_t h);
    void Finish(bool transparent, bool smooth);

    bool valid = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t byteSize = 0;
    uint32_t* pixels = nullptr;
};
