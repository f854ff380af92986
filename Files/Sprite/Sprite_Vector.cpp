// The vector body of a sprite, read from the data file or a ".zks" file. The body comes from outside
// the program: every count is checked against the bytes left before anything is made for it, and
// every bitmap's pixels must lie inside the body.
#include "Sprite/Sprite_Vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "Code/Code_DataView.h"
#include "Graphics/Graphics_Decode.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Class.h"

namespace {

// A stored 640 therefore reads as 32.0 pixels; every timeline and frame bound below is multiplied
// by this.
constexpr float kScaled = 0.05f;  // scaled values are stored in twentieths of a pixel

// Room for `count` items of at least `each` bytes; clears the cursor when there is none.
bool Room(DataCursor& c, uint64_t count, uint64_t each) {
    // Dividing the bytes left by each, instead of multiplying count by each, keeps huge counts
    // from overflowing: with 10 bytes left and each 4, a count of 2 passes and 3 fails. A zero
    // count passes whenever the cursor is still good, and a positive count with zero each always
    // fails.
    if (c.ok && each > 0 && count <= c.Left() / each) return true;
    if (count == 0) return c.ok;
    c.ok = false;
    return false;
}

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8, 0 stays 0.
size_t Padded(size_t n) { return (n + 3) & ~size_t{3}; }

// Colour bytes R, G, B, A as a word A<<24 | R<<16 | G<<8 | B.
uint32_t ColourFromBytes(const uint8_t* p) {
    // Bytes 0x10, 0x20, 0x30, 0x40 give 0x40102030.
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[2];
}

uint32_t ColourWord(DataCursor& c) {
    // The word's lowest byte is taken as red and its highest as alpha, so a read value of
    // 0x40302010 also gives 0x40102030.
    const uint32_t w = c.U32();
    const uint8_t b[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
                          static_cast<uint8_t>(w >> 24)};
    return ColourFromBytes(b);
}

// A page of the pixels (freed here); -1 without pixels.
int PageOf(uint32_t* pixels, int w, int h, bool memoryManager) {
    // The flag chooses the matching release: decoder output goes back through the memory manager,
    // while the raw path allocates with new[] and passes false. Pixels that exist are released in
    // every case.
    if (pixels == nullptr) return -1;
    const int page = GR_Texture_CreatePageFromPixels(w, h, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (memoryManager) MM_Free(pixels);
    else delete[] pixels;
    return page;
}

// Decodes one stored bitmap of the given type (data d, alpha a, colour table t bytes) into a page.
int DecodeBitmap(const CVectorData& body, VectorItem& item, const uint8_t* d, size_t dn, const uint8_t* a,
                 size_t an, const uint8_t* t, size_t tn) {
    // Types 0 to 4 take width and height from their decoder and write them into the item; types 5
    // to 9 read them from the item instead; an unknown type makes no page.
    int w = 0, h = 0;
    switch (item.bitmapType) {
        case 0: {
            // The body's shared JPEG tables are put in front of this bitmap's data, and the joined
            // buffer is decoded as one stream.
            std::vector<uint8_t> joined(body.jpegTables);
            joined.insert(joined.end(), d, d + dn);
            uint32_t* px = JPEG_Decode(joined.data(), joined.size(), &w, &h);
            item.width = w;
            item.height = h;
            return PageOf(px, w, h, true);
        }
        case 1:
        case 2: {
            uint32_t* px = JPEG_Decode(d, dn, &w, &h);
            // Type 2 adds a zlib-compressed alpha plane to the JPEG colour.
            if (px != nullptr && item.bitmapType == 2) {
                // The alpha inflates to exactly one byte per pixel; bytes it does not reach stay opaque.
                const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
                std::vector<uint8_t> alpha(count, 0xFF);
                // got starts at the buffer's capacity and becomes the number of bytes inflated.
                // With no alpha data it stays at the full count, so every pixel becomes opaque;
                // when inflation fails it becomes 0 and the decoder's alpha is left as it was.
                uLongf got = static_cast<uLongf>(count);
                if (an > 0 && uncompress(alpha.data(), &got, a, static_cast<uLong>(an)) != Z_OK) got = 0;
                for (size_t i = 0; i < count && i < got; ++i) px[i] = (px[i] & 0x00FFFFFFu) | uint32_t{alpha[i]} << 24;
            }
            item.width = w;
            item.height = h;
            return PageOf(px, w, h, true);
        }
        case 3: {
            // The PNG decoder's buffer is not taken over: its pixels go to the page and the buffer
            // is given back through GR_PNG_Release, and a failed decode leaves the item at 0 by 0.
            const uint32_t* px = GR_PNG_Decode(d, dn, &w, &h, false);
            int page = -1;
            if (px != nullptr) page = GR_Texture_CreatePageFromPixels(w, h, px, static_cast<size_t>(w) * h * 4);
            GR_PNG_Release();
            item.width = px ? w : 0;
            item.height = px ? h : 0;
            return page;
        }
        case 4: {
            uint32_t* px = GIF_Decode(d, dn, &w, &h);
            item.width = w;
            item.height = h;
            return PageOf(px, w, h, true);
        }
        case 5:
        case 8:
        case 6:
        case 7:
        case 9: {
            // Raw types carry no header of their own, so the size comes from the item and must lie
            // in 1..kBitmapMaxSide before anything is allocated.
            w = item.width;
            h = item.height;
            if (w <= 0 || h <= 0 || w > kBitmapMaxSide || h > kBitmapMaxSide) return -1;
            const bool indexed = item.bitmapType == 5 || item.bitmapType == 8;
            // Indexed rows hold one byte per pixel padded to four (a width of 5 uses 8 bytes per
            // row); the others hold four bytes per pixel. All rows must fit in the data length,
            // checked in 64 bits.
            const uint64_t stride = indexed ? (static_cast<uint64_t>(w) + 3) & ~uint64_t{3} : uint64_t(w) * 4;
            if (stride * static_cast<uint64_t>(h) > dn) return -1;
            auto* px = new uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
            // Only whole four-byte palette entries count: 10 table bytes give 2 entries.
            const size_t paletteCount = tn / 4;
            for (int y = 0; y < h; ++y) {
                const uint8_t* row = d + static_cast<size_t>(stride) * y;
                for (int x = 0; x < w; ++x) {
                    uint32_t p;
                    if (!indexed) p = ColourFromBytes(row + 4 * static_cast<size_t>(x));
                    else p = row[x] < paletteCount ? ColourFromBytes(t + 4 * static_cast<size_t>(row[x])) : 0;  // past the palette: clear
                    px[static_cast<size_t>(y) * w + x] = p;
                }
            }
            return PageOf(px, w, h, false);
        }
        default: return -1;
    }
}

bool ReadFill(DataCursor& c, const CVectorData& body, VectorFill& f) {
    // Type 1 is one colour, type 2 a gradient, type 3 a bitmap fill; any other type reads only its
    // type word.
    f.type = c.U32();
    if (f.type == 1) {
        f.colour = ColourWord(c);
    } else if (f.type == 2) {
        f.gradientKind = c.U32();
        // Version 8 and later carry one more gradient word before the six matrix words; the 12
        // bytes after the matrix are skipped.
        if (body.version >= 8) f.extra = c.U32();
        for (uint32_t& m : f.matrix) m = c.U32();
        c.Skip(12);
        const uint32_t stops = c.U32();
        // Each stop needs 8 bytes (ratio and colour), checked before the vector grows.
        if (!Room(c, stops, 8)) return false;
        f.stops.resize(stops);
        for (VectorGradientStop& s : f.stops) {
            s.ratio = c.U32();
            s.colour = ColourWord(c);
        }
        // The gradient texture is made only when every stop was read; otherwise the page stays -1
        // and the destructor frees nothing for it.
        f.texturePage = c.ok ? CSprite::CreateGradientTexture(f.stops, f.gradientKind) : -1;
    } else if (f.type == 3) {
        f.fillMode = c.U32();
        const uint32_t id = c.U32();
        // The id is looked up among the items already read, so only an earlier item can be
        // referenced; the first match wins and an unknown id leaves bitmapIndex as it was.
        for (size_t i = 0; i < body.items.size(); ++i)
            if (body.items[i].id == id) {
                f.bitmapIndex = static_cast<int32_t>(i);
                break;
            }
        for (uint32_t& m : f.matrix) m = c.U32();
        c.Skip(12);
    }
    return c.ok;
}

bool ReadTriangleList(DataCursor& c, uint32_t version, VectorTriangleList& list) {
    // Older versions store fewer count words: 8 before version 5, 10 in version 5, 12 from version
    // 6; counts past n are not read.
    const int n = version >= 6 ? 12 : version >= 5 ? 10 : 8;
    for (int i = 0; i < n; ++i) list.counts[i] = c.U32();
    // Words per element of c3..c11.
    static constexpr uint64_t kWords[12] = {0, 0, 0, 2, 2, 3, 2, 3, 2, 2, 2, 2};
    uint64_t words = 0;
    for (int i = 3; i < 12; ++i) {
        // The running total is kept in 64 bits so large counts cannot wrap before Room judges
        // them; start values are clamped to 32 bits.
        list.start[i] = static_cast<uint32_t>(std::min<uint64_t>(words, UINT32_MAX));
        words += static_cast<uint64_t>(list.counts[i]) * kWords[i];
    }
    if (!Room(c, words, 4)) return false;
    list.words.resize(static_cast<size_t>(words));
    for (uint32_t& w : list.words) w = c.U32();
    return c.ok;
}

bool ReadShape(DataCursor& c, const CVectorData& body, VectorItem& item) {
    for (uint32_t& b : item.bounds) b = c.U32();
    const uint32_t subshapes = c.U32();
    // Each subshape needs at least its three count words (12 bytes).
    if (!Room(c, subshapes, 12)) return false;
    item.subshapes.resize(subshapes);
    for (VectorSubshape& s : item.subshapes) {
        const uint32_t fills = c.U32(), lines = c.U32(), lists = c.U32();
        // Each fill and line colour needs at least 4 bytes and each triangle list 32 bytes of
        // counts; the first failure abandons the shape and leaves the cursor failed.
        if (!Room(c, fills, 4) || !Room(c, lines, 4) || !Room(c, lists, 32)) return false;
        s.fills.resize(fills);
        for (VectorFill& f : s.fills)
            if (!ReadFill(c, body, f)) return false;
        s.lineColours.resize(lines);
        for (uint32_t& l : s.lineColours) l = ColourWord(c);
        s.lists.resize(lists);
        for (VectorTriangleList& l : s.lists)
            if (!ReadTriangleList(c, body.version, l)) return false;
    }
    return c.ok;
}

bool ReadBitmap(DataCursor& c, CVectorData& body, VectorItem& item) {
    // From version 8 a bitmap only names an entry of the texture pages passed to the load;
    // Vector_Validate later clears an index that names no entry.
    item.bitmapType = c.U32();
    item.width = c.S32();
    item.height = c.S32();
    if (body.version >= 8) {
        item.entryIndex = c.S32();
        return c.ok;
    }
    const uint32_t d = c.U32(), a = c.U32(), t = c.U32();
    // The three lengths are summed in 64 bits and checked against the bytes left, so the data,
    // alpha and table pointers below all lie inside the view.
    const uint64_t total = uint64_t{d} + a + t;
    if (!c.ok || total > c.Left()) {
        c.ok = false;
        return false;
    }
    const uint8_t* at = c.view.base + c.pos;
    // Types above 9 have their bytes skipped but get no page. The skip is the padded total, cut to
    // what is left.
    if (item.bitmapType <= 9) item.texturePage = DecodeBitmap(body, item, at, d, at + d, a, at + d + a, t);
    c.Skip(std::min<uint64_t>(Padded(static_cast<size_t>(total)), c.Left()));
    return c.ok;
}

// Fills `bytes` from runs: bit 7 the value, the low 7 bits plus 1 the length; stops when full.
void UnpackRuns(const uint8_t* runs, size_t n, uint8_t* out, size_t bytes) {
    // A run byte 0x83 writes four 1 bytes and 0x05 writes six 0 bytes; the last run is cut to fit
    // and runs after the buffer is full are ignored.
    size_t at = 0;
    for (size_t i = 0; i < n && at < bytes; ++i) {
        const size_t len = std::min<size_t>((runs[i] & 0x7Fu) + 1u, bytes - at);
        std::memset(out + at, runs[i] >> 7, len);
        at += len;
    }
}

}  // namespace

CVectorData::~CVectorData() {
    // The body owns its bitmap pages and gradient pages; a page of -1 marks one never made.
    for (VectorItem& item : items) {
        if (item.texturePage >= 0) GR_Texture_FreePage(item.texturePage);
        for (VectorSubshape& s : item.subshapes)
            for (VectorFill& f : s.fills)
                if (f.texturePage >= 0) GR_Texture_FreePage(f.texturePage);
    }
}

void VectorFill::Matrix(float out[16]) const {
    // The six stored words are converted by VectorTriangleList::Float: words 0 and 2 fill out[0]
    // and out[1], words 1 and 3 fill out[4] and out[5], words 4 and 5 become out[12] and out[13],
    // and out[10] and out[15] are 1.
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    out[0] = VectorTriangleList::Float(matrix[0]);
    out[4] = VectorTriangleList::Float(matrix[1]);
    out[1] = VectorTriangleList::Float(matrix[2]);
    out[5] = VectorTriangleList::Float(matrix[3]);
    out[12] = VectorTriangleList::Float(matrix[4]);
    out[13] = VectorTriangleList::Float(matrix[5]);
    out[10] = out[15] = 1.0f;
}

namespace {

// Every index word of `count` elements of `per` words below `limit`.
bool IndicesBelow(const VectorTriangleList& l, int part, int per, uint32_t limit) {
    // Only the low 16 bits of each word are compared, so a word 0x0005000C fails a limit of 10
    // because its low half is 12.
    const uint32_t* w = l.Part(part);
    const uint64_t n = static_cast<uint64_t>(l.Count(part)) * per;
    for (uint64_t i = 0; i < n; ++i)
        if ((w[i] & 0xFFFFu) >= limit) return false;
    return true;
}

// Edges name points and, when offsets are given, their offsets too.
uint32_t EdgeLimit(uint32_t points, uint32_t offsets) { return offsets > 0 ? std::min(points, offsets) : points; }

bool ListValid(const VectorTriangleList& l) {
    // A list passes when its offsets do not outnumber its points, every triangle index names an
    // existing point and every edge index is below EdgeLimit; fill and line parts are checked
    // apart.
    const uint32_t fp = l.Count(kVectorFillPoints), lp = l.Count(kVectorLinePoints);
    return l.Count(kVectorFillOffsets) <= fp && l.Count(kVectorLineOffsets) <= lp &&
           IndicesBelow(l, kVectorFillTriangles, 3, fp) && IndicesBelow(l, kVectorLineTriangles, 3, lp) &&
           IndicesBelow(l, kVectorFillEdges, 2, EdgeLimit(fp, l.Count(kVectorFillOffsets))) &&
           IndicesBelow(l, kVectorLineEdges, 2, EdgeLimit(lp, l.Count(kVectorLineOffsets)));
}

}  // namespace

void Vector_Validate(CVectorData& body) {
    // Runs after parsing, when every item and entry is known, and marks or clears what points
    // nowhere instead of refusing the body.
    const auto entries = static_cast<int64_t>(body.entries.size());
    const auto entryOk = [&](int64_t e) { return e >= 0 && e < entries && body.entries[static_cast<size_t>(e)]; };
    for (VectorItem& item : body.items) {
        if (item.type == 2 && item.entryIndex >= 0 && !entryOk(item.entryIndex)) item.entryIndex = -1;
        for (VectorSubshape& group : item.subshapes) {
            for (VectorFill& f : group.fills) {
                // bitmapIndex was found among the items, so it is in range; a fill pointing at a
                // non-bitmap item loses its bitmap, and a gradient whose entry is neither -1 nor
                // present is marked bad.
                if (f.type == 3 && f.bitmapIndex >= 0 && body.items[static_cast<size_t>(f.bitmapIndex)].type != 2)
                    f.bitmapIndex = -1;
                if (f.type == 2 && f.GradientEntry(body.version) != -1 && !entryOk(f.GradientEntry(body.version)))
                    f.bad = true;
            }
            // Lists failing ListValid are flagged rather than removed.
            for (VectorTriangleList& l : group.lists) l.bad = !ListValid(l);
        }
    }
    const auto characters = static_cast<int64_t>(body.items.size());
    // Each placed object is 25 words: 0 present flag, 1 character, 2 depth, 3 clip depth, 4 to 7
    // multipliers, 8 to 11 additions, 16 to 21 the placement matrix. A character outside the items
    // leaves the object absent.
    for (VectorFrame& frame : body.timeline.frames) {
        frame.items.resize(static_cast<size_t>(frame.ObjectCount()));
        for (size_t k = 0; k < frame.items.size(); ++k) {
            const uint32_t* w = frame.objects.data() + 25 * k;
            VectorFrameItem& it = frame.items[k];
            it.character = static_cast<int32_t>(w[1]);
            it.present = w[0] != 0 && it.character >= 0 && it.character < characters;
            it.depth = static_cast<int32_t>(w[2]);
            it.clipDepth = static_cast<int32_t>(w[3]);
            for (int i = 0; i < 4; ++i) {
                it.mult[i] = static_cast<int32_t>(w[4 + i]);
                it.add[i] = static_cast<int32_t>(w[8 + i]);
            }
            // A temporary fill is used only to reuse its matrix conversion for the placement.
            VectorFill placed;
            for (int i = 0; i < 6; ++i) placed.matrix[i] = w[16 + i];
            placed.Matrix(it.matrix);
        }
    }
}

// Non-finite values and magnitudes of 2.1e9 and more give 0, keeping the cast within int32;
// otherwise the fraction is dropped toward zero, 3.9 to 3 and -3.9 to -3.
int32_t Vector_Trunc(float f) { return std::isfinite(f) && std::fabs(f) < 2.1e9f ? static_cast<int32_t>(f) : 0; }

uint32_t Vector_GradientColour(const std::vector<VectorGradientStop>& stops, int a) {
    if (stops.empty()) return 0;
    // a is clamped to 0..255; below the first ratio gives the first stop's colour and above the
    // last gives the last.
    a = std::clamp(a, 0, 255);
    if (static_cast<uint32_t>(a) < stops.front().ratio) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        const VectorGradientStop &s0 = stops[i - 1], &s1 = stops[i];
        // The first stop whose ratio is at least a ends the search, and each byte of the two
        // colours is mixed by d in 256ths. With ratios 0 and 255, channel values 0 and 255 and a =
        // 128, d is 32768/255 = 128 and the channel is (255*128)>>8 = 127.
        if (static_cast<uint32_t>(a) > s1.ratio) continue;
        const int64_t span = static_cast<int64_t>(s1.ratio) - s0.ratio;
        // Equal ratios give d = 0, so the earlier stop's colour.
        const int64_t d = span == 0 ? 0 : ((a - static_cast<int64_t>(s0.ratio)) * 256) / span;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int64_t c0 = s0.colour >> shift & 0xFF, c1 = s1.colour >> shift & 0xFF;
            const int64_t v = ((c0 * (256 - d)) >> 8) + ((c1 * d) >> 8);
            out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << shift;
        }
        return out;
    }
    return stops.back().colour;
}

int CSprite::CreateGradientTexture(const std::vector<VectorGradientStop>& stops, uint32_t kind) {
    // Kind 0 gives a 256 by 1 strip whose pixel a holds the colour at ratio a; any other kind
    // gives a 64 by 64 radial image.
    if (kind == 0) {
        uint32_t px[256];
        for (int a = 0; a < 256; ++a) px[a] = Vector_GradientColour(stops, a);
        return GR_Texture_CreatePageFromPixels(256, 1, px, sizeof px);
    }
    std::vector<uint32_t> px(64 * 64);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            // Distance from pixel (31,31) maps 31 pixels to 255, clamped beyond: pixel (31,46) is
            // 15 away and gets 15/31*255, truncated to 123; corners clamp to 255.
            const auto dx = static_cast<float>(j - 31), dy = static_cast<float>(i - 31);
            const float a = std::sqrt(dx * dx + dy * dy) / 31.0f * 255.0f;
            px[static_cast<size_t>(i) * 64 + j] = Vector_GradientColour(stops, static_cast<int>(std::min(a, 255.0f)));
        }
    return GR_Texture_CreatePageFromPixels(64, 64, px.data(), px.size() * 4);
}

bool CSprite::LoadVectorData(const DataView& v, size_t at, int xorig, int yorig, bool fromFile,
                             TexturePageEntry* const* vectorEntries, int entryCount) {
    // A previous body is dropped first; on refusal or damage vector is left null, never half
    // built.
    delete vector;
    vector = new CVectorData();
    CVectorData& body = *vector;
    body.entries.assign(vectorEntries, vectorEntries + std::max(entryCount, 0));
    DataCursor c(v, at, v.size);
    // A negative first word flags a version word after it and gives the table length in its low 31
    // bits: 0x80000010 means 16 bytes of tables. A non-negative word is the length itself and the
    // version keeps its default.
    const int32_t s = c.S32();
    size_t tables = static_cast<size_t>(s);
    if (s < 0) {
        tables = static_cast<uint32_t>(s) & 0x7FFFFFFFu;
        body.version = c.U32();
    }
    // The tables are copied out of the view and the cursor steps over their padded length.
    if (c.ok && tables > 0 && Room(c, tables, 1)) {
        body.jpegTables.assign(v.base + c.pos, v.base + c.pos + tables);
        c.Skip(std::min(Padded(tables), c.Left()));
    }
    const uint32_t itemCount = c.U32();
    // Each item needs at least its type and id (8 bytes). The loop stops once the cursor fails; an
    // item whose shape or bitmap read failed is still kept, and the failed cursor later refuses
    // the whole body. Other types keep only type and id.
    if (Room(c, itemCount, 8)) {
        body.items.reserve(itemCount);
        for (uint32_t i = 0; i < itemCount && c.ok; ++i) {
            VectorItem item;
            item.type = c.U32();
            item.id = c.U32();
            if (item.type == 1) ReadShape(c, body, item);
            else if (item.type == 2) ReadBitmap(c, body, item);
            body.items.push_back(std::move(item));
        }
    }
    VectorTimeline& tl = body.timeline;
    // The timeline header follows the items: a word, the frame count, four bounds in twentieths,
    // the stored mask count and the mask size.
    tl.word = c.U32();
    const uint32_t frames = c.U32();
    tl.left = c.F32() * kScaled;
    tl.right = c.F32() * kScaled;
    tl.top = c.F32() * kScaled;
    tl.bottom = c.F32() * kScaled;
    const uint32_t maskCountStored = c.U32();
    tl.maskWidth = c.S32();
    tl.maskHeight = c.S32();
    // Each frame needs at least 20 bytes (object count and four bounds) and each object 100 bytes;
    // a frame whose objects do not fit stops the loop with the cursor failed.
    if (Room(c, frames, 20)) {
        tl.frames.resize(frames);
        for (VectorFrame& f : tl.frames) {
            const uint32_t objects = c.U32();
            f.left = c.F32() * kScaled;
            f.right = c.F32() * kScaled;
            f.top = c.F32() * kScaled;
            f.bottom = c.F32() * kScaled;
            if (!Room(c, objects, 25 * 4)) break;
            f.objects.resize(static_cast<size_t>(objects) * 25);
            for (uint32_t& w : f.objects) w = c.U32();
        }
    }
    // Mask size must be positive with an area within int32; a bad size counts as damage only when
    // masks are stored.
    const bool maskSizeOk = tl.maskWidth > 0 && tl.maskHeight > 0 &&
                            static_cast<int64_t>(tl.maskWidth) * tl.maskHeight <= INT32_MAX;
    if (maskCountStored > 0 && !maskSizeOk) c.ok = false;
    // A sprite uses one mask per frame, or one shared by all; each is as large as the sprite it
    // belongs to (the entry's own size, or the timeline's bounds for a file, which has no header).
    const int64_t ownWidth = fromFile ? Vector_Trunc(tl.right) : width;
    const int64_t ownHeight = fromFile ? Vector_Trunc(tl.bottom) : height;
    const char* refusal = nullptr;
    // 3 frames allow 3 masks and 0 frames still allow 1; a mask may also not exceed the sprite's
    // width, height or area.
    if (c.ok && maskCountStored > std::max<uint32_t>(static_cast<uint32_t>(tl.frames.size()), 1u))
        refusal = "more collision masks than frames";
    else if (c.ok && maskCountStored > 0 &&
             (tl.maskWidth > ownWidth || tl.maskHeight > ownHeight ||
              static_cast<int64_t>(tl.maskWidth) * tl.maskHeight > std::max<int64_t>(ownWidth * ownHeight, 0)))
        refusal = "collision masks larger than the sprite";
    // maskStart is kept so the masks can be read a second time once all of them passed; each mask
    // needs at least its length word.
    const size_t maskStart = c.pos;
    if (!refusal && Room(c, maskCountStored, 4)) {
        // Checked once over all masks before any is made: each lies inside the data and its runs
        // cover the whole mask, so what is made never outgrows what was read.
        const uint64_t maskBytes = static_cast<uint64_t>(tl.maskWidth) * static_cast<uint64_t>(tl.maskHeight);
        for (uint32_t k = 0; k < maskCountStored && c.ok && !refusal; ++k) {
            const uint32_t len = c.U32();
            // A mask's padded length must fit in the bytes left.
            if (!c.ok || Padded(len) > c.Left()) {
                c.ok = false;
                break;
            }
            uint64_t covered = 0;
            // Run lengths are summed only until they cover the mask: a 4 by 4 mask of 16 bytes is
            // covered by a single 0x8F run, while one 0x8E run covers 15 and refuses the body.
            for (size_t i = 0; i < len && covered < maskBytes; ++i) covered += (v.base[c.pos + i] & 0x7Fu) + 1u;
            if (covered < maskBytes) refusal = "collision mask runs shorter than the mask";
            c.Skip(Padded(len));
        }
    }
    // A refusal is reported with its reason before plain damage is; both free the body and leave
    // vector null.
    if (refusal) {
        dbg_csol->Output("Sprite %s: vector body refused: %s\n", name ? name : "<unnamed>", refusal);
        delete vector;
        vector = nullptr;
        return false;
    }
    if (!c.ok) {
        dbg_csol->Output("Sprite %s: damaged vector body at %zu\n", name ? name : "<unnamed>", at);
        delete vector;
        vector = nullptr;
        return false;
    }

    // Stored masks set the sprite's size; otherwise the timeline's right and bottom bounds,
    // truncated, do.
    if (maskCountStored > 0) {
        width = tl.maskWidth;
        height = tl.maskHeight;
    } else {
        width = Vector_Trunc(tl.right);
        height = Vector_Trunc(tl.bottom);
    }
    frameCount = static_cast<int32_t>(tl.frames.size());
    // A file has no entry header, so its bounding-box mode, preload, origin and precise flag are
    // set here; precise holds exactly when masks were stored.
    if (fromFile) {
        bboxMode = 0;
        preload = true;
        precise = maskCountStored > 0;
        xorigin = xorig;
        yorigin = yorig;
    }
    // The box comes from the timeline bounds for a file or a precise sprite; otherwise it keeps
    // its earlier values.
    if (fromFile || precise) {
        bboxLeft = Vector_Trunc(tl.left);
        bboxTop = Vector_Trunc(tl.top);
        bboxRight = Vector_Trunc(tl.right);
        bboxBottom = Vector_Trunc(tl.bottom);
    }
    FreeMasks();
    // Masks are built only for a precise sprite with stored masks; their size is the width and
    // height set above, the same area checked against the runs, so each mask is filled completely.
    if (precise && maskCountStored > 0) {
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
        masks = static_cast<SpriteMask*>(MM_Alloc(sizeof(SpriteMask) * maskCountStored));
        // A second cursor re-reads the masks from maskStart; lengths were checked in the first
        // pass, and each mask is zeroed before its runs are written.
        DataCursor m(v, maskStart, v.size);
        for (uint32_t k = 0; k < maskCountStored; ++k) {
            const uint32_t len = m.U32();
            masks[k].byteCount = static_cast<int32_t>(bytes);
            masks[k].bytes = static_cast<uint8_t*>(MM_Alloc(bytes));
            std::memset(masks[k].bytes, 0, bytes);
            const size_t n = std::min<size_t>(len, m.Left());
            UnpackRuns(v.base + m.pos, n, masks[k].bytes, bytes);
            m.Skip(std::min(Padded(len), m.Left()));
        }
        maskCount = static_cast<int32_t>(maskCountStored);
        masksBuilt = true;
    }
    transparent = true;
    // The farthest box corner from the origin, truncated.
    float best = 0.0f;
    // Box 0..10 by 0..20 with origin (0,0) reaches (10,20), sqrt(500) = 22.36, so 22; distances of
    // 2.1e9 and more become INT32_MAX.
    for (int32_t x : {bboxLeft, bboxRight})
        for (int32_t y : {bboxTop, bboxBottom}) {
            const auto dx = static_cast<float>(static_cast<int64_t>(x) - xorigin);
            const auto dy = static_cast<float>(static_cast<int64_t>(y) - yorigin);
            best = std::max(best, std::sqrt(dx * dx + dy * dy));
        }
    radius = best < 2.1e9f ? static_cast<int32_t>(best) : INT32_MAX;
    // Validation runs last, on the finished body; vectorLoaded ends true only when the load was
    // not from a file.
    Vector_Validate(body);
    vectorLoaded = !fromFile;
    return true;
}

bool CSprite::LoadVectorFile(const char* path, int xorig, int yorig) {
    // The save area is tried before the bundle; ResetKeepName runs only once bytes were found, so
    // a missing file leaves the sprite untouched.
    if (path == nullptr) return false;
    size_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile(path, &size);
    if (data == nullptr) data = LoadSave_ReadBundleFile(path, &size);
    if (data == nullptr) return false;
    ResetKeepName();
    DataView v;
    v.base = data;
    v.size = size;
    // The parse copies what it keeps (tables, words, mask bytes) out of the buffer, so the buffer
    // is freed right after; kind becomes vector only on success.
    const bool ok = LoadVectorData(v, 0, xorig, yorig, true, nullptr, 0);
    MM_Free(data);
    if (ok) kind = SPRITE_KIND_VECTOR;
    return ok;
}
