#pragma once
// A background resource: one image (a texture page entry of the game data) with its flags, and in
// data of major version 2 or above a tile set that tilemaps draw from. Backgrounds are never culled.
#include <cstddef>
#include <cstdint>

struct DataView;
struct TexturePageEntry;

class CBackground {
public:
    CBackground() { Reset(); }
    virtual ~CBackground() { Reset(); }
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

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
    TexturePageEntry* entry = nullptr;  // into the game data (not owned)
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    uint32_t tileWord0 = 0, tileWord1 = 0;
    // Into the game data: tileCount × framesPerTile cell indices (u32, little-endian).
    const uint8_t* tileFrames = nullptr;
};
