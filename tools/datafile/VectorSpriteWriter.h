#pragma once
// Vector sprites for data files and ".zks" files: the vector body (shapes with their fills, lines
// and triangle lists, bitmaps, the timeline of frames and the collision masks) and SPRT records of
// kind 1 around it. Colours are given as held (A<<24 | R<<16 | G<<8 | B) and written as bytes
// R, G, B, A; matrices as the six numbers a, b, c, d, tx, ty.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace zkdata {

using VectorPoint = std::array<float, 2>;

// One triangle list (a subshape): its style indices and its parts in stored order. `counts`, when
// given, is written in place of the counts the parts give (the parts are written as they are).
struct VectorList {
    uint32_t spare = 0;
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<VectorPoint> fillPoints;
    std::vector<std::array<uint16_t, 2>> spareList;
    std::vector<std::array<uint16_t, 3>> fillTriangles;
    std::vector<VectorPoint> linePoints;
    std::vector<std::array<uint16_t, 3>> lineTriangles;
    std::vector<std::array<uint16_t, 2>> fillEdges;
    std::vector<VectorPoint> fillOffsets;
    std::vector<std::array<uint16_t, 2>> lineEdges;
    std::vector<VectorPoint> lineOffsets;
    std::optional<std::array<uint32_t, 12>> counts;
};

// Fill styles: 1 solid, 2 gradient, 3 bitmap.
struct VectorFillStyle {
    uint32_t type = 1;
    uint32_t colour = 0xFF000000u;
    uint32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t entry = -1;         // version 8 on: the gradient's entry among the sprite's entries
    std::array<float, 6> matrix{1, 0, 0, 1, 0, 0};
    std::vector<std::pair<uint32_t, uint32_t>> stops;  // ratio, colour
    uint32_t fillMode = 0;      // bitmap: 0 and 2 repeat, 1 and 3 clip
    uint32_t bitmapId = 0;
};

struct VectorStyleGroup {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorList> lists;
};

// A character: type 1 shape, type 2 bitmap, any other type only its two words.
struct VectorCharacter {
    uint32_t type = 1;
    uint32_t id = 0;
    std::array<uint32_t, 4> bounds{};
    std::vector<VectorStyleGroup> groups;
    uint32_t bitmapType = 6;
    uint32_t width = 0, height = 0;
    int32_t entry = -1;                            // version 8 on
    std::vector<uint8_t> data, alpha, colourTable;  // before version 8
};

// A placed object: 25 words.
struct VectorPlaced {
    uint32_t present = 1;
    int32_t character = 0, depth = 1, clipDepth = 0;
    std::array<int32_t, 4> mult{256, 256, 256, 256};  // blue, green, red, alpha
    std::array<int32_t, 4> add{};
    std::array<float, 4> bounds{};                    // twips
    std::array<float, 6> matrix{1, 0, 0, 1, 0, 0};
};

struct VectorFrameDef {
    std::array<float, 4> bounds{};  // twips: left, right, top, bottom
    std::vector<VectorPlaced> objects;
};

struct VectorBody {
    uint32_t version = 8;
    bool versionWord = true;  // false: the size-only first word of version 4
    std::vector<uint8_t> jpegTables;
    std::vector<VectorCharacter> characters;
    uint32_t timelineWord = 0;
    std::array<float, 4> bounds{};  // twips: left, right, top, bottom
    uint32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrameDef> frames;
    std::vector<std::vector<uint8_t>> masks;  // run-length bytes
};

// A SPRT record of kind 1.
struct VectorSpriteEntry {
    std::string name;
    int32_t width = 0, height = 0, left = 0, right = 0, bottom = 0, top = 0;
    uint32_t transparent = 1, smooth = 0, preload = 1;
    int32_t bboxMode = 0, collision = 0, xorigin = 0, yorigin = 0;
    float speed = 30.0f;
    int32_t speedType = 0;
    std::vector<Label> entries;  // version 8 on: the bitmaps' and gradients' TPAG entries
    VectorBody body;
};

// The vector body alone, as a ".zks" file holds it.
std::vector<uint8_t> VectorBodyBytes(const VectorBody& body);
// The vector body at the writer's position.
void VectorBodyHere(DataFileWriter& w, const VectorBody& body);
// "SPRT" of vector sprites: the chunk list, then each record.
std::vector<Label> VectorSpriteChunk(DataFileWriter& w, uint32_t major, const std::vector<VectorSpriteEntry>& sprites);

// SPRT records of vector sprites each starting at offset 0 of its block (no TPAG entries): a shape
// with fringes, lines, a gradient and a bitmap fill under a clip layer over three frames, in body
// versions 4, 6 and 8. Seeds for the entry loader's fuzz target.
std::vector<std::vector<uint8_t>> VectorSpriteSeeds();

}  // namespace zkdata
