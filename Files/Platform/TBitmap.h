#pragma once
// The platform bitmap: pixels in one image block that begins with a 52-byte header (a BMP file
// without its "BM" signature), rows from the top, not padded; and the loader that wraps decoded
// pixels as a list of frames.
#include <cstddef>
#include <cstdint>

class CStream;

// Pixel formats and their bits per pixel: 1 = 1, 2 = 4, 3 = 8, 4 = 15, 5 = 16, 6 = 24 (bytes B, G, R),
// 7 = 32 (words A<<24 | R<<16 | G<<8 | B).
enum BitmapFormat : int32_t {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,
    BITMAP_FORMAT_32 = 7,
};
constexpr uint32_t kBitmapHeaderSize = 52;
// Larger images are refused by every reader.
constexpr int32_t kBitmapMaxSide = 16384;

// A bit count's format: 1, 4, 8, 15, 16, 24, anything else 32 bits.
int32_t Bitmap_FormatFromBits(uint32_t bits);
// Writes the 52-byte header of a block of the given size and bit count.
void Bitmap_WriteHeader(uint8_t* block, int32_t width, int32_t height, uint16_t bits);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void Unlock() = 0;
    virtual void CopyFrom(const IBitmap& other) = 0;
    virtual void FreePixels() = 0;
    virtual int32_t GetSize() const = 0;
    virtual void Attach(uint8_t* block, size_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
    // Format 7, 0 x 0, no block.
    static TBitmap* Create() { return new TBitmap(); }
    // A 32-bit copy of w x h words (A<<24 | R<<16 | G<<8 | B, rows from the top); null for a size
    // no reader takes or no pixels.
    static TBitmap* FromPixels(const uint32_t* pixels, int32_t width, int32_t height);
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Reads a BMP file ("BM" first) from the stream's position: 1-, 4-, 16-, 24- and 32-bit rows
    // come top-down and unpadded in their own format; 8-bit images become 32-bit through their
    // palette, made opaque (indices past a short palette are black). Anything else leaves no block.
    void LoadFromStream(CStream* stream) override;
    void SetWidth(int32_t w) override;
    int32_t GetWidth() const override { return width; }
    void SetHeight(int32_t h) override;
    int32_t GetHeight() const override { return height; }
    void SetFormat(int32_t f) override;
    int32_t GetFormat() const override { return format; }
    // Makes a zero-filled block on first use; answers the pixels, the row's address and the stride
    // (null when the size is not usable).
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* strideOut) override;
    void Unlock() override {}
    void CopyFrom(const IBitmap& other) override;
    void FreePixels() override;
    int32_t GetSize() const override { return reserved; }
    // Takes a 32-bit block (memory-manager, owned from now on): pixels at its offset word, size from
    // its header. A block too small for its header's size is freed and leaves none.
    void Attach(uint8_t* block, size_t size) override;

    const uint8_t* Pixels() const { return pixels; }
    int32_t Stride() const { return stride; }

private:
    void Changed();

    uint8_t* block = nullptr;
    int32_t reserved = 0;
    uint8_t* pixels = nullptr;
    size_t blockSize = 0;
    int32_t format = BITMAP_FORMAT_32;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t changes = -1;  // counts every change of size, format or pixels
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimated() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    virtual IBitmap* NewBitmap(int32_t frame) = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    // One frame holding a copy of width x height pixel words; null for a size that is not usable.
    static BitmapLoader* Create(const uint32_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    bool IsAnimated() const override { return false; }
    int32_t GetFrameCount() const override { return frameCount; }
    // A new bitmap on a copy of the frame, or null past the frames.
    IBitmap* NewBitmap(int32_t frame) override;

private:
    BitmapLoader() = default;
    uint8_t* block = nullptr;
    size_t blockSize = 0;
    int32_t frameCount = 0;
};
