#pragma once
// The sprite resource: frame size, origin, bounding box, collision kind, the per-frame collision
// masks and the frames' texture page entries, read from the game data and drawn through the
// texture-page quads.
#include <cstddef>
#include <cstdint>

struct DataView;
struct TexturePageEntry;

// An inclusive integer rectangle: pixels [left, right] x [top, bottom].
struct IntRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// One collision mask: byte (v * width + u) is pixel (u, v) of a frame, 1 solid and 0 empty.
struct SpriteMask {
    int32_t byteCount;
    uint8_t* bytes;
};

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees the masks and entries and returns to an empty sprite; the separate-masks and rotated-box
    // flags stay.
    void Reset();

    // Reads a SPRT entry at `record` of the game data block (plain form, or the extended form of kind
    // 0 and 2). `major` is the data file's major version. A damaged entry leaves an empty sprite and
    // answers false with a console line.
    bool LoadFromChunk(const DataView& v, size_t record, int major);
    // The largest distance from the origin to a frame corner, rounded up.
    void ComputeRadius();

    // Drawing. Frames wrap modulo the frame count; a sprite without frames draws nothing.
    void Draw(int frame, float x, float y);
    void DrawExt(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx,
                   float ry, float rw, float rh, uint32_t colour, float alpha);
    void DrawPart(int frame, float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    // The frame's texture page entry, or null (frame wrapped as for drawing).
    TexturePageEntry* FrameEntry(int frame) const;

    // Builds the masks from the packed masks on first use: one byte per pixel from rows of
    // (width + 7) / 8 bytes, most significant bit first. Does nothing once built or without packed
    // masks.
    void UnpackMasks(int frame);
    void FreeMasks();

    // The mask of a frame: mask (frame mod mask count), wrapped when negative. Null when the masks
    // are not built, which the tests read as solid everywhere.
    const SpriteMask* MaskForFrame(int frame) const;

    // Precise tests of one placed frame (Sprite_Collision.cpp). `box` is the placed instance's
    // bounding box; positions are whole pixels, scales and angles (degrees) as the instance holds
    // them. They run only after the bounding boxes have met.
    bool CollidePoint(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                      int px, int py);
    bool CollideRect(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                     const IntRect& rect);
    bool CollideEllipse(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                        const IntRect& rect);
    // The caller passes the end points ordered so that x1 <= x2.
    bool CollideLine(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                     int x1, int y1, int x2, int y2);
    bool CollideSprite(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                       CSprite* other, int otherFrame, const IntRect& otherBox, int otherX, int otherY,
                       float otherXScale, float otherYScale, float otherAngle);

    int32_t bboxMode = 0;          // 0 automatic, 1 full image, 2 manual
    int32_t bboxLeft = 0;          // own box within a frame, inclusive
    int32_t bboxTop = 0;
    int32_t bboxRight = 0;
    int32_t bboxBottom = 0;
    int32_t frameCount = 0;        // 0x7FFFFFFF for a skeleton sprite
    int32_t width = 1;
    int32_t height = 1;
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    int32_t radius = 0;
    bool precise = true;           // collision kind 1: tests go through the masks
    bool rotatedBox = false;       // collision kind 2: instance pairs test the rotated box
    bool masksBuilt = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool separateMasks = true;     // one mask per frame rather than one shared mask
    int32_t maskCount = 0;
    SpriteMask* masks = nullptr;
    const char* name = nullptr;    // owned by the registry
    int32_t index = 0;
    int32_t packedMaskCount = 0;
    const uint8_t* packedMasks = nullptr;  // into the game data; height rows of (width + 7) / 8 bytes each
    int32_t kind = SPRITE_KIND_BITMAP;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    // One entry per frame into the game data (not owned); entries may be null.
    TexturePageEntry** entries = nullptr;

private:
    // Wraps a frame index; false for a sprite without frames.
    bool WrapFrame(int* frame) const;
    void ReportDrawError() const;
};
