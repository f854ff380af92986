#pragma once
// The sprite resource: frame size, origin, bounding box, collision kind, the per-frame collision
// masks and the frames' texture page entries, read from the game data and drawn through the
// texture-page quads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Graphics/Graphics_Bitmap32.h"

struct DataView;
struct TexturePageEntry;
class IBitmap;
class IBitmapLoader;
class TBitmap;
struct CVectorData;
class CInstance;
class CSkeletonSprite;
class CSkeletonInstance;
struct VectorGradientStop;
struct VectorFrameItem;
struct VectorItem;
struct VectorShapeDraw;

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

    // Frees the masks, entries, frame bitmaps and own textures and returns to an empty sprite; the
    // separate-masks and rotated-box flags stay.
    void Reset();

    // ---- Run-time creation (Sprite_Create.cpp). Each answers false and leaves the sprite reset when
    // it fails; the name and index stay.
    // A whole file from the save area, else the game's folder, sniffed: FF D8 FF as JPEG, "GIF8" as
    // GIF, anything else (or a JPEG or GIF that fails) as PNG.
    bool LoadFromFile(const char* path, int frames, bool precise, bool removeBackground, bool smooth,
                      bool preload, int xorig, int yorig, bool keepAlpha);
    bool LoadPNG(const uint8_t* data, size_t size, int frames, bool precise, bool removeBackground, bool smooth,
                 bool preload, int xorig, int yorig, bool keepAlpha);
    bool LoadJPEG(const uint8_t* data, size_t size, int frames, bool precise, bool removeBackground, bool smooth,
                  bool preload, int xorig, int yorig, bool keepAlpha);
    bool LoadGIF(const uint8_t* data, size_t size, int frames, bool precise, bool removeBackground, bool smooth,
                 bool preload, int xorig, int yorig, bool keepAlpha);
    // Pixel words cut as a horizontal strip of `frames` frames (below 1 counts as 1).
    bool CreateFromPixels(const uint32_t* pixels, int w, int h, int frames, bool precise, bool removeBackground,
                          bool smooth, int xorig, int yorig, bool keepAlpha);
    bool LoadStrip(IBitmapLoader* loader, bool removeBackground, bool smooth, int frames, bool keepAlpha);
    bool LoadAnimation(IBitmapLoader* loader, bool removeBackground, bool smooth);
    // One frame from a bitmap (screen or surface grab).
    bool CreateFromBitmap(const IBitmap& bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int xorig, int yorig, bool keepAlpha);
    // Appends a frame resampled to the sprite's size; a data-file sprite reads its frames back first
    // and is left as it was when that fails.
    bool AddFrameFromBitmap(const IBitmap& bitmap, bool transparent, bool smooth, bool keepAlpha);
    // Appends the other's frame bitmaps resampled to this size; both must hold frame bitmaps.
    void Merge(const CSprite& other);
    void SetAlphaFromSprite(const CSprite& other);
    // Becomes a copy of a bitmap sprite: data-file entries are shared, frame bitmaps copied.
    bool Assign(const CSprite& other);
    // Reads the data-file frames back from their texture pages into frame bitmaps; false (and no
    // bitmaps) when a read-back fails.
    bool CreateBitmapsFromTextures();
    // One texture page per frame bitmap (none for a sprite with data-file entries).
    void CreateTextures();
    // One own 22-byte entry per frame bitmap, registered as a live entry (data-file entries stay).
    void CreateFrameEntries();
    void FreeTextures();

    // ---- Getters and setters
    // The frame's own texture id when the sprite has own entries or none; -1 for data-file entries
    // (FrameEntry gives those), for kind 1 and without frames.
    int GetTexture(int frame) const;
    // A new 32-bit copy of frame bitmap `frame`, or null.
    TBitmap* GetFrameBitmap(int frame) const;
    // The frame's rectangle: the entry's target rectangle, else the bitmap's opaque rectangle; zero
    // out of range.
    IntRect GetFrameRect(int frame) const;
    void SetBBoxMode(int mode);
    void SetBBox(int left, int top, int right, int bottom);
    void SetPrecise(bool flag);
    // The radius, and the box by mode from the frames (mode 2 keeps the box).
    void ComputeBounds();

    // ---- Masks (Sprite_Collision.cpp)
    // One mask per frame from the frame bitmaps' alpha, for a precise, transparent bitmap sprite with
    // own entries or none.
    void BuildDefaultMasks();
    // Masks by shape (0 precise, 1 rectangle, 2 ellipse, 3 diamond) and tolerance over the box chosen
    // by `mode`; mode 0 trims own entries to their pixels.
    void CreateCollisionMask(bool separate, int mode, const IntRect& rect, int shape, int64_t tolerance);

    // Reads a SPRT entry at `record` of the game data block (plain form, or the extended form of kind
    // 0 and 2). `major` is the data file's major version. A damaged entry leaves an empty sprite and
    // answers false with a console line.
    bool LoadFromChunk(const DataView& v, size_t record, int major);
    // The vector body (Sprite_Vector.cpp) at `at` of the view: from the data file the record's
    // values stay (a precise sprite takes the timeline's box); from a file the box, origin, mode and
    // precise flag come from the body. `vectorEntries` are the bitmaps' entries of version 8 on. A
    // damaged body leaves no vector data and answers false with a console line.
    bool LoadVectorData(const DataView& v, size_t at, int xorig, int yorig, bool fromFile,
                        TexturePageEntry* const* vectorEntries, int entryCount);
    // A ".zks" file from the save area, else the game's folder; kind 1 on success.
    bool LoadVectorFile(const char* path, int xorig, int yorig);
    // A 256 x 1 (linear, kind 0) or 64 x 64 (radial) texture page of the stops' ramp.
    static int CreateGradientTexture(const std::vector<VectorGradientStop>& stops, uint32_t kind);
    // The largest distance from the origin to a frame corner, rounded up.
    void ComputeRadius();

    // Drawing. Frames wrap modulo the frame count; a sprite without frames draws nothing.
    void Draw(int frame, float x, float y);
    void DrawExt(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    // `count` images of the frame side by side from (x, y), image i at x + i × width, each drawn as
    // DrawExt at scale 1, angle 0, white, alpha 1; without a width all fall on one place and one is
    // drawn. Images DrawExt would drop for lying outside the visible area are not walked, so the work
    // follows what can show, not the count.
    void DrawRow(int frame, float x, float y, int64_t count);
    void DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx,
                   float ry, float rw, float rh, uint32_t colour, float alpha);
    void DrawPart(int frame, float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    // Vector tiling: copies of the vector frame over the region on each tiled axis.
    void DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float rx,
                         float ry, float rw, float rh, uint32_t colour, float alpha);
    // ---- Vector sprites (drawn by the animation subsystem, Files/Animation/).
    // One frame: its items in order, clip layers on the stencil, the render states put back after.
    void DrawVectorFrame(int frame, float xorig, float yorig, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha);
    // One placed item of a frame under the sprite's matrix; blends are blue, green, red, alpha.
    void DrawSWFItem(const VectorFrameItem& item, const float spriteMatrix[16], const float mapping[16],
                     const int32_t innerBlend[4], const int32_t outerBlend[4], bool aa);
    // The first character with the id, or null.
    const VectorItem* FindSWFCharacter(int32_t id) const;
    // draw_shape: id -1 saves the stencil states, -2 closes every stacked mask and restores them,
    // any other id draws that shape (a mask when clipDepth >= 1).
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, uint32_t addColour, float alpha);
    // Whether (px, py) lies in a fill of the shape placed at (x, y); lines never count.
    bool ShapeCollision(int32_t id, float x, float y, float angle, float xscale, float yscale, float px,
                        float py) const;
    // draw_shape_string: draws nothing.
    void DrawShapeString() const {}
    // The shape's triangles into the batch (Animation_VectorShape.cpp); the number of triangles made.
    int DrawSWFShape(const VectorItem& shape, const VectorShapeDraw& draw) const;

    // ---- Skeleton sprites: the skeleton animations of instances (made by the animation subsystem,
    // Files/Animation/). A new one for an instance of this skeleton sprite, or null. The owner's
    // `skeleton` field is cleared (and the animation freed) when the sprite's skeleton data go.
    CSkeletonInstance* CreateSkeletonInstance(CInstance* owner = nullptr);
    static void DestroySkeletonInstance(CSkeletonInstance* skeleton);
    // An instance's skeleton animation posed at a placement, tested against its bounding polygons.
    struct SkeletonPlace {
        int frame;
        float x, y, xscale, yscale, angle;
    };
    // The posed polygons' box (min and max + 0.5, truncated); false without polygons.
    static bool SkeletonBox(CSkeletonInstance* skeleton, const SkeletonPlace& at, int out[4]);
    static bool SkeletonCollidePoint(CSkeletonInstance* skeleton, const SkeletonPlace& at, float px, float py);
    static bool SkeletonCollideLine(CSkeletonInstance* skeleton, const SkeletonPlace& at, float x1, float y1, float x2,
                                    float y2);
    static bool SkeletonCollideRect(CSkeletonInstance* skeleton, const SkeletonPlace& at, float x1, float y1, float x2,
                                    float y2);
    static bool SkeletonCollideEllipse(CSkeletonInstance* skeleton, const SkeletonPlace& at, int left, int top,
                                       int right, int bottom);
    static bool SkeletonCollideSprite(CSkeletonInstance* skeleton, const SkeletonPlace& at, CSprite& other,
                                      const IntRect& rect, const SkeletonPlace& otherAt);
    static bool SkeletonCollideSkeleton(CSkeletonInstance* skeleton, const SkeletonPlace& at, CSkeletonInstance* other,
                                        const SkeletonPlace& otherAt);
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
    // One entry per frame: into the game data (not owned; entries may be null), or own entries.
    TexturePageEntry** entries = nullptr;
    bool ownEntries = false;
    int32_t ownEntryCount = 0;
    // Frame pixels of sprites made or duplicated at run time.
    int32_t bitmapCount = 0;
    CBitmap32** bitmaps = nullptr;
    int32_t ownTextureCount = 0;
    int32_t* ownTextures = nullptr;      // texture page ids, -1 once freed
    CVectorData* vector = nullptr;       // kind 1: shapes, bitmaps, timeline
    CSkeletonSprite* skeleton = nullptr; // kind 2
    bool vectorLoaded = false;           // the vector body came from the data file

private:
    void FreeOwnEntries();
    void FreeBitmaps();
    // Drops every entry and the entry array (own entries freed, data-file entries only forgotten).
    void DropEntries();
    void AppendBitmap(CBitmap32* bitmap);
    // CreateTextures, CreateFrameEntries, ComputeBounds and BuildDefaultMasks.
    void FinishFrames();
    // Reset keeping the name and index.
    void ResetKeepName();
    bool HasDataFileEntries() const { return entries != nullptr && !ownEntries; }

    // Wraps a frame index; false for a sprite without frames.
    bool WrapFrame(int* frame) const;
    void ReportDrawError() const;
};
