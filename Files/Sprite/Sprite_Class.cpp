// The sprite record and its SPRT entry. The entry comes from outside the program: every count,
// offset and length is checked against the block before it is followed, and products are formed in
// 64 bits.
#include "Sprite/Sprite_Class.h"

#include <cmath>
#include <vector>

#include "Animation/Animation_Skeleton.h"
#include "Code/Code_DataView.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Collision.h"
#include "Sprite/Sprite_Vector.h"

namespace {
// WrapFrame reduces modulo this count, so skeleton frames 0 to 0x7FFFFFFE pass through unchanged.
constexpr int32_t kSkeletonFrameCount = 0x7FFFFFFF;
// Frame counts beyond this cannot be backed by a data block of any real size.
constexpr uint32_t kMaxFrames = 1u << 24;
}  // namespace

CSprite::CSprite() { Reset(); }

CSprite::~CSprite() { Reset(); }

// playbackSpeed and playbackSpeedType are not touched here and keep their values.
void CSprite::Reset() {
    delete vector;
    vector = nullptr;
    vectorLoaded = false;
    delete skeleton;
    skeleton = nullptr;
    FreeMasks();
    FreeTextures();
    MM_Free(ownTextures);
    ownTextures = nullptr;
    ownTextureCount = 0;
    DropEntries();
    FreeBitmaps();
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    radius = 0;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = 0;
    precise = true;
    xorigin = yorigin = 0;
    name = nullptr;
    index = 0;
    kind = SPRITE_KIND_BITMAP;
    // The packed masks belong to the game data; a reset sprite no longer refers to them.
    packedMaskCount = 0;
    packedMasks = nullptr;
}

// Reset clears name and index, so they are saved first. The name is owned by the registry and is
// used in the damage message.
void CSprite::ResetKeepName() {
    const char* keptName = name;
    const int32_t keptIndex = index;
    Reset();
    name = keptName;
    index = keptIndex;
}

// Only own entries are unregistered and freed, one by one over ownEntryCount.
void CSprite::FreeOwnEntries() {
    if (!ownEntries) return;
    for (int32_t i = 0; i < ownEntryCount; ++i) {
        GR_TPE_Unregister(entries[i]);
        MM_Free(entries[i]);
    }
    MM_Free(entries);
    entries = nullptr;
    ownEntries = false;
    ownEntryCount = 0;
}

// Data-file entries point into the game data, so only the pointer array is freed.
void CSprite::DropEntries() {
    if (ownEntries) {
        FreeOwnEntries();
        return;
    }
    MM_Free(entries);
    entries = nullptr;
}

void CSprite::FreeBitmaps() {
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    MM_Free(bitmaps);
    bitmaps = nullptr;
    bitmapCount = 0;
}

// The radius is the largest of the four origin-to-corner distances. For example, a 32 x 16 frame
// with origin (16, 8) has each corner at sqrt(320) = 17.89, which becomes 18.
void CSprite::ComputeRadius() {
    // Squares in double: origins come from the data file, and a corner 2^32 away squares past int64.
    const double xo = xorigin, yo = yorigin, w = width, h = height;
    const double d[4] = {xo * xo + yo * yo, (w - xo) * (w - xo) + yo * yo, xo * xo + (h - yo) * (h - yo),
                         (w - xo) * (w - xo) + (h - yo) * (h - yo)};
    int32_t best = 0;
    for (double sq : d) {
        const float r = std::ceil(std::sqrt(static_cast<float>(sq)));
        // 2147483520 is the largest float below 2^31, so any value at or above it clamps instead
        // of overflowing the cast.
        const int32_t ri = r >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(r);
        if (ri > best) best = ri;
    }
    radius = best;
}

// All read and bounds failures gather in c.ok, and are handled in one place after the
// kind-specific parts.
bool CSprite::LoadFromChunk(const DataView& v, size_t record, int major) {
    ResetKeepName();
    DataCursor c(v, record, v.size);
    c.Skip(4);  // name, read by the registry
    width = c.S32();
    height = c.S32();
    bboxLeft = c.S32();
    bboxRight = c.S32();
    bboxBottom = c.S32();
    bboxTop = c.S32();
    transparent = c.S32() != 0;
    smooth = c.S32() != 0;
    preload = c.S32() != 0;
    bboxMode = c.S32();
    const int32_t collisionKind = c.S32();
    precise = collisionKind == 1;
    rotatedBox = collisionKind == 2;
    xorigin = c.S32();
    yorigin = c.S32();
    int32_t n = c.S32();
    bool framesFollow = n >= 0;
    // A negative count marks the extended form. Only bitmap sprites of major 2 on then carry a
    // real frame count; the others start from 0.
    if (n < 0) {
        c.Skip(4);  // version word, unused
        kind = c.S32();
        if (major >= 2) {
            playbackSpeed = c.F32();
            playbackSpeedType = c.S32();
        }
        n = 0;
        if (kind == SPRITE_KIND_BITMAP) {
            if (major >= 2) n = c.S32();
            framesFollow = true;
        } else if (kind == SPRITE_KIND_SKELETON) {
            frameCount = kSkeletonFrameCount;
            // Version, the two text lengths and three words for the loader, then at 24 the texts and
            // the texture data. A skeleton that does not load leaves the sprite without one.
            const size_t body = c.pos;
            c.Skip(4);
            const uint32_t jsonSize = c.U32(), atlasSize = c.U32();
            const uint32_t words[3] = {c.U32(), c.U32(), c.U32()};
            // The position check confirms all six words were read. The sum is formed in 64 bits so
            // two large lengths cannot wrap. With jsonSize 1000 and atlasSize 200, the texture
            // data starts 1200 bytes past the texts.
            if (c.ok && c.pos == body + 24 && uint64_t{jsonSize} + atlasSize <= c.Left()) {
                const auto* json = reinterpret_cast<const char*>(v.base + c.pos);
                const uint8_t* data = v.base + c.pos + jsonSize + atlasSize;
                auto* sk = new CSkeletonSprite();
                if (sk->LoadFromData(json, jsonSize, json + jsonSize, atlasSize, words, data,
                                     c.Left() - jsonSize - atlasSize))
                    skeleton = sk;
                else
                    delete sk;
            } else {
                // Only bad lengths mark the entry damaged; a skeleton whose data fail to load
                // still yields a valid sprite.
                c.ok = false;
            }
        } else if (kind == SPRITE_KIND_VECTOR) {
            const uint32_t version = c.U32();
            std::vector<TexturePageEntry*> vectorEntries;
            if (version >= 8) {
                const uint32_t k = c.U32();
                // The cap on k comes before 4 * k is formed, so each 4-byte offset is checked to
                // fit.
                if (k > kMaxFrames || !c.Fits(4 * static_cast<size_t>(k))) {
                    c.ok = false;
                } else {
                    vectorEntries.resize(k);
                    for (TexturePageEntry*& e : vectorEntries) e = GR_TPE_FromOffset(v, c.U32(), "SPRT");
                }
            }
            // The body reports its own damage.
            if (c.ok && !LoadVectorData(v, c.pos, xorigin, yorigin, false, vectorEntries.data(),
                                        static_cast<int>(vectorEntries.size()))) {
                // LoadVectorData has already reported the damage, so no second console line is
                // written.
                ResetKeepName();
                return false;
            }
        }
    }
    if (framesFollow && c.ok) {
        // Each frame is one 4-byte offset; for example, 3 frames need 12 bytes left.
        if (n < 0 || static_cast<uint32_t>(n) > kMaxFrames || !c.Fits(4 * static_cast<size_t>(n))) {
            c.ok = false;
        } else if (n > 0) {
            entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * static_cast<size_t>(n)));
            for (int32_t i = 0; i < n; ++i) entries[i] = GR_TPE_FromOffset(v, c.U32(), "SPRT");
        }
        frameCount = n;
        const uint32_t m = c.U32();
        // Without a usable frame size, any nonzero mask count counts as damage.
        const int64_t packedSize = (width > 0 && height > 0) ? SpriteMask_PackedSize(width, height) : 0;
        if (m > kMaxFrames || (m > 0 && packedSize <= 0) ||
            !c.Fits(static_cast<size_t>(static_cast<uint64_t>(m) * static_cast<uint64_t>(packedSize)))) {
            c.ok = false;
        } else if (m > 0) {
            packedMaskCount = static_cast<int32_t>(m);
            // The masks are only pointed at inside the view, not copied; UnpackMasks expands them
            // later.
            packedMasks = v.base + c.pos;
            // For example, 4 frames with 1 mask gives false, so that mask is shared.
            separateMasks = static_cast<int32_t>(m) == frameCount;
        }
    }
    // The sprite is reset keeping its name, so no half-read fields survive.
    if (!c.ok) {
        dbg_csol->Output("Sprite %s: damaged SPRT entry at %zu\n", name ? name : "<unnamed>", record);
        ResetKeepName();
        return false;
    }
    if (kind == SPRITE_KIND_BITMAP) ComputeRadius();
    return true;
}

bool CSprite::WrapFrame(int* frame) const {
    if (frameCount <= 0) return false;
    // For example, frame -1 with 4 frames gives -1 % 4 = -1, and adding 4 makes it 3.
    int f = *frame % frameCount;
    if (f < 0) f += frameCount;
    *frame = f;
    return true;
}

TexturePageEntry* CSprite::FrameEntry(int frame) const {
    // Only bitmap sprites with an entry array answer, and the entry for a frame may itself be
    // null.
    if (entries == nullptr || kind != SPRITE_KIND_BITMAP || !WrapFrame(&frame)) return nullptr;
    return entries[frame];
}
