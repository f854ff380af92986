// The 32-bit image: colour key and bleeding, smoothing, resizing, gradients, the opaque rectangle,
// alpha from grey and the conversions from and to platform bitmaps.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Graphics/Graphics_Bitmap32.h"
#include "Platform/TBitmap.h"

namespace {

// A bitmap of w x h holding the given pixel words (rows from the top).
CBitmap32 Make(int w, int h, const std::vector<uint32_t>& px) {
    std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(px.data(), w, h));
    std::unique_ptr<IBitmap> frame(loader->NewBitmap(0));
    CBitmap32 b;
    b.FromTBitmapAlpha(*frame, false, false);
    return b;
}

std::vector<uint32_t> Pixels(const CBitmap32& b) {
    return std::vector<uint32_t>(b.GetPixels(), b.GetPixels() + static_cast<size_t>(b.GetWidth()) * b.GetHeight());
}

constexpr uint32_t kMagenta = 0xFFFF00FFu;

TEST(Bitmap32, ColourKeyClearsTheBottomLeftColourAndBleedsFromNeighbours) {
    // Row 0: magenta, red; row 1: magenta (the key), green.
    CBitmap32 b = Make(2, 2, {kMagenta, 0xFFFF0000u, kMagenta, 0xFF00FF00u});
    b.RemoveBackground();
    // Each keyed pixel is transparent and takes its right neighbour's colour (no left neighbour).
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x00FF0000u, 0xFFFF0000u, 0x0000FF00u, 0xFF00FF00u}));
}

TEST(Bitmap32, BleedingPrefersLeftThenRightThenAboveThenBelow) {
    const uint32_t T = 0x00123456u;  // transparent
    CBitmap32 b = Make(3, 3, {T, 0xFF0000AAu, T,  //
                              0xFF0000BBu, T, 0xFF0000CCu,  //
                              T, 0xFF0000DDu, T});
    b.BleedEdges();
    const auto px = Pixels(b);
    EXPECT_EQ(px[0], 0x000000AAu);  // no left neighbour: right
    EXPECT_EQ(px[4], 0x000000BBu);  // centre: left first
    EXPECT_EQ(px[6], 0x000000DDu);  // no left neighbour: right
    EXPECT_EQ(px[8], 0x000000DDu);  // left
}

TEST(Bitmap32, SmoothingLowersNeighboursOnceForEachTransparentPixel) {
    const uint32_t O = 0xFF808080u, T = 0x00808080u;
    CBitmap32 b = Make(3, 1, {T, O, T});
    b.SmoothEdges();
    // The middle pixel has two transparent neighbours: lowered twice.
    EXPECT_EQ(Pixels(b)[1] >> 24, 255u - 64u);
    CBitmap32 low = Make(2, 1, {T, 0x1F808080u});
    low.SmoothEdges();
    EXPECT_EQ(Pixels(low)[1] >> 24, 0x1Fu) << "alpha below 32 stays";
}

TEST(Bitmap32, ResizeTakesTheNearestPixel) {
    CBitmap32 b = Make(3, 1, {1u, 2u, 3u});
    b.Resize(6, 1);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{1u, 1u, 2u, 2u, 3u, 3u}));
    CBitmap32 c = Make(6, 1, {10u, 11u, 12u, 13u, 14u, 15u});
    c.Resize(3, 1);
    EXPECT_EQ(Pixels(c), (std::vector<uint32_t>{10u, 12u, 14u}));
}

TEST(Bitmap32, GradientsBlendWithHalvesToEven) {
    CBitmap32 g;
    g.CreateGradient(4, 1, 0x000000u, 0xFFFFFFu, 0);
    EXPECT_EQ(Pixels(g), (std::vector<uint32_t>{0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFBFBFBFu}));

    struct Case {
        int kind, w, h, x, y;
        uint32_t expected;
    };
    // From black to BGR 0x0000FF (red); the red byte of one pixel per kind.
    const Case cases[] = {
        {1, 1, 4, 0, 2, 0xFF800000u},   // vertical: row 2 of 4 is halfway
        {2, 5, 5, 2, 2, 0xFFCC0000u},   // rectangle: centre d = 2 of 2.5
        {3, 5, 5, 0, 0, 0xFF000000u},   // ellipse: a corner keeps colour 1
        {3, 5, 5, 2, 2, 0xFFCC0000u},   // ellipse: the centre lies in the ellipse inset by 2
        {4, 4, 1, 1, 0, 0xFF800000u},   // double horizontal: min(1, 2) / 2
        {5, 1, 4, 0, 3, 0xFF000000u},   // double vertical: the last row is an edge
        {9, 2, 2, 1, 1, 0xFF000000u},   // unknown kind: black
    };
    for (const Case& c : cases) {
        CBitmap32 b;
        b.CreateGradient(c.w, c.h, 0x000000u, 0x0000FFu, c.kind);
        EXPECT_EQ(b.GetPixels()[c.y * c.w + c.x], c.expected) << "kind " << c.kind;
    }
}

TEST(Bitmap32, OpaqueRectangleAndItsEmptyForms) {
    CBitmap32 b = Make(4, 3, {0, 0, 0, 0,  //
                              0, 0x01000000u, 0, 0,  //
                              0, 0, 0xFF000000u, 0});
    const IntRect r = b.GetOpaqueRect();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 1, 2, 2}));
    CBitmap32 empty = Make(4, 3, std::vector<uint32_t>(12, 0x00FFFFFFu));
    const IntRect e = empty.GetOpaqueRect();
    EXPECT_EQ((std::vector<int>{e.left, e.top, e.right, e.bottom}), (std::vector<int>{3, 2, 0, 0}));
    CBitmap32 invalid;
    const IntRect z = invalid.GetOpaqueRect();
    EXPECT_EQ((std::vector<int>{z.left, z.top, z.right, z.bottom}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Bitmap32, AlphaFromGreyInTheCommonArea) {
    CBitmap32 b = Make(2, 1, {0xFF112233u, 0x10FFFFFFu});
    CBitmap32 grey = Make(1, 1, {0xFF0A141Eu});  // (10 + 20 + 30) / 3 = 20
    b.SetAlphaFrom(grey);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x14112233u, 0x10FFFFFFu}));
}

TEST(Bitmap32, SubRectanglesFilledAndInvalidSources) {
    CBitmap32 strip = Make(3, 2, {1, 2, 3, 4, 5, 6});
    CBitmap32 sub;
    sub.CreateSub(strip, 1, 0, 2, 2);
    EXPECT_EQ(Pixels(sub), (std::vector<uint32_t>{2, 3, 5, 6}));
    sub.CreateSub(strip, 2, 0, 2, 2);
    EXPECT_FALSE(sub.IsValid()) << "passing the right edge";
    CBitmap32 filled;
    filled.CreateFilled(0, 2, 0x0000FFu);
    EXPECT_EQ(Pixels(filled), (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u})) << "BGR red, width 0 counts as 1";
    CBitmap32 invalid;
    invalid.Resize(2, 2);
    invalid.RemoveBackground();
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.ToTBitmap(), nullptr);
}

TEST(Bitmap32, PlatformBitmapsInAndOut) {
    CBitmap32 b = Make(2, 1, {0x00112233u, 0x80445566u});
    std::unique_ptr<TBitmap> t(b.ToTBitmap());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), BITMAP_FORMAT_32);
    CBitmap32 opaque;
    opaque.FromTBitmapEither(*t, false, false, false);
    EXPECT_EQ(Pixels(opaque), (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
    CBitmap32 kept;
    kept.FromTBitmapEither(*t, false, false, true);
    EXPECT_EQ(Pixels(kept), (std::vector<uint32_t>{0x00112233u, 0x80445566u}));
    // A 24-bit source is taken opaque; with alpha kept it is refused.
    TBitmap rgb;
    rgb.SetFormat(BITMAP_FORMAT_24);
    rgb.SetWidth(1);
    rgb.SetHeight(1);
    uint8_t* p = rgb.Lock(0, nullptr, nullptr);
    p[0] = 0x33;
    p[1] = 0x22;
    p[2] = 0x11;
    CBitmap32 fromRgb;
    fromRgb.FromTBitmapOpaque(rgb, false, false);
    EXPECT_EQ(Pixels(fromRgb), (std::vector<uint32_t>{0xFF112233u}));
    fromRgb.FromTBitmapAlpha(rgb, false, false);
    EXPECT_FALSE(fromRgb.IsValid());
}

}  // namespace
