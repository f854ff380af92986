#include <gtest/gtest.h>

#include "Files/Code/RunWideTest.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace {

using Path = RunWideTest;

TEST_F(Path, AClosedStraightPathReturnsToItsStart) {
    CPath* p = Path_New();
    EXPECT_TRUE(p->closed);
    Path_AddPoint(p, 0, 0, 100);
    Path_AddPoint(p, 100, 0, 100);
    EXPECT_EQ(p->lineCount, 3);
    EXPECT_FLOAT_EQ(Path_GetLength(p), 200);
    PathPoint q = Path_GetPosition(p, 0.25f);
    EXPECT_FLOAT_EQ(q.x, 50);
    EXPECT_FLOAT_EQ(q.y, 0);
    q = Path_GetPosition(p, 0.75f);
    EXPECT_FLOAT_EQ(q.x, 50);
    EXPECT_EQ(Path_GetX(p, 1), 0.0f);
    Path_Delete(p);
}

TEST_F(Path, AnOpenPathInterpolatesSpeedAndTimesBySpeed) {
    CPath* p = Path_New();
    Path_SetClosed(p, false);
    Path_AddPoint(p, 0, 0, 100);
    Path_AddPoint(p, 100, 0, 50);
    EXPECT_FLOAT_EQ(Path_GetLength(p), 100);
    EXPECT_NEAR(Path_GetTime(p), 133.33333, 1e-3);
    EXPECT_FLOAT_EQ(Path_GetSpeed(p, 0.5f), 75);
    EXPECT_EQ(Path_GetX(p, -1), 0.0f);
    EXPECT_EQ(Path_GetX(p, 2), 100.0f);
    // Inserting at count appends; beyond it nothing happens.
    Path_InsertPoint(p, 2, 100, 100, 100);
    Path_InsertPoint(p, 4, 0, 0, 100);
    EXPECT_EQ(p->controlCount, 3);
    EXPECT_FLOAT_EQ(Path_GetLength(p), 200);
    EXPECT_FLOAT_EQ(Path_GetY(p, 0.75f), 50);
    Path_Delete(p);
}

TEST_F(Path, RegistryFindsByIndexAndAnEmptyPathIsAtTheOrigin) {
    CPath* p = Path_New();
    int index = Path_Insert(p);
    EXPECT_EQ(Path_Find(index), p);
    EXPECT_EQ(Path_Find(index + 1), nullptr);
    EXPECT_EQ(Path_Find(-1), nullptr);
    PathPoint q = Path_GetPosition(p, 0.5f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.speed, 100.0f);
    EXPECT_EQ(Path_GetLength(p), 0.0f);
}

}  // namespace
