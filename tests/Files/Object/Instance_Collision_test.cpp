/*
 * Exercises the collision queries of CollisionSubject and CInstance: point, rectangle, ellipse,
 * line, rotated box, instance against instance, and the building of physics fixtures. The fixture
 * registers nine sprites in a fixed order so that the enum below names their registry slots, and
 * it sends error output to a per-test log file that Log() reads back. Most tests are tables of
 * cases built with Subject(), which fills a subject with a sprite, a position and a box given by
 * hand. Later tests go through CInstance objects made by Placed(), whose boxes start dirty. A
 * direct transcription of the separating-axis tests is checked against RotatedBox_Overlap and
 * RotatedBox_CrossesSegment over random boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Physics/RecordingPhysics.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Object/Instance.h"
#include "Object/Instance_Collision.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Code/Code_DataView.h"
#include "Sprite/Sprite_Registry.h"
#include "datafile/SkeletonSpriteWriter.h"

namespace ZK_UNITY_ID {

namespace {

// Sprites of every test, stored in the registry by the fixture.
enum : int32_t {
    // The values must equal the slots that SetUp receives from Sprite_AddRecord, and each
    // ASSERT_EQ there checks this. Adding or reordering a sprite means changing the enum and SetUp
    // together. Boxes are inclusive: a 16-pixel sprite at origin 8 placed at x = 100 has left 92
    // and right 107.
    BOX16 = 0,      // 16 x 16 rectangle (kind 0), origin (8, 8)
    DOTS = 1,       // 4 x 4 precise mask, two frames, origin (0, 0)
    DIAMOND = 2,    // 20 x 20 rotated box (kind 2), origin (10, 10)
    SQUARE = 3,     // 20 x 20 rotated box (kind 2), origin (0, 0)
    PLAIN20 = 4,    // 20 x 20 rectangle (kind 0), origin (0, 0)
    PIXEL = 5,      // 1 x 1 precise mask, solid
    NOFRAMES = 6,   // a rectangle sprite without frames
    EMPTY_SLOT = 7, // no sprite
    HALF = 8,       // 2 x 1 precise mask, left pixel solid, origin (0, 0)
};

// Frame 0: solid (0, 0), (2, 0) and (3, 3); frame 1: only (3, 3).
const Picture kDotsFrame0 = {"#.#.", "....", "....", "...#"};
const Picture kDotsFrame1 = {"....", "....", "....", "...#"};

// Reads the whole file as bytes. If the file was never written, opening fails, nothing is streamed
// and the result is the empty string. Tests that expect no error compare against that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test fresh run-wide state, the same nine sprites and its own error log. The collision
// options that some tests turn on are put back in TearDown.
class InstanceCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options_Reset();
        // The log name includes the test name so that tests do not read each other's output. The
        // file is removed before use so that text left from an earlier run cannot show up in
        // Log().
        logPath_ = ::testing::TempDir() + "zk_collision_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(logPath_.c_str());
        Options_SetText(&g_OptOutputFile, logPath_.c_str());
        g_OptHeadless = true;
        // Sprites are registered after RunWide_Init. Each slot number returned is asserted against
        // the enum, so a mismatch stops the test before any case runs.
        RunWide_Init();
        ASSERT_EQ(Sprite_AddRecord(NewBoxSprite(16, 16, 8, 8)), BOX16);
        ASSERT_EQ(Sprite_AddRecord(NewMaskedSprite({kDotsFrame0, kDotsFrame1})), DOTS);
        ASSERT_EQ(Sprite_AddRecord(NewBoxSprite(20, 20, 10, 10, /*rotated=*/true)), DIAMOND);
        ASSERT_EQ(Sprite_AddRecord(NewBoxSprite(20, 20, 0, 0, /*rotated=*/true)), SQUARE);
        ASSERT_EQ(Sprite_AddRecord(NewBoxSprite(20, 20, 0, 0)), PLAIN20);
        ASSERT_EQ(Sprite_AddRecord(NewMaskedSprite({{"#"}})), PIXEL);
        // A box sprite with frameCount forced to 0. It backs the rule that a sprite without frames
        // never collides.
        CSprite* noFrames = NewBoxSprite(4, 4);
        noFrames->frameCount = 0;
        ASSERT_EQ(Sprite_AddRecord(noFrames), NOFRAMES);
        // A null record keeps slot 7 occupied but without a sprite. Subjects that need a missing
        // sprite use this slot.
        ASSERT_EQ(Sprite_AddRecord(nullptr), EMPTY_SLOT);
        ASSERT_EQ(Sprite_AddRecord(NewMaskedSprite({{"#."}})), HALF);
    }
    // Clears g_CollisionTree and g_CollisionRounding, which PairPositionsFollowTheCollisionOptions
    // sets, so they cannot carry into the next test. It then releases run-wide state, resets the
    // options and deletes the log.
    void TearDown() override {
        g_CollisionTree = false;
        g_CollisionRounding = false;
        RunWide_Release();
        Options_Reset();
        std::remove(logPath_.c_str());
    }
    std::string Log() const { return ReadFile(logPath_); }

    std::string logPath_;
};

// Builds a subject from a sprite, a position and a box supplied by the caller; the box is not
// computed from the sprite. preciseCollision is copied from the sprite's own precise flag and is
// false when the slot holds no sprite. All other fields keep the CollisionSubject defaults.
CollisionSubject Subject(int32_t sprite, float x, float y, IntRect box) {
    CollisionSubject s;
    s.sprite_index = sprite;
    s.x = x;
    s.y = y;
    s.bbox_left = box.left;
    s.bbox_top = box.top;
    s.bbox_right = box.right;
    s.bbox_bottom = box.bottom;
    const CSprite* sp = Sprite_Find(sprite);
    s.preciseCollision = sp != nullptr && sp->precise;
    return s;
}

// BOX16 at (100, 50): box {92, 42, 107, 57}, covering [92, 108) x [42, 58).
CollisionSubject Box16() { return Subject(BOX16, 100, 50, {92, 42, 107, 57}); }
// DOTS at (10, 20): box {10, 20, 13, 23}.
CollisionSubject Dots() { return Subject(DOTS, 10, 20, {10, 20, 13, 23}); }
// DIAMOND at (100, 100) turned 45 degrees: corners (86, 100), (100, 86), (114, 100), (100, 114).
CollisionSubject Diamond() {
    // The turned corners reach 86 and 114 on both axes. With the inclusive right/bottom convention
    // that gives the box {86, 86, 113, 113}.
    CollisionSubject s = Subject(DIAMOND, 100, 100, {86, 86, 113, 113});
    s.image_angle = 45;
    return s;
}

// ---- Point ------------------------------------------------------------------------------------

TEST_F(InstanceCollisionTest, PointTable) {
    // A box covers left <= p < right + 1. For Box16, 91.999 misses the left edge 92, 107.999 is
    // still inside, and 108 misses. The precise flag only matters for sprites that have a mask.
    struct Case {
        const char* name;
        CollisionSubject s;
        float px, py;
        bool precise;
        bool hit;
    } cases[] = {
        {"inside", Box16(), 100, 50, false, true},
        {"left edge", Box16(), 92, 42, false, true},
        {"just left", Box16(), 91.999f, 50, false, false},
        {"right + 0.999", Box16(), 107.999f, 50, false, true},
        {"right + 1", Box16(), 108, 50, false, false},
        {"bottom + 1", Box16(), 100, 58, false, false},
        {"rectangle sprite ignores precise", Box16(), 100, 50, true, true},
        {"mask solid", Dots(), 10, 20, true, true},
        {"mask empty", Dots(), 11, 20, true, false},
        {"mask empty, box only", Dots(), 11, 20, false, true},
        // Half to even: 10.5 reads column 10 (solid), 12.5 column 12 (solid), 11.4 column 11.
        {"rounds 10.5 down", Dots(), 10.5f, 20, true, true},
        {"rounds 12.5 down", Dots(), 12.5f, 20, true, true},
        {"rounds 11.4 down", Dots(), 11.4f, 20, true, false},
    };
    // Each row calls CollisionPoint with its own precise flag, and the streamed name tells which
    // row failed.
    for (const Case& c : cases) EXPECT_EQ(c.s.CollisionPoint(c.px, c.py, c.precise), c.hit) << c.name;
}

TEST_F(InstanceCollisionTest, PointLadderDetails) {
    // Marked instances, missing sprites and sprites without frames never collide.
    CollisionSubject marked = Box16();
    marked.marked = true;
    // A marked subject misses even at its own origin, which lies inside its box.
    EXPECT_FALSE(marked.CollisionPoint(100, 50, false));
    // Three ways of lacking a usable sprite: an empty slot, a sprite with zero frames, and a
    // negative index.
    for (int32_t sprite : {int32_t{EMPTY_SLOT}, int32_t{NOFRAMES}, int32_t{-1}}) {
        CollisionSubject s = Box16();
        s.sprite_index = sprite;
        EXPECT_FALSE(s.CollisionPoint(100, 50, false)) << sprite;
    }
    // The mask index wins over the sprite index.
    CollisionSubject masked = Box16();
    // The sprite slot is empty but mask_index names BOX16, and the point still hits. So the box
    // test uses the mask when one is set.
    masked.sprite_index = EMPTY_SLOT;
    masked.mask_index = BOX16;
    EXPECT_TRUE(masked.CollisionPoint(100, 50, false));

    // The point test asks the sprite whether it is precise, not `preciseCollision`.
    CollisionSubject dots = Dots();
    // The sprite is precise, so column 11 still misses even though preciseCollision is false. The
    // reverse case below hits because BOX16 has no mask to consult.
    dots.preciseCollision = false;
    EXPECT_FALSE(dots.CollisionPoint(11, 20, true));
    CollisionSubject box = Box16();
    box.preciseCollision = true;
    EXPECT_TRUE(box.CollisionPoint(100, 50, true));

    // The frame is image_index truncated: frame 1 has nothing at (0, 0).
    dots = Dots();
    // Truncation maps 0.9 to frame 0, where (0, 0) is solid, and 1.9 to frame 1, where only (3, 3)
    // at room pixel (13, 23) is solid.
    dots.image_index = 0.9f;
    EXPECT_TRUE(dots.CollisionPoint(10, 20, true));
    dots.image_index = 1.9f;
    EXPECT_FALSE(dots.CollisionPoint(10, 20, true));
    EXPECT_TRUE(dots.CollisionPoint(13, 23, true));
}

// ---- Rectangle --------------------------------------------------------------------------------

TEST_F(InstanceCollisionTest, RectangleTable) {
    // With preciseCollision true but no sprite in the slot, the box-only query still hits, while
    // the precise query fails once it looks for the sprite.
    CollisionSubject noSprite = Box16();
    noSprite.sprite_index = EMPTY_SLOT;
    noSprite.preciseCollision = true;
    CollisionSubject marked = Box16();
    marked.marked = true;
    // Unlike the point test, the rectangle test honours preciseCollision. Column 11, which misses
    // with Dots(), hits with this copy.
    CollisionSubject dotsBoxOnly = Dots();
    dotsBoxOnly.preciseCollision = false;
    // The query rectangle is inclusive at both ends, and its corners may come in either order. A
    // right edge of 92 touches box left 92 and hits, while 91.9 misses. A left edge of 108 equals
    // right + 1 and misses. A rectangle of width 0 at 10.4 reads column 10 after rounding, which
    // is solid.
    struct Case {
        const char* name;
        CollisionSubject s;
        float x1, y1, x2, y2;
        bool precise;
        bool hit;
    } cases[] = {
        {"left edge at right + 1", Box16(), 108, 40, 120, 60, false, false},
        {"right edge at left", Box16(), 80, 40, 92, 60, false, true},
        {"right edge short of left", Box16(), 80, 40, 91.9f, 60, false, false},
        {"corners reversed, apart", Box16(), 120, 60, 108, 40, false, false},
        {"corners reversed, touching", Box16(), 92, 60, 80, 40, false, true},
        {"bottom edge at top", Box16(), 90, 30, 110, 42, false, true},
        {"top edge at bottom + 1", Box16(), 90, 58, 110, 70, false, false},
        {"marked", marked, 90, 40, 110, 60, false, false},
        // Without precision the box decides before the sprite is looked at.
        {"no sprite, box only", noSprite, 90, 40, 110, 60, false, true},
        {"no sprite, precise", noSprite, 90, 40, 110, 60, true, false},
        {"mask empty column", Dots(), 11, 20, 11, 23, true, false},
        {"mask empty column, box only", Dots(), 11, 20, 11, 23, false, true},
        {"mask solid after rounding", Dots(), 10.4f, 20, 10.4f, 20, true, true},
        {"preciseCollision off", dotsBoxOnly, 11, 20, 11, 23, true, true},
    };
    // Each row passes its corners in the given order, so the reversed rows check that the corners
    // are normalised.
    for (const Case& c : cases)
        EXPECT_EQ(c.s.CollisionRectangle(c.x1, c.y1, c.x2, c.y2, c.precise), c.hit) << c.name;
}

// ---- Ellipse ----------------------------------------------------------------------------------

TEST_F(InstanceCollisionTest, EllipseTable) {
    CollisionSubject marked = Box16();
    marked.marked = true;
    // DOTS frame 1: only (3, 3), at room pixel (13, 23).
    CollisionSubject corner = Dots();
    corner.image_index = 1;
    // Ellipses fit their rectangle. For 60..100 x 10..46 the centre is (80, 28) with halves 20 and
    // 18; box corner (92, 42) gives 144/400 + 196/324 ≈ 0.97 ≤ 1, a hit. For 60..96 the halves are
    // 18 and 18, giving 196/324 + 196/324 > 1, a miss. For the mask rows, pixel (13, 23) in 8..14
    // x 18..24 gives 4/9 + 4/9 ≤ 1; in 6..14 x 16..24 it gives 9/16 + 9/16 > 1.
    struct Case {
        const char* name;
        CollisionSubject s;
        float x1, y1, x2, y2;
        bool precise;
        bool hit;
    } cases[] = {
        // Rounded x ends equal: tested as the rectangle, which meets the box's corner region.
        {"degenerate ellipse", Box16(), 107.6f, 30, 108.4f, 43, false, true},
        {"degenerate ellipse apart", Box16(), 108.0f, 30, 108.4f, 43, false, false},
        {"centre x within the box", Box16(), 95, 0, 105, 42.4f, false, true},
        {"reaches the box corner", Box16(), 60, 10, 100, 46, false, true},
        {"misses the box corner", Box16(), 60, 10, 96, 46, false, false},
        {"beyond right + 1", Box16(), 108, 40, 130, 60, false, false},
        {"marked", marked, 90, 40, 110, 60, false, false},
        {"mask pixel inside", corner, 8, 18, 14, 24, true, true},
        {"mask pixel outside the rim", corner, 6, 16, 14, 24, true, false},
        {"mask pixel outside, box only", corner, 6, 16, 14, 24, false, true},
    };
    // 107.6 and 108.4 both round to 108, which sends the first row to the rectangle test, starting
    // at 107.6 < 108. In the second row the rectangle starts at 108.0, which equals right + 1 and
    // misses.
    for (const Case& c : cases)
        EXPECT_EQ(c.s.CollisionEllipse(c.x1, c.y1, c.x2, c.y2, c.precise), c.hit) << c.name;
}

TEST(EllipseContainsPoint, IntegerCentreAndHalves) {
    // Centre and halves come from the rectangle with integer division. For {0, 0, 4, 4} the centre
    // is (2, 2) and both halves are 2. Point (4, 2) gives (2/2)² + 0 = 1 and counts as inside; (4,
    // 3) gives 1 + 1/4 and is outside.
    struct Case {
        IntRect rect;
        int px, py;
        bool inside;
    } cases[] = {
        {{0, 0, 4, 4}, 2, 2, true},
        {{0, 0, 4, 4}, 4, 2, true},   // exactly on the rim
        {{0, 0, 4, 4}, 4, 3, false},
        {{0, 0, 4, 4}, 0, 0, false},
        {{0, 0, 5, 4}, 5, 2, false},  // halves are integers: centre 2, half width 2
        {{0, 0, 1, 4}, 0, 2, false},  // a zero half contains nothing, not even the centre
        {{0, 0, 4, 1}, 2, 0, false},
    };
    // On failure the message prints the rectangle and the point, since the rows have no names.
    for (const Case& c : cases)
        EXPECT_EQ(Ellipse_ContainsPoint(c.rect, c.px, c.py), c.inside)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom << " " << c.px << ","
            << c.py;
}

// ---- Line -------------------------------------------------------------------------------------

TEST_F(InstanceCollisionTest, LineTable) {
    CollisionSubject marked = Box16();
    marked.marked = true;
    // PLAIN20 is an ordinary rectangle sprite. The angle and the box {86, 86, 113, 113} from
    // Diamond() are kept, so the line is tested against the box alone.
    CollisionSubject plainDiamond = Diamond();
    plainDiamond.sprite_index = PLAIN20;  // the same box without the rotated-box kind
    plainDiamond.x = 90;
    plainDiamond.y = 90;
    CollisionSubject noSprite = Box16();
    noSprite.sprite_index = EMPTY_SLOT;
    // The line (0, 0)-(200, 60) has slope 0.3, so within columns 92..108 its y runs from 27.6 to
    // 32.4, all above top 42. The line (0, 100)-(200, 57) lies at y 80.2..76.8 there, below bottom
    // 57. The diamond's top-left edge lies on x + y = 186. The segment (86, 88)-(95, 86) has sums
    // 174 and 181, both outside that edge; (90, 100)-(100, 90) has sums of 190, inside.
    struct Case {
        const char* name;
        CollisionSubject s;
        float x1, y1, x2, y2;
        bool precise;
        bool hit;
    } cases[] = {
        {"crosses the box", Box16(), 0, 0, 200, 100, false, true},
        // Its extent overlaps the box, but clipped to the box's columns it lies above the top.
        {"clipped line above", Box16(), 0, 0, 200, 60, false, false},
        {"clipped line above, reversed", Box16(), 200, 60, 0, 0, false, false},
        {"clipped line below", Box16(), 0, 100, 200, 57, false, false},
        {"vertical at right + 1", Box16(), 108, 0, 108, 100, false, false},
        {"vertical at right + 0.9", Box16(), 107.9f, 0, 107.9f, 100, false, true},
        {"marked", marked, 0, 0, 200, 100, false, false},
        {"no sprite", noSprite, 0, 0, 200, 100, false, false},
        // Inside the diamond's box, past its top-left edge: the rotated box is not crossed.
        {"outside the rotated box", Diamond(), 86, 88, 95, 86, false, false},
        {"through the rotated box", Diamond(), 90, 100, 100, 90, false, true},
        {"same box, kind 0", plainDiamond, 86, 88, 95, 86, false, true},
        {"mask solid", Dots(), 10, 20.5f, 10.4f, 20.5f, true, true},
        {"mask empty", Dots(), 11, 20.5f, 11.4f, 20.5f, true, false},
        {"mask empty, box only", Dots(), 11, 20.5f, 11.4f, 20.5f, false, true},
        {"mask diagonal", Dots(), 10.2f, 20.2f, 13.2f, 23.2f, true, true},
    };
    // Each row calls CollisionLine with its own precise flag, in the stated endpoint order.
    for (const Case& c : cases)
        EXPECT_EQ(c.s.CollisionLine(c.x1, c.y1, c.x2, c.y2, c.precise), c.hit) << c.name;
}

TEST(RotatedBoxCrossesSegment, TouchingIsNoCrossing) {
    // A 20 x 20 box from (0, 0) to (20, 20), built by hand.
    const RotatedBox box = {{0, 20, 20, 0}, {0, 0, 20, 20}, {0, -1}, {1, 0}};
    // Touching counts as no crossing. (15, -10)-(30, 5) lies on y = x - 25, which meets y = 0 at x
    // = 25, beyond the corner (20, 0). (15, -4)-(24, 5) lies on y = x - 19 and enters the box at
    // (19, 0). A segment whose ends coincide crosses only when the point lies strictly inside.
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        bool crosses;
    } cases[] = {
        {"through", -5, 10, 25, 10, true},
        {"along the top edge", -5, 0, 25, 0, false},
        {"ending on the left edge", -5, 10, 0, 10, false},
        {"diagonal past a corner", 15, -10, 30, 5, false},
        {"diagonal cutting a corner", 15, -4, 24, 5, true},
        {"a point inside", 5, 5, 5, 5, true},
        {"a point outside", 25, 5, 25, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RotatedBox_CrossesSegment(box, c.x1, c.y1, c.x2, c.y2), c.crosses) << c.name;
}

// ---- Rotated box ------------------------------------------------------------------------------

TEST_F(InstanceCollisionTest, RotatedBoxCorners) {
    // Corners come from the rounded position minus the origin. 100.5 ties to even at 100, giving
    // 100 - 8 = 92 to 92 + 16 = 108. Mirroring swaps corner 0 to the right side. A quarter turn
    // moves corner 0 from (92, 42) to (92, 58).
    struct Case {
        const char* name;
        float x, xscale, angle;
        double cx[4], cy[4];
    } cases[] = {
        {"unturned", 100, 1, 0, {92, 108, 108, 92}, {42, 42, 58, 58}},
        {"ties to even", 100.5f, 1, 0, {92, 108, 108, 92}, {42, 42, 58, 58}},
        {"mirrored", 100, -1, 0, {108, 92, 92, 108}, {42, 42, 58, 58}},
        {"quarter turn", 100, 1, 90, {92, 92, 108, 108}, {58, 42, 42, 58}},
    };
    for (const Case& c : cases) {
        CollisionSubject s = Box16();
        s.x = c.x;
        s.image_xscale = c.xscale;
        s.image_angle = c.angle;
        const RotatedBox box = RotatedBox_Make(s);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(box.cx[k], c.cx[k]) << c.name << " corner " << k;
            EXPECT_EQ(box.cy[k], c.cy[k]) << c.name << " corner " << k;
        }
        // Both edge normals must have unit length whatever the scale and angle.
        for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(box.nx[k] * box.nx[k] + box.ny[k] * box.ny[k], 1.0) << c.name;
    }
    // At 45 degrees the diamond's corners are compared exactly, so they must come out as whole
    // numbers.
    const RotatedBox diamond = RotatedBox_Make(Diamond());
    EXPECT_EQ(std::vector<double>(diamond.cx, diamond.cx + 4), (std::vector<double>{86, 100, 114, 100}));
    EXPECT_EQ(std::vector<double>(diamond.cy, diamond.cy + 4), (std::vector<double>{100, 86, 100, 114}));
}

// ---- Instance against instance ----------------------------------------------------------------

TEST_F(InstanceCollisionTest, InstanceTable) {
    // Only the tags' addresses matter. A subject's instance pointer identifies it, so two subjects
    // holding &selfTag count as the same instance and never collide.
    int selfTag = 0, otherTag = 0;
    CollisionSubject a = Box16();
    a.instance = &selfTag;
    auto box16At = [&](float x, IntRect box) {
        CollisionSubject s = Subject(BOX16, x, 50, box);
        s.instance = &otherTag;
        return s;
    };
    CollisionSubject markedOther = box16At(110, {102, 42, 117, 57});
    markedOther.marked = true;
    CollisionSubject markedSelf = a;
    markedSelf.marked = true;
    CollisionSubject copyOfSelf = a;  // another subject filled from the same instance

    // A square whose corner (107, 93) touches the diamond's top-right edge; their boxes overlap.
    CollisionSubject square = Subject(SQUARE, 107, 73, {107, 73, 126, 92});
    // Moved one pixel left and one down, the corner is (106, 94). There x - y = 12 < 14, which is
    // on the diamond's side of the edge, so the shapes overlap.
    CollisionSubject squareIn = Subject(SQUARE, 106, 74, {106, 74, 125, 93});
    CollisionSubject plainSquare = Subject(PLAIN20, 107, 73, {107, 73, 126, 92});
    CollisionSubject plainDiamond = Diamond();
    plainDiamond.sprite_index = PLAIN20;
    plainDiamond.x = 90;
    plainDiamond.y = 90;

    // DOTS pair sharing pixel (13, 23): DOTS frame 0 has (3, 3) solid; the other copy is moved so
    // that its (0, 0) (solid) or (1, 0) (empty) lands there.
    CollisionSubject dotsSolid = Subject(DOTS, 13, 23, {13, 23, 16, 26});
    CollisionSubject dotsEmpty = Subject(DOTS, 12, 23, {12, 23, 15, 26});
    CollisionSubject noFrames = Subject(NOFRAMES, 100, 50, {92, 42, 107, 57});

    // Boxes overlap only when they share a pixel. Self covers [92, 108); another at x = 115 covers
    // [107, 123), sharing column 107. At x = 116 it starts at 108, on the shared line but with no
    // shared pixel.
    struct Case {
        const char* name;
        CollisionSubject self, other;
        bool precise;
        bool hit;
    } cases[] = {
        {"itself", a, a, false, false},
        {"itself through another subject", a, copyOfSelf, false, false},
        {"overlapping boxes", a, box16At(115, {107, 42, 122, 57}), false, true},
        {"boxes sharing an edge line", a, box16At(116, {108, 42, 123, 57}), false, false},
        {"marked other", a, markedOther, false, false},
        {"marked self", markedSelf, box16At(110, {102, 42, 117, 57}), false, false},
        {"no frames", noFrames, a, false, false},
        {"rotated boxes touching at a corner", Diamond(), square, false, false},
        {"rotated boxes touching, swapped", square, Diamond(), false, false},
        {"rotated boxes overlapping", Diamond(), squareIn, false, true},
        {"same boxes, kind 0", plainDiamond, plainSquare, false, true},
        {"masks meet in a solid pixel", Dots(), dotsSolid, true, true},
        {"masks meet in an empty pixel", Dots(), dotsEmpty, true, false},
        {"masks, box only", Dots(), dotsEmpty, false, true},
    };
    // The last argument false keeps positions rounded rather than truncated.
    for (const Case& c : cases)
        EXPECT_EQ(c.self.CollisionInstance(c.other, c.precise, false), c.hit) << c.name;
}

TEST_F(InstanceCollisionTest, InstancePositionsRoundOrTruncate) {
    // A one-pixel sprite at x = 3.6 reaches pixel 4 when rounded, pixel 3 when truncated.
    CollisionSubject a = Subject(PIXEL, 3.6f, 0, {3, 0, 4, 0});
    CollisionSubject b = Subject(PIXEL, 4, 0, {4, 0, 4, 0});
    EXPECT_TRUE(a.CollisionInstance(b, true, /*truncatePositions=*/false));
    EXPECT_FALSE(a.CollisionInstance(b, true, /*truncatePositions=*/true));
}

// ---- Degenerate rotated boxes -----------------------------------------------------------------

// The separating-axis tests written out directly: each normal is (-dy, dx) / length even for an edge
// of length 0, where it is 0 / 0, every projection on it is NaN and every comparison false, so that
// such an axis separates nothing.
struct Projection {
    // Projections are stored as float, so each dot product is rounded to float before the strict
    // comparisons.
    float lo, hi;
};
// Returns the lowest and highest projection of n points onto the normal. If the first projection
// is NaN, lo and hi start as NaN and stay so, because every comparison with NaN is false.
Projection ReferenceProject(const double* xs, const double* ys, int n, double nx, double ny) {
    Projection p;
    p.lo = p.hi = static_cast<float>(xs[0] * nx + ys[0] * ny);
    for (int k = 1; k < n; ++k) {
        const float v = static_cast<float>(xs[k] * nx + ys[k] * ny);
        if (v < p.lo) p.lo = v;
        if (v > p.hi) p.hi = v;
    }
    return p;
}
// For the edge (0, 0)-(20, 0), dx = 20 and dy = 0, which gives the unit normal (0, 1).
void ReferenceNormal(double dx, double dy, double* nx, double* ny) {
    const double len = std::sqrt(dx * dx + dy * dy);
    *nx = -dy / len;
    *ny = dx / len;
}
// Two axes per box are enough, from edges 0→1 and 1→2, because opposite edges are parallel. An
// axis separates only when one range ends at or before the other begins, so boxes that merely
// touch count as apart. An axis whose projections are NaN fails both comparisons and separates
// nothing.
bool ReferenceOverlap(const RotatedBox& a, const RotatedBox& b) {
    for (const RotatedBox* owner : {&a, &b}) {
        for (int k = 0; k < 2; ++k) {
            double nx, ny;
            ReferenceNormal(owner->cx[k + 1] - owner->cx[k], owner->cy[k + 1] - owner->cy[k], &nx, &ny);
            const Projection pa = ReferenceProject(a.cx, a.cy, 4, nx, ny);
            const Projection pb = ReferenceProject(b.cx, b.cy, 4, nx, ny);
            if (pb.lo >= pa.hi || pa.lo >= pb.hi) return false;
        }
    }
    return true;
}
// Uses the box's two axes and then the segment's own normal. On that normal both ends project to
// one value v, and the segment crosses only if v lies strictly between the box's lo and hi. For a
// segment of length 0 the normal is NaN, the final test returns true, and the box axes alone
// decide.
bool ReferenceCrosses(const RotatedBox& a, double x1, double y1, double x2, double y2) {
    const double sx[2] = {x1, x2}, sy[2] = {y1, y2};
    for (int k = 0; k < 2; ++k) {
        double nx, ny;
        ReferenceNormal(a.cx[k + 1] - a.cx[k], a.cy[k + 1] - a.cy[k], &nx, &ny);
        const Projection pa = ReferenceProject(a.cx, a.cy, 4, nx, ny);
        const Projection ps = ReferenceProject(sx, sy, 2, nx, ny);
        if (ps.lo >= pa.hi || pa.lo >= ps.hi) return false;
    }
    double nx, ny;
    ReferenceNormal(x2 - x1, y2 - y1, &nx, &ny);
    const Projection pa = ReferenceProject(a.cx, a.cy, 4, nx, ny);
    const float v = static_cast<float>(x1 * nx + y1 * ny);
    return !(v >= pa.hi || pa.lo >= v);
}

// Corners that round together give an edge of length 0: a one-pixel sprite at x = 1.5 (1.5 and 2.5
// both round to 2), a mirrored one at x = 0.5, or a scale of 0. Such a box still collides through
// the axes it has.
TEST_F(InstanceCollisionTest, AZeroLengthEdgeDecidesNothing) {
    int selfTag = 0, otherTag = 0;
    // 1.5 and 2.5 both round to 2, so the one-pixel box collapses to {2, 0, 2, 0} and its top edge
    // to a point.
    CollisionSubject pixel = Subject(PIXEL, 1.5f, 0, {2, 0, 2, 0});
    pixel.instance = &selfTag;
    CollisionSubject mirrored = Subject(PIXEL, 0.5f, 0, {0, 0, 0, 0});
    mirrored.image_xscale = -1;
    mirrored.instance = &selfTag;
    // A scale of 0 leaves the box one column wide, {10, 10, 10, 29}.
    CollisionSubject squashed = Subject(SQUARE, 10, 10, {10, 10, 10, 29});
    squashed.image_xscale = 0;
    squashed.instance = &selfTag;
    CollisionSubject box = Subject(BOX16, 2, 0, {-6, -8, 9, 7});
    box.instance = &otherTag;
    CollisionSubject boxAt10 = Subject(BOX16, 10, 10, {2, 2, 17, 17});
    boxAt10.instance = &otherTag;

    const RotatedBox p = RotatedBox_Make(pixel);
    EXPECT_EQ(p.cx[0], p.cx[1]) << "the pixel's top edge has length 0";
    EXPECT_EQ(p.cy[0], p.cy[1]);

    EXPECT_TRUE(pixel.CollisionInstance(box, false, false));
    EXPECT_TRUE(box.CollisionInstance(pixel, false, false));
    EXPECT_TRUE(mirrored.CollisionInstance(box, false, false));
    EXPECT_TRUE(squashed.CollisionInstance(boxAt10, false, false));
    // Flattened to a line from (10, 10) to (30, 10): a segment across it crosses.
    CollisionSubject flat = Subject(SQUARE, 10, 10, {10, 10, 29, 10});
    flat.image_yscale = 0;
    EXPECT_TRUE(flat.CollisionLine(15, 5, 25, 15, false));
    EXPECT_FALSE(flat.CollisionLine(15, 10.2f, 25, 10.8f, false)) << "inside its box, below the line";
}

// The rotated-box tests against the direct transcription above, over random boxes of which many are
// degenerate (scales of 0, one-pixel sprites at half-pixel positions, mirrored and turned).
TEST_F(InstanceCollisionTest, RotatedBoxesAgreeWithTheSeparatingAxesWrittenOut) {
    // A fixed seed makes each run draw the same sequence of cases.
    std::mt19937 random(20261213);
    const int32_t sprites[] = {PIXEL, HALF, BOX16, SQUARE, DIAMOND};
    const float scales[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -0.25f};
    const float angles[] = {0.0f, 90.0f, 180.0f, 45.0f, 30.0f, -135.0f};
    auto pick = [&](const auto& table) { return table[random() % std::size(table)]; };
    // An integer in [-20, 20] halved, so positions fall on half pixels in [-10, 10] and rounding
    // ties are common.
    auto coordinate = [&] { return static_cast<float>(static_cast<int>(random() % 41) - 20) / 2.0f; };
    // The box passed is all zeros; only the sprite, position, scales and angle vary. Each scale
    // and the angle come from the tables two times in three, so scales of 0 recur, and otherwise
    // from a uniform range.
    auto subject = [&] {
        CollisionSubject s = Subject(pick(sprites), coordinate(), coordinate(), {0, 0, 0, 0});
        s.image_xscale = random() % 3 ? pick(scales) : std::uniform_real_distribution<float>(-3, 3)(random);
        s.image_yscale = random() % 3 ? pick(scales) : std::uniform_real_distribution<float>(-3, 3)(random);
        s.image_angle = random() % 3 ? pick(angles) : std::uniform_real_distribution<float>(0, 360)(random);
        return s;
    };
    int mismatches = 0, degenerate = 0;
    for (int i = 0; i < 100000; ++i) {
        const RotatedBox a = RotatedBox_Make(subject());
        const RotatedBox b = RotatedBox_Make(subject());
        // A box counts as degenerate when edge 0 or edge 1 has length 0.
        if ((a.cx[0] == a.cx[1] && a.cy[0] == a.cy[1]) || (a.cx[1] == a.cx[2] && a.cy[1] == a.cy[2])) ++degenerate;
        if (RotatedBox_Overlap(a, b) != ReferenceOverlap(a, b)) ++mismatches;
        const double x1 = coordinate(), y1 = coordinate();
        // One segment end in four repeats x1 or y1, which makes vertical, horizontal or
        // zero-length segments.
        const double x2 = random() % 4 ? coordinate() : x1, y2 = random() % 4 ? coordinate() : y1;
        if (RotatedBox_CrossesSegment(a, x1, y1, x2, y2) != ReferenceCrosses(a, x1, y1, x2, y2)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    // Guards that the random draw actually exercises edges of length 0, the case the reference
    // transcription exists to pin down.
    EXPECT_GT(degenerate, 10000) << "the cases must include many boxes with an edge of length 0";
}

TEST_F(InstanceCollisionTest, SkeletonPairWithoutBoundingPolygons) {
    // A skeleton without bounding boxes walks the pair ladder up to the polygon test, which finds
    // nothing to hit.
    zkdata::SkeletonSpriteEntry e;
    // One root bone and no bounding-box attachments, so the polygon stage has no polygons. The
    // texture bytes and 1 x 1 size belong with the single atlas page.
    e.json = R"({"format": "zkskeleton", "version": 1, "bones": [{"name": "root"}]})";
    e.atlas = "zkatlas 1\npage p.png 1 1\n";
    e.png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
             0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
             0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
             0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
             0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    e.textureWidth = e.textureHeight = 1;
    zkdata::DataFileWriter w;
    // Writes a version-2 skeleton sprite chunk. The offset of its first entry is where
    // LoadFromChunk starts reading, with the same version.
    const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    std::vector<uint8_t> bytes = w.Finish();
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    CSprite skeletal;
    ASSERT_TRUE(skeletal.LoadFromChunk(v, at, 2));
    CSkeletonInstance* skeleton = skeletal.CreateSkeletonInstance();
    ASSERT_NE(skeleton, nullptr);
    // Destroys the skeleton instance when the test body ends, after every subject that points at
    // it is done.
    struct Free {
        CSkeletonInstance* s;
        ~Free() { CSprite::DestroySkeletonInstance(s); }
    } freeIt{skeleton};
    CollisionSubject boned = Box16();
    boned.skeleton = skeleton;
    CollisionSubject far = Subject(BOX16, 200, 50, {192, 42, 207, 57});
    CollisionSubject near = Subject(BOX16, 110, 50, {102, 42, 117, 57});
    CollisionSubject nearNoSprite = near;
    nearNoSprite.sprite_index = EMPTY_SLOT;
    CollisionSubject nearPrecise = Subject(DOTS, 100, 50, {100, 50, 103, 53});

    // The boxes are tested first: far is 200 away and misses. near overlaps and passes through to
    // the polygon stage, which finds nothing to hit but still reports a collision. A missing
    // sprite on the other side, or a precise mask with precision on, makes it miss.
    EXPECT_FALSE(boned.CollisionInstance(far, false, false));
    EXPECT_TRUE(boned.CollisionInstance(near, false, false));
    EXPECT_TRUE(boned.CollisionInstance(near, true, false));  // neither sprite is precise
    EXPECT_FALSE(boned.CollisionInstance(nearNoSprite, false, false));
    EXPECT_FALSE(boned.CollisionInstance(nearPrecise, true, false));
    // The other one has the skeleton: the pair is tested the other way round, so it is now this
    // instance's sprite that must exist.
    CollisionSubject bonedOther = near;
    bonedOther.skeleton = skeleton;
    CollisionSubject missing = Box16();
    missing.sprite_index = EMPTY_SLOT;
    EXPECT_FALSE(missing.CollisionInstance(bonedOther, false, false));
    EXPECT_TRUE(Box16().CollisionInstance(bonedOther, false, false));
}

// ---- Through the instance ---------------------------------------------------------------------

using InstancePtr = std::unique_ptr<CInstance>;

// An instance without an object, colliding with its own sprite, given through the setter so that
// its box is dirty.
InstancePtr Placed(int32_t sprite, float x, float y, float angle = 0) {
    // Each instance gets its own id from a counter that keeps rising across tests. Object index -1
    // means no object.
    static int nextId = 100000;
    InstancePtr i(new CInstance(x, y, nextId++, -1, false));
    i->SetMaskIndex(-1);  // without an object the mask index is 0, which names BOX16
    i->SetImageAngle(angle);
    i->SetSpriteIndex(sprite);
    return i;
}

// Every instance starts with a dirty box. A query must recompute it from the sprite, and the box
// must be clean afterwards. The rows repeat earlier subject cases, but here the box is derived
// rather than given.
TEST_F(InstanceCollisionTest, InstanceTestsRecomputeADirtyBoxFirst) {
    struct Case {
        const char* name;
        int32_t sprite;
        float x, y;
        bool rectangle;  // else a point at (x1, y1)
        float x1, y1, x2, y2;
        bool precise;
        bool hit;
    } cases[] = {
        {"point inside", BOX16, 100, 50, false, 100, 50, 0, 0, false, true},
        {"point at right + 0.999", BOX16, 100, 50, false, 107.999f, 50, 0, 0, false, true},
        {"point at right + 1", BOX16, 100, 50, false, 108, 50, 0, 0, false, false},
        {"point on a solid mask pixel", DOTS, 10, 20, false, 12, 20, 0, 0, true, true},
        {"point on an empty mask pixel", DOTS, 10, 20, false, 11, 20, 0, 0, true, false},
        {"rectangle touching the left edge", BOX16, 100, 50, true, 80, 40, 92, 60, false, true},
        {"rectangle at right + 1", BOX16, 100, 50, true, 108, 40, 120, 60, false, false},
        {"rectangle over empty mask pixels", DOTS, 10, 20, true, 11, 21, 12, 22, true, false},
        {"the same, box only", DOTS, 10, 20, true, 11, 21, 12, 22, false, true},
    };
    for (const Case& c : cases) {
        InstancePtr i = Placed(c.sprite, c.x, c.y);
        ASSERT_TRUE(i->bboxDirty) << c.name;
        const bool hit = c.rectangle ? i->CollisionRectangle(c.x1, c.y1, c.x2, c.y2, c.precise)
                                     : i->CollisionPoint(c.x1, c.y1, c.precise);
        EXPECT_EQ(hit, c.hit) << c.name;
        EXPECT_FALSE(i->bboxDirty) << c.name;
    }
    // The ellipse and line tests see the recomputed box too: BOX16 at (100, 50) covers [92, 108).
    EXPECT_TRUE(Placed(BOX16, 100, 50)->CollisionEllipse(60, 10, 100, 46, false));
    EXPECT_FALSE(Placed(BOX16, 100, 50)->CollisionLine(108, 0, 108, 100, false));
    EXPECT_TRUE(Placed(BOX16, 100, 50)->CollisionLine(107.9f, 0, 107.9f, 100, false));
}

// Each pair is tested in both orders and must agree. The first call must also leave both boxes
// clean. DOTS at (100, 50) with its solid (0, 0) inside BOX16 hits even with precision on.
TEST_F(InstanceCollisionTest, InstancePairs) {
    struct Case {
        const char* name;
        int32_t sprite;
        float x, y, angle;
        int32_t otherSprite;
        float otherX, otherY;
        bool precise;
        bool hit;
    } cases[] = {
        {"overlapping boxes", BOX16, 100, 50, 0, BOX16, 115, 50, false, true},
        {"boxes sharing an edge line", BOX16, 100, 50, 0, BOX16, 116, 50, false, false},
        {"masks meet in a solid pixel", DOTS, 10, 20, 0, DOTS, 13, 23, true, true},
        {"masks meet in an empty pixel", DOTS, 10, 20, 0, DOTS, 12, 23, true, false},
        {"the same, box only", DOTS, 10, 20, 0, DOTS, 12, 23, false, true},
        {"a mask against a box sprite", DOTS, 100, 50, 0, BOX16, 100, 50, true, true},
        {"rotated boxes touching at a corner", DIAMOND, 100, 100, 45, SQUARE, 107, 73, false, false},
        {"rotated boxes overlapping", DIAMOND, 100, 100, 45, SQUARE, 106, 74, false, true},
        {"no frames", NOFRAMES, 100, 50, 0, BOX16, 100, 50, false, false},
    };
    for (const Case& c : cases) {
        InstancePtr self = Placed(c.sprite, c.x, c.y, c.angle);
        InstancePtr other = Placed(c.otherSprite, c.otherX, c.otherY);
        EXPECT_EQ(self->CollisionInstance(other.get(), c.precise), c.hit) << c.name;
        EXPECT_FALSE(self->bboxDirty) << c.name;
        EXPECT_FALSE(other->bboxDirty) << c.name;
        EXPECT_EQ(other->CollisionInstance(self.get(), c.precise), c.hit) << c.name << ", swapped";
    }
}

// The query misses when the other is the same instance, null, or marked on either side, while the
// unmarked pair overlaps in columns 96..107.
TEST_F(InstanceCollisionTest, InstanceAgainstItselfOrAMarkedOne) {
    InstancePtr a = Placed(BOX16, 100, 50);
    InstancePtr b = Placed(BOX16, 104, 50);
    EXPECT_FALSE(a->CollisionInstance(a.get(), false));
    EXPECT_FALSE(a->CollisionInstance(nullptr, false));
    EXPECT_TRUE(a->CollisionInstance(b.get(), false));
    b->marked = true;
    EXPECT_FALSE(a->CollisionInstance(b.get(), false));
    EXPECT_FALSE(b->CollisionInstance(a.get(), false));
}

TEST_F(InstanceCollisionTest, PairPositionsFollowTheCollisionOptions) {
    // HALF at x = 3.6 puts its solid pixel on 4 when rounded, on 3 when truncated; PIXEL sits on 4.
    // Both boxes meet at pixel 4 either way, so only the positions given to the masks decide.
    struct Case {
        bool tree, rounding, hit;
    } cases[] = {{false, false, true}, {false, true, true}, {true, true, true}, {true, false, false}};
    // Only tree on with rounding off truncates: HALF's pixel falls on 3 and misses PIXEL on 4. The
    // box-only query hits in every setting.
    for (const Case& c : cases) {
        g_CollisionTree = c.tree;
        g_CollisionRounding = c.rounding;
        InstancePtr half = Placed(HALF, 3.6f, 0);
        InstancePtr pixel = Placed(PIXEL, 4, 0);
        EXPECT_EQ(half->CollisionInstance(pixel.get(), true), c.hit) << "tree " << c.tree << " rounding " << c.rounding;
        EXPECT_TRUE(half->CollisionInstance(pixel.get(), false));
        // Clears the tree built in this case before the next case changes the options.
        Collision_ResetTree();
    }
}

// ---- Physics fixtures -------------------------------------------------------------------------

const char* const kPlainBind =
    "density 0 restitution 0 group 0 damping 0 0 friction 0 sensor 0 awake 0 kinematic 0";

// With the circle points (16, 8) and (10, 0), image scale 2 and world scale 0.5, the radius is 10
// × 2 × 0.5 = 10 and the offset is -(16 × 2), -(8 × 2). When the two scales differ beyond a small
// tolerance, an error is logged and a scale of 1 is used: radius 5, offset -16 -8. Polygon points
// are scaled per axis, so (10, 6) at (2, 1) becomes (10, 3). Mirroring one axis reverses the point
// order, while mirroring both keeps it. An unknown shape binds with no shape calls.
TEST_F(InstanceCollisionTest, PhysicsFixtureShapes) {
    const PhysicsPoint circle[] = {{16, 8}, {10, 0}};
    const PhysicsPoint oneCircle[] = {{16, 8}};
    const PhysicsPoint triangle[] = {{0, 0}, {10, 0}, {10, 6}};
    struct Case {
        const char* name;
        int32_t shape;
        const PhysicsPoint* points;
        int32_t count;
        float xscale, yscale;
        std::vector<std::string> calls;
        std::string error;
    } cases[] = {
        {"circle", PHYSICS_SHAPE_CIRCLE, circle, 2, 2, 2,
         {"create 7", "circle 10", std::string("bind 7 offset -32 -16 ") + kPlainBind, "delete 7"}, ""},
        {"circle, scales differ", PHYSICS_SHAPE_CIRCLE, circle, 2, 2, 3,
         {"create 7", "circle 5", std::string("bind 7 offset -16 -8 ") + kPlainBind, "delete 7"},
         "ERROR!!! :: Image scale for physics object using circle collision should not vary across axes: "
         "obj_ball\n\n"},
        {"circle, scales differ within tolerance", PHYSICS_SHAPE_CIRCLE, circle, 2, 2, 2.00005f,
         {"create 7", "circle 10", std::string("bind 7 offset -32 -16 ") + kPlainBind, "delete 7"}, ""},
        // Fewer than two points: reported, and the fixture is bound as a circle of radius 0, so
        // that binding it finds a shape.
        {"circle with one point", PHYSICS_SHAPE_CIRCLE, oneCircle, 1, 2, 3,
         {"create 7", "circle 0", std::string("bind 7 offset 0 0 ") + kPlainBind, "delete 7"},
         "ERROR!!! :: Corrupt shape data for obj_ball\n\n"},
        {"circle without points", PHYSICS_SHAPE_CIRCLE, nullptr, 2, 1, 1,
         {"create 7", "circle 0", std::string("bind 7 offset 0 0 ") + kPlainBind, "delete 7"},
         "ERROR!!! :: Corrupt shape data for obj_ball\n\n"},
        {"polygon", PHYSICS_SHAPE_POLYGON, triangle, 3, 2, 1,
         {"create 7", "polygon", "point 0 0", "point 10 0", "point 10 3", std::string("bind 7 offset 0 0 ") + kPlainBind,
          "delete 7"},
         ""},
        {"polygon mirrored in x", PHYSICS_SHAPE_POLYGON, triangle, 3, -2, 1,
         {"create 7", "polygon", "point -10 3", "point -10 0", "point -0 0", std::string("bind 7 offset 0 0 ") + kPlainBind,
          "delete 7"},
         ""},
        {"box mirrored in both axes", PHYSICS_SHAPE_BOX, triangle, 3, -1, -1,
         {"create 7", "polygon", "point -0 -0", "point -5 -0", "point -5 -3", std::string("bind 7 offset 0 0 ") + kPlainBind,
          "delete 7"},
         ""},
        {"unknown shape", 3, triangle, 3, 1, 1,
         {"create 7", std::string("bind 7 offset 0 0 ") + kPlainBind, "delete 7"}, ""},
    };
    for (const Case& c : cases) {
        // The log is removed before each case so that Log() holds only that case's error.
        std::remove(logPath_.c_str());
        CObject object(0);
        object.SetName("obj_ball");
        object.usesPhysics = true;
        object.physicsShape = c.shape;
        object.SetPhysicsPoints(c.points, c.count);
        CollisionSubject s = Box16();
        s.image_xscale = c.xscale;
        s.image_yscale = c.yscale;
        RecordingWorld world(0.5f);
        s.BuildPhysicsFixture(&object, &world);
        EXPECT_EQ(world.calls, c.calls) << c.name;
        EXPECT_EQ(Log(), c.error) << c.name;
    }
}

// Every physics setting of the object appears in the bind line unchanged, and the bound instance
// is the subject's instance pointer.
TEST_F(InstanceCollisionTest, PhysicsFixtureTakesTheObjectSettings) {
    const PhysicsPoint circle[] = {{0, 0}, {4, 0}};
    CObject object(0);
    object.SetName("obj_crate");
    object.usesPhysics = true;
    object.SetPhysicsPoints(circle, 2);
    object.physicsDensity = 0.5f;
    object.physicsRestitution = 0.25f;
    object.physicsGroup = -2;
    object.physicsLinearDamping = 0.125f;
    object.physicsAngularDamping = 0.75f;
    object.physicsFriction = 0.2f;
    object.physicsSensor = true;
    object.physicsAwake = true;
    object.physicsKinematic = true;
    int instance = 0;
    CollisionSubject s = Box16();
    s.instance = &instance;
    RecordingWorld world(1.0f);
    s.BuildPhysicsFixture(&object, &world);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"create 7", "circle 4",
                                                     "bind 7 offset -0 -0 density 0.5 restitution 0.25 group -2 "
                                                     "damping 0.125 0.75 friction 0.2 sensor 1 awake 1 kinematic 1",
                                                     "delete 7"}));
    EXPECT_EQ(world.boundInstance, &instance);
}

// Each call lacks one thing: an object, physics on the object, a sprite (a mask alone is not
// enough), or a world. None of them reaches the world.
TEST_F(InstanceCollisionTest, PhysicsFixtureNeedsObjectSpriteAndWorld) {
    const PhysicsPoint circle[] = {{0, 0}, {4, 0}};
    CObject object(0);
    object.usesPhysics = true;
    object.SetPhysicsPoints(circle, 2);
    CObject noPhysics(1);
    noPhysics.SetPhysicsPoints(circle, 2);
    CollisionSubject noSprite = Box16();
    noSprite.sprite_index = EMPTY_SLOT;
    noSprite.mask_index = BOX16;  // the fixture asks for the sprite itself, not the mask

    RecordingWorld world(1.0f);
    Box16().BuildPhysicsFixture(nullptr, &world);
    Box16().BuildPhysicsFixture(&noPhysics, &world);
    noSprite.BuildPhysicsFixture(&object, &world);
    Box16().BuildPhysicsFixture(&object, nullptr);
    EXPECT_TRUE(world.calls.empty());
}

// The instance starts as object 4, which has no physics. The first three calls pass no room, a
// room without a world, and then an object without physics, so the world records nothing.
TEST_F(InstanceCollisionTest, InstanceFixtureComesFromItsObjectAndItsRoomsWorld) {
    const PhysicsPoint circle[] = {{16, 8}, {10, 0}};
    auto* ball = new CObject(3);
    ball->SetName("obj_ball");
    ball->spriteIndex = BOX16;
    ball->usesPhysics = true;
    ball->SetPhysicsPoints(circle, 2);
    Object_Insert(ball);
    auto* crate = new CObject(4);
    crate->spriteIndex = BOX16;
    Object_Insert(crate);
    g_RunRoom = new CRoom();
    InstancePtr i(new CInstance(0, 0, 100000, 4, false));
    i->image_xscale = i->image_yscale = 2;

    i->BuildPhysicsFixture(nullptr);
    i->BuildPhysicsFixture(g_RunRoom);  // a room without a world
    auto* world = new RecordingWorld(0.5f);
    g_RunRoom->physicsWorldObject = world;
    i->RebuildPhysics(g_RunRoom);       // an object without physics
    EXPECT_TRUE(world->calls.empty());

    // Changing to an object that uses physics builds its fixture at once, at the instance's scale.
    i->ChangeObject(3);
    EXPECT_EQ(world->calls, (std::vector<std::string>{"create 7", "circle 10",
                                                      std::string("bind 7 offset -32 -16 ") + kPlainBind,
                                                      "delete 7"}));
    EXPECT_EQ(world->boundInstance, i.get());
    world->calls.clear();
    i->RebuildPhysics(g_RunRoom);
    EXPECT_EQ(world->calls.size(), 4u);
}

}  // namespace

}  // namespace ZK_UNITY_ID
