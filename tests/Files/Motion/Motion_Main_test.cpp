// Movement helpers and planners against walls of 16 x 16 boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Run/CollisionTestSupport.h"
#include "Motion/Motion_Main.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

using namespace collisiontest;

namespace {

// Fixture whose object 0 serves as walls and object 1 as movers, both drawn with the same box
// sprite, so every instance in these tests is a 16 x 16 box placed by its top-left corner.
class MotionTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Objects({Obj("wall"), Obj("mover")}, BoxSprite());
    }
    // Places a box of object 0 and sets it solid; the blocked plan below stops being blocked once
    // this flag is cleared, so the flag is what makes the motion calls stop at it.
    CInstance* Wall(float x, float y) {
        CInstance* w = At(0, x, y);
        w->solid = true;
        return w;
    }
};

// A distance of 0 and a distance of -1 both run to the limit: 0 stops at contact, 24 = 40 - 16,
// and -1 travels the full 1000 pixels. Direction 270 increases y, so 100 becomes 1100, and a
// positive distance of 3 moves exactly 3.
TEST_F(MotionTest, MoveContactStopsBeforeTheWallAndMovesAtMostAThousandPixels) {
    CInstance* self = At(1, 0, 0);
    Wall(40, 0);
    Motion_MoveContact(self, 0, 0, false);
    EXPECT_EQ(self->x, 24.0f);  // touching the wall at 40
    CInstance* free = At(1, 0, 100);
    Motion_MoveContact(free, 270, -1, false);  // down, nothing in the way
    EXPECT_FLOAT_EQ(free->y, 1100.0f);
    Motion_MoveContact(free, 270, 3, false);
    EXPECT_FLOAT_EQ(free->y, 1103.0f);
}

// Starting at 30, the box spans 30 to 46 and overlaps the wall's left edge at 40. Moving left
// (180) it stops at the first x where its right edge reaches 40, which is 24.
TEST_F(MotionTest, MoveOutsideLeavesTheWall) {
    CInstance* self = At(1, 30, 0);
    Wall(40, 0);
    Motion_MoveOutside(self, 180, -1, false);
    EXPECT_EQ(self->x, 24.0f);
}

// Distances beyond the int range (or not numbers) count their steps without overflowing: a huge one
// still stops at the wall, NaN takes no step. Movers are not solid, so each row's pair ignores the
// earlier rows' movers.
TEST_F(MotionTest, HugeAndNaNDistancesMoveToContactOrNotAtAll) {
    // All rows share this one wall. Contact movers start at 0, and outside movers start at 30,
    // inside the wall.
    Wall(40, 0);
    const struct {
        float distance;
        float contactX, outsideX;
    } rows[] = {
        {1e10f, 24.0f, 24.0f},
        {std::numeric_limits<float>::infinity(), 24.0f, 24.0f},
        {std::numeric_limits<float>::max(), 24.0f, 24.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 30.0f},
    };
    // Each row makes a fresh pair. A NaN row therefore expects the unmoved start values 0 and 30,
    // not the results of earlier rows.
    for (const auto& r : rows) {
        CInstance* contact = At(1, 0, 0);
        Motion_MoveContact(contact, 0, r.distance, false);
        EXPECT_EQ(contact->x, r.contactX) << "contact, distance " << r.distance;
        CInstance* outside = At(1, 30, 0);
        Motion_MoveOutside(outside, 180, r.distance, false);
        EXPECT_EQ(outside->x, r.outsideX) << "outside, distance " << r.distance;
    }
}

// The three walls fill x 40 to 56 for y 0 to 48. The horizontal step alone (x 25, right edge 41)
// hits them and the vertical step alone (y 22) does not, so only hspeed is reversed.
TEST_F(MotionTest, SimpleBounceReversesWhatHitsAWallOrADiagonalCorner) {
    CInstance* self = At(1, 20, 20);
    Wall(40, 0);
    Wall(40, 16);
    Wall(40, 32);
    self->SetHSpeed(5);
    self->SetVSpeed(2);
    Motion_MoveBounce(self, false, false);
    EXPECT_EQ(self->hspeed, -5.0f);
    EXPECT_EQ(self->vspeed, 2.0f);

    // At (100, 100) with speed (5, 5), a horizontal step alone or a vertical step alone keeps the
    // box off the wall at (120, 120). Only the combined step to (105, 105) overlaps it, and then
    // both speeds are reversed.
    CInstance* corner = At(1, 100, 100);
    Wall(120, 120);  // only the diagonal step meets it
    corner->SetHSpeed(5);
    corner->SetVSpeed(5);
    Motion_MoveBounce(corner, false, false);
    EXPECT_EQ(corner->hspeed, -5.0f);
    EXPECT_EQ(corner->vspeed, -5.0f);
}

TEST_F(MotionTest, AdvancedBounceTurnsOffAWallAndLeavesABoxedInInstanceAlone) {
    CInstance* self = At(1, 100, 100);
    // Seven walls at x 124 cover y 52 to 164. The mover's next position, x 110 with right edge
    // 126, runs into them head-on, so the bounce sends it back along 180.
    for (int k = -3; k <= 3; ++k) Wall(124, 100 + 16.0f * k);
    self->SetSpeed(0);
    self->SetDirection(0);
    self->SetSpeed(10);
    Motion_MoveBounce(self, true, false);
    EXPECT_NEAR(self->direction, 180.0f, 1e-3);

    // The eight walls fill every neighbouring 16-pixel cell around the box. No turned direction is
    // free, and the bounce leaves the direction unchanged at 30.
    CInstance* boxed = At(1, 400, 400);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) Wall(400 + 16.0f * dx, 400 + 16.0f * dy);
    boxed->SetDirection(30);
    boxed->SetSpeed(16);
    Motion_MoveBounce(boxed, true, false);
    EXPECT_FLOAT_EQ(boxed->direction, 30.0f);
}

TEST_F(MotionTest, LinearStepToABlockedGoalWithinOneStepStaysAndSaysTrue) {
    CInstance* self = At(1, 0, 0);
    Wall(18, 0);  // the goal (3, 0) would touch it
    // The goal is 3 away, closer than the step of 4, but at x 3 the box would overlap the wall.
    // The call reports the goal as done and leaves the instance in place.
    EXPECT_TRUE(Motion_LinearStep(self, 3, 0, 4, -3, false));
    EXPECT_EQ(self->x, 0.0f);
    // A free step of 4 toward (0, 100) moves down, points the instance at 270 and returns false
    // because the goal is still ahead.
    EXPECT_FALSE(Motion_LinearStep(self, 0, 100, 4, -3, false));
    EXPECT_EQ(self->y, 4.0f);
    EXPECT_FLOAT_EQ(self->direction, 270.0f);
}

TEST_F(MotionTest, PotentialStepsWalkRoundAWallAndAStuckPathGivesUpWhereItStarted) {
    const int path = Path_Insert(Path_New());
    // The wall sits straight on the line to (200, 100), so the planned route must go round it. A
    // straight run in steps of 4 would need about 50 points, and the test only checks for more
    // than 40.
    CInstance* self = At(1, 0, 100);
    Wall(60, 100);
    self->SetDirection(0);
    EXPECT_TRUE(Motion_PotentialPath(self, path, 200, 100, 4, 4, -3, false));
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_GT(Path_Find(path)->controlCount, 40);

    // Walled in on every side: no step succeeds and the path length never grows.
    CInstance* stuck = At(1, 400, 400);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) Wall(400 + 16.0f * dx, 400 + 16.0f * dy);
    EXPECT_FALSE(Motion_PotentialPath(stuck, path, 800, 400, 4, 4, -3, false));
    EXPECT_EQ(stuck->x, 400.0f);
    // Each of these three calls fails without moving the instance: the mover is boxed in, the
    // fifth argument of 0.5 is below 1, or path id 999 does not exist.
    EXPECT_FALSE(Motion_PotentialPath(stuck, path, 800, 400, 4, 0.5f, -3, false));  // factor below 1
    EXPECT_FALSE(Motion_PotentialPath(stuck, 999, 800, 400, 4, 4, -3, false));      // no path
}

TEST_F(MotionTest, LinearPathRunsFromStartToGoal) {
    const int path = Path_Insert(Path_New());
    CInstance* self = At(1, 0, 0);
    EXPECT_TRUE(Motion_LinearPath(self, path, 10, 0, 4, -3, false));
    const CPath* p = Path_Find(path);
    ASSERT_EQ(p->controlCount, 4);  // 0, 4, 8 and the goal
    EXPECT_EQ(p->controlPoints[2].x, 8.0f);
    EXPECT_EQ(p->controlPoints[3].x, 10.0f);
    EXPECT_EQ(self->x, 0.0f);
    // With the wall at 20, the box can reach x 4 but not x 8, so a plan to 100 cannot finish and
    // returns false.
    Wall(20, 0);
    EXPECT_FALSE(Motion_LinearPath(self, path, 100, 0, 4, -3, false));
}

// The planned path holds the start, every step taken and the goal, and its line points, length and
// time are those of a path given the same points one at a time.
TEST_F(MotionTest, LinearPathsKeepEveryStepAndTheLengthOfTheirPoints) {
    const int path = Path_Insert(Path_New());
    const CPath* p = Path_Find(path);
    CInstance* self = At(1, 0, 0);
    // Rebuilds the plan's control points in a fresh kind-0 open path and requires identical line
    // points, length and time. An ASSERT that fails inside this lambda returns only from the
    // lambda, so the outer test carries on to the later plans.
    auto sameAsOneByOne = [&](const char* what) {
        CPath* ref = Path_New();
        Path_SetKind(ref, 0);
        Path_SetClosed(ref, false);
        for (int k = 0; k < p->controlCount; ++k)
            Path_AddPoint(ref, p->controlPoints[k].x, p->controlPoints[k].y, p->controlPoints[k].speed);
        ASSERT_EQ(p->lineCount, ref->lineCount) << what;
        for (int k = 0; k < p->lineCount; ++k) {
            const PathLinePoint &a = p->linePoints[k], &b = ref->linePoints[k];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.speed == b.speed && a.distance == b.distance) << what << ", point " << k;
        }
        EXPECT_EQ(Path_GetLength(p), Path_GetLength(ref)) << what;
        EXPECT_EQ(Path_GetTime(p), Path_GetTime(ref)) << what;
        Path_Delete(ref);
    };

    // Quarter-pixel steps are exact: 0, 0.25, ..., 299.75 and the goal.
    ASSERT_TRUE(Motion_LinearPath(self, path, 300, 0, 0.25f, -3, false));
    // 300 / 0.25 = 1200 steps, plus the start point.
    ASSERT_EQ(p->controlCount, 1201);
    for (int k = 0; k < p->controlCount; ++k) ASSERT_EQ(p->controlPoints[k].x, 0.25f * k) << k;
    EXPECT_EQ(Path_GetLength(p), 300.0f);
    EXPECT_EQ(Path_GetTime(p), 300.0f);
    EXPECT_FALSE(Path_GetClosed(p));
    sameAsOneByOne("quarter steps");

    // A blocked plan keeps the steps up to where it stopped: the wall at 40 stops the box at 24.
    CInstance* wall = Wall(40, 0);
    EXPECT_FALSE(Motion_LinearPath(self, path, 100, 0, 4, -3, false));
    // The steps run 0, 4, and so on up to 24, which makes 7 points. No goal point is appended
    // after the stop.
    ASSERT_EQ(p->controlCount, 7);
    EXPECT_EQ(p->controlPoints[6].x, 24.0f);
    EXPECT_EQ(Path_GetLength(p), 24.0f);
    sameAsOneByOne("blocked");
    // Making the wall non-solid lets the later diagonal plans run unobstructed.
    wall->solid = false;

    // Fine diagonal steps: 30 pixels compared point by point, then 300 pixels of 0.02 from start to goal.
    ASSERT_TRUE(Motion_LinearPath(self, path, 18, 24, 0.02f, -3, false));
    sameAsOneByOne("30 pixels");
    ASSERT_TRUE(Motion_LinearPath(self, path, 180, 240, 0.02f, -3, false));
    ASSERT_GT(p->controlCount, 14900);
    // Every step except the last must be 0.02 within 0.0001. The last step may be shorter, because
    // the final point lands exactly on the goal.
    for (int k = 1; k < p->controlCount; ++k) {
        const double step = std::hypot(p->controlPoints[k].x - p->controlPoints[k - 1].x,
                                       p->controlPoints[k].y - p->controlPoints[k - 1].y);
        ASSERT_LT(step, 0.0201) << k;
        if (k + 1 < p->controlCount) { ASSERT_GT(step, 0.0199) << k; }
    }
    EXPECT_EQ(p->controlPoints[0].x, 0.0f);
    EXPECT_EQ(p->controlPoints[0].y, 0.0f);
    EXPECT_EQ(p->controlPoints[p->controlCount - 1].x, 180.0f);
    EXPECT_EQ(p->controlPoints[p->controlCount - 1].y, 240.0f);
    ASSERT_EQ(p->lineCount, p->controlCount);
    EXPECT_EQ(p->linePoints[p->lineCount - 1].distance, Path_GetLength(p));
    // The length is compared within 0.5 rather than exactly, leaving room for float drift over
    // about 15000 steps of 0.02.
    EXPECT_NEAR(Path_GetLength(p), 300.0f, 0.5f);
    EXPECT_EQ(self->x, 0.0f) << "the planner puts the instance back";
}

TEST_F(MotionTest, SettingsSnapTowardsAndWrap) {
    // Each value below 1 is raised to 1, as the next checks show: 0, -5 and 0.5 all become 1.
    Motion_PotentialSettings(0, -5, 0.5f, false);
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1.0f);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1.0f);
    EXPECT_EQ(g_PotentialSettings.ahead, 1.0f);
    EXPECT_FALSE(g_PotentialSettings.onSpot);
    CInstance* self = At(1, 21, 39);
    // A horizontal grid of 10 moves x from 21 to 20. A vertical grid of 0 leaves y at 39.
    Motion_MoveSnap(self, 10, 0);
    EXPECT_EQ(self->x, 20.0f);
    EXPECT_EQ(self->y, 39.0f);
    // The target lies straight below, so all of the speed goes into vspeed. hspeed is compared
    // only within 1e-5 because of trigonometric rounding.
    Motion_MoveTowardsPoint(self, 20, 139, 5);
    EXPECT_FLOAT_EQ(self->vspeed, 5.0f);
    EXPECT_NEAR(self->hspeed, 0.0f, 1e-5);
    self->SetPosition(-4, 39);
    self->SetHSpeed(-1);
    // At x -4 and moving left, the box wraps horizontally to 320 + (-4) + 16, the room width plus
    // its x plus the 16-pixel box width.
    Motion_ActionWrap(self, true, true, 320, 240);
    EXPECT_EQ(self->x, 320.0f - 4.0f + 16.0f);
}

}  // namespace
