#pragma once
// The vector body of a sprite: shapes with solid, gradient and bitmap fills and their triangle
// lists, bitmaps on texture pages of their own, the timeline of frames with their placed objects,
// and run-length collision masks. Everything is copied out of the data it is read from. Drawing the
// shapes belongs to the animation subsystem; this holds what it reads.
#include <cstdint>
#include <vector>

struct TexturePageEntry;

struct VectorGradientStop {
    uint32_t ratio;    // 0..255
    uint32_t colour;   // A<<24 | R<<16 | G<<8 | B
};

struct VectorFill {
    uint32_t type = 0;         // 1 solid, 2 gradient, 3 bitmap
    uint32_t colour = 0;       // solid
    uint32_t gradientKind = 0; // 0 linear, 1 radial
    uint32_t extra = 0;        // the gradient's further word (version 8 on)
    uint32_t fillMode = 0;     // bitmap fill
    int32_t bitmapIndex = -1;  // index of the earlier item with the fill's bitmap id
    uint32_t matrix[6] = {};
    std::vector<VectorGradientStop> stops;
    int32_t texturePage = -1;  // the gradient's texture, -1 none
};

struct VectorTriangleList {
    uint32_t counts[12] = {};   // c0..c11 (c8..c11 0 before versions 5 and 6)
    std::vector<uint32_t> words;  // the lists' words in stored order
};

struct VectorSubshape {
    std::vector<VectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorTriangleList> lists;
};

struct VectorItem {
    uint32_t type = 0;  // 1 shape, 2 bitmap, anything else neither
    uint32_t id = 0;
    // Shape.
    uint32_t bounds[4] = {};
    std::vector<VectorSubshape> subshapes;
    // Bitmap.
    uint32_t bitmapType = 0;
    int32_t width = 0, height = 0;
    int32_t entryIndex = -1;     // version 8 on: index into the sprite's vector entries
    int32_t texturePage = -1;    // before version 8: the decoded pixels' page
};

struct VectorFrame {
    float left = 0, right = 0, top = 0, bottom = 0;
    std::vector<uint32_t> objects;  // 25 words per placed object
    int32_t ObjectCount() const { return static_cast<int32_t>(objects.size() / 25); }
};

struct VectorTimeline {
    uint32_t word = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrame> frames;
};

struct CVectorData {
    uint32_t version = 4;
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItem> items;
    VectorTimeline timeline;
    std::vector<TexturePageEntry*> entries;  // the bitmaps' entries in the data file (version 8 on)
    // Frees the texture pages the body made.
    ~CVectorData();
};

// The colour at ramp position a (clamped to 0..255) of a gradient's stops.
uint32_t Vector_GradientColour(const std::vector<VectorGradientStop>& stops, int a);

// A stored float truncated to an integer; 0 for values no integer holds.
int32_t Vector_Trunc(float f);
