// Precise collision per scanned pixel, sprites drawn through CSprite::Draw and DrawExt with half of
// them culled, and 2048 x 2048 PNG and JPEG decoding. Each is checked once against a reference
// before it is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Graphics/ImageFixtures.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Graphics/Graphics_Decode.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Sprite/Sprite_Collision.h"
#include "images/ImageFiles.h"

namespace {

// Side in pixels of every square test picture. Also the half-size of the full overlap rectangle.
constexpr int kSide = 128;

// side rows of side '.' characters; the tests mark solid pixels with '#'.
Picture EmptyPicture(int side) { return Picture(static_cast<size_t>(side), std::string(static_cast<size_t>(side), '.')); }

// The rectangle test by placing every pixel one by one.
bool BruteRect(CSprite& s, int x, int y, float xs, float ys, float angle, const IntRect& r) {
    // Scans the rectangle with inclusive bounds. ToFrame maps each pixel into frame coordinates
    // and fails for pixels outside the frame. The mask is read row-major with s.width bytes per
    // row, and the scan returns at the first solid byte.
    SpritePlacement place(s, x, y, xs, ys, angle);
    const SpriteMask* m = s.MaskForFrame(0);
    for (int j = r.top; j <= r.bottom; ++j)
        for (int i = r.left; i <= r.right; ++i) {
            int u, v;
            if (place.ToFrame(i, j, &u, &v) && m->bytes[static_cast<size_t>(v) * s.width + u]) return true;
        }
    return false;
}

// Range 0: unit scale, 1: rotated and scaled. The mask has no solid pixel, so the whole overlap is
// scanned.
void BM_CollideRectPerPixel(benchmark::State& state) {
    // ys stays 1 in both cases. Only x is scaled (1.5) and the picture turned (30 degrees).
    const bool rotated = state.range(0) != 0;
    const float xs = rotated ? 1.5f : 1.0f, angle = rotated ? 30.0f : 0.0f;
    Picture one = EmptyPicture(kSide);
    // The one solid pixel, at row 40, column 70.
    one[40][70] = '#';
    // The sprite's origin is at its centre, (64, 64).
    std::unique_ptr<CSprite> check(NewMaskedSprite({one}, kSide / 2, kSide / 2));
    std::unique_ptr<CSprite> empty(NewMaskedSprite({EmptyPicture(kSide)}, kSide / 2, kSide / 2));
    const IntRect box = {-200, -200, 200, 200};
    const IntRect rect = {-kSide, -kSide, kSide, kSide};
    // The full overlap, a small square in one quarter, and a rectangle partly off the frame. Each
    // CollideRect answer must equal the brute-force scan.
    for (const IntRect& r : {rect, IntRect{0, 0, 30, 30}, IntRect{-50, -60, 10, 5}})
        if (check->CollideRect(0, box, 0, 0, xs, 1, angle, r) != BruteRect(*check, 0, 0, xs, 1, angle, r))
            return state.SkipWithError("the rectangle test disagrees with the brute-force placing");
    // The empty sprite never finds a solid pixel, so each call scans the whole rectangle.
    for (auto _ : state) benchmark::DoNotOptimize(empty->CollideRect(0, box, 0, 0, xs, 1, angle, rect));
    // The inclusive rectangle spans 2 * 128 + 1 = 257 pixels a side, so each iteration counts
    // 66,049 items.
    state.SetItemsProcessed(state.iterations() * int64_t{2 * kSide + 1} * (2 * kSide + 1));
}
BENCHMARK(BM_CollideRectPerPixel)->Arg(0)->Arg(1);

void BM_CollideSpritePerPixel(benchmark::State& state) {
    const bool rotated = state.range(0) != 0;
    const float angle = rotated ? 45.0f : 0.0f, scale = rotated ? 1.25f : 1.0f;
    // Neither sprite has a solid pixel, so every call walks the whole overlap without an early
    // hit.
    std::unique_ptr<CSprite> a(NewMaskedSprite({EmptyPicture(kSide)}));
    std::unique_ptr<CSprite> b(NewMaskedSprite({EmptyPicture(kSide)}));
    // Inclusive bounds 0..127, the whole 128 x 128 frame.
    const IntRect boxA = {0, 0, kSide - 1, kSide - 1};
    Picture solid = EmptyPicture(kSide);
    solid[10][10] = '#';
    // s1 and s2 share one solid pixel at [10][10]. The check below expects a hit at the same place
    // and none when s2 sits one pixel further along x.
    std::unique_ptr<CSprite> s1(NewMaskedSprite({solid})), s2(NewMaskedSprite({solid}));
    // Reference: two unrotated copies at the same place meet exactly at the one solid pixel.
    if (!s1->CollideSprite(0, boxA, 0, 0, 1, 1, 0, s2.get(), 0, boxA, 0, 0, 1, 1, 0) ||
        s1->CollideSprite(0, boxA, 0, 0, 1, 1, 0, s2.get(), 0, boxA, 1, 0, 1, 1, 0))
        return state.SkipWithError("the sprite test disagrees with the single solid pixel");
    // a is turned 45 degrees and scaled 1.25 when rotated; b always stays unscaled and unrotated.
    for (auto _ : state)
        benchmark::DoNotOptimize(a->CollideSprite(0, boxA, 0, 0, scale, scale, angle, b.get(), 0, boxA, 0, 0, 1, 1, 0));
    // Counts one item per frame pixel: 128 * 128 = 16,384 per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}
BENCHMARK(BM_CollideSpritePerPixel)->Arg(0)->Arg(1);

// 16 x 16 sprites from 4 pages at 384 x 216 through CSprite::Draw (range 0) or DrawExt (1); every
// other sprite lies off the view and is culled.
void BM_SpriteDrawWithCulling(benchmark::State& state) {
    // A last argument of 0 leaves any value already in the environment in place. Otherwise these
    // pick an offscreen SDL video driver and the llvmpipe software renderer.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    const bool ext = state.range(0) != 0;
    // The sprite count; both registrations use 20,000.
    const int sprites = static_cast<int>(state.range(1));
    rig::EngineRig r;
    if (!r.Open(384, 216)) return state.SkipWithError("no OpenGL device");
    std::vector<TexturePageEntry> entries;
    for (int p = 0; p < 4; ++p) {
        // Opaque pixels with one colour byte full: p % 3 shifts it by 0, 8 or 16 bits. Pages 0 and
        // 3 therefore share a colour.
        std::vector<uint32_t> px(64 * 64, 0xFF000000u | (0xFFu << (8 * (p % 3))));
        // The last argument is the byte size: 4,096 pixels * 4.
        const int page = GR_Texture_CreatePageFromPixels(64, 64, px.data(), px.size() * 4);
        // Each entry refers to the page just created, with 16 x 16 image sizes.
        entries.push_back(TexturePageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)});
    }
    // Registered only after the vector is full. A later push_back could reallocate and move
    // entries whose addresses were already handed out.
    for (TexturePageEntry& e : entries) GR_TPE_Register(&e);
    CSprite sprite[4];
    for (int p = 0; p < 4; ++p) {
        sprite[p].width = sprite[p].height = 16;
        sprite[p].frameCount = 1;
        // One pointer slot per sprite, pointing into entries, so entries must outlive the sprites.
        sprite[p].entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*)));
        sprite[p].entries[0] = &entries[static_cast<size_t>(p)];
        // Called after width, height and the entry are set.
        sprite[p].ComputeRadius();
    }
    // Draws one whole frame and returns the device's statistics, taken before EndFrame.
    auto frame = [&] {
        GR_D3D_BeginFrame();
        GR_D3D_Clear(0, 1, 0, 0x7);
        for (int i = 0; i < sprites; ++i) {
            // Odd sprites sit at x = -5000, far off the 384-wide view. Even ones get x in 0..367
            // and y in 0..199, which keeps a 16-pixel sprite inside 384 x 216.
            const float x = (i & 1) ? -5000.0f : static_cast<float>((i * 7) % 368);
            const float y = static_cast<float>((i * 13) % 200);
            // i * 4 / sprites splits the sprites into four runs. With 20,000, indices 0..4999 use
            // sprite 0 and 5000..9999 use sprite 1.
            CSprite& s = sprite[i * 4 / sprites];
            if (ext) s.DrawExt(0, x, y, 1, 1, 0, 0xFFFFFF, 1);
            else s.Draw(0, x, y);
        }
        benchmark::DoNotOptimize(GR_Screen_GetPixel(0, 0));
        gpu::FrameStats stats = g_D3D.device->frameStats();
        GR_D3D_EndFrame(false);
        return stats;
    };
    // Three untimed warm-up frames before the reference frame is measured.
    for (int i = 0; i < 3; ++i) frame();
    const gpu::FrameStats ref = frame();
    // Only the even half is on view: 20,000 / 2 = 10,000 sprites * 6 = 60,000 vertices.
    if (ref.verticesSubmitted != static_cast<uint32_t>(sprites / 2) * 6)
        return state.SkipWithError("the frame did not draw exactly the sprites on view");
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * sprites);
}
// Wall-clock time, so work done outside the benchmark thread's processor time is counted.
BENCHMARK(BM_SpriteDrawWithCulling)->Args({0, 20000})->Args({1, 20000})->Unit(benchmark::kMillisecond)->UseRealTime();

// 2048 x 2048 decodes, reported only: range 0 PNG, 1 JPEG.
void BM_Decode2048(benchmark::State& state) {
    const bool jpeg = state.range(0) != 0;
    std::vector<uint8_t> rgba(2048u * 2048 * 4);
    // Each byte is set from its index, so the pixels vary across the image.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 31 / 7);
    const std::vector<uint8_t> data =
        jpeg ? fixtures::Jpeg(2048, 2048, 3, {0x40, 0x80, 0xC0}) : zkimage::Png(2048, 2048, rgba);
    int w = 0, h = 0;
    // Frees each result before returning, so repeated decodes do not pile up memory. w and h keep
    // the last decode's size for the check below.
    auto decode = [&] {
        if (jpeg) {
            uint32_t* px = JPEG_Decode(data.data(), data.size(), &w, &h);
            MM_Free(px);
            return px != nullptr;
        }
        const bool ok = GR_PNG_Decode(data.data(), data.size(), &w, &h, false) != nullptr;
        GR_PNG_Release();
        return ok;
    };
    // One untimed decode must succeed at exactly 2048 x 2048 before the timing starts.
    if (!decode() || w != 2048 || h != 2048) return state.SkipWithError("the image did not decode at 2048 x 2048");
    for (auto _ : state) benchmark::DoNotOptimize(decode());
}
BENCHMARK(BM_Decode2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
