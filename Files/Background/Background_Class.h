#pragma once
// A background resource: one image (a texture page entry of the game data) with its flags, and in
// data of major version 2 or above a tile set that tilemaps draw from. Backgrounds are never culled.
#include <cstddef>
#include <cstdint>

class CBitmap32;
class IBitmap;
struct DataView;
struct TexturePageEntry;

class CBackground {
public:
    CBackground() { Reset(); }
    virtual ~CBackground() { Reset(); }
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Frees the bitmap, the own entry and the own texture and clears every field.
    void Reset();
    // Reads a BGND entry at `record` (the 20-byte form, or the tile-set form when the data file's
    // major version is 2 or above and the entry's version is above 1). A damaged entry leaves an
    // empty background and answers false with a console line.
    bool LoadFromChunk(const DataView& v, size_t record, int major);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    bool GetTransparent() const { return transparent; }
    bool GetSmooth() const { return smooth; }
    bool GetPreload() const { return preload; }
    TexturePageEntry* GetEntry() const { return entry; }
    // The own texture page id, -1 without one (a data-file background draws from its entry).
    int GetTexture() const { return ownTexture; }

    // ---- Textures and own entry
    void CreateTexture();
    void FreeTexture();
    // A data-file entry stays; else the own entry is (re)made from the bitmap.
    TexturePageEntry* CreateFrameEntry();

    // ---- Run-time creation. A background that cannot be made is left without an image.
    // Becomes a copy: a data-file entry is shared, a bitmap copied.
    void Assign(const CBackground& other);
    // Reads a data-file image back from its page into an own bitmap, texture and entry; false when
    // there is already a bitmap or the read-back fails.
    bool CreateBitmapFromTexture();
    // From a bitmap (screen or surface grab). An image larger than the device allows becomes solid
    // blue of the largest size, with a console line.
    bool CreateFromBitmap(const IBitmap& bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateFromColour(int w, int h, uint32_t colour, bool preload);
    void CreateGradient(int w, int h, uint32_t colour1, uint32_t colour2, int kind, bool preload);
    void SetAlphaFromBackground(const CBackground& other);
    bool CreateFromPixels(const uint32_t* pixels, int w, int h, bool transparent, bool smooth, bool preload,
                          bool keepAlpha);
    bool LoadPNG(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadJPEG(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadGIF(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // By signature: JPEG, GIF, PNG, each falling through to the next when it does not decode;
    // "Failed to decode background data in %s" when nothing does.
    bool LoadFromData(const char* name, const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload,
                      bool keepAlpha);
    // The file from the save area, else the game's folder. Answers true even when the file is
    // missing or does not decode (the background is then without an image).
    bool LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);

    // Drawing, origin (0, 0); a background without an image draws nothing.
    void Draw(float x, float y);
    void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx, float ry,
                   float rw, float rh, uint32_t colour, float alpha);

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    TexturePageEntry* entry = nullptr;  // into the game data (not owned), or the own entry
    bool ownEntry = false;
    int32_t ownTexture = -1;
    CBitmap32* bitmap = nullptr;        // pixels of a run-time background
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    uint32_t tileWord0 = 0, tileWord1 = 0;
    // Into the game data: tileCount × framesPerTile cell indices (u32, little-endian).
    const uint8_t* tileFrames = nullptr;

private:
    void FreeOwnEntry();
    // Takes the bitmap as the image (flags as given) and makes the texture and own entry.
    void TakeBitmap(CBitmap32* b);
};
