// Collision queries: the list walk, the tree search, and the placement tests.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "Files/Run/CollisionTestSupport.h"
#include "Motion/Motion_Main.h"
#include "Run/Run_CollisionQuery.h"

using namespace collisiontest;

namespace {

void Append(void* target, CInstance* i) { static_cast<std::vector<CInstance*>*>(target)->push_back(i); }

class QueryTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Objects({Obj("wall"), Obj("mover"), Obj("child", 0)}, BoxSprite());
    }
    std::vector<CInstance*> found;
    CollisionList list{Append, &found};
};

TEST_F(QueryTest, PlaceListsFillBothAndSingleFormsAnswerTheFirstInListOrder) {
    CInstance* self = At(1, 0, 0);
    CInstance* w1 = At(0, 20, 0);
    CInstance* w2 = At(2, 24, 4);  // a descendant of wall
    EXPECT_EQ(Collision_Place(self, 10, 0, 0, &list), nullptr);
    EXPECT_EQ(found, (std::vector<CInstance*>{w1, w2}));
    EXPECT_EQ(Collision_Place(self, 10, 0, 0, nullptr), w1);
    EXPECT_EQ(Collision_Place(self, 10, 0, 2, nullptr), w2);
    EXPECT_EQ(Collision_Place(self, 10, 0, w2->id, nullptr), w2);
    EXPECT_EQ(Collision_Place(self, 10, 0, self->id, nullptr), nullptr);
    EXPECT_TRUE(Collision_PlaceMeeting(self, -3, 10, 0));
    EXPECT_FALSE(Collision_PlaceMeeting(self, 0, 0, 0));
    EXPECT_FALSE(Collision_PlaceMeeting(self, -1, 10, 0));  // self, unconverted: nothing
    EXPECT_FALSE(Collision_PlaceMeeting(self, 77, 10, 0));  // no such object
    EXPECT_EQ(self->x, 0.0f);  // moved back
    w1->marked = true;
    EXPECT_EQ(Collision_Place(self, 10, 0, 0, nullptr), w2);
}

TEST_F(QueryTest, PlaceFreeTestsSolidsOnlyAndMoveContactStaysPutInsideOne) {
    CInstance* self = At(1, 0, 0);
    CInstance* wall = At(0, 8, 0);
    EXPECT_TRUE(Collision_PlaceFree(self, 0, 0));
    EXPECT_FALSE(Collision_PlaceEmpty(self, 0, 0));
    wall->solid = true;
    EXPECT_FALSE(Collision_PlaceFree(self, 0, 0));
    Motion_MoveContact(self, 0, 0, false);
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(QueryTest, ShapeQueriesHonourNotmeTargetsAndPrecision) {
    CInstance* self = At(1, 0, 0);
    CInstance* wall = At(0, 30, 0);
    EXPECT_EQ(Collision_Line(self, 0, 5, 60, 5, -3, false, true, nullptr), wall);
    EXPECT_EQ(Collision_Line(self, 0, 5, 60, 5, -3, false, false, nullptr), self);
    EXPECT_EQ(Collision_Line(self, 0, 5, 60, 5, self->id, false, true, nullptr), nullptr);
    EXPECT_EQ(Collision_Rectangle(self, 45, 15, 40, 10, 0, false, false, nullptr), wall);  // corners swapped
    EXPECT_EQ(Collision_Rectangle(self, 46, 0, 50, 5, 0, false, false, nullptr), nullptr);  // wall ends at 45
    EXPECT_EQ(Collision_Point(self, 30, 15, -3, true, false, nullptr), wall);
    EXPECT_EQ(Collision_Ellipse(self, 20, 0, 40, 16, 0, false, false, nullptr), wall);
    EXPECT_EQ(Collision_Position(31, 1, -3, &list), nullptr);
    EXPECT_EQ(found, (std::vector<CInstance*>{wall}));
    EXPECT_TRUE(Collision_PositionMeeting(2, 2, 1));
    EXPECT_FALSE(Collision_PositionMeeting(20, 2, 1));
}

// Random scenes: with rounding on, the tree answers as the list walk does (lists as sets, since the
// tree has its own order).
TEST_F(QueryTest, TheTreeAnswersAsTheListWalkOnRandomScenes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-100.0f, 400.0f);
    std::vector<CInstance*> all;
    for (int k = 0; k < 60; ++k) all.push_back(At(k % 3, pos(rng), pos(rng)));
    CInstance* self = all[1];
    struct Answer {
        std::vector<bool> meeting;
        std::vector<std::set<CInstance*>> lists;
    };
    auto ask = [&] {
        Answer a;
        std::mt19937 q(99);
        for (int k = 0; k < 200; ++k) {
            const float x1 = pos(q), y1 = pos(q), x2 = x1 + pos(q) / 8, y2 = y1 + pos(q) / 8;
            const int target = k % 4 == 0 ? -3 : k % 3;
            a.meeting.push_back(Collision_PlaceMeeting(self, target, x1, y1));
            a.meeting.push_back(Collision_Rectangle(self, x1, y1, x2, y2, target, true, true, nullptr) != nullptr);
            found.clear();
            Collision_Place(self, x1, y1, target, &list);
            a.lists.emplace_back(found.begin(), found.end());
            found.clear();
            Collision_Rectangle(self, x1, y1, x2, y2, target, false, false, &list);
            a.lists.emplace_back(found.begin(), found.end());
        }
        return a;
    };
    const Answer walked = ask();
    Collision_SetOptions(0x4000000 | 0x8000000, false);
    Collision_RebuildTree();
    ASSERT_EQ(Collision_SelectQueryMode(-3), 1);
    const Answer searched = ask();
    EXPECT_EQ(walked.meeting, searched.meeting);
    EXPECT_EQ(walked.lists, searched.lists);
    int hits = 0;
    for (const auto& s : walked.lists) hits += !s.empty();
    EXPECT_GT(hits, 20);  // the scenes do meet things
}

TEST_F(QueryTest, QueryModeFollowsTheTargetAndTheTree) {
    EXPECT_EQ(Collision_SelectQueryMode(-3), 2);
    Collision_SetOptions(0x4000000, false);
    Collision_RebuildTree();
    EXPECT_EQ(Collision_SelectQueryMode(-3), 1);
    EXPECT_EQ(Collision_SelectQueryMode(100001), 2);
    EXPECT_EQ(Collision_SelectQueryMode(0), 1);
    EXPECT_EQ(Collision_SelectQueryMode(55), -1);
}

}  // namespace
