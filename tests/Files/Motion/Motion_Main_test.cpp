// Movement helpers and planners against walls of 16 x 16 boxes.
#include <gtest/gtest.h>

#include "Files/Run/CollisionTestSupport.h"
#include "Motion/Motion_Main.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

using namespace collisiontest;

namespace {

class MotionTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Objects({Obj("wall"), Obj("mover")}, BoxSprite());
    }
    CInstance* Wall(float x, float y) {
        CInstance* w = At(0, x, y);
        w->solid = true;
        return w;
    }
};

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

TEST_F(MotionTest, MoveOutsideLeavesTheWall) {
    CInstance* self = At(1, 30, 0);
    Wall(40, 0);
    Motion_MoveOutside(self, 180, -1, false);
    EXPECT_EQ(self->x, 24.0f);
}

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
    for (int k = -3; k <= 3; ++k) Wall(124, 100 + 16.0f * k);
    self->SetSpeed(0);
    self->SetDirection(0);
    self->SetSpeed(10);
    Motion_MoveBounce(self, true, false);
    EXPECT_NEAR(self->direction, 180.0f, 1e-3);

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
    EXPECT_TRUE(Motion_LinearStep(self, 3, 0, 4, -3, false));
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_FALSE(Motion_LinearStep(self, 0, 100, 4, -3, false));
    EXPECT_EQ(self->y, 4.0f);
    EXPECT_FLOAT_EQ(self->direction, 270.0f);
}

TEST_F(MotionTest, PotentialStepsWalkRoundAWallAndAStuckPathGivesUpWhereItStarted) {
    const int path = Path_Insert(Path_New());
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
    Wall(20, 0);
    EXPECT_FALSE(Motion_LinearPath(self, path, 100, 0, 4, -3, false));
}

TEST_F(MotionTest, SettingsSnapTowardsAndWrap) {
    Motion_PotentialSettings(0, -5, 0.5f, false);
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1.0f);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1.0f);
    EXPECT_EQ(g_PotentialSettings.ahead, 1.0f);
    EXPECT_FALSE(g_PotentialSettings.onSpot);
    CInstance* self = At(1, 21, 39);
    Motion_MoveSnap(self, 10, 0);
    EXPECT_EQ(self->x, 20.0f);
    EXPECT_EQ(self->y, 39.0f);
    Motion_MoveTowardsPoint(self, 20, 139, 5);
    EXPECT_FLOAT_EQ(self->vspeed, 5.0f);
    EXPECT_NEAR(self->hspeed, 0.0f, 1e-5);
    self->SetPosition(-4, 39);
    self->SetHSpeed(-1);
    Motion_ActionWrap(self, true, true, 320, 240);
    EXPECT_EQ(self->x, 320.0f - 4.0f + 16.0f);
}

}  // namespace
