// Collision masks of a sprite and the precise tests of one placed frame. The tests scan only the
// pixels where the boxes meet and stop at the first solid pixel; apart from unpacking the masks on
// first use they allocate nothing.
#include "Sprite/Sprite_Collision.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Graphics/Graphics_Bitmap32.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Services/ProfileHook.h"
#include "Sprite/Sprite_Class.h"

namespace {

// The angle is in degrees. The placement code turns it into radians through this constant and
// negates it, so that frame coordinates come from rotating the scene point back by the placed
// angle.
constexpr float kPi = 3.1415927f;
constexpr float kAngleEpsilon = 0.0001f;

// floor(f) as a frame index in [0, size); false outside (NaN and infinities included).
inline bool FloorIndex(float f, int32_t size, int* out) {
    // The test is written in the negated form so that NaN fails it, because every comparison with
    // NaN is false. Infinities fall outside [0, size) and are rejected before the cast to int,
    // which could not represent them.
    const float fl = std::floor(f);
    if (!(fl >= 0.0f && fl < static_cast<float>(size))) return false;
    *out = static_cast<int>(fl);
    return *out < size;
}

// trunc(d) as a frame index in [0, size): anything in (-1, size) truncates into range.
inline bool TruncIndex(double d, int32_t size, int* out) {
    // A value such as -0.5 passes this check and truncates to index 0. This is why truncating
    // callers map one extra column or row on the low side, where floor would not.
    if (!(d > -1.0 && d < static_cast<double>(size))) return false;
    *out = static_cast<int>(d);
    return *out >= 0 && *out < size;
}

// An integer frame position in [0, size).
inline bool IntIndex(int64_t v, int32_t size, int* out) {
    // The origin arithmetic is done in 64 bits before it reaches this function, so this check runs
    // on an exact value and not on one that has already wrapped.
    if (v < 0 || v >= size) return false;
    *out = static_cast<int>(v);
    return true;
}

// Whether frame pixel (u, v) is solid; a sprite without built masks is solid everywhere.
inline bool Solid(const SpriteMask* mask, int32_t width, int u, int v) {
    // With no mask there is nothing to refine, so every pixel inside the frame counts as solid.
    if (mask == nullptr) return true;
    // The mask is stored row-major with no padding, one byte per pixel. For example, pixel (3, 2)
    // of a 10-wide frame is byte 23. The bound check against byteCount keeps reads inside the
    // unpacked buffer.
    const int64_t at = static_cast<int64_t>(v) * width + u;
    return at < mask->byteCount && mask->bytes[at] != 0;
}

// Scales are compared exactly, but the angle only has to be within kAngleEpsilon of zero. Callers
// use this to choose the cheap unrotated, unscaled path.
inline bool UnitPlacing(float xscale, float yscale, float angle) {
    return xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < kAngleEpsilon;
}

// The pixels two inclusive rectangles share, in 64 bits so that edges at the ends of the integer
// range do not overflow the scan.
struct Span {
    // The edges are inclusive. An empty intersection has left > right or top > bottom, so the scan
    // loops that use it run zero times.
    int64_t left, top, right, bottom;
};

// Each coordinate is widened before min and max are taken. The result is the pixels both
// rectangles share, for example {0,0,9,9} and {5,5,20,20} give {5,5,9,9}.
inline Span Intersect(const IntRect& a, const IntRect& b) {
    return {std::max<int64_t>(a.left, b.left), std::max<int64_t>(a.top, b.top),
            std::min<int64_t>(a.right, b.right), std::min<int64_t>(a.bottom, b.bottom)};
}

// Square of the normalised distance along one axis of an ellipse. A zero radius keeps only the
// centre line (no division by zero).
inline double AxisTerm(double d, float radius) {
    // HUGE_VAL is far above 1, so any off-centre pixel on a zero-radius axis fails the ellipse
    // test.
    if (radius == 0.0f) return d == 0.0 ? 0.0 : HUGE_VAL;
    const double q = d / radius;
    return q * q;
}

}  // namespace

// ---- Placing ----------------------------------------------------------------------------------

SpritePlacement::SpritePlacement(const CSprite& sprite, int x, int y, float xscale_, float yscale_, float angle)
    : baseX(static_cast<float>(x) - 0.5f),
      baseY(static_cast<float>(y) - 0.5f),
      xscale(xscale_),
      yscale(yscale_),
      xorigin(sprite.xorigin),
      yorigin(sprite.yorigin),
      width(sprite.width),
      height(sprite.height) {
    // The sine and cosine are computed once per placement and reused by every ToFrame call for
    // that placement.
    const float theta = -angle * kPi / 180.0f;
    s = std::sin(theta);
    c = std::cos(theta);
}

// Both the translation and the rotation are done in double precision, and only the final frame
// coordinate is narrowed to float before the floor. baseX and baseY include the -0.5 set in the
// constructor.
bool SpritePlacement::ToFrame(double px, double py, int* u, int* v) const {
    const double dx = px - baseX;
    const double dy = py - baseY;
    // The point is taken relative to the placed position, rotated by theta, divided by the scale
    // and offset by the origin. With no rotation, x=100, xorigin=8, xscale=2 and px=110 give
    // (110-99.5)/2+8 = 13.25, so u=13.
    const float fu = static_cast<float>((c * dx + s * dy) / xscale + xorigin);
    const float fv = static_cast<float>((c * dy - s * dx) / yscale + yorigin);
    return FloorIndex(fu, width, u) && FloorIndex(fv, height, v);
}

// This function matches ToFrame with c=1 and s=0, but leaves out the trigonometry. CollidePoint
// uses it when the angle is within kAngleEpsilon of zero.
bool SpritePlacement::ToFrameUnrotated(double px, double py, int* u, int* v) const {
    const float fu = static_cast<float>((px - baseX) / xscale + xorigin);
    const float fv = static_cast<float>((py - baseY) / yscale + yorigin);
    return FloorIndex(fu, width, u) && FloorIndex(fv, height, v);
}

// ---- Masks ------------------------------------------------------------------------------------

int64_t SpriteMask_PackedSize(int32_t width, int32_t height) {
    // Each row is padded to a whole number of bytes. For example, a 10x3 frame needs 2 bytes per
    // row, so 6 bytes in total.
    if (width <= 0 || height <= 0) return 0;
    return (static_cast<int64_t>(width) + 7) / 8 * height;
}

// The output buffer must hold width*height bytes. Every output byte ends up as 0 or 1.
void SpriteMask_Unpack(const uint8_t* packed, int32_t width, int32_t height, uint8_t* out) {
    if (width <= 0 || height <= 0) return;
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    for (int64_t v = 0; v < height; ++v) {
        const uint8_t* row = packed + v * rowBytes;
        uint8_t* dst = out + v * width;
        // Bits are read most significant first. For width 10, pixel u=9 is bit 6 of byte 1 in its
        // row, taken as (row[1] >> 6) & 1.
        for (int64_t u = 0; u < width; ++u) dst[u] = (row[u >> 3] >> (7 - (u & 7))) & 1;
    }
}

// The frame argument is not used: every packed mask is unpacked at once, and only on the first
// call. After that, masksBuilt makes later calls return immediately.
void CSprite::UnpackMasks(int) {
    if (masksBuilt || packedMaskCount <= 0 || packedMasks == nullptr) return;
    // A non-positive frame size gives zero-byte masks. Every mask is still allocated and maskCount
    // still set, but nothing is unpacked into them.
    const int64_t bytes = (width > 0 && height > 0) ? static_cast<int64_t>(width) * height : 0;
    if (bytes > INT32_MAX) return;  // no frame is that large; leave the sprite without masks
    const int64_t packedSize = SpriteMask_PackedSize(width, height);
    masks = static_cast<SpriteMask*>(MM_Alloc(sizeof(SpriteMask) * static_cast<size_t>(packedMaskCount)));
    for (int32_t k = 0; k < packedMaskCount; ++k) {
        masks[k].byteCount = static_cast<int32_t>(bytes);
        masks[k].bytes = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(bytes)));
        // Packed masks are stored back to back, each SpriteMask_PackedSize bytes long, so mask k
        // starts at k times that size.
        if (bytes > 0) SpriteMask_Unpack(packedMasks + k * packedSize, width, height, masks[k].bytes);
    }
    maskCount = packedMaskCount;
    // separateMasks is true only when there is one packed mask per frame. MaskForFrame maps frames
    // onto masks with a modulo either way.
    separateMasks = packedMaskCount == frameCount;
    masksBuilt = true;
}

// This loop uses maskCount to free each mask's buffer, so maskCount must match the masks array.
// Clearing masksBuilt lets UnpackMasks or the builders run again.
void CSprite::FreeMasks() {
    for (int32_t k = 0; k < maskCount; ++k) MM_Free(masks[k].bytes);
    MM_Free(masks);
    masks = nullptr;
    maskCount = 0;
    masksBuilt = false;
}

namespace {

// A pixel word above this value has at least one bit set in its top byte.
constexpr uint32_t kColourBits = 0x00FFFFFFu;

// Masks of width x height zero bytes, one per frame.
SpriteMask* NewMasks(int32_t count, int64_t bytes) {
    // Every mask starts all zero, meaning not solid anywhere. Frames whose bitmap is missing or
    // the wrong size keep this empty mask.
    auto* masks = static_cast<SpriteMask*>(MM_Alloc(sizeof(SpriteMask) * static_cast<size_t>(count)));
    for (int32_t k = 0; k < count; ++k) {
        masks[k].byteCount = static_cast<int32_t>(bytes);
        masks[k].bytes = static_cast<uint8_t*>(MM_Alloc(static_cast<size_t>(bytes)));
        std::memset(masks[k].bytes, 0, static_cast<size_t>(bytes));
    }
    return masks;
}

// The pixel word with its colour bits cleared against the tolerance.
inline bool AboveTolerance(uint32_t pixel, int64_t tolerance) {
    // The top byte is kept in place, not shifted down. A top byte of 0x80 is compared as
    // 2147483648, so the tolerance has to be given on that same scale.
    return static_cast<int64_t>(pixel & ~kColourBits) > tolerance;
}

// The frame size as mask bytes; 0 when no mask can be made.
int64_t MaskBytes(int32_t width, int32_t height) {
    const int64_t bytes = (width > 0 && height > 0) ? static_cast<int64_t>(width) * height : 0;
    // A result of 0 tells callers to build no masks. Keeping the size within INT32_MAX keeps
    // byteCount, which is int32, exact.
    return bytes > INT32_MAX ? 0 : bytes;
}

// A frame bitmap usable for a mask of this size.
const CBitmap32* FrameBitmap(CBitmap32* const* bitmaps, int32_t count, int32_t frame, int32_t width,
                             int32_t height) {
    // A bitmap is accepted only if it exists, is valid, and matches the sprite's frame size
    // exactly. This way the mask loops can index its pixels with the sprite's width.
    if (frame >= count || bitmaps[frame] == nullptr || !bitmaps[frame]->IsValid()) return nullptr;
    const CBitmap32* b = bitmaps[frame];
    return b->GetWidth() == width && b->GetHeight() == height ? b : nullptr;
}

}  // namespace

// Any earlier masks are freed first. If the sprite does not qualify, it is left with no masks,
// MaskForFrame then returns null, and the precise tests report a hit.
void CSprite::BuildDefaultMasks() {
    FreeMasks();
    if (!precise || !transparent || kind != SPRITE_KIND_BITMAP || frameCount <= 0 || HasDataFileEntries()) return;
    const int64_t bytes = MaskBytes(width, height);
    if (bytes == 0) return;
    masks = NewMasks(frameCount, bytes);
    maskCount = frameCount;
    for (int32_t f = 0; f < frameCount; ++f) {
        const CBitmap32* b = FrameBitmap(bitmaps, bitmapCount, f, width, height);
        if (b == nullptr) continue;
        const uint32_t* px = b->GetPixels();
        // A pixel is solid when any bit of its top byte is set, which is the same rule as
        // AboveTolerance with a tolerance of 0.
        for (int64_t i = 0; i < bytes; ++i) masks[f].bytes[i] = px[i] > kColourBits ? 1 : 0;
    }
    masksBuilt = true;
}

// The modes choose the box. Mode 2 uses the given rect clamped to the frame, mode 1 uses the whole
// frame, and mode 0 uses the union of the above-tolerance pixels of all frames. Any other mode
// keeps the stored box. The shapes are 0 for per-pixel tolerance, 1 for the whole box, 2 for an
// ellipse and 3 for a diamond.
void CSprite::CreateCollisionMask(bool separate, int mode, const IntRect& rect, int shape, int64_t tolerance) {
    if (kind != SPRITE_KIND_BITMAP || HasDataFileEntries()) return;
    FreeMasks();
    const int64_t bytes = MaskBytes(width, height);
    if (frameCount <= 0 || bytes == 0) return;
    masks = NewMasks(frameCount, bytes);
    maskCount = frameCount;

    IntRect box = {bboxLeft, bboxTop, bboxRight, bboxBottom};
    if (mode == 2) {
        box = {std::clamp(rect.left, 0, width - 1), std::clamp(rect.top, 0, height - 1),
               std::clamp(rect.right, 0, width - 1), std::clamp(rect.bottom, 0, height - 1)};
    } else if (mode == 1) {
        box = {0, 0, width - 1, height - 1};
    } else if (mode == 0) {
        // The box starts inverted so that the first solid pixel found sets all four edges.
        box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t f = 0; f < frameCount; ++f) {
            const CBitmap32* b = FrameBitmap(bitmaps, bitmapCount, f, width, height);
            if (b == nullptr) continue;
            const uint32_t* px = b->GetPixels();
            for (int32_t v = 0; v < height; ++v) {
                for (int32_t u = 0; u < width; ++u) {
                    if (!AboveTolerance(px[static_cast<size_t>(v) * width + u], tolerance)) continue;
                    box.left = std::min(box.left, u);
                    box.top = std::min(box.top, v);
                    box.right = std::max(box.right, u);
                    box.bottom = std::max(box.bottom, v);
                }
            }
        }
        // If no frame has a pixel above the tolerance, the box collapses to the single pixel
        // (0,0).
        if (box.left > box.right) box = {0, 0, 0, 0};
    }
    // Only modes 0 to 2 store their box as the sprite's bounding box and mode. Other modes leave
    // those fields as they were.
    if (mode >= 0 && mode <= 2) {
        bboxMode = mode;
        bboxLeft = box.left;
        bboxTop = box.top;
        bboxRight = box.right;
        bboxBottom = box.bottom;
    }

    // Own entries shrink to their frames' pixels, so drawing skips the empty border.
    if (mode == 0 && ownEntries) {
        // When an opaque rect is empty, only the target fields are reset, to a 1x1 target at
        // (0,0). The source x, y, width and height are left as they were.
        for (int32_t f = 0; f < ownEntryCount && f < bitmapCount; ++f) {
            TexturePageEntry* e = entries[f];
            if (e == nullptr) continue;
            const IntRect r = bitmaps[f]->GetOpaqueRect();
            if (r.left > r.right || r.top > r.bottom) {
                e->target_x = e->target_y = 0;
                e->target_width = e->target_height = 1;
                continue;
            }
            // The rectangle is narrowed to int16_t here, so the texture entry fields can only hold
            // coordinates in that range.
            e->x = e->target_x = static_cast<int16_t>(r.left);
            e->y = e->target_y = static_cast<int16_t>(r.top);
            e->width = e->target_width = static_cast<int16_t>(r.right - r.left + 1);
            e->height = e->target_height = static_cast<int16_t>(r.bottom - r.top + 1);
        }
    }

    // The shapes are scanned only inside the box, kept within the frame.
    const int32_t l = std::max(box.left, 0), t = std::max(box.top, 0);
    // The clamps apply to the scan range only. cx, cy, rx and ry still come from the unclamped
    // box.
    const int32_t r = std::min(box.right, width - 1), b = std::min(box.bottom, height - 1);
    const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(box.left) + box.right) / 2);
    const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(box.top) + box.bottom) / 2);
    // Each radius reaches half a pixel beyond the centre-to-edge distance. For a box from 0 to 9,
    // cx=4 and rx=4.5, so u=0 gives dx=-0.889 and lies inside the ellipse.
    const float rx = static_cast<float>(static_cast<int64_t>(cx) - box.left) + 0.5f;
    const float ry = static_cast<float>(static_cast<int64_t>(cy) - box.top) + 0.5f;
    for (int32_t f = 0; f < frameCount; ++f) {
        uint8_t* m = masks[f].bytes;
        const CBitmap32* bm = FrameBitmap(bitmaps, bitmapCount, f, width, height);
        for (int32_t v = t; v <= b; ++v) {
            for (int32_t u = l; u <= r; ++u) {
                bool solid = false;
                switch (shape) {
                    case 0:
                        solid = bm != nullptr && AboveTolerance(bm->GetPixels()[static_cast<size_t>(v) * width + u], tolerance);
                        break;
                    case 1: solid = true; break;
                    case 2:
                    case 3: {
                        // A radius that is not positive, as with an inverted box, leaves every
                        // pixel of shapes 2 and 3 not solid.
                        if (!(rx > 0.0f && ry > 0.0f)) break;
                        const float dx = static_cast<float>(u - cx) / rx, dy = static_cast<float>(v - cy) / ry;
                        solid = shape == 2 ? dx * dx + dy * dy < 1.0f : std::fabs(dx) + std::fabs(dy) < 1.0f;
                        break;
                    }
                    default: break;
                }
                // Pixels outside the box are never written, so they keep the zero from NewMasks.
                m[static_cast<size_t>(v) * width + u] = solid ? 1 : 0;
            }
        }
    }
    // Without separate masks every later frame also takes frame 0's solid pixels.
    if (!separate) {
        // This loop merges frame 0 into every other frame. Frame 0 itself keeps only its own
        // pixels.
        for (int32_t f = 1; f < frameCount; ++f)
            for (int64_t i = 0; i < bytes; ++i) masks[f].bytes[i] |= masks[0].bytes[i];
    }
    masksBuilt = true;
}

// A null result means the sprite has no built masks. Callers then treat the hit as solid without
// testing pixels.
const SpriteMask* CSprite::MaskForFrame(int frame) const {
    if (!masksBuilt || maskCount <= 0 || masks == nullptr) return nullptr;
    // The frame index wraps onto the masks in both directions. With 3 masks, frame 5 uses mask 2
    // and frame -1 also uses mask 2, after the add below.
    int k = frame % maskCount;
    if (k < 0) k += maskCount;
    return &masks[k];
}

// ---- Point, rectangle, ellipse, line ----------------------------------------------------------

bool CSprite::CollidePoint(int frame, const IntRect&, int x, int y, float xscale, float yscale, float angle,
                           int px, int py) {
    // UnpackMasks has to run before MaskForFrame, because packed masks only become usable once
    // masksBuilt is set.
    UnpackMasks(frame);
    if (frameCount <= 0) return false;
    const SpriteMask* mask = MaskForFrame(frame);
    // Without a mask, the point is reported as a hit without checking it against the frame. The
    // IntRect argument is not looked at.
    if (mask == nullptr) return true;
    const SpritePlacement place(*this, x, y, xscale, yscale, angle);
    int u, v;
    const bool inFrame = std::fabs(angle) < kAngleEpsilon ? place.ToFrameUnrotated(px, py, &u, &v)
                                                          : place.ToFrame(px, py, &u, &v);
    return inFrame && Solid(mask, width, u, v);
}

// Only the pixels shared by the sprite's box and the rectangle are scanned, and the scan stops at
// the first solid mask pixel.
bool CSprite::CollideRect(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                          const IntRect& rect) {
    UnpackMasks(frame);
    if (frameCount <= 0) return false;
    const SpriteMask* mask = MaskForFrame(frame);
    if (mask == nullptr) return true;
    const Span span = Intersect(box, rect);
    const SpritePlacement place(*this, x, y, xscale, yscale, angle);
    if (UnitPlacing(xscale, yscale, angle)) {
        // Truncation, not floor: a column half a pixel left of the frame still reads column 0.
        for (int64_t i = span.left; i <= span.right; ++i) {
            int u;
            // This computes i - x + 0.5 + xorigin, then truncates. With x=50, xorigin=0 and width
            // 16, columns 49 to 65 map to frame columns 0 to 15, and column 66 gives 16.5, which
            // is outside.
            if (!TruncIndex(static_cast<double>(i) - place.baseX + xorigin, width, &u)) continue;
            for (int64_t j = span.top; j <= span.bottom; ++j) {
                int v;
                if (TruncIndex(static_cast<double>(j) - place.baseY + yorigin, height, &v) && Solid(mask, width, u, v))
                    return true;
            }
        }
        return false;
    }
    // When the placement is scaled or rotated, each scene pixel goes through the full
    // back-rotation and floor mapping instead.
    for (int64_t i = span.left; i <= span.right; ++i) {
        for (int64_t j = span.top; j <= span.bottom; ++j) {
            int u, v;
            if (place.ToFrame(static_cast<double>(i), static_cast<double>(j), &u, &v) && Solid(mask, width, u, v))
                return true;
        }
    }
    return false;
}

bool CSprite::CollideEllipse(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                             const IntRect& rect) {
    UnpackMasks(frame);
    if (frameCount <= 0) return false;
    const SpriteMask* mask = MaskForFrame(frame);
    if (mask == nullptr) return true;
    const Span span = Intersect(box, rect);
    // The centre and radii come from the whole rectangle, not from the intersection, and use
    // integer halves. For a rect from 10 to 20, cx=15 and rx=5, so column 20 gives a term of
    // exactly 1 and is still kept.
    const float cx = static_cast<float>((static_cast<int64_t>(rect.left) + rect.right) / 2);
    const float cy = static_cast<float>((static_cast<int64_t>(rect.top) + rect.bottom) / 2);
    const float rx = static_cast<float>((static_cast<int64_t>(rect.right) - rect.left) / 2);
    const float ry = static_cast<float>((static_cast<int64_t>(rect.bottom) - rect.top) / 2);
    const bool unit = UnitPlacing(xscale, yscale, angle);
    const SpritePlacement place(*this, x, y, xscale, yscale, angle);
    for (int64_t i = span.left; i <= span.right; ++i) {
        const double termX = AxisTerm(static_cast<double>(i) - cx, rx);
        // A column whose x term is already over 1 cannot contain any point of the ellipse, so its
        // rows are skipped.
        if (termX > 1.0) continue;
        for (int64_t j = span.top; j <= span.bottom; ++j) {
            if (termX + AxisTerm(static_cast<double>(j) - cy, ry) > 1.0) continue;
            int u, v;
            // With a unit placing, the scene pixel maps straight to i - x + xorigin, with no
            // half-pixel offset and no rounding.
            const bool inFrame = unit ? IntIndex(i + xorigin - x, width, &u) && IntIndex(j + yorigin - y, height, &v)
                                      : place.ToFrame(static_cast<double>(i), static_cast<double>(j), &u, &v);
            if (inFrame && Solid(mask, width, u, v)) return true;
        }
    }
    return false;
}

bool CSprite::CollideLine(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                          int x1, int y1, int x2, int y2) {
    // A horizontal or vertical line is tested as a rectangle one pixel thick. This also avoids a
    // zero division when the slope is computed below.
    if (x1 == x2 || y1 == y2) {
        const IntRect rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return CollideRect(frame, box, x, y, xscale, yscale, angle, rect);
    }
    UnpackMasks(frame);
    if (frameCount <= 0) return false;
    const SpriteMask* mask = MaskForFrame(frame);
    if (mask == nullptr) return true;
    const SpritePlacement place(*this, x, y, xscale, yscale, angle);
    // The longer axis is chosen as the one to step along, so that each step moves at most one
    // pixel along the shorter axis.
    const int64_t spanX = std::llabs(static_cast<int64_t>(x2) - x1);
    const int64_t spanY = std::llabs(static_cast<int64_t>(y2) - y1);
    int u, v;
    if (spanX >= spanY) {
        // The endpoints are swapped so that the loop steps with i increasing from the lower x.
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // The slope is worked out from 64-bit differences, then stored as a float. For (0,0) to
        // (10,5), k is 0.5 and column 4 samples y=2.
        const float k = static_cast<float>(static_cast<double>(static_cast<int64_t>(y2) - y1) /
                                           static_cast<double>(static_cast<int64_t>(x2) - x1));
        // The line is clipped to the box only along the stepping axis. Samples outside the frame
        // along the other axis are rejected by ToFrame.
        const int64_t last = std::min<int64_t>(box.right, x2);
        for (int64_t i = std::max<int64_t>(box.left, x1); i <= last; ++i) {
            const double ly = y1 + static_cast<double>(i - x1) * k;
            if (place.ToFrame(static_cast<double>(i), ly, &u, &v) && Solid(mask, width, u, v)) return true;
        }
        return false;
    }
    // y-major: walk rows from the end with the lower y.
    int xa = x1, ya = y1, xb = x2, yb = y2;
    if (yb < ya) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const float k = static_cast<float>(static_cast<double>(static_cast<int64_t>(xb) - xa) /
                                       static_cast<double>(static_cast<int64_t>(yb) - ya));
    const int64_t last = std::min<int64_t>(box.bottom, yb);
    for (int64_t j = std::max<int64_t>(box.top, ya); j <= last; ++j) {
        // The x coordinate is found from the slope and the distance from the lower end, and is
        // passed to ToFrame without rounding.
        const double lx = xa + static_cast<double>(j - ya) * k;
        if (place.ToFrame(lx, static_cast<double>(j), &u, &v) && Solid(mask, width, u, v)) return true;
    }
    return false;
}

// ---- Sprite against sprite --------------------------------------------------------------------

namespace {

// One placed sprite of a pair test. Negative scales move the position one pixel back so that a
// mirrored frame covers the same pixels as the unmirrored one.
struct PairSide {
    // The sprite pointer must outlive this struct, since the hit tests read its origin and size on
    // every pixel.
    const CSprite* sprite;
    // This may be null when the sprite has no built masks. Solid then counts every in-frame pixel
    // as solid.
    const SpriteMask* mask;
    int64_t x, y;           // position, lessened by 1 on a mirrored axis
    float invX, invY;       // 1 / scale
    float s, c;

    PairSide(const CSprite* sp, int frame, int px, int py, float xscale, float yscale, float angle)
        : sprite(sp), mask(sp->MaskForFrame(frame)), x(px), y(py) {
        // A zero scale gives an infinite inverse with the sign of the zero. Every offset except
        // zero then maps outside the frame.
        invX = xscale == 0.0f ? std::copysign(HUGE_VALF, xscale) : 1.0f / xscale;
        invY = yscale == 0.0f ? std::copysign(HUGE_VALF, yscale) : 1.0f / yscale;
        const float theta = -angle * kPi / 180.0f;
        s = std::sin(theta);
        c = std::cos(theta);
    }
    // This function must be called at most once, and only before the scaled and rotated tests.
    // With xscale=-1, x=10 and width 4, the shift makes columns 6 to 9 map to frame columns 3 to
    // 0.
    void Mirror(float xscale, float yscale) {
        if (xscale < 0.0f) x -= 1;
        if (yscale < 0.0f) y -= 1;
    }
    // This test is exact integer mapping for a placement with scale 1 and no rotation. All the
    // arithmetic stays in 64 bits until IntIndex.
    bool HitUnit(int64_t i, int64_t j) const {
        int u, v;
        return IntIndex(sprite->xorigin - x + i, sprite->width, &u) &&
               IntIndex(sprite->yorigin - y + j, sprite->height, &v) && Solid(mask, sprite->width, u, v);
    }
    bool HitScaled(int64_t i, int64_t j) const {
        int u, v;
        // The offset is made a float before it is scaled, and truncation rather than floor picks
        // the column. An offset that maps to -0.5 still reads column 0.
        const double du = static_cast<double>(static_cast<float>(i - x)) * invX + sprite->xorigin;
        const double dv = static_cast<double>(static_cast<float>(j - y)) * invY + sprite->yorigin;
        return TruncIndex(du, sprite->width, &u) && TruncIndex(dv, sprite->height, &v) &&
               Solid(mask, sprite->width, u, v);
    }
    // This test rotates the offset back by theta and divides by the scale, all in float.
    bool HitRotated(int64_t i, int64_t j) const {
        const float dx = static_cast<float>(i - x);
        const float dy = static_cast<float>(j - y);
        const float fu = (dx * c + dy * s) * invX + static_cast<float>(sprite->xorigin);
        const float fv = (dy * c - dx * s) * invY + static_cast<float>(sprite->yorigin);
        // Fractional negative coordinates are rejected here before TruncIndex runs, so in this
        // path -0.5 falls outside the frame instead of reading column 0.
        if (!(fu >= 0.0f && fu < static_cast<float>(sprite->width))) return false;
        if (!(fv >= 0.0f && fv < static_cast<float>(sprite->height))) return false;
        int u, v;
        return TruncIndex(fu, sprite->width, &u) && TruncIndex(fv, sprite->height, &v) &&
               Solid(mask, sprite->width, u, v);
    }
};

}  // namespace

// A pixel counts as a collision only when it is solid in both placed frames. The scan covers the
// shared part of the two boxes and returns at the first such pixel.
bool CSprite::CollideSprite(int frame, const IntRect& box, int x, int y, float xscale, float yscale, float angle,
                            CSprite* other, int otherFrame, const IntRect& otherBox, int otherX, int otherY,
                            float otherXScale, float otherYScale, float otherAngle) {
    ProfileHookScope section(6, 3);
    // A missing other sprite means no collision. Both sprites are then unpacked before their masks
    // are looked up in the PairSide constructors.
    if (other == nullptr) return false;
    UnpackMasks(frame);
    other->UnpackMasks(otherFrame);
    if (frameCount <= 0 || other->frameCount <= 0) return false;
    PairSide a(this, frame, x, y, xscale, yscale, angle);
    PairSide b(other, otherFrame, otherX, otherY, otherXScale, otherYScale, otherAngle);
    const Span span = Intersect(box, otherBox);

    // Unlike UnitPlacing, this check needs the angle to be exactly zero, not just close to it. In
    // this path both scales are exactly 1, so no mirroring is applied.
    if (a.invX == 1.0f && a.invY == 1.0f && b.invX == 1.0f && b.invY == 1.0f && angle == 0.0f && otherAngle == 0.0f) {
        for (int64_t i = span.left; i <= span.right; ++i)
            for (int64_t j = span.top; j <= span.bottom; ++j)
                if (a.HitUnit(i, j) && b.HitUnit(i, j)) return true;
        return false;
    }
    // Mirroring is applied only on the scaled and rotated paths, where a scale can be negative.
    a.Mirror(xscale, yscale);
    b.Mirror(otherXScale, otherYScale);
    if (angle == 0.0f && otherAngle == 0.0f) {
        for (int64_t i = span.left; i <= span.right; ++i)
            for (int64_t j = span.top; j <= span.bottom; ++j)
                if (a.HitScaled(i, j) && b.HitScaled(i, j)) return true;
        return false;
    }
    // This loop is the general case, with at least one of the two placements rotated.
    for (int64_t i = span.left; i <= span.right; ++i)
        for (int64_t j = span.top; j <= span.bottom; ++j)
            if (a.HitRotated(i, j) && b.HitRotated(i, j)) return true;
    return false;
}
