/*
 * Serializes vector sprites. VectorBodyHere writes a body in this order: its first word (version
 * flag and JPEG-table size), the tables, the characters, the timeline header, the frames with
 * their placed objects, then the masks. It passes the body version down to the fill, list and
 * character writers, which add or drop fields by it. VectorSpriteChunk wraps bodies in SPRT
 * records, and VectorBodyBytes returns a body alone. VectorSpriteSeeds builds one record per body
 * version 4, 6 and 8, each in its own writer.
 */
#include "datafile/VectorSpriteWriter.h"

namespace zkdata {
namespace {

// A held colour as the bytes R, G, B, A.
void Colour(DataFileWriter& w, uint32_t c) {
    // Example: held 0xFF804020 is written as 80 40 20 FF, because the alpha byte moves from the
    // top to the end.
    w.U8(static_cast<uint8_t>(c >> 16));
    w.U8(static_cast<uint8_t>(c >> 8));
    w.U8(static_cast<uint8_t>(c));
    w.U8(static_cast<uint8_t>(c >> 24));
}

void Padded(DataFileWriter& w, const std::vector<uint8_t>& bytes) {
    w.Bytes(bytes);
    // Zero bytes bring the block to a multiple of four: 5 bytes get 3, and 8 bytes get none, since
    // the outer % 4 turns a would-be 4 into 0.
    w.Zeros((4 - bytes.size() % 4) % 4);
}

void Points(DataFileWriter& w, const std::vector<VectorPoint>& points) {
    for (const VectorPoint& p : points) {
        w.F32(p[0]);
        w.F32(p[1]);
    }
}

template <size_t N>
void Indices(DataFileWriter& w, const std::vector<std::array<uint16_t, N>>& items) {
    // Every index widens to a 32-bit word, so a triangle takes 12 bytes and an edge 8.
    for (const auto& item : items)
        for (uint16_t i : item) w.U32(i);
}

void Fill(DataFileWriter& w, uint32_t version, const VectorFillStyle& f) {
    // The type word is always written; types other than 1, 2 and 3 have nothing after it.
    w.U32(f.type);
    if (f.type == 1) {
        Colour(w, f.colour);
    } else if (f.type == 2) {
        w.U32(f.gradientKind);
        // The gradient's entry exists only from body version 8; before that the matrix follows the
        // kind directly.
        if (version >= 8) w.S32(f.entry);
        for (float m : f.matrix) w.F32(m);
        // Twelve zero bytes follow the six matrix floats, here and for bitmap fills.
        w.Zeros(12);
        w.U32(static_cast<uint32_t>(f.stops.size()));
        for (const auto& [ratio, colour] : f.stops) {
            w.U32(ratio);
            Colour(w, colour);
        }
    } else if (f.type == 3) {
        w.U32(f.fillMode);
        w.U32(f.bitmapId);
        for (float m : f.matrix) w.F32(m);
        w.Zeros(12);
    }
}

void List(DataFileWriter& w, uint32_t version, const VectorList& l) {
    // Counts in stored order: the spare word, the two style indices, then the size of each part in
    // the order the parts are written below.
    std::array<uint32_t, 12> counts = {
        l.spare,
        static_cast<uint32_t>(l.fillStyle),
        static_cast<uint32_t>(l.lineStyle),
        static_cast<uint32_t>(l.fillPoints.size()),
        static_cast<uint32_t>(l.spareList.size()),
        static_cast<uint32_t>(l.fillTriangles.size()),
        static_cast<uint32_t>(l.linePoints.size()),
        static_cast<uint32_t>(l.lineTriangles.size()),
        static_cast<uint32_t>(l.fillEdges.size()),
        static_cast<uint32_t>(l.fillOffsets.size()),
        static_cast<uint32_t>(l.lineEdges.size()),
        static_cast<uint32_t>(l.lineOffsets.size()),
    };
    // An override replaces all twelve words while the parts below are still written in full, so
    // the counts and the data need not agree.
    if (l.counts) counts = *l.counts;
    // Older bodies store fewer counts: versions before 5 write the first eight, version 5 adds the
    // fill edge and offset counts, and version 6 on writes all twelve, matching the parts written
    // below.
    const int n = version >= 6 ? 12 : version >= 5 ? 10 : 8;
    for (int i = 0; i < n; ++i) w.U32(counts[static_cast<size_t>(i)]);
    Points(w, l.fillPoints);
    Indices(w, l.spareList);
    Indices(w, l.fillTriangles);
    Points(w, l.linePoints);
    Indices(w, l.lineTriangles);
    if (version >= 5) {
        Indices(w, l.fillEdges);
        Points(w, l.fillOffsets);
    }
    if (version >= 6) {
        Indices(w, l.lineEdges);
        Points(w, l.lineOffsets);
    }
}

void Character(DataFileWriter& w, uint32_t version, const VectorCharacter& c) {
    // Type and id are always written; only shape (1) and bitmap (2) carry more.
    w.U32(c.type);
    w.U32(c.id);
    if (c.type == 1) {
        for (uint32_t b : c.bounds) w.U32(b);
        w.U32(static_cast<uint32_t>(c.groups.size()));
        for (const VectorStyleGroup& g : c.groups) {
            // Each group writes its three counts before any of its fills, line colours or lists.
            w.U32(static_cast<uint32_t>(g.fills.size()));
            w.U32(static_cast<uint32_t>(g.lineColours.size()));
            w.U32(static_cast<uint32_t>(g.lists.size()));
            for (const VectorFillStyle& f : g.fills) Fill(w, version, f);
            for (uint32_t colour : g.lineColours) Colour(w, colour);
            for (const VectorList& l : g.lists) List(w, version, l);
        }
    } else if (c.type == 2) {
        w.U32(c.bitmapType);
        w.U32(c.width);
        w.U32(c.height);
        if (version >= 8) {
            // From version 8 a bitmap character carries its entry index in place of the pixel
            // blocks.
            w.S32(c.entry);
        } else {
            w.U32(static_cast<uint32_t>(c.data.size()));
            w.U32(static_cast<uint32_t>(c.alpha.size()));
            w.U32(static_cast<uint32_t>(c.colourTable.size()));
            // Data, alpha and colour table are joined so that the padding falls once, after the
            // whole block.
            std::vector<uint8_t> all(c.data);
            all.insert(all.end(), c.alpha.begin(), c.alpha.end());
            all.insert(all.end(), c.colourTable.begin(), c.colourTable.end());
            Padded(w, all);
        }
    }
}

void Placed(DataFileWriter& w, const VectorPlaced& p) {
    // 25 words in all: present, character, depth and clip depth, four multipliers, four adds, four
    // bounds, six matrix floats and three zero words.
    w.U32(p.present);
    w.S32(p.character);
    w.S32(p.depth);
    w.S32(p.clipDepth);
    for (int32_t m : p.mult) w.S32(m);
    for (int32_t a : p.add) w.S32(a);
    for (float b : p.bounds) w.F32(b);
    for (float m : p.matrix) w.F32(m);
    w.Zeros(12);
}

}  // namespace

void VectorBodyHere(DataFileWriter& w, const VectorBody& b) {
    // With a version word, the first word is the top bit plus the JPEG-table size, followed by the
    // version; 10 table bytes at version 8 give 0x8000000A, then 8. Without one, the first word is
    // the size alone.
    if (b.versionWord) {
        w.U32(0x80000000u | static_cast<uint32_t>(b.jpegTables.size()));
        w.U32(b.version);
    } else {
        w.U32(static_cast<uint32_t>(b.jpegTables.size()));
    }
    Padded(w, b.jpegTables);
    // A body without the version word is written as version 4, whatever its version field holds.
    const uint32_t version = b.versionWord ? b.version : 4;
    w.U32(static_cast<uint32_t>(b.characters.size()));
    for (const VectorCharacter& c : b.characters) Character(w, version, c);
    w.U32(b.timelineWord);
    // The frame count is written here, ahead of the bounds and the mask header, while the frames
    // themselves follow after them.
    w.U32(static_cast<uint32_t>(b.frames.size()));
    for (float f : b.bounds) w.F32(f);
    w.U32(static_cast<uint32_t>(b.masks.size()));
    w.U32(b.maskWidth);
    w.U32(b.maskHeight);
    for (const VectorFrameDef& f : b.frames) {
        w.U32(static_cast<uint32_t>(f.objects.size()));
        for (float v : f.bounds) w.F32(v);
        for (const VectorPlaced& p : f.objects) Placed(w, p);
    }
    for (const std::vector<uint8_t>& m : b.masks) {
        w.U32(static_cast<uint32_t>(m.size()));
        Padded(w, m);
    }
}

std::vector<uint8_t> VectorBodyBytes(const VectorBody& body) {
    DataFileWriter w;
    // Only the bytes from the position taken before the body onward are returned, so anything the
    // writer holds ahead of it is dropped.
    const uint32_t at = w.Pos();
    VectorBodyHere(w, body);
    std::vector<uint8_t> all = w.Finish();
    return std::vector<uint8_t>(all.begin() + at, all.end());
}

std::vector<Label> VectorSpriteChunk(DataFileWriter& w, uint32_t major, const std::vector<VectorSpriteEntry>& sprites) {
    std::vector<Label> labels;
    // References to every record form the chunk's list ahead of any record, which is why the
    // labels are made first.
    for (size_t i = 0; i < sprites.size(); ++i) labels.push_back(w.NewLabel());
    w.BeginChunk("SPRT");
    w.List(labels);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const VectorSpriteEntry& s = sprites[i];
        w.Place(labels[i]);
        w.Ref(w.Str(s.name));
        for (int32_t v : {s.width, s.height, s.left, s.right, s.bottom, s.top}) w.S32(v);
        // The header matches the skeleton record's layout, but here the flags, bounding-box mode
        // and collision come from the entry.
        w.U32(s.transparent);
        w.U32(s.smooth);
        w.U32(s.preload);
        for (int32_t v : {s.bboxMode, s.collision, s.xorigin, s.yorigin, -1}) w.S32(v);
        w.U32(1);   // the record's version word
        w.S32(1);   // kind: vector
        if (major >= 2) {
            w.F32(s.speed);
            w.S32(s.speedType);
        }
        // The body version is repeated ahead of the body (4 for a body without a version word).
        // From version 8 the entry list comes next: its count, then one reference per TPAG entry.
        w.U32(s.body.versionWord ? s.body.version : 4);
        if (s.body.versionWord && s.body.version >= 8) {
            w.U32(static_cast<uint32_t>(s.entries.size()));
            for (Label e : s.entries) w.Ref(e);
        }
        VectorBodyHere(w, s.body);
    }
    w.EndChunk();
    return labels;
}

std::vector<std::vector<uint8_t>> VectorSpriteSeeds() {
    std::vector<std::vector<uint8_t>> out;
    // Version 4 gets no version word, so its body starts with the size-only word.
    for (uint32_t version : {4u, 6u, 8u}) {
        VectorSpriteEntry e;
        e.width = e.height = 16;
        e.body.version = version;
        e.body.versionWord = version != 4;
        VectorCharacter bitmap;
        bitmap.type = 2;
        bitmap.id = 3;
        bitmap.bitmapType = 6;
        bitmap.width = bitmap.height = 2;
        // 16 bytes for the 2x2 bitmap, each 0x80.
        bitmap.data.assign(16, 0x80);
        VectorCharacter shape;
        shape.id = 1;
        VectorStyleGroup g;
        VectorFillStyle solid;
        solid.colour = 0xFF804020u;
        VectorFillStyle gradient;
        gradient.type = 2;
        gradient.gradientKind = 1;
        gradient.stops = {{0, 0xFFFF0000u}, {255, 0x800000FFu}};
        VectorFillStyle bitmapFill;
        bitmapFill.type = 3;
        bitmapFill.fillMode = 1;
        // Refers to the bitmap character's id 3.
        bitmapFill.bitmapId = 3;
        g.fills = {solid, gradient, bitmapFill};
        g.lineColours = {0xFF00FF00u};
        for (int32_t fill = 0; fill < 3; ++fill) {
            VectorList l;
            l.fillStyle = fill;
            // Only the first list, the solid fill, also has a line style.
            l.lineStyle = fill == 0 ? 0 : -1;
            l.fillPoints = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
            l.fillTriangles = {{0, 1, 2}, {0, 2, 3}};
            l.linePoints = {{0, 0}, {200, 0}, {200, 20}};
            l.lineTriangles = {{0, 1, 2}};
            l.fillEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
            l.fillOffsets = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            l.lineEdges = {{0, 1}};
            l.lineOffsets = {{0, -1}, {0, -1}, {0, 1}};
            g.lists.push_back(l);
        }
        shape.groups.push_back(g);
        e.body.characters = {bitmap, shape};
        e.body.bounds = {0, 320, 0, 320};
        for (int f = 0; f < 3; ++f) {
            VectorFrameDef frame;
            VectorPlaced mask;
            mask.character = 1;
            mask.depth = 1;
            // The mask at depth 1 clips up to depth 2, 3 and 4 over the three frames, so the item
            // at depth 2 is always under it and the one at depth 5 never is.
            mask.clipDepth = 2 + f;
            VectorPlaced item;
            item.character = 1;
            item.depth = 2;
            item.matrix = {1, 0, 0, 1, 20.0f * static_cast<float>(f), 0};
            VectorPlaced after = item;
            after.depth = 5;
            after.add = {10, 0, -10, 0};
            frame.objects = {mask, item, after};
            e.body.frames.push_back(frame);
        }
        e.body.maskWidth = e.body.maskHeight = 16;
        e.body.masks = {{0xFF, 0x7F}};
        DataFileWriter w;
        // Major 2 makes the speed fields present. The string pool follows so that the name
        // reference resolves, and the slice from the record's offset keeps the record and the pool
        // after it.
        const Label record = VectorSpriteChunk(w, 2, {e})[0];
        const uint32_t at = w.OffsetOf(record);
        w.StringPoolChunk();
        const std::vector<uint8_t> all = w.Finish();
        out.emplace_back(all.begin() + at, all.end());
    }
    return out;
}

}  // namespace zkdata
