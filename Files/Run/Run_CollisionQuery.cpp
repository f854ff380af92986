#include "Run/Run_CollisionQuery.h"

#include <cmath>
#include <cstdint>

#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"

namespace {

bool Counts(const CInstance* i) { return !i->marked && !i->deactivated; }

void PrepareBox(CInstance* i) {
    if (i->bboxDirty) i->ComputeBoundingBox(true);
}

// An instance's box with inclusive edges, copied out of the caller once per query so that the walk
// does not read it again for every candidate.
struct Box {
    int32_t left, top, right, bottom;
    explicit Box(const CInstance* i) : left(i->bbox_left), top(i->bbox_top), right(i->bbox_right), bottom(i->bbox_bottom) {}
};

// The box rejections of the shape tests, read straight off the instance (its box made current
// first): most candidates of a walk end here without copying their shape. The four comparisons are
// combined without branching: which of them fails differs from one candidate to the next, so
// branches on them would be mispredicted about every other candidate.
bool BoxesMeet(const Box& a, CInstance* b) {
    PrepareBox(b);
    return (b->bbox_left <= a.right) & (a.left <= b->bbox_right) & (b->bbox_top <= a.bottom) & (a.top <= b->bbox_bottom);
}

bool BoxMeetsArea(CInstance* i, float minX, float minY, float maxX, float maxY) {
    PrepareBox(i);
    return !(static_cast<double>(i->bbox_right) + 1.0 <= minX || i->bbox_left > maxX ||
             static_cast<double>(i->bbox_bottom) + 1.0 <= minY || i->bbox_top > maxY);
}

// The caller (box `selfBox`, current) against a candidate at the caller's current place.
bool Overlaps(CInstance* self, const Box& selfBox, CInstance* other) {
    return BoxesMeet(selfBox, other) && self->CollisionInstance(other, true);
}

bool MatchesTarget(CInstance* i, int target) {
    if (target == kCollisionAll) return true;
    if (target >= kCollisionFirstId) return i->id == target;
    return i->object_index == target || (i->objectDef != nullptr && Object_InheritsFrom(i->objectDef, target));
}

// Takes one candidate: true to stop the walk (a first hit without a list). Inlined into the walks:
// a call per candidate costs as much as the box rejection most candidates end with.
template <typename Test>
[[gnu::always_inline]] inline bool Consider(CInstance* i, CInstance* self, bool notme, const CollisionList* list, Test& test, CInstance** hit) {
    if (!Counts(i) || (notme && i == self) || Collision_SkipInstance(i) || !test(i)) return false;
    if (list != nullptr) {
        list->add(list->target, i);
        return false;
    }
    *hit = i;
    return true;
}

// Mode 2: the target's instances in list order.
template <typename Test>
CInstance* Walk(CInstance* self, int target, bool notme, const CollisionList* list, Test&& test) {
    CInstance* hit = nullptr;
    if (target == kCollisionAll) {
        if (g_RunRoom == nullptr) return nullptr;
        for (CInstance* i = g_RunRoom->activeInstances.first; i != nullptr; i = i->next)
            if (Consider(i, self, notme, list, test, &hit)) return hit;
    } else if (target >= kCollisionFirstId) {
        if (notme && self != nullptr && self->id == target) return nullptr;
        if (CInstance* i = Instance_FindById(target)) Consider(i, self, notme, list, test, &hit);
    } else if (CObject* object = Object_Lookup(target)) {
        for (auto* node = object->instancesAll.first; node != nullptr && node->item != nullptr; node = node->next)
            if (Consider(node->item, self, notme, list, test, &hit)) return hit;
    }
    return list != nullptr ? nullptr : hit;
}

// Mode 1: the tree's boxes overlapping the rectangle, brought up to date first.
template <typename Test>
CInstance* Search(CInstance* self, const RTreeRect& rect, int target, bool notme, const CollisionList* list, Test&& test) {
    Collision_UpdateTree();
    CInstance* hit = nullptr;
    g_CollisionTreeRoot->SearchWith(rect, [&](CInstance* i) {
        if (!MatchesTarget(i, target)) return true;
        return !Consider(i, self, notme, list, test, &hit);
    });
    return list != nullptr ? nullptr : hit;
}

template <typename Test>
CInstance* Find(CInstance* self, int target, bool notme, const CollisionList* list, const RTreeRect* treeRect, Test&& test) {
    const int mode = treeRect != nullptr ? Collision_SelectQueryMode(target) : 2;
    if (mode == -1) return nullptr;
    if (mode == 1) return Search(self, *treeRect, target, notme, list, test);
    return Walk(self, target, notme, list, test);
}

// Whole pixels that keep every box the span can touch: a box covers [left, right + 1).
int32_t Floor(double v) { return Instance_ClampToInt32(std::floor(v)); }

RTreeRect SpanRect(float x1, float y1, float x2, float y2) {
    return {Floor(std::fmin(x1, x2)), Floor(std::fmin(y1, y2)), Floor(std::fmax(x1, x2)), Floor(std::fmax(y1, y2))};
}

// The queries about an area given by two corners (any order): each candidate's box is rejected
// against the area first, then the shape decides. `useTree` lets the tree answer in tree mode, over
// the area's box.
template <typename Shape>
CInstance* AreaQuery(CInstance* self, float x1, float y1, float x2, float y2, int target, bool notme, const CollisionList* list,
                     bool useTree, Shape&& shape) {
    const RTreeRect rect = SpanRect(x1, y1, x2, y2);
    const float minX = std::fmin(x1, x2), maxX = std::fmax(x1, x2), minY = std::fmin(y1, y2), maxY = std::fmax(y1, y2);
    return Find(self, target, notme, list, useTree ? &rect : nullptr,
                [&](CInstance* i) { return BoxMeetsArea(i, minX, minY, maxX, maxY) && shape(i); });
}

// Moves the caller to (x, y) for a placement test and back afterwards.
class MovedTo {
public:
    MovedTo(CInstance* self, float x, float y) : m_self(self), m_x(self->x), m_y(self->y) {
        self->SetPosition(x, y);
        PrepareBox(self);
    }
    ~MovedTo() { m_self->SetPosition(m_x, m_y); }
    MovedTo(const MovedTo&) = delete;
    MovedTo& operator=(const MovedTo&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y;
};

// Whether the caller, already moved, overlaps a live instance (only solid ones when asked).
bool Meets(CInstance* self, bool solidOnly) {
    const Box box(self);
    auto test = [&](CInstance* i) { return (!solidOnly || i->solid) && Overlaps(self, box, i); };
    if (g_CollisionTree && g_CollisionTreeRoot != nullptr) {
        const RTreeRect rect = Collision_InstanceRect(self);
        return Search(self, rect, kCollisionAll, true, nullptr, test) != nullptr;
    }
    return Walk(self, kCollisionAll, true, nullptr, test) != nullptr;
}

}  // namespace

int Collision_SelectQueryMode(int target) {
    if (target >= kCollisionFirstId || !g_CollisionTree || g_CollisionTreeRoot == nullptr) return 2;
    if (target == kCollisionAll) return 1;
    CObject* object = Object_Lookup(target);
    if (object == nullptr) return -1;
    return object->instancesAll.count >= g_CollisionTreeRoot->RootLevel() ? 1 : 2;
}

CInstance* Collision_Point(CInstance* self, float x, float y, int target, bool precise, bool notme, const CollisionList* list) {
    return AreaQuery(self, x, y, x, y, target, notme, list, false, [&](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                               const CollisionList* list) {
    return AreaQuery(self, x1, y1, x2, y2, target, notme, list, true,
                     [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                             const CollisionList* list) {
    return AreaQuery(self, x1, y1, x2, y2, target, notme, list, false,
                     [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                          const CollisionList* list) {
    return AreaQuery(self, x1, y1, x2, y2, target, notme, list, true,
                     [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); });
}

CInstance* Collision_Position(float x, float y, int target, const CollisionList* list) {
    return AreaQuery(nullptr, x, y, x, y, target, false, list, false, [&](CInstance* i) { return i->CollisionPoint(x, y, true); });
}

bool Collision_PositionMeeting(float x, float y, int target) { return Collision_Position(x, y, target, nullptr) != nullptr; }

CInstance* Collision_Place(CInstance* self, float x, float y, int target, const CollisionList* list) {
    if (self == nullptr) return nullptr;
    MovedTo moved(self, x, y);
    const RTreeRect rect = Collision_InstanceRect(self);
    const Box box(self);
    return Find(self, target, true, list, &rect, [&](CInstance* i) { return Overlaps(self, box, i); });
}

bool Collision_PlaceMeeting(CInstance* self, int target, float x, float y) { return Collision_Place(self, x, y, target, nullptr) != nullptr; }

bool Collision_PlaceEmpty(CInstance* self, float x, float y) {
    if (self == nullptr) return true;
    MovedTo moved(self, x, y);
    return !Meets(self, false);
}

bool Collision_PlaceFree(CInstance* self, float x, float y) {
    if (self == nullptr) return true;
    MovedTo moved(self, x, y);
    return !Meets(self, true);
}
