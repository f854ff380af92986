#pragma once
// Vector sprites for tests: written by the data file writer as a SPRT record of kind 1 (with TPAG
// entries when asked), loaded through the sprite loader, and the vertices of every draw read back
// from the recording device with their layout.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Code/Code_DataView.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Host/Gpu/GpuRecording.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Vector.h"
#include "datafile/VectorSpriteWriter.h"

namespace vtest {

using namespace zkdata;

// A loaded vector sprite with the data block it came from (its entries point into the block).
struct Loaded {
    std::vector<uint8_t> bytes;
    std::unique_ptr<CSprite> sprite = std::make_unique<CSprite>();
    bool ok = false;
};

// `tpag` entries are written before the sprite; the sprite's `entries` may name them by index
// through `entryIndices`.
inline std::unique_ptr<Loaded> Load(VectorSpriteEntry e, const std::vector<zkdata::TexturePageEntry>& tpag = {},
                                    uint32_t major = 2) {
    auto out = std::make_unique<Loaded>();
    DataFileWriter w;
    std::vector<Label> tp;
    if (!tpag.empty()) tp = w.TpagChunk(tpag);
    if (!tpag.empty() && e.entries.empty()) e.entries = tp;
    const std::vector<Label> labels = VectorSpriteChunk(w, major, {e});
    std::vector<uint32_t> tpOffsets;
    for (Label l : tp) tpOffsets.push_back(w.OffsetOf(l));
    const uint32_t record = w.OffsetOf(labels[0]);
    w.StringPoolChunk();
    out->bytes = w.Finish();
    DataView v;
    v.base = out->bytes.data();
    v.size = out->bytes.size();
    v.writable = out->bytes.data();
    for (uint32_t off : tpOffsets)
        GR_TPE_Register(reinterpret_cast<const ::TexturePageEntry*>(out->bytes.data() + off));
    out->sprite->name = "spr_vector";
    out->ok = out->sprite->LoadFromChunk(v, record, static_cast<int>(major));
    return out;
}

// A square of side `side` twips at the origin as two fill triangles, with its four boundary edges
// and outward offsets of length 1 on the diagonals.
inline VectorList Square(float side, int32_t fill = 0, int32_t line = -1) {
    VectorList l;
    l.fillStyle = fill;
    l.lineStyle = line;
    l.fillPoints = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    l.fillTriangles = {{0, 1, 2}, {0, 2, 3}};
    l.fillEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const float k = 0.70710677f;
    l.fillOffsets = {{-k, -k}, {k, -k}, {k, k}, {-k, k}};
    return l;
}

inline VectorFillStyle Solid(uint32_t colour) {
    VectorFillStyle f;
    f.type = 1;
    f.colour = colour;
    return f;
}

// A sprite of one shape character (id 1) placed once in one frame.
inline VectorSpriteEntry OneShape(VectorStyleGroup group, uint32_t version = 8) {
    VectorSpriteEntry e;
    e.width = e.height = 32;
    e.body.version = version;
    VectorCharacter c;
    c.id = 1;
    c.groups.push_back(std::move(group));
    e.body.characters.push_back(std::move(c));
    VectorFrameDef f;
    f.objects.push_back(VectorPlaced{});
    e.body.frames.push_back(f);
    return e;
}

struct DrawnVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    int stride;
    size_t draw;
};

// Every vertex drawn since the last look (the batch is flushed first; the device forgets its calls).
inline std::vector<DrawnVertex> Drawn(gpu::RecordingDevice* d, std::vector<int>* drawCounts = nullptr) {
    GR_Draw_Flush();
    std::vector<DrawnVertex> out;
    size_t n = 0;
    for (const gpu::Call& c : d->calls()) {
        if (c.op != gpu::Op::Draw) continue;
        const std::vector<uint8_t> b = d->drawVertices(n);
        const int stride = c.c;
        if (drawCounts) drawCounts->push_back(c.b);
        for (size_t k = 0; stride > 0 && k + static_cast<size_t>(stride) <= b.size(); k += static_cast<size_t>(stride)) {
            DrawnVertex v{};
            std::memcpy(&v.x, b.data() + k, 12);
            std::memcpy(&v.colour, b.data() + k + 12, 4);
            if (stride >= 24) std::memcpy(&v.u, b.data() + k + 16, 8);
            v.stride = stride;
            v.draw = n;
            out.push_back(v);
        }
        ++n;
    }
    d->clearCalls();
    return out;
}

}  // namespace vtest
