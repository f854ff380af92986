#include "Run/Run_CollisionQuery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Whether a candidate's box (inclusive edges) meets the caller's. The four comparisons are combined
// without branching: which of them fails differs from one candidate to the next, so branches on them
// would be mispredicted about every other candidate.
bool EdgesMeet(const Box& a, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return (left <= a.right) & (a.left <= right) & (top <= a.bottom) & (a.top <= bottom);
}

// Whether a box (inclusive edges, so covering [left, right + 1)) meets the area.
struct Area {
    float minX, minY, maxX, maxY;
    bool Meets(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        return !(static_cast<double>(right) + 1.0 <= minX || left > maxX || static_cast<double>(bottom) + 1.0 <= minY ||
                 top > maxY);
    }
};

// The box rejections of the shape tests, read straight off the instance (its box made current
// first): most candidates of a walk end here without copying their shape.
bool BoxesMeet(const Box& a, CInstance* b) {
    PrepareBox(b);
    return EdgesMeet(a, b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom);
}

bool BoxMeetsArea(CInstance* i, const Area& area) {
    PrepareBox(i);
    return area.Meets(i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom);
}

// ---- The boxes of an object's candidates -------------------------------------------------------
//
// A walk over an object's `instancesAll` reads two far-apart parts of every instance (its flags and
// its box) only to reject nearly all of them by box. Each object queried keeps a packed copy of the
// list: its instances in list order with their boxes, so that a walk rejects by the copy and looks at
// an instance only when its box meets. The copy is current while no object it depends on has
// advanced its collision epoch: the object itself (its list changed) and every object its instances
// belong to (a box, a dirty flag or an instance's object changed), and while no definition was made
// or deleted. An instance whose box was dirty when the copy was made is never rejected by the copy:
// the walk makes its box current and decides as the plain walk does. So the copy only ever skips
// instances the plain walk would have rejected by box, with the same boxes, and the results,
// their order and the boxes made current on the way are the same.
//
// A copy made and then outdated before any further query used it was wasted work (an object whose
// instances query each other moves the caller into its own list's boxes every time): after each
// wasted copy the object walks plainly for twice as many queries before the next copy, up to 63.

constexpr int kMaxOwners = 8;
constexpr uint32_t kMaxBackOff = 6;

struct CandidateBox {
    int32_t left, top, right, bottom;
    bool known;  // false: the box was dirty; never rejected by the copy
    CInstance* instance;
};

struct ObjectCandidates {
    uint64_t tableEpoch = 0;  // g_ObjectTableEpoch when made; 0 for no current copy
    const CObject* object = nullptr;
    int ownerCount = 0;
    const CObject* owners[kMaxOwners] = {};
    uint64_t ownerEpochs[kMaxOwners] = {};
    std::vector<CandidateBox> boxes;
    uint32_t uses = 0;     // queries answered by the copy after the one that made it
    uint32_t wasted = 0;   // copies in a row outdated unused
    uint32_t skip = 0;     // plain walks left before the next copy
};

std::vector<ObjectCandidates> g_candidates;  // by object index

bool AddOwner(ObjectCandidates& c, const CObject* owner) {
    if (owner == nullptr) return true;
    for (int k = 0; k < c.ownerCount; ++k)
        if (c.owners[k] == owner) return true;
    if (c.ownerCount == kMaxOwners) return false;
    c.owners[c.ownerCount++] = owner;
    return true;
}

bool IsCurrent(const ObjectCandidates& c, const CObject* object) {
    if (c.tableEpoch != g_ObjectTableEpoch || c.object != object) return false;
    for (int k = 0; k < c.ownerCount; ++k)
        if (c.owners[k]->collisionEpoch != c.ownerEpochs[k]) return false;
    return true;
}

// Copies the list as the plain walk sees it (up to the first empty node); false when it cannot be
// kept current (an instance of no object, or more objects than the copy records).
bool MakeCopy(ObjectCandidates& c, CObject* object) {
    c.tableEpoch = 0;
    c.ownerCount = 0;
    c.boxes.clear();
    AddOwner(c, object);
    for (auto* node = object->instancesAll.first; node != nullptr && node->item != nullptr; node = node->next) {
        CInstance* i = node->item;
        if ((i->objectDef == nullptr && i->previousObjectDef == nullptr) || !AddOwner(c, i->objectDef) ||
            !AddOwner(c, i->previousObjectDef))
            return false;
        c.boxes.push_back({i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom, !i->bboxDirty, i});
    }
    for (int k = 0; k < c.ownerCount; ++k) c.ownerEpochs[k] = c.owners[k]->collisionEpoch;
    c.object = object;
    c.tableEpoch = g_ObjectTableEpoch;
    c.uses = 0;
    return true;
}

// The object's current copy, made now when it is due; null to walk the list plainly.
const ObjectCandidates* CandidatesOf(CObject* object) {
    if (object->index < 0) return nullptr;
    const auto index = static_cast<size_t>(object->index);
    if (index >= g_candidates.size()) g_candidates.resize(index + 1);
    ObjectCandidates& c = g_candidates[index];
    if (IsCurrent(c, object)) {
        ++c.uses;
        return &c;
    }
    if (c.tableEpoch != 0) {
        c.wasted = c.uses == 0 ? std::min(c.wasted + 1, kMaxBackOff) : 0;
        c.skip = (1u << c.wasted) - 1;
        c.tableEpoch = 0;
    }
    if (c.skip > 0) {
        --c.skip;
        return nullptr;
    }
    if (!MakeCopy(c, object)) {
        c.wasted = std::min(c.wasted + 1, kMaxBackOff);
        c.skip = (1u << c.wasted) - 1;
        return nullptr;
    }
    return &c;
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

// Mode 2: the target's instances in list order. `meets` answers for a box copied from an instance
// (inclusive edges): false only where `test` would be false for the instance with that box.
template <typename Meets, typename Test>
CInstance* Walk(CInstance* self, int target, bool notme, const CollisionList* list, const Meets& meets, Test&& test) {
    CInstance* hit = nullptr;
    if (target == kCollisionAll) {
        if (g_RunRoom == nullptr) return nullptr;
        for (CInstance* i = g_RunRoom->activeInstances.first; i != nullptr; i = i->next)
            if (Consider(i, self, notme, list, test, &hit)) return hit;
    } else if (target >= kCollisionFirstId) {
        if (notme && self != nullptr && self->id == target) return nullptr;
        if (CInstance* i = Instance_FindById(target)) Consider(i, self, notme, list, test, &hit);
    } else if (CObject* object = Object_Lookup(target)) {
        if (const ObjectCandidates* copy = CandidatesOf(object)) {
            for (const CandidateBox& b : copy->boxes)
                if ((!b.known || meets(b.left, b.top, b.right, b.bottom)) && Consider(b.instance, self, notme, list, test, &hit))
                    return hit;
        } else {
            for (auto* node = object->instancesAll.first; node != nullptr && node->item != nullptr; node = node->next)
                if (Consider(node->item, self, notme, list, test, &hit)) return hit;
        }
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

template <typename Meets, typename Test>
CInstance* Find(CInstance* self, int target, bool notme, const CollisionList* list, const RTreeRect* treeRect, const Meets& meets,
                Test&& test) {
    const int mode = treeRect != nullptr ? Collision_SelectQueryMode(target) : 2;
    if (mode == -1) return nullptr;
    if (mode == 1) return Search(self, *treeRect, target, notme, list, test);
    return Walk(self, target, notme, list, meets, test);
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
    const Area area{std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
    return Find(
        self, target, notme, list, useTree ? &rect : nullptr,
        [&](int32_t l, int32_t t, int32_t r, int32_t b) { return area.Meets(l, t, r, b); },
        [&](CInstance* i) { return BoxMeetsArea(i, area) && shape(i); });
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
    return Walk(self, kCollisionAll, true, nullptr, [](int32_t, int32_t, int32_t, int32_t) { return true; }, test) != nullptr;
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
    return Find(
        self, target, true, list, &rect, [&](int32_t l, int32_t t, int32_t r, int32_t b) { return EdgesMeet(box, l, t, r, b); },
        [&](CInstance* i) { return Overlaps(self, box, i); });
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

void Collision_ReleaseQueryCopies() { std::vector<ObjectCandidates>().swap(g_candidates); }
