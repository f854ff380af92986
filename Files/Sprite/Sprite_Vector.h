#pragma once
// The vector body of a sprite: shapes with solid, gradient and bitmap fills and their triangle
// lists, bitmaps on texture pages of their own, the timeline of frames with their placed objects,
// and run-length collision masks. Everything is copied out of the data it is read from. Drawing the
// shapes belongs to the animation subsystem; this holds what it reads.
#include <cstdint>
#include <cstring>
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
    bool bad = false;          // names an entry the sprite does not have: the fill is left out
    // A gradient's entry among the sprite's vector entries (version 8 on), -1 for its own texture.
    int32_t GradientEntry(uint32_t version) const { return version >= 8 ? static_cast<int32_t>(extra) : -1; }
    // The six stored numbers a, b, c, d, tx, ty as a matrix taking shape points to texture space.
    void Matrix(float out[16]) const;
};

// Parts of a triangle list by their count's index. Points and offsets are two floats, triangles
// three words and edges two words, each word holding one 16-bit index.
enum : int {
    kVectorSpareWord = 0, kVectorFillStyle, kVectorLineStyle, kVectorFillPoints, kVectorSpareList,
    kVectorFillTriangles, kVectorLinePoints, kVectorLineTriangles, kVectorFillEdges, kVectorFillOffsets,
    kVectorLineEdges, kVectorLineOffsets,
};

// One subshape: fill and line points with their triangles, and the edges and outward offsets of
// their anti-aliasing fringes.
struct VectorTriangleList {
    uint32_t counts[12] = {};   // c0..c11 (c8..c11 0 before versions 5 and 6)
    std::vector<uint32_t> words;  // the lists' words in stored order
    uint32_t start[12] = {};    // the first word of each part
    bool bad = false;           // an index or count points outside its list: never drawn or tested

    int32_t FillStyle() const { return static_cast<int32_t>(counts[kVectorFillStyle]); }
    int32_t LineStyle() const { return static_cast<int32_t>(counts[kVectorLineStyle]); }
    uint32_t Count(int part) const { return counts[part]; }
    const uint32_t* Part(int part) const { return words.data() + start[part]; }
    // Element k of a part of pairs of floats (points, offsets).
    float X(int part, uint32_t k) const { return Float(words[start[part] + 2 * k]); }
    float Y(int part, uint32_t k) const { return Float(words[start[part] + 2 * k + 1]); }
    static float Float(uint32_t w) {
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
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

// A placed object of a frame as drawing reads it.
struct VectorFrameItem {
    bool present = false;   // false also when the character lies outside the table
    int32_t character = -1; // index into the items
    int32_t depth = 0;
    int32_t clipDepth = 0;  // above 0: a clip layer for the items up to this depth
    int32_t mult[4] = {};   // blue, green, red, alpha; 256 is 1.0
    int32_t add[4] = {};    // blue, green, red, alpha, for inner and outer vertices alike
    float matrix[16] = {};  // twips, row vectors
};

struct VectorFrame {
    float left = 0, right = 0, top = 0, bottom = 0;
    std::vector<uint32_t> objects;  // 25 words per placed object
    std::vector<VectorFrameItem> items;  // the objects decoded and checked at load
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

// Checks every index of a loaded body once: subshapes with an index or count outside their lists are
// marked bad, bitmap fills naming no bitmap lose their bitmap, entry indices beyond the sprite's
// entries become "none", and frame objects are decoded with characters outside the table not present.
void Vector_Validate(CVectorData& body);

// The colour at ramp position a (clamped to 0..255) of a gradient's stops.
uint32_t Vector_GradientColour(const std::vector<VectorGradientStop>& stops, int a);

// A stored float truncated to an integer; 0 for values no integer holds.
int32_t Vector_Trunc(float f);
