// The platform bitmap and the frame loader. BMP data comes from outside: every size, offset and
// palette index is checked before it is followed, and sizes are formed in 64 bits.
#include "Platform/TBitmap.h"

#include <cstring>

#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Indexed by format. Entry 0 is never read through BitsOf. The 15-bit format is laid out at 16
// bits per pixel.
constexpr int kBitsOfFormat[8] = {32, 1, 4, 8, 16, 16, 24, 32};

int BitsOf(int32_t format) { return format >= 1 && format <= 7 ? kBitsOfFormat[format] : 32; }

uint16_t HeaderBitsOf(int32_t format) {
    // The header records 15 for format 4 where the row layout uses 16, so Bitmap_FormatFromBits
    // reads format 4 back from a copied block.
    static constexpr uint16_t kHeaderBits[8] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kHeaderBits[format] : 32;
}

// Rows are rounded up to whole bytes with no further padding. Example: format 2 (4 bits) at width
// 5 is 20 bits, giving 3 bytes.
int64_t StrideOf(int32_t format, int32_t width) {
    return (static_cast<int64_t>(width) * BitsOf(format) + 7) / 8;
}

bool UsableSize(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kBitmapMaxSide && h <= kBitmapMaxSide; }

}  // namespace

int32_t Bitmap_FormatFromBits(uint32_t bits) {
    switch (bits) {
        case 1: return BITMAP_FORMAT_1;
        case 4: return BITMAP_FORMAT_4;
        case 8: return BITMAP_FORMAT_8;
        case 15: return BITMAP_FORMAT_15;
        case 16: return BITMAP_FORMAT_16;
        case 24: return BITMAP_FORMAT_24;
        default: return BITMAP_FORMAT_32;
    }
}

// Offsets are those of a BMP file less its two signature bytes: 8 data offset, 12 info header
// size, 16 width, 20 height, 24 planes, 26 bit count.
void Bitmap_WriteHeader(uint8_t* block, int32_t width, int32_t height, uint16_t bits) {
    std::memset(block, 0, kBitmapHeaderSize);
    WriteU32(block + 8, kBitmapHeaderSize);
    WriteU32(block + 12, 40);
    WriteU32(block + 16, static_cast<uint32_t>(width));
    WriteU32(block + 20, static_cast<uint32_t>(height));
    block[24] = 1;
    block[26] = static_cast<uint8_t>(bits);
    block[27] = static_cast<uint8_t>(bits >> 8);
}

// ---- TBitmap ----------------------------------------------------------------------------------

TBitmap::~TBitmap() { FreePixels(); }

// Every setter ends here, so the stride follows width and format whatever order they are set in.
// An existing block is not resized.
void TBitmap::Changed() {
    stride = static_cast<int32_t>(StrideOf(format, width));
    ++changes;
}

void TBitmap::SetWidth(int32_t w) {
    width = w;
    Changed();
}

void TBitmap::SetHeight(int32_t h) {
    height = h;
    Changed();
}

void TBitmap::SetFormat(int32_t f) {
    format = f;
    Changed();
}

TBitmap* TBitmap::FromPixels(const uint32_t* source, int32_t w, int32_t h) {
    if (source == nullptr || !UsableSize(w, h)) return nullptr;
    TBitmap* b = Create();
    b->SetFormat(BITMAP_FORMAT_32);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* dst = b->Lock(0, nullptr, nullptr);
    // For format 7 the stride is w * 4, so this fills exactly the block's pixel area.
    if (dst != nullptr) std::memcpy(dst, source, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    b->Unlock();
    return b;
}

void TBitmap::FreePixels() {
    MM_Free(block);
    block = nullptr;
    pixels = nullptr;
    blockSize = 0;
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* strideOut) {
    if (block == nullptr) {
        if (!UsableSize(width, height)) return nullptr;
        // The stride was set by Changed from the current width and format, so the size matches
        // what the setters gave.
        blockSize = kBitmapHeaderSize + static_cast<size_t>(stride) * static_cast<size_t>(height);
        block = static_cast<uint8_t*>(MM_Alloc(blockSize));
        std::memset(block, 0, blockSize);
        // The whole header, so that a copy reads the format back.
        Bitmap_WriteHeader(block, width, height, HeaderBitsOf(format));
        pixels = block + kBitmapHeaderSize;
    }
    if (strideOut) *strideOut = stride;
    if (rowPointer) {
        *rowPointer = row >= 0 && row < height ? pixels + static_cast<size_t>(row) * static_cast<size_t>(stride)
                                                : nullptr;
    }
    return pixels;
}

void TBitmap::CopyFrom(const IBitmap& otherBase) {
    FreePixels();
    const auto& other = static_cast<const TBitmap&>(otherBase);
    width = other.width;
    height = other.height;
    if (other.block == nullptr) {
        Changed();
        return;
    }
    block = static_cast<uint8_t*>(MM_Alloc(other.blockSize));
    std::memcpy(block, other.block, other.blockSize);
    blockSize = other.blockSize;
    // The pixels keep the same offset into the copy, which also holds for an attached block whose
    // data starts past the header.
    pixels = block + (other.pixels - other.block);
    // The format comes from the copied header's bit count, not from the other bitmap's field.
    format = Bitmap_FormatFromBits(static_cast<uint32_t>(block[26]) | static_cast<uint32_t>(block[27]) << 8);
    Changed();
}

void TBitmap::Attach(uint8_t* newBlock, size_t size) {
    FreePixels();
    if (newBlock == nullptr) return;
    if (size < kBitmapHeaderSize) {
        MM_Free(newBlock);
        return;
    }
    const uint32_t offset = ReadU32(newBlock + 8);
    const auto w = static_cast<int32_t>(ReadU32(newBlock + 16));
    const auto h = static_cast<int32_t>(ReadU32(newBlock + 20));
    // The product is formed in 64 bits. At the largest side, 16384 x 16384 x 4 is 1 GiB and still
    // compares without wrapping.
    if (!UsableSize(w, h) || offset < kBitmapHeaderSize ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > size) {
        MM_Free(newBlock);
        return;
    }
    block = newBlock;
    blockSize = size;
    pixels = block + offset;
    width = w;
    height = h;
    format = BITMAP_FORMAT_32;
    Changed();
}

void TBitmap::LoadFromStream(CStream* stream) {
    FreePixels();
    // An exhausted or missing stream leaves the bitmap with no block.
    if (stream == nullptr || stream->GetPosition() >= stream->GetSize()) return;
    uint8_t sig[2] = {0, 0};
    if (stream->Read(sig, 2) != 2 || sig[0] != 'B' || sig[1] != 'M') return;
    // After the signature, the rest of the stream must at least hold a header the size of the
    // block header.
    const int64_t rest = stream->GetSize() - stream->GetPosition();
    if (rest < static_cast<int64_t>(kBitmapHeaderSize)) return;
    auto* file = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(rest)));
    stream->Read(file, rest);
    const uint32_t offsetWord = ReadU32(file + 8);
    const uint32_t headerSize = ReadU32(file + 12);
    const auto w = static_cast<int32_t>(ReadU32(file + 16));
    const int32_t rawH = static_cast<int32_t>(ReadU32(file + 20));
    const uint32_t bits = static_cast<uint32_t>(file[26]) | static_cast<uint32_t>(file[27]) << 8;
    const uint32_t compression = ReadU32(file + 28);
    const uint32_t coloursUsed = ReadU32(file + 44);
    const bool topDown = rawH < 0;
    // A negative height marks top-down rows. Its magnitude is formed in 64 bits so that the most
    // negative value cannot overflow.
    const int64_t h = topDown ? -static_cast<int64_t>(rawH) : rawH;
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // The offset word counts from the file start, two bytes before this block.
    const int64_t dataAt = static_cast<int64_t>(offsetWord) - 2;
    // File rows are padded to 4 bytes. Example: 24 bits at width 5 is 120 bits, giving 16 bytes,
    // while the block row takes 15.
    const int64_t fileStride = ((static_cast<int64_t>(w) * bits + 31) / 32) * 4;
    // Only uncompressed rows of a known bit count are taken, and the whole row area must lie
    // inside what was read.
    if (!knownBits || compression != 0 || !UsableSize(w, h) || dataAt < 0 ||
        dataAt + fileStride * h > rest) {
        MM_Free(file);
        return;
    }
    // 8-bit rows are expanded through the palette into 32-bit words. Every other count keeps its
    // own layout.
    const int32_t newFormat = bits == 8 ? BITMAP_FORMAT_32 : Bitmap_FormatFromBits(bits);
    const int64_t rowBytes = StrideOf(newFormat, w);
    blockSize = kBitmapHeaderSize + static_cast<size_t>(rowBytes * h);
    block = static_cast<uint8_t*>(MM_Alloc(blockSize));
    Bitmap_WriteHeader(block, w, static_cast<int32_t>(h), HeaderBitsOf(newFormat));
    pixels = block + kBitmapHeaderSize;
    // The palette follows the header: entries of B, G, R and a spare byte.
    const int64_t paletteAt = 12 + static_cast<int64_t>(headerSize);
    // A colours-used field of 0 or over 256 means a full 256-entry palette.
    int64_t paletteCount = coloursUsed == 0 || coloursUsed > 256 ? 256 : coloursUsed;
    // The palette is clipped to end before the pixel data, so no palette read passes it.
    if (paletteAt < 0 || paletteAt > dataAt) paletteCount = 0;
    else if (paletteAt + paletteCount * 4 > dataAt) paletteCount = (dataAt - paletteAt) / 4;
    for (int64_t r = 0; r < h; ++r) {
        // Bottom-up files are flipped here, so block rows always run from the top.
        const uint8_t* src = file + dataAt + (topDown ? r : h - 1 - r) * fileStride;
        uint8_t* dst = pixels + r * rowBytes;
        if (bits != 8) {
            // rowBytes never exceeds the padded file row, so the copy stays within the source row
            // and drops the padding.
            std::memcpy(dst, src, static_cast<size_t>(rowBytes));
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t i = src[x];
            uint32_t px = 0xFF000000u;  // past a short palette: black
            // The spare byte is masked off and alpha is forced to opaque.
            if (i < paletteCount) px |= ReadU32(file + paletteAt + 4 * i) & 0x00FFFFFFu;
            WriteU32(dst + 4 * x, px);
        }
    }
    MM_Free(file);
    width = w;
    height = static_cast<int32_t>(h);
    format = newFormat;
    Changed();
}

// ---- BitmapLoader -----------------------------------------------------------------------------

BitmapLoader* BitmapLoader::Create(const uint32_t* pixels, int32_t width, int32_t height) {
    // A null source or a size outside 1 .. kBitmapMaxSide on either side gives no loader.
    if (pixels == nullptr || !UsableSize(width, height)) return nullptr;
    auto* loader = new BitmapLoader();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    loader->blockSize = kBitmapHeaderSize + bytes;
    loader->block = static_cast<uint8_t*>(MM_Alloc(loader->blockSize));
    // The header's data offset is the header size, which is where Attach will find the pixels.
    Bitmap_WriteHeader(loader->block, width, height, 32);
    std::memcpy(loader->block + kBitmapHeaderSize, pixels, bytes);
    loader->frameCount = 1;
    return loader;
}

BitmapLoader::~BitmapLoader() { MM_Free(block); }

IBitmap* BitmapLoader::NewBitmap(int32_t frame) {
    // Only frame 0 exists for a loader built by Create.
    if (frame < 0 || frame >= frameCount || block == nullptr) return nullptr;
    auto* copy = static_cast<uint8_t*>(MM_Alloc(blockSize));
    std::memcpy(copy, block, blockSize);
    auto* bitmap = TBitmap::Create();
    // Attach checks the copied header again and takes ownership of the copy, so the loader's own
    // block is never handed out.
    bitmap->Attach(copy, blockSize);
    return bitmap;
}
