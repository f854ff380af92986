// Collision queries: the list walk, the tree search, and the placement tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "Files/Run/CollisionTestSupport.h"
#include "Motion/Motion_Main.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Deferred.h"

namespace ZK_UNITY_ID {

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

// The walk over an object's instances keeps packed copies of their boxes between queries. Random
// changes through every path that moves a box, changes an instance's object or an object's lists,
// with each query asked twice (the second answered from the copy): every answer, first hit and list
// order, is the plain walk's over the object's list, done here.
class CopiedWalkTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Objects({Obj("wall"), Obj("mover"), Obj("child", 0), Obj("crate")}, BoxSprite());
        small = BoxSprite(8);
    }

    static bool Counts(CInstance* i, CInstance* self) { return !i->marked && !i->deactivated && i != self; }
    static void Prepare(CInstance* i) {
        if (i->bboxDirty) i->ComputeBoundingBox(true);
    }
    template <typename Hit>
    static std::vector<CInstance*> PlainWalk(int target, CInstance* self, Hit hit) {
        std::vector<CInstance*> hits;
        for (auto* n = Object_Lookup(target)->instancesAll.first; n != nullptr && n->item != nullptr; n = n->next) {
            if (!Counts(n->item, self)) continue;
            Prepare(n->item);
            if (hit(n->item)) hits.push_back(n->item);
        }
        return hits;
    }
    static std::vector<CInstance*> PlainPlace(CInstance* self, float x, float y, int target) {
        const float sx = self->x, sy = self->y;
        self->SetPosition(x, y);
        Prepare(self);
        auto hits = PlainWalk(target, self, [&](CInstance* i) {
            return i->bbox_left <= self->bbox_right && self->bbox_left <= i->bbox_right && i->bbox_top <= self->bbox_bottom &&
                   self->bbox_top <= i->bbox_bottom && self->CollisionInstance(i, true);
        });
        self->SetPosition(sx, sy);
        return hits;
    }
    static std::vector<CInstance*> PlainRectangle(float x1, float y1, float x2, float y2, int target) {
        return PlainWalk(target, nullptr, [&](CInstance* i) {
            return static_cast<double>(i->bbox_right) + 1.0 > std::fmin(x1, x2) && i->bbox_left <= std::fmax(x1, x2) &&
                   static_cast<double>(i->bbox_bottom) + 1.0 > std::fmin(y1, y2) && i->bbox_top <= std::fmax(y1, y2) &&
                   i->CollisionRectangle(x1, y1, x2, y2, false);
        });
    }
    // Every instance whose box is not clear of the point and whose shape holds it (precisely or by
    // box); a point at no number is clear of no box.
    static std::vector<CInstance*> PlainPoint(float x, float y, int target, bool precise) {
        return PlainWalk(target, nullptr, [&](CInstance* i) {
            const bool clear = static_cast<double>(i->bbox_right) + 1.0 <= x || i->bbox_left > x ||
                               static_cast<double>(i->bbox_bottom) + 1.0 <= y || i->bbox_top > y;
            return !clear && i->CollisionPoint(x, y, precise);
        });
    }
    // The point forms (first hit and list) against the plain walk, which goes first or last (either
    // may be the one that makes dirty boxes current); the number of points that hit.
    int CheckPoint(float x, float y, int target, bool plainFirst) {
        int hits = 0;
        for (const bool precise : {true, false}) {
            std::vector<CInstance*> plain;
            if (plainFirst) plain = PlainPoint(x, y, target, precise);
            CInstance* first = precise ? Collision_Position(x, y, target, nullptr)
                                       : Collision_Point(nullptr, x, y, target, false, false, nullptr);
            found.clear();
            if (precise) Collision_Position(x, y, target, &list);
            else Collision_Point(nullptr, x, y, target, false, false, &list);
            if (!plainFirst) plain = PlainPoint(x, y, target, precise);
            EXPECT_EQ(found, plain) << "at (" << x << ", " << y << ") precise " << precise;
            EXPECT_EQ(first, plain.empty() ? nullptr : plain.front()) << "at (" << x << ", " << y << ") precise " << precise;
            hits += !plain.empty();
        }
        return hits;
    }
    void Delete(CInstance* i) {
        InstanceList_Remove(&g_RunRoom->activeInstances, i);
        g_InstanceIdTable->Delete(i->id);
        delete i;
    }

    int small = 0;
    std::vector<CInstance*> found;
    CollisionList list{Append, &found};
};

TEST_F(CopiedWalkTest, AnswersAsThePlainWalkThroughMovesObjectChangesAndListChanges) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0.0f, 160.0f);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int kinds[] = {0, 2, 3};
    std::vector<CInstance*> all;
    for (int k = 0; k < 40; ++k) all.push_back(At(kinds[k % 3], pos(rng), pos(rng)));
    CInstance* self = At(1, 0, 0);
    CInstance* fellow = At(1, 50, 50);  // the caller's own object has another member to find

    auto some = [&] { return all[static_cast<size_t>(pick(static_cast<int>(all.size())))]; };
    auto childless = [&] { return Object_Lookup(2)->instancesAll.first == nullptr; };
    const std::vector<std::function<void()>> changes = {
        [&] { some()->SetPosition(pos(rng), pos(rng)); },
        [&] { self->SetPosition(pos(rng), pos(rng)); },
        [&] { fellow->SetPosition(pos(rng), pos(rng)); },
        [&] { CInstance* i = some(); i->SetImageXScale(i->image_xscale == 1.0f ? 2.5f : 1.0f); },
        [&] { CInstance* i = some(); i->SetImageYScale(i->image_yscale == 1.0f ? 12.0f : 1.0f); },
        [&] { CInstance* i = some(); i->SetMaskIndex(i->mask_index == small ? -1 : small); },
        [&] { CInstance* i = some(); i->marked = !i->marked; },
        [&] { some()->ChangeObject(kinds[pick(3)]); },
        [&] { Run_ProcessDeferredLists(); },
        [&] { all.push_back(At(kinds[pick(3)], pos(rng), pos(rng))); },
        [&] {
            if (all.size() < 10) return;
            const size_t k = static_cast<size_t>(pick(static_cast<int>(all.size())));
            Delete(all[k]);
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(k));
        },
        [&] {
            // A new parent for the child object; only while it has no instances, as the lists are
            // not rebuilt for a new parent.
            if (!childless()) return;
            CObject* child = Object_Lookup(2);
            const int parent = child->parentIndex == 0 ? 3 : 0;
            child->parentIndex = parent;
            child->parent = Object_Lookup(parent);
            Object_RebuildEventLists();
        },
        [&] {
            for (CInstance* i : all)
                if (i->object_index == 2) i->ChangeObject(0);
            Run_ProcessDeferredLists();
        },
    };

    int hits = 0, rounds = 0;
    for (int round = 0; round < 600; ++round) {
        for (int c = pick(3); c >= 0; --c) changes[static_cast<size_t>(pick(static_cast<int>(changes.size())))]();
        for (int target = 0; target < 4; ++target) {
            const float x = pos(rng), y = pos(rng), w = pos(rng) / 4;
            for (int again = 0; again < 2; ++again) {
                SCOPED_TRACE(testing::Message() << "round " << round << " target " << target << " again " << again);
                // The plain walk first or second: either may be the one that makes dirty boxes current.
                const bool plainFirst = round % 2 == 0;
                std::vector<CInstance*> place;
                if (plainFirst) place = PlainPlace(self, x, y, target);
                found.clear();
                EXPECT_EQ(Collision_Place(self, x, y, target, &list), nullptr);
                if (!plainFirst) place = PlainPlace(self, x, y, target);
                EXPECT_EQ(found, place);
                EXPECT_EQ(Collision_Place(self, x, y, target, nullptr), place.empty() ? nullptr : place.front());
                EXPECT_EQ(Collision_PlaceMeeting(self, target, x, y), !place.empty());
                const std::vector<CInstance*> area = PlainRectangle(x, y, x + w, y + w, target);
                found.clear();
                Collision_Rectangle(nullptr, x, y, x + w, y + w, target, false, false, &list);
                EXPECT_EQ(found, area);
                EXPECT_EQ(Collision_Rectangle(nullptr, x + w, y + w, x, y, target, false, false, nullptr),
                          area.empty() ? nullptr : area.front());
                hits += !place.empty() + !area.empty() + CheckPoint(x, y, target, plainFirst);
            }
        }
        ++rounds;
        if (HasFailure()) break;
    }
    EXPECT_EQ(rounds, 600);
    EXPECT_GT(hits, 1000);  // the scenes do meet things
}

// A level's terrain: a sheet of tiles in list order, then runs of them merged one tile at a time as
// a level builder does (the absorber grows, the absorbed is destroyed but stays in the list), with
// moves, masks and marks between, and points, small rectangles and placements asked all over, also
// off the sheet, on cell edges, between pixels and at no number. The queries keep a grid over the
// copy that follows each box change: every list and first hit is the plain walk's.
TEST_F(CopiedWalkTest, PointQueriesAnswerAsThePlainWalkWhileBoxesChangeOneByOne) {
    std::mt19937 rng(5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::uniform_real_distribution<float> coordinate(-40.0f, 360.0f);
    std::vector<CInstance*> tiles;
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 20; ++column)
            tiles.push_back(At((row * 7 + column) % 5 == 0 ? 2 : 0, static_cast<float>(column * 16), static_cast<float>(row * 16)));
    CInstance* mover = At(1, 0, 0);
    CInstance* changed = tiles.front();
    auto some = [&] { return changed = tiles[static_cast<size_t>(pick(static_cast<int>(tiles.size())))]; };
    const std::vector<std::function<void()>> changes = {
        [&] {   // absorb the tile below
            CInstance* i = some();
            if (i->marked) return;
            for (CInstance* t : tiles)
                if (!t->marked && t != i && t->x == i->x && t->y == static_cast<float>(i->bbox_bottom + 1)) {
                    i->SetImageYScale(i->image_yscale + t->image_yscale);
                    t->marked = true;
                    break;
                }
        },
        [&] { CInstance* i = some(); i->SetImageXScale(i->image_xscale == 1.0f ? 3.0f : 1.0f); },
        [&] { some()->SetPosition(coordinate(rng), coordinate(rng)); },
        [&] { CInstance* i = some(); i->SetMaskIndex(i->mask_index == small ? -1 : small); },
        [&] { CInstance* i = some(); i->marked = !i->marked; },
        [&] { CInstance* i = some(); i->SetImageYScale(40.0f); },   // a box over many cells
    };
    int hits = 0, queries = 0;
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        if (round % 3 != 0) changes[static_cast<size_t>(pick(static_cast<int>(changes.size())))]();
        for (int k = 0; k < 4; ++k) {
            float x = coordinate(rng), y = coordinate(rng);
            if (k == 0) {   // in the last changed box's new part, asked before its box is made current
                x = changed->x + 4;
                y = changed->y + 16 * changed->image_yscale - 4;
            } else if (k == 1) {   // on a tile's edge
                x = std::floor(x / 16) * 16 + (pick(2) == 0 ? 0.0f : 15.99f);
                y = std::floor(y / 16) * 16;
            }
            if (round % 250 == 7 && k == 2) x = std::nanf("");
            const int target = k % 2 == 0 ? 0 : 2;
            hits += CheckPoint(x, y, target, k != 0 && (round + k) % 2 == 0);
            ++queries;
            // A rectangle over one to a few cells from the point (corners in either order), and a
            // placement of the mover there; the plain walk last, so the query meets dirty boxes. Only
            // at numbers: an area at no number is another question.
            if (std::isnan(x)) continue;
            const float w = static_cast<float>(pick(40)) + (pick(2) == 0 ? 0.5f : 0.0f), h = static_cast<float>(pick(24));
            found.clear();
            Collision_Rectangle(nullptr, x + w, y + h, x, y, target, false, false, &list);
            const std::vector<CInstance*> area = PlainRectangle(x, y, x + w, y + h, target);
            EXPECT_EQ(found, area) << "rectangle at (" << x << ", " << y << ") " << w << " x " << h;
            EXPECT_EQ(Collision_Rectangle(nullptr, x, y, x + w, y + h, target, false, false, nullptr),
                      area.empty() ? nullptr : area.front());
            found.clear();
            Collision_Place(mover, x, y, target, &list);
            const std::vector<CInstance*> place = PlainPlace(mover, x, y, target);
            EXPECT_EQ(found, place) << "placement at (" << x << ", " << y << ")";
            hits += !area.empty() + !place.empty();
        }
    }
    EXPECT_EQ(queries, 6000);
    EXPECT_GT(hits, 9000);
}

// A crowd packed closer than its boxes are wide, every member asking for the first other member
// its own box meets after each of its moves (a pixel or three, so most stay in their grid cells
// and some cross into others), and every few rounds the whole crowd moved at once before the
// members make their boxes current one by one. The first hit and the list are the plain walk's.
TEST_F(CopiedWalkTest, ACrowdAskingAboutItsOwnBoxesAnswersAsThePlainWalk) {
    std::mt19937 rng(23);
    auto step = [&] { return static_cast<float>(static_cast<int>(rng() % 7) - 3); };
    std::vector<CInstance*> crowd;
    for (int k = 0; k < 150; ++k)
        crowd.push_back(At(k % 3 == 0 ? 2 : 0, static_cast<float>(40 + 6 * (k % 25)), static_cast<float>(40 + 8 * (k / 25))));
    int hits = 0;
    for (int round = 0; round < 40 && !HasFailure(); ++round) {
        const bool together = round % 4 == 3;
        if (together)
            for (CInstance* i : crowd) i->SetPosition(i->x + step(), i->y + step());
        for (CInstance* self : crowd) {
            if (!together) self->SetPosition(self->x + step(), self->y + step());
            Prepare(self);
            const float l = static_cast<float>(self->bbox_left), t = static_cast<float>(self->bbox_top);
            const float r = static_cast<float>(self->bbox_right), b = static_cast<float>(self->bbox_bottom - 4);
            SCOPED_TRACE(testing::Message() << "round " << round << " member at (" << self->x << ", " << self->y << ")");
            std::vector<CInstance*> plain = PlainRectangle(l, t, r, b, 0);
            plain.erase(std::remove(plain.begin(), plain.end(), self), plain.end());
            found.clear();
            Collision_Rectangle(self, l, t, r, b, 0, false, true, &list);
            EXPECT_EQ(found, plain);
            EXPECT_EQ(Collision_Rectangle(self, l, t, r, b, 0, false, true, nullptr), plain.empty() ? nullptr : plain.front());
            std::vector<CInstance*> point = PlainPoint(self->x + 8, self->y + 8, 0, false);
            point.erase(std::remove(point.begin(), point.end(), self), point.end());
            EXPECT_EQ(Collision_Point(self, self->x + 8, self->y + 8, 0, false, true, nullptr), point.empty() ? nullptr : point.front());
            hits += !plain.empty();
        }
    }
    EXPECT_GT(hits, 4000);   // the crowd stays packed
}

// A crowd whose members, in turn, set their speeds (which dirties a box without moving it), make
// their boxes current, or move a pixel or two, some across a cell's edge and back. After each change
// the member asks about small areas placed on the grid's cell edges (one cell, two side by side or
// stacked, the four around a corner, a single pixel, corners given either way), about a pixel and
// about a placement one pixel over: the lists and first hits are the plain walk's.
TEST_F(CopiedWalkTest, ACrowdDirtyingItsBoxesInTurnAnswersAsThePlainWalkOnCellEdges) {
    std::mt19937 rng(31);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<CInstance*> crowd;
    for (int k = 0; k < 120; ++k)
        crowd.push_back(At(k % 4 == 0 ? 2 : 0, static_cast<float>(40 + 5 * (k % 20)), static_cast<float>(40 + 7 * (k / 20))));
    struct Area {
        float dx, dy, w, h;   // from the member's 16-pixel cell corner
    };
    const Area areas[] = {
        {0, 0, 15, 15},      // one cell exactly
        {15, 0, 1, 15},      // two cells side by side, one pixel of each
        {0, 15, 15, 1},      // two cells stacked
        {15, 15, 1, 1},      // the four around a corner
        {15.5f, 15.5f, 0.4f, 0.4f},   // within one pixel
        {16, 16, -16, -16},  // one cell's corners given the other way
        {-1, -1, 17, 17},    // nine cells
    };
    int hits = 0;
    for (int round = 0; round < 30 && !HasFailure(); ++round) {
        for (CInstance* self : crowd) {
            switch (pick(5)) {
            case 0: self->SetHSpeed(static_cast<float>(pick(5)) - 2); break;
            case 1: self->SetVSpeed(static_cast<float>(pick(5)) - 2); break;
            case 2: Prepare(self); break;
            case 3: self->SetPosition(self->x + static_cast<float>(pick(5) - 2), self->y + static_cast<float>(pick(5) - 2)); break;
            default: break;
            }
            if (pick(2) == 0) Prepare(self);
            const float cx = std::floor(self->x / 16) * 16, cy = std::floor(self->y / 16) * 16;
            const int target = round % 3 == 2 ? 2 : 0;
            for (const Area& a : areas) {
                const float x1 = cx + a.dx, y1 = cy + a.dy, x2 = x1 + a.w, y2 = y1 + a.h;
                SCOPED_TRACE(testing::Message() << "round " << round << " area (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")");
                const std::vector<CInstance*> plain = PlainRectangle(x1, y1, x2, y2, target);
                found.clear();
                Collision_Rectangle(nullptr, x1, y1, x2, y2, target, false, false, &list);
                EXPECT_EQ(found, plain);
                EXPECT_EQ(Collision_Rectangle(nullptr, x2, y2, x1, y1, target, false, false, nullptr), plain.empty() ? nullptr : plain.front());
                hits += !plain.empty();
            }
            hits += CheckPoint(cx + 15.5f, cy + 15.5f, target, round % 2 == 0);
            const std::vector<CInstance*> place = PlainPlace(self, self->x + 1, self->y, target);
            found.clear();
            Collision_Place(self, self->x + 1, self->y, target, &list);
            EXPECT_EQ(found, place);
        }
    }
    EXPECT_GT(hits, 20000);   // the crowd stays packed
}

// An instance whose box change was logged and which then left the list and was freed is never read
// by the walk that follows the log (the sanitizer build tells); the answers are the plain walk's.
TEST_F(CopiedWalkTest, AFreedInstanceWhoseBoxChangeWasLoggedIsNeverRead) {
    std::vector<CInstance*> row;
    for (int k = 0; k < 12; ++k) row.push_back(At(k % 2 == 0 ? 0 : 2, static_cast<float>(20 * k), 0));
    CInstance* const doomed[] = {row[4], row[5]};   // one of the object itself, one of its child
    for (int target : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "target " << target);
        EXPECT_EQ(Collision_Point(nullptr, 45, 5, target, false, false, nullptr), target == 0 ? row[2] : nullptr);
        found.clear();
        Collision_Rectangle(nullptr, 0, 0, 250, 10, target, false, false, &list);   // the copy and its grid made
        CInstance* gone = doomed[target == 0 ? 0 : 1];
        gone->SetPosition(gone->x + 1, 0);
        Prepare(gone);
        row.erase(std::find(row.begin(), row.end(), gone));
        Delete(gone);
        found.clear();
        Collision_Rectangle(nullptr, 0, 0, 250, 10, target, false, false, &list);
        EXPECT_EQ(found, PlainRectangle(0, 0, 250, 10, target));
        const std::vector<CInstance*> point = PlainPoint(145, 5, target, false);
        ASSERT_EQ(point.size(), 1u);
        EXPECT_EQ(Collision_Point(nullptr, 145, 5, target, false, false, nullptr), point.front());
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
