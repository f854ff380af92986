/*
 * Exercises the collision side of CSprite: packed bit masks unpacked to one byte per pixel, the
 * choice of mask for each frame, and the point, rectangle, ellipse, line and sprite-against-sprite
 * tests under offset, scale, mirroring and rotation. Sprites come from pictures, rows of strings
 * where '#' is a solid pixel, or from box sprites that have no masks. Every collide call takes the
 * frame, an inclusive bounding box in room pixels, the position, x and y scale and angle, then the
 * shape. The registry's index lookup is checked last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Sprite/MaskedSprite.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Collision.h"
#include "Sprite/Sprite_Registry.h"

namespace {

using SpritePtr = std::unique_ptr<CSprite>;

// Copies one row of an unpacked mask into ints so rows compare with readable expectations; bytes
// are laid out row after row with no padding, so width must be the sprite's width.
std::vector<int> MaskRow(const SpriteMask* mask, int width, int row) {
    return std::vector<int>(mask->bytes + row * width, mask->bytes + (row + 1) * width);
}

// ---- Masks ------------------------------------------------------------------------------------

TEST(SpriteMasks, PackedRowsUnpackMostSignificantBitFirst) {
    // Width 9: two bytes a row, the second byte's bit 7 is column 8.
    const uint8_t packed[] = {0x80, 0x80, 0x41, 0x00};
    // Width 9 needs two packed bytes a row. Row 0 is 0x80 0x80, so bit 7 of each byte sets columns
    // 0 and 8. Row 1 is 0x41 0x00, so 0x41 sets columns 1 and 7. Unpacked, that gives 9 x 2 = 18
    // bytes.
    CSprite s;
    s.width = 9;
    s.height = 2;
    s.frameCount = 1;
    s.packedMaskCount = 1;
    s.packedMasks = packed;
    // Masks are built on demand, so a sprite holding only packed data starts with masksBuilt
    // false.
    EXPECT_FALSE(s.masksBuilt);
    s.UnpackMasks(0);
    ASSERT_TRUE(s.masksBuilt);
    ASSERT_EQ(s.maskCount, 1);
    EXPECT_EQ(s.masks[0].byteCount, 18);
    EXPECT_EQ(MaskRow(&s.masks[0], 9, 0), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(MaskRow(&s.masks[0], 9, 1), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 1, 0}));
}

TEST(SpriteMasks, FramesShareOrCycleThroughMasks) {
    // One mask for four frames: shared, and not separate.
    SpritePtr shared(NewMaskedSprite({{"#."}}, 0, 0, /*frameCount=*/4));
    // A single mask serves every frame, including negative ones such as -2.
    EXPECT_FALSE(shared->separateMasks);
    for (int f : {0, 1, 3, -2}) EXPECT_EQ(shared->MaskForFrame(f), &shared->masks[0]) << f;

    // Two masks for two frames: frame f takes mask f mod 2, negative frames wrapped.
    SpritePtr own(NewMaskedSprite({{"#."}, {".#"}}));
    EXPECT_TRUE(own->separateMasks);
    // Negative frames wrap into the mask range: -1 takes mask 1 and -2 takes mask 0, as 5 takes
    // mask 1.
    struct Case { int frame, mask; } cases[] = {{0, 0}, {1, 1}, {2, 0}, {5, 1}, {-1, 1}, {-2, 0}};
    for (const Case& c : cases) EXPECT_EQ(own->MaskForFrame(c.frame), &own->masks[c.mask]) << c.frame;

    // Each frame's own mask answers the point test.
    const IntRect box = {0, 0, 1, 0};
    // Frame 0 reads "#.", which is solid at (0, 0). Frame 1 reads ".#", which is empty there.
    // Frame 3 wraps to mask 1, whose solid column 1 is at (1, 0).
    EXPECT_TRUE(own->CollidePoint(0, box, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(own->CollidePoint(1, box, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_TRUE(own->CollidePoint(3, box, 0, 0, 1, 1, 0, 1, 0));
}

// A precise box sprite with no masks counts as solid everywhere inside its box. With frameCount 0,
// every shape test and the sprite test must report no hit.
TEST(SpriteMasks, WithoutMasksEveryTestHitsAndWithoutFramesNoneDoes) {
    const IntRect box = {0, 0, 3, 3};
    for (int frames : {1, 0}) {
        SpritePtr s(NewBoxSprite(4, 4));
        s->precise = true;
        s->frameCount = frames;
        const bool expected = frames > 0;
        EXPECT_EQ(s->CollidePoint(0, box, 0, 0, 1, 1, 0, 1, 1), expected) << frames;
        EXPECT_EQ(s->CollideRect(0, box, 0, 0, 1, 1, 0, {1, 1, 2, 2}), expected) << frames;
        EXPECT_EQ(s->CollideEllipse(0, box, 0, 0, 1, 1, 0, {0, 0, 3, 3}), expected) << frames;
        EXPECT_EQ(s->CollideLine(0, box, 0, 0, 1, 1, 0, 0, 0, 3, 2), expected) << frames;
        SpritePtr other(NewBoxSprite(4, 4));
        EXPECT_EQ(s->CollideSprite(0, box, 0, 0, 1, 1, 0, other.get(), 0, box, 0, 0, 1, 1, 0), expected) << frames;
    }
}

TEST(SpriteMasks, UnpackedOnFirstTestThenQueriesAllocateNothing) {
    // Only packed masks are given here, so the first point test must unpack them. (13, 23), drawn
    // at (10, 20), is mask pixel (3, 3), which is solid.
    const std::vector<uint8_t> packed = PackMasks({{"#...", "....", "....", "...#"}});
    CSprite s;
    s.width = s.height = 4;
    s.frameCount = 1;
    s.packedMaskCount = 1;
    s.packedMasks = packed.data();
    const IntRect box = {10, 20, 13, 23};
    EXPECT_TRUE(s.CollidePoint(0, box, 10, 20, 1, 1, 0, 13, 23));
    EXPECT_TRUE(s.masksBuilt);

    // Memory counters are snapshotted once the masks exist. The queries that follow must allocate
    // nothing for each combination of unrotated and 30 degree angle with scale 1 and 2.
    const int64_t blocks = MemoryManager::TotalBlocks();
    const int64_t bytes = MemoryManager::TotalBytes();
    SpritePtr other(NewBoxSprite(4, 4));
    for (float angle : {0.0f, 30.0f}) {
        for (float scale : {1.0f, 2.0f}) {
            s.CollidePoint(0, box, 10, 20, scale, scale, angle, 11, 21);
            s.CollideRect(0, box, 10, 20, scale, scale, angle, {10, 20, 13, 23});
            s.CollideEllipse(0, box, 10, 20, scale, scale, angle, {10, 20, 13, 23});
            s.CollideLine(0, box, 10, 20, scale, scale, angle, 10, 20, 13, 22);
            s.CollideSprite(0, box, 10, 20, scale, scale, angle, other.get(), 0, box, 10, 20, 1, 1, 0);
        }
    }
    EXPECT_EQ(MemoryManager::TotalBlocks(), blocks);
    EXPECT_EQ(MemoryManager::TotalBytes(), bytes);
}

// ---- Placing ----------------------------------------------------------------------------------

TEST(SpritePlacing, MirroredFrameStartsAtTheColumnLeftOfThePosition) {
    // xscale -1 at x = 10 with x origin 0: room column 9 is mask column 0.
    CSprite s;
    s.width = s.height = 4;
    // With xscale -1 at x = 10, room columns 9 down to 6 map to mask columns 0 to 3. Columns 10
    // and 5 fall outside the 4-wide frame, so ToFrame returns false and leaves u unchecked.
    const SpritePlacement place(s, 10, 0, -1.0f, 1.0f, 0.0f);
    struct Case { int column, u; bool inFrame; } cases[] = {{9, 0, true}, {6, 3, true}, {10, 0, false}, {5, 0, false}};
    for (const Case& c : cases) {
        int u = -1, v = -1;
        EXPECT_EQ(place.ToFrame(c.column, 0, &u, &v), c.inFrame) << c.column;
        if (c.inFrame) {
            EXPECT_EQ(u, c.u) << c.column;
        }
    }
}

// ---- Point ------------------------------------------------------------------------------------

TEST(SpriteCollidePoint, PlacedFrames) {
    // Solid corners (0, 0) and (3, 3), drawn at (10, 20).
    SpritePtr s(NewMaskedSprite({{"#...", "....", "....", "...#"}}));
    const IntRect box = {0, 0, 40, 40};  // the point test does not clip to the box
    struct Case {
        const char* name;
        float xscale, yscale, angle;
        int px, py;
        bool hit;
    } cases[] = {
        {"unscaled corner", 1, 1, 0, 10, 20, true},
        {"unscaled far corner", 1, 1, 0, 13, 23, true},
        {"unscaled empty", 1, 1, 0, 11, 20, false},
        {"left of frame", 1, 1, 0, 9, 20, false},
        {"mirrored column 0", -1, 1, 0, 9, 20, true},
        {"mirrored column 3", -1, 1, 0, 6, 23, true},
        {"mirrored empty", -1, 1, 0, 6, 20, false},
        {"scale 2 still column 0", 2, 2, 0, 11, 21, true},
        {"scale 2 column 1", 2, 2, 0, 12, 20, false},
        {"scale 2 far corner", 2, 2, 0, 17, 27, true},
        {"tiny angle left out", 1, 1, 0.00005f, 10, 20, true},
        {"angle 90 corner", 1, 1, 90, 10, 19, true},
        {"angle 90 far corner", 1, 1, 90, 13, 16, true},
        {"angle 90 empty", 1, 1, 90, 10, 16, false},
    };
    // Mirrored at x = 10, (9, 20) is mask (0, 0) and (6, 23) is mask (3, 3). At scale 2 each mask
    // pixel covers 2 x 2 room pixels, so (11, 21) is still mask (0, 0), (12, 20) is column 1, and
    // (17, 27) is (3, 3). An angle of 0.00005 behaves as unrotated.
    for (const Case& c : cases)
        EXPECT_EQ(s->CollidePoint(0, box, 10, 20, c.xscale, c.yscale, c.angle, c.px, c.py), c.hit) << c.name;
}

// ---- Rectangle --------------------------------------------------------------------------------

TEST(SpriteCollideRect, UnitPlacingTruncatesOtherPlacingFloors) {
    // Only column 0 is solid; drawn at (10, 20) so the frame covers columns 10 to 13.
    SpritePtr s(NewMaskedSprite({{"#...", "#...", "#...", "#..."}}));
    // The box starts at column 9, one left of the frame, so the column-9 cases are not clipped
    // away before the mask is read.
    const IntRect wideBox = {9, 20, 13, 23};
    struct Case {
        const char* name;
        IntRect box, rect;
        float scale, angle;
        bool hit;
    } cases[] = {
        {"solid column", wideBox, {10, 20, 10, 20}, 1, 0, true},
        {"empty columns", wideBox, {11, 20, 12, 23}, 1, 0, false},
        // Column 9 is half a pixel left of the frame: truncation reads column 0, floor does not.
        {"left column truncated", wideBox, {9, 20, 9, 23}, 1, 0, true},
        {"tiny angle truncated", wideBox, {9, 20, 9, 23}, 1, 0.00005f, true},
        {"small angle floored", wideBox, {9, 20, 9, 23}, 1, 0.0002f, false},
        {"clipped to the box", {10, 20, 13, 23}, {9, 20, 9, 23}, 1, 0, false},
        {"scale 2 column 0", {10, 20, 17, 27}, {11, 21, 11, 21}, 2, 0, true},
        {"scale 2 column 1", {10, 20, 17, 27}, {12, 20, 13, 27}, 2, 0, false},
    };
    // The rectangle is intersected with the box first: the "clipped to the box" case uses a box
    // starting at 10, so the column-9 rectangle finds nothing to read.
    for (const Case& c : cases)
        EXPECT_EQ(s->CollideRect(0, c.box, 10, 20, c.scale, c.scale, c.angle, c.rect), c.hit) << c.name;
}

// ---- Ellipse ----------------------------------------------------------------------------------

TEST(SpriteCollideEllipse, InsideIncludesTheRimAndAZeroRadiusKeepsTheCentreLine) {
    struct Case {
        const char* name;
        Picture picture;
        IntRect rect;
        float angle;
        bool hit;
    } cases[] = {
        // Ellipse in {0, 0, 4, 4}: centre (2, 2), radii 2. (4, 2) lies at distance exactly 1.
        {"rim pixel", {".....", ".....", "....#", ".....", "....."}, {0, 0, 4, 4}, 0, true},
        {"rim pixel, general placing", {".....", ".....", "....#", ".....", "....."}, {0, 0, 4, 4}, 0.0002f, true},
        {"just outside", {".....", ".....", ".....", "....#", "....."}, {0, 0, 4, 4}, 0, false},
        {"corner outside", {"#....", ".....", ".....", ".....", "....."}, {0, 0, 4, 4}, 0, false},
        // {2, 0, 3, 4}: centre column 2, x radius 0.
        {"zero radius centre line", {"..#..", ".....", ".....", ".....", "....."}, {2, 0, 3, 4}, 0, true},
        {"zero radius off centre", {"...#.", ".....", ".....", ".....", "....."}, {2, 0, 3, 4}, 0, false},
    };
    for (const Case& c : cases) {
        SpritePtr s(NewMaskedSprite({c.picture}));
        // The box covers the whole 5 x 5 frame, so only the ellipse decides. A pixel counts when
        // its normalised distance is at most 1: the rim pixel (4, 2) gives 1, (4, 3) gives 1 +
        // 0.25, and corner (0, 0) gives 2. Angle 0.0002 repeats the rim case on the rotated path.
        EXPECT_EQ(s->CollideEllipse(0, {0, 0, 4, 4}, 0, 0, 1, 1, c.angle, c.rect), c.hit) << c.name;
    }
}

// ---- Line -------------------------------------------------------------------------------------

TEST(SpriteCollideLine, MajorAxisWalks) {
    // One solid pixel at (5, 2) of an 8 x 8 frame drawn at (0, 0).
    SpritePtr s(NewMaskedSprite({{"........", "........", ".....#..", "........", "........", "........",
                                  "........", "........"}}));
    const IntRect full = {0, 0, 7, 7};
    struct Case {
        const char* name;
        IntRect box;
        int x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {"horizontal through", full, 0, 2, 7, 2, true},
        {"horizontal below", full, 0, 3, 7, 3, false},
        {"vertical through", full, 5, 7, 5, 0, true},
        {"vertical beside", full, 4, 0, 4, 7, false},
        {"x-major through", full, 0, 0, 7, 3, true},
        {"diagonal misses", full, 0, 0, 7, 7, false},
        {"y-major through", full, 4, 0, 6, 7, true},
        {"y-major from the lower end", full, 4, 7, 6, 0, true},
        {"box limits the columns", {0, 0, 4, 7}, 0, 0, 7, 3, false},
    };
    // Lines step along their longer axis and round the other coordinate. For (0, 0) to (7, 3), x =
    // 5 gives y = 15 / 7, about 2.14, which rounds to 2 and hits (5, 2). For (4, 0) to (6, 7), y =
    // 2 gives x of about 4.57, which rounds to 5. The diagonal passes (5, 5) instead. Box right 4
    // keeps column 5 out.
    for (const Case& c : cases)
        EXPECT_EQ(s->CollideLine(0, c.box, 0, 0, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.hit) << c.name;
}

// ---- Sprite against sprite --------------------------------------------------------------------

TEST(SpriteCollideSprite, BoxesTouchingInOnePixel) {
    // A at (0, 0) and B at (3, 3), both 4 x 4: they share pixel (3, 3), A's (3, 3) and B's (0, 0).
    const Picture aSolid = {"....", "....", "....", "...#"};
    const Picture aEmpty = {"###.", "###.", "###.", "###."};
    const Picture bSolid = {"#...", "....", "....", "...."};
    const Picture bEmpty = {".###", "####", "####", "####"};
    struct Case {
        Picture a, b;
        bool hit;
    } cases[] = {{aSolid, bSolid, true}, {aSolid, bEmpty, false}, {aEmpty, bSolid, false}, {aEmpty, bEmpty, false}};
    for (const Case& c : cases) {
        SpritePtr a(NewMaskedSprite({c.a}));
        SpritePtr b(NewMaskedSprite({c.b}));
        // Each pair is tested from both sides, so the result must not depend on which sprite makes
        // the call.
        EXPECT_EQ(a->CollideSprite(0, {0, 0, 3, 3}, 0, 0, 1, 1, 0, b.get(), 0, {3, 3, 6, 6}, 3, 3, 1, 1, 0), c.hit);
        EXPECT_EQ(b->CollideSprite(0, {3, 3, 6, 6}, 3, 3, 1, 1, 0, a.get(), 0, {0, 0, 3, 3}, 0, 0, 1, 1, 0), c.hit);
    }
}

// dot is one solid pixel drawn at (bx, by) with a one-pixel box, so each case asks whether sprite
// a is solid at exactly that room pixel.
TEST(SpriteCollideSprite, ScaledMirroredAndRotatedPlacings) {
    SpritePtr dot(NewMaskedSprite({{"#"}}));
    SpritePtr big(NewMaskedSprite({SolidPicture(2)}));
    SpritePtr firstColumn(NewMaskedSprite({{"#..."}}));
    SpritePtr corner(NewMaskedSprite({{"#...", "....", "....", "...."}}));
    SpritePtr unmasked(NewBoxSprite(4, 4));
    struct Case {
        const char* name;
        CSprite* a;
        IntRect aBox;
        int ax, ay;
        float axs, ays, aangle;
        int bx, by;
        bool hit;
    } cases[] = {
        {"scale 2 covers its last pixel", big.get(), {0, 0, 3, 3}, 0, 0, 2, 2, 0, 3, 3, true},
        {"scale 2 beside", big.get(), {0, 0, 3, 3}, 0, 0, 2, 2, 0, 4, 3, false},
        // Mirrored at x = 10: columns 6 to 9, column 9 being mask column 0.
        {"mirrored column 0", firstColumn.get(), {6, 0, 9, 0}, 10, 0, -1, 1, 0, 9, 0, true},
        {"mirrored column 3", firstColumn.get(), {6, 0, 9, 0}, 10, 0, -1, 1, 0, 6, 0, false},
        // Turned 90 degrees at (10, 20): frame pixel (0, 0) stays at (10, 20), (1, 0) moves to (10, 19).
        {"rotated origin pixel", corner.get(), {10, 17, 13, 20}, 10, 20, 1, 1, 90, 10, 20, true},
        {"rotated empty pixel", corner.get(), {10, 17, 13, 20}, 10, 20, 1, 1, 90, 10, 19, false},
        {"no masks is solid", unmasked.get(), {0, 0, 3, 3}, 0, 0, 1, 1, 0, 2, 1, true},
        {"no masks outside the frame", unmasked.get(), {0, 0, 5, 5}, 0, 0, 1, 1, 0, 5, 5, false},
    };
    // The last case widens a's box to 5 x 5, yet (5, 5) lies outside the 4 x 4 frame. A sprite
    // without masks is therefore solid only within its frame, not across its whole box.
    for (const Case& c : cases) {
        const IntRect bBox = {c.bx, c.by, c.bx, c.by};
        EXPECT_EQ(c.a->CollideSprite(0, c.aBox, c.ax, c.ay, c.axs, c.ays, c.aangle, dot.get(), 0, bBox, c.bx, c.by, 1, 1, 0),
                  c.hit)
            << c.name;
    }
}

TEST(SpriteCollideSprite, MissingOrEmptyOtherSprite) {
    SpritePtr a(NewMaskedSprite({SolidPicture(2)}));
    SpritePtr empty(NewBoxSprite(2, 2));
    empty->frameCount = 0;
    const IntRect box = {0, 0, 1, 1};
    // A null other sprite and an other sprite with no frames both report no collision.
    EXPECT_FALSE(a->CollideSprite(0, box, 0, 0, 1, 1, 0, nullptr, 0, box, 0, 0, 1, 1, 0));
    EXPECT_FALSE(a->CollideSprite(0, box, 0, 0, 1, 1, 0, empty.get(), 0, box, 0, 0, 1, 1, 0));
}

// ---- Registry ---------------------------------------------------------------------------------

TEST(SpriteRegistry, FindsStoredSpritesByIndex) {
    // Slots are numbered in the order they are added. A null record still takes a slot, and
    // AddRecord stores the slot number in the sprite's index. Find returns null for an empty slot,
    // an index past the end or a negative index, and Exists agrees with it. After Sprite_Free the
    // count is zero.
    Sprite_Init();
    EXPECT_EQ(Sprite_Find(0), nullptr);
    CSprite* first = new CSprite();
    EXPECT_EQ(Sprite_AddRecord(first), 0);
    EXPECT_EQ(Sprite_AddRecord(nullptr), 1);
    CSprite* third = new CSprite();
    EXPECT_EQ(Sprite_AddRecord(third), 2);
    EXPECT_EQ(third->index, 2);
    EXPECT_EQ(Sprite_GetCount(), 3);
    struct Case { int index; CSprite* found; } cases[] = {{0, first}, {1, nullptr}, {2, third}, {3, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(Sprite_Find(c.index), c.found) << c.index;
        EXPECT_EQ(Sprite_Exists(c.index), c.found != nullptr) << c.index;
    }
    Sprite_Free();
    EXPECT_EQ(Sprite_GetCount(), 0);
    EXPECT_EQ(Sprite_Find(0), nullptr);
}

}  // namespace
