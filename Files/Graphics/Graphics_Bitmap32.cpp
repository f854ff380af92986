// The runner's 32-bit image and its transparency, resizing and gradient operations.
#include "Graphics/Graphics_Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

// Pixels keep alpha in the top byte; a pixel whose top byte is zero counts as transparent,
// whatever its colour bits.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

// Swaps the low and high colour bytes of a BGR word and makes the result opaque, so 0x0000FF
// becomes 0xFFFF0000.
inline uint32_t FromBGR(uint32_t bgr) {
    return kOpaque | (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu);
}

inline bool Transparent(uint32_t p) { return p <= kColourBits; }

// Each colour byte c1 x (1 - t) + c2 x t, rounded to nearest with halves to even; opaque.
uint32_t Blend(uint32_t c1, uint32_t c2, double t) {
    // Each of the three colour bytes blends separately, and alpha stays full; with bytes 0 and 255
    // and t = 0.5, the exact 127.5 rounds to 128 under the default rounding mode.
    uint32_t out = kOpaque;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = static_cast<double>(c1 >> shift & 0xFFu), b = static_cast<double>(c2 >> shift & 0xFFu);
        const double v = std::clamp(std::nearbyint(a * (1.0 - t) + b * t), 0.0, 255.0);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

}  // namespace

CBitmap32::CBitmap32(const CBitmap32& other) { Assign(other); }

CBitmap32::~CBitmap32() { Free(); }

// Leaves an empty, invalid image; each creation path calls it first, so a failed creation never
// keeps the old pixels.
void CBitmap32::Free() {
    MM_Free(pixels);
    pixels = nullptr;
    valid = false;
    width = height = byteSize = 0;
}

bool CBitmap32::Allocate(int32_t w, int32_t h) {
    Free();
    // Sides must be from 1 to kBitmapMaxSide; on refusal the image stays freed and invalid. New
    // pixels are all zero, which makes them fully transparent.
    if (w <= 0 || h <= 0 || w > kBitmapMaxSide || h > kBitmapMaxSide) return false;
    width = w;
    height = h;
    byteSize = w * h * 4;
    pixels = static_cast<uint32_t*>(MM_Alloc(static_cast<size_t>(byteSize)));
    std::memset(pixels, 0, static_cast<size_t>(byteSize));
    valid = true;
    return true;
}

void CBitmap32::Assign(const CBitmap32& other) {
    if (&other == this) return;
    Free();
    // Copying an invalid image leaves this one empty and invalid.
    if (!other.valid) return;
    Allocate(other.width, other.height);
    std::memcpy(pixels, other.pixels, static_cast<size_t>(byteSize));
}

void CBitmap32::CreateSub(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (&other == this) return;
    Free();
    // The right and bottom edges are checked in 64 bits so x + w cannot wrap; a zero or negative w
    // or h is refused by Allocate.
    if (!other.valid || x < 0 || y < 0 || static_cast<int64_t>(x) + w > other.width ||
        static_cast<int64_t>(y) + h > other.height || !Allocate(w, h))
        return;
    // Rows are copied one at a time because the source row stride is other.width, not w.
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(pixels + static_cast<size_t>(r) * w,
                    other.pixels + static_cast<size_t>(y + r) * other.width + x, static_cast<size_t>(w) * 4);
}

void CBitmap32::CreateFilled(int32_t w, int32_t h, uint32_t bgr) {
    // Sides below 1 are raised to 1, so a 0 by 0 request gives one filled pixel.
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill(pixels, pixels + static_cast<size_t>(width) * height, FromBGR(bgr));
}

void CBitmap32::Finish(bool transparent, bool smooth) {
    // Without transparency, the pixels stay as converted; smoothing runs only after background
    // removal.
    if (!transparent) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

void CBitmap32::FromTBitmap(const IBitmap& base, bool transparent, bool smooth) {
    Free();
    const auto& b = static_cast<const TBitmap&>(base);
    const int32_t format = b.GetFormat();
    if ((format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) || b.Pixels() == nullptr ||
        !Allocate(b.GetWidth(), b.GetHeight()))
        return;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = b.Pixels() + static_cast<size_t>(r) * b.Stride();
        uint32_t* dst = pixels + static_cast<size_t>(r) * width;
        // 32-bit rows are copied and then forced opaque; 24-bit rows build each pixel from three
        // bytes, with the third byte on top. Rows step by the source stride.
        if (format == BITMAP_FORMAT_32) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 4);
            for (int32_t x = 0; x < width; ++x) dst[x] |= kOpaque;
        } else {
            for (int32_t x = 0; x < width; ++x, src += 3)
                dst[x] = kOpaque | static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[0];
        }
    }
    Finish(transparent, smooth);
}

void CBitmap32::FromTBitmapAlpha(const IBitmap& base, bool transparent, bool smooth) {
    Free();
    const auto& b = static_cast<const TBitmap&>(base);
    // Only 32-bit sources are accepted here, and their alpha is kept.
    if (b.GetFormat() != BITMAP_FORMAT_32 || b.Pixels() == nullptr || !Allocate(b.GetWidth(), b.GetHeight()))
        return;
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(pixels + static_cast<size_t>(r) * width, b.Pixels() + static_cast<size_t>(r) * b.Stride(),
                    static_cast<size_t>(width) * 4);
    Finish(transparent, smooth);
}

void CBitmap32::FromTBitmapOpaque(const IBitmap& base, bool transparent, bool smooth) {
    const int32_t format = base.GetFormat();
    if (format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32) {
        FromTBitmap(base, transparent, smooth);
        return;
    }
    // Other formats are converted through a temporary TBitmap copy first.
    TBitmap copy;
    copy.CopyFrom(base);
    FromTBitmap(copy, transparent, smooth);
}

void CBitmap32::FromTBitmapEither(const IBitmap& bitmap, bool transparent, bool smooth, bool keepAlpha) {
    if (keepAlpha) FromTBitmapAlpha(bitmap, transparent, smooth);
    else FromTBitmapOpaque(bitmap, transparent, smooth);
}

void CBitmap32::CreateGradient(int32_t w, int32_t h, uint32_t bgr1, uint32_t bgr2, int32_t kind) {
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    const uint32_t c1 = FromBGR(bgr1), c2 = FromBGR(bgr2);
    const double half = std::min(width, height) * 0.5;
    for (int32_t i = 0; i < height; ++i) {
        uint32_t* row = pixels + static_cast<size_t>(i) * width;
        for (int32_t j = 0; j < width; ++j) {
            double t;
            switch (kind) {
                // Kinds 0 and 1 run from c1 at the left or top towards c2, and t = j / width never
                // reaches 1; in a 10-wide image, column 5 gets t = 0.5.
                case 0: t = static_cast<double>(j) / width; break;
                case 1: t = static_cast<double>(i) / height; break;
                // t is the distance to the nearest edge over half the shorter side; in a 10 by 10
                // image, row 3 column 2 is 2 from its nearest edge, so t = 2 / 5 = 0.4.
                case 2: t = std::min({i, height - 1 - i, j, width - 1 - j}) / half; break;
                case 3: {
                    // The ellipses inset by k shrink with k, so the pixel takes the colour of the
                    // largest k whose ellipse still holds it (c1 when none does).
                    const auto inside = [&](int k) {
                        // With dx and dy taken from integer halves of the sides, inside(k) tests
                        // the ellipse inset by k pixels on each side.
                        const double rw = (width - 2.0 * k) / 2.0, rh = (height - 2.0 * k) / 2.0;
                        const double dx = j - width / 2, dy = i - height / 2;
                        return dx * dx / (rw * rw) + dy * dy / (rh * rh) <= 1.0;
                    };
                    // The search relies on inside becoming false as k grows; t is the found inset
                    // over half, so a pixel only on the outermost ellipse gets t = 0.
                    int lo = -1, hi = static_cast<int>(std::ceil(half));  // inside(lo) holds, inside(hi) does not
                    while (hi - lo > 1) {
                        const int mid = lo + (hi - lo) / 2;
                        if (inside(mid)) lo = mid;
                        else hi = mid;
                    }
                    t = lo < 0 ? 0.0 : lo / half;
                    break;
                }
                // Kinds 4 and 5 mirror the gradient about the vertical or horizontal centre line,
                // with c1 at both edges.
                case 4: t = std::min(j, width - 1 - j) / (width * 0.5); break;
                case 5: t = std::min(i, height - 1 - i) / (height * 0.5); break;
                // An unknown kind gives opaque black with no blending.
                default: row[j] = kOpaque; continue;
            }
            row[j] = Blend(c1, c2, t);
        }
    }
}

TBitmap* CBitmap32::ToTBitmap() const { return valid ? TBitmap::FromPixels(pixels, width, height) : nullptr; }

IntRect CBitmap32::GetOpaqueRect() const {
    if (!valid) return {0, 0, 0, 0};
    // Starts inverted so the first opaque pixel sets all four edges; the bounds are inclusive
    // pixel positions.
    IntRect r = {width - 1, height - 1, 0, 0};
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            if (Transparent(row[x])) continue;
            r.left = std::min(r.left, x);
            r.right = std::max(r.right, x);
            r.top = std::min(r.top, y);
            r.bottom = std::max(r.bottom, y);
        }
    }
    return r;
}

void CBitmap32::Resize(int32_t w, int32_t h) {
    if (!valid || (w == width && h == height) || w <= 0 || h <= 0 || w > kBitmapMaxSide || h > kBitmapMaxSide)
        return;
    CBitmap32 old;
    old.Assign(*this);
    Allocate(w, h);
    for (int32_t i = 0; i < h; ++i) {
        // Nearest neighbour: destination column j takes source column j × old width / w, so
        // widening 4 to 8 maps column 5 to column 2.
        const int64_t sy = static_cast<int64_t>(i) * old.height / h;
        for (int32_t j = 0; j < w; ++j) {
            const int64_t sx = static_cast<int64_t>(j) * old.width / w;
            if (sx < old.width && sy < old.height)
                pixels[static_cast<size_t>(i) * w + j] = old.pixels[sy * old.width + sx];
        }
    }
}

void CBitmap32::SetAlphaFrom(const CBitmap32& other) {
    if (!valid || !other.valid) return;
    const int32_t w = std::min(width, other.width), h = std::min(height, other.height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t o = other.pixels[static_cast<size_t>(y) * other.width + x];
            // The mask pixel's grey is the mean of its three colour bytes; alpha can only fall to
            // that grey, never rise, and only the overlapping area changes.
            const uint32_t grey = ((o >> 16 & 0xFFu) + (o >> 8 & 0xFFu) + (o & 0xFFu)) / 3;
            uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
            p = (p & kColourBits) | std::min(p >> 24, grey) << 24;
        }
    }
}

void CBitmap32::RemoveBackground() {
    if (!valid) return;
    // The bottom-left pixel's colour is the key; every pixel with that colour, at any alpha,
    // becomes that colour with alpha 0.
    const uint32_t key = pixels[static_cast<size_t>(height - 1) * width] & kColourBits;
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
        if ((pixels[i] & kColourBits) == key) pixels[i] = key;
    // Bleeding then gives the new transparent pixels their neighbours' colours.
    BleedEdges();
}

void CBitmap32::BleedEdges() {
    if (!valid) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
            // A transparent pixel takes the colour of its first opaque neighbour, checked left,
            // right, up, down, and keeps alpha 0; because it stays transparent, colour spreads
            // only one pixel per pass.
            if (!Transparent(p)) continue;
            const int32_t nx[4] = {x - 1, x + 1, x, x};
            const int32_t ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || nx[k] >= width || ny[k] < 0 || ny[k] >= height) continue;
                const uint32_t q = pixels[static_cast<size_t>(ny[k]) * width + nx[k]];
                if (Transparent(q)) continue;
                p = (p & ~kColourBits) | (q & kColourBits);
                break;
            }
        }
    }
}

void CBitmap32::SmoothEdges() {
    if (!valid) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Each transparent pixel lowers by 32 the alpha of every pixel in its 3 by 3
            // neighbourhood whose alpha is at least 32, so an opaque pixel touching three
            // transparent ones drops from 255 to 159.
            if (!Transparent(pixels[static_cast<size_t>(y) * width + x])) continue;
            for (int32_t v = std::max(y - 1, 0); v <= std::min(y + 1, height - 1); ++v) {
                for (int32_t u = std::max(x - 1, 0); u <= std::min(x + 1, width - 1); ++u) {
                    uint32_t& q = pixels[static_cast<size_t>(v) * width + u];
                    if ((q >> 24) >= 32) q -= 32u << 24;
                }
            }
        }
    }
}
