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
//
// A copy follows changes of single boxes that its owners logged (see CObject::boxLog) instead of
// being made again. A change of a list, or more changes than the log holds, still outdates it; with
// neither logged since the copy was followed last, every instance of the copy is still in the list.
// A logged instance of the copy whose box is current then gives its entry that box; one whose box
// is dirty makes its entry unknown, so the walk looks at the instance itself (and makes its box
// current where the plain walk would). A logged instance not in the copy may be gone by then and is
// never read. Members of a crowd that set their speeds (which dirties their boxes) and read their
// own boxes in turn so keep their entries known, and most of them in their cells of the grid.
//
// Point queries ask only about the instances whose boxes hold one pixel. For them the copy keeps a
// grid of its known boxes, made at the first point query: each cell lists the entries whose boxes
// meet it, in list order, and the entries not in the grid (not known, or spanning many cells) are
// kept apart, in list order too. A point query walks the merge of the two lists of its cell, which
// is the copy's walk without entries whose boxes cannot hold the point: the same instances looked
// at, in the same order. When too many entries have been set apart since the grid was made, it is
// made again, taking the boxes of those entries again where they are current. An entry set apart
// goes back into the grid once its box is known again and meets exactly the cells listing it.
//
// Area queries (a rectangle, a line, an ellipse, a placement) over a few cells walk the union of
// those cells' lists, the loose entries and the known empty boxes (which hold no pixel, but whose
// inverted edges can still pass an area's box test) in list order: every entry left out has a box
// clear of the area's pixels, which the walk over the whole copy would reject by box too.

constexpr int kMaxOwners = 8;
constexpr uint32_t kMaxBackOff = 6;
constexpr size_t kMaxLoose = 128;       // entries set apart before the grid is made again
constexpr int64_t kMaxCellsAnEntry = 16;
constexpr int kMinCellShift = 4;
constexpr int64_t kMaxCellsAQuery = 16;   // an area over more cells walks the whole copy

struct CandidateBox {
    int32_t left, top, right, bottom;
    bool known;  // false: the box was dirty or has changed since; never rejected by the copy
    bool loose;  // kept out of the grid (only once the grid is made)
    CInstance* instance;
};

// Where a made grid walks an entry: in the cells from (x0, y0) to (x1, y1), relative to the grid's
// origin (none when x1 < x0), or in the known empty boxes.
struct Listing {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty = false;
};

// The grid of a copy's known boxes: cells of 2^shift pixels from (originX, originY); cell k lists
// the entries cellItems[cellStart[k] .. cellStart[k + 1]) in list order; `loose` the entries kept out,
// in list order.
struct PointGrid {
    bool made = false;
    int shift = kMinCellShift;
    int64_t originX = 0, originY = 0, columns = 0, rows = 0;
    std::vector<uint32_t> cellStart, cellItems, loose;
    std::vector<uint32_t> empty;    // known empty boxes, in list order
    std::vector<Listing> listed;    // by entry: where the grid was made to walk it
    size_t looseAtMake = 0;
};

// The pixel a point query asks about (the point's floor), when the point is a finite number within
// the range of boxes; other points walk the whole copy.
struct Pixel {
    bool usable = false;
    int64_t x = 0, y = 0;
    Pixel(float px, float py) {
        const double fx = std::floor(static_cast<double>(px)), fy = std::floor(static_cast<double>(py));
        usable = std::fabs(fx) < 4e9 && std::fabs(fy) < 4e9;   // false for NaN too
        if (usable) {
            x = static_cast<int64_t>(fx);
            y = static_cast<int64_t>(fy);
        }
    }
};

// The pixels an area query asks about, from (x0, y0) to (x1, y1) inclusive: a box meets the area
// only where it holds one of them. Unusable for an area at no number or outside the range of boxes.
struct Pixels {
    bool usable = false;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Pixels() = default;
    Pixels(const Pixel& a, const Pixel& b) {
        usable = a.usable && b.usable;
        x0 = std::min(a.x, b.x);
        y0 = std::min(a.y, b.y);
        x1 = std::max(a.x, b.x);
        y1 = std::max(a.y, b.y);
    }
};

struct ObjectCandidates {
    uint64_t tableEpoch = 0;  // g_ObjectTableEpoch when made; 0 for no current copy
    const CObject* object = nullptr;
    int ownerCount = 0;
    const CObject* owners[kMaxOwners] = {};
    uint64_t ownerEpochs[kMaxOwners] = {};
    std::vector<CandidateBox> boxes;
    std::vector<std::pair<const CInstance*, uint32_t>> byInstance;   // entries by instance, made on first need
    PointGrid grid;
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

// A box with inverted edges, which holds no pixel.
bool EmptyBox(const CandidateBox& b) { return b.right < b.left || b.bottom < b.top; }

int64_t CellOf(int64_t v, int shift) { return v >> shift; }   // floor division for negatives too

// The cells of a made grid that list an entry with box `b` (from x0, y0 to x1, y1, relative to the
// grid's origin); false for an entry the grid keeps out: not known, empty (it holds no pixel) or over
// too many cells.
bool CellSpan(const PointGrid& g, const CandidateBox& b, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
    if (!b.known || EmptyBox(b)) return false;
    *x0 = CellOf(b.left, g.shift) - g.originX;
    *y0 = CellOf(b.top, g.shift) - g.originY;
    *x1 = CellOf(b.right, g.shift) - g.originX;
    *y1 = CellOf(b.bottom, g.shift) - g.originY;
    return (*x1 - *x0 + 1) * (*y1 - *y0 + 1) <= kMaxCellsAnEntry;
}

// Sets an entry of a made grid apart, or takes it back where the grid still walks it as it now is:
// known, and in exactly the cells listing it (or empty, where the grid keeps the empty boxes).
void Settle(ObjectCandidates& c, uint32_t entry) {
    PointGrid& g = c.grid;
    CandidateBox& b = c.boxes[entry];
    bool inPlace = false;
    if (b.known) {
        const Listing& at = g.listed[entry];
        int64_t x0, y0, x1, y1;
        if (EmptyBox(b)) inPlace = at.empty;
        else inPlace = at.x0 <= at.x1 && CellSpan(g, b, &x0, &y0, &x1, &y1) && x0 == at.x0 && y0 == at.y0 && x1 == at.x1 &&
                       y1 == at.y1;
    }
    if (inPlace != b.loose) return;
    std::vector<uint32_t>& loose = g.loose;
    b.loose = !inPlace;
    if (inPlace) {
        loose.erase(std::lower_bound(loose.begin(), loose.end(), entry));
        return;
    }
    loose.insert(std::upper_bound(loose.begin(), loose.end(), entry), entry);
    if (loose.size() > g.looseAtMake + kMaxLoose) g.made = false;
}

// Brings the entries of a logged instance up to date: its box where it is current, unknown where
// it is dirty (only a walk makes it current, where the plain walk would). False when the instance is
// not in the copy; it is read only when it is, so only while the copy's list is unchanged.
bool Follow(ObjectCandidates& c, const CInstance* instance) {
    if (c.byInstance.empty() && !c.boxes.empty()) {
        c.byInstance.reserve(c.boxes.size());
        for (uint32_t k = 0; k < c.boxes.size(); ++k) c.byInstance.emplace_back(c.boxes[k].instance, k);
        std::sort(c.byInstance.begin(), c.byInstance.end());
    }
    auto at = std::lower_bound(c.byInstance.begin(), c.byInstance.end(), std::pair<const CInstance*, uint32_t>(instance, 0));
    if (at == c.byInstance.end() || at->first != instance) return false;
    for (; at != c.byInstance.end() && at->first == instance; ++at) {
        CandidateBox& b = c.boxes[at->second];
        if (instance->bboxDirty) b.known = false;
        else b = {instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom, true, b.loose, b.instance};
        if (c.grid.made) Settle(c, at->second);   // else a grid to be made places it then
    }
    return true;
}

// Whether the copy still answers as the list: brought up to date with the box changes its owners
// logged since it was followed last. The logs are checked for a change of a list before any logged
// instance is read.
bool FollowChanges(ObjectCandidates& c, const CObject* object) {
    if (c.tableEpoch != g_ObjectTableEpoch || c.object != object) return false;
    bool changed = false;
    for (int k = 0; k < c.ownerCount; ++k) {
        const CObject* owner = c.owners[k];
        const uint64_t now = owner->collisionEpoch;
        if (now == c.ownerEpochs[k]) continue;
        if (now - c.ownerEpochs[k] > static_cast<uint64_t>(CObject::kBoxLogSize)) return false;
        for (uint64_t e = c.ownerEpochs[k] + 1; e <= now; ++e)
            if (owner->boxLog[e % CObject::kBoxLogSize] == nullptr) return false;
        changed = true;
    }
    if (!changed) return true;
    for (int k = 0; k < c.ownerCount; ++k) {
        const CObject* owner = c.owners[k];
        const uint64_t now = owner->collisionEpoch;
        for (uint64_t e = c.ownerEpochs[k] + 1; e <= now; ++e) {
            const CInstance* instance = owner->boxLog[e % CObject::kBoxLogSize];
            // A change logged twice in a row (moved, then its box made current) is followed once.
            if (e > c.ownerEpochs[k] + 1 && instance == owner->boxLog[(e - 1) % CObject::kBoxLogSize]) continue;
            if (!Follow(c, instance)) return false;
        }
        c.ownerEpochs[k] = now;
    }
    return true;
}

// Makes the copy's grid: the cell size follows the boxes' mean size, doubled until the grid has no
// more than about four cells an entry.
void MakeGrid(ObjectCandidates& c) {
    PointGrid& g = c.grid;
    // An entry no longer known takes its instance's box again once it is current, as a new copy
    // would (the list is unchanged, so the instance is still there).
    for (CandidateBox& b : c.boxes) {
        const CInstance* i = b.instance;
        if (!b.known && !i->bboxDirty) b = {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom, true, false, b.instance};
    }
    g.loose.clear();
    g.empty.clear();
    g.cellItems.clear();
    g.cellStart.clear();
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN, extent = 0, known = 0;
    for (CandidateBox& b : c.boxes) {
        b.loose = false;
        if (!b.known || b.right < b.left || b.bottom < b.top) continue;
        minX = std::min<int64_t>(minX, b.left);
        minY = std::min<int64_t>(minY, b.top);
        maxX = std::max<int64_t>(maxX, b.right);
        maxY = std::max<int64_t>(maxY, b.bottom);
        extent += (int64_t{b.right} - b.left + 1) + (int64_t{b.bottom} - b.top + 1);
        ++known;
    }
    g.shift = kMinCellShift;
    g.columns = g.rows = 0;
    if (known > 0) {
        while (g.shift < 32 && (int64_t{1} << g.shift) * 2 * known < extent) ++g.shift;
        const int64_t limit = 4 * static_cast<int64_t>(c.boxes.size()) + 64;
        for (;;) {
            g.columns = CellOf(maxX, g.shift) - CellOf(minX, g.shift) + 1;
            g.rows = CellOf(maxY, g.shift) - CellOf(minY, g.shift) + 1;
            if (g.shift >= 33 || g.columns * g.rows <= limit) break;
            ++g.shift;
        }
        g.originX = CellOf(minX, g.shift);
        g.originY = CellOf(minY, g.shift);
    }
    // A known empty box holds no pixel: it is in neither the cells nor the loose entries.
    auto empty = [](const CandidateBox& b) { return b.known && EmptyBox(b); };
    g.cellStart.assign(static_cast<size_t>(g.columns * g.rows) + 1, 0);
    int64_t x0, y0, x1, y1;
    for (const CandidateBox& b : c.boxes)
        if (CellSpan(g, b, &x0, &y0, &x1, &y1))
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x) ++g.cellStart[static_cast<size_t>(y * g.columns + x) + 1];
    for (size_t k = 1; k < g.cellStart.size(); ++k) g.cellStart[k] += g.cellStart[k - 1];
    g.cellItems.resize(g.cellStart.back());
    std::vector<uint32_t>& next = g.loose;   // the fill positions, borrowed until the loose list is made
    next.assign(g.cellStart.begin(), g.cellStart.end() - 1);
    for (uint32_t k = 0; k < c.boxes.size(); ++k)
        if (CellSpan(g, c.boxes[k], &x0, &y0, &x1, &y1))
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x) g.cellItems[next[static_cast<size_t>(y * g.columns + x)]++] = k;
    next.clear();
    g.listed.assign(c.boxes.size(), Listing{});
    for (uint32_t k = 0; k < c.boxes.size(); ++k)
        if (empty(c.boxes[k])) {
            g.empty.push_back(k);
            g.listed[k].empty = true;
        } else if (CellSpan(g, c.boxes[k], &x0, &y0, &x1, &y1)) {
            g.listed[k] = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1), false};
        } else {
            c.boxes[k].loose = true;
            next.push_back(k);
        }
    g.looseAtMake = next.size();
    g.made = true;
}

// Copies the list as the plain walk sees it (up to the first empty node); false when it cannot be
// kept current (an instance of no object, or more objects than the copy records).
bool MakeCopy(ObjectCandidates& c, CObject* object) {
    c.tableEpoch = 0;
    c.ownerCount = 0;
    c.boxes.clear();
    c.byInstance.clear();
    c.grid.made = false;
    AddOwner(c, object);
    for (auto* node = object->instancesAll.first; node != nullptr && node->item != nullptr; node = node->next) {
        CInstance* i = node->item;
        if ((i->objectDef == nullptr && i->previousObjectDef == nullptr) || !AddOwner(c, i->objectDef) ||
            !AddOwner(c, i->previousObjectDef))
            return false;
        c.boxes.push_back({i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom, !i->bboxDirty, false, i});
    }
    for (int k = 0; k < c.ownerCount; ++k) c.ownerEpochs[k] = c.owners[k]->collisionEpoch;
    c.object = object;
    c.tableEpoch = g_ObjectTableEpoch;
    c.uses = 0;
    return true;
}

// The object's current copy, made now when it is due; null to walk the list plainly.
ObjectCandidates* CandidatesOf(CObject* object) {
    if (object->index < 0) return nullptr;
    const auto index = static_cast<size_t>(object->index);
    if (index >= g_candidates.size()) g_candidates.resize(index + 1);
    ObjectCandidates& c = g_candidates[index];
    if (FollowChanges(c, object)) {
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

// The entries of the copy a point query looks at, in list order: its pixel's cell merged with the
// loose entries.
template <typename Visit>
[[gnu::always_inline]] inline void VisitCell(ObjectCandidates& c, const Pixel& pixel, Visit&& visit) {
    if (!c.grid.made) MakeGrid(c);
    const PointGrid& g = c.grid;
    const uint32_t *a = nullptr, *aEnd = nullptr;
    const int64_t cx = CellOf(pixel.x, g.shift) - g.originX, cy = CellOf(pixel.y, g.shift) - g.originY;
    if (cx >= 0 && cx < g.columns && cy >= 0 && cy < g.rows) {
        const size_t cell = static_cast<size_t>(cy * g.columns + cx);
        a = g.cellItems.data() + g.cellStart[cell];
        aEnd = g.cellItems.data() + g.cellStart[cell + 1];
    }
    const uint32_t *b = g.loose.data(), *bEnd = b + g.loose.size();
    for (;;) {
        while (a != aEnd && c.boxes[*a].loose) ++a;   // made loose since: the loose list has it
        uint32_t k;
        if (a != aEnd && (b == bEnd || *a < *b)) k = *a++;
        else if (b != bEnd) k = *b++;
        else return;
        if (visit(c.boxes[k])) return;
    }
}

// The entries of the copy an area query looks at, in list order: the union of its cells' lists, the
// loose entries and the known empty boxes, without those `keep` turns down. False (nothing visited)
// when the area covers too many cells; the caller then walks the whole copy. The lists are each in
// list order and merged as the walk goes, so a walk that stops at its first hit costs only the
// entries before it. Each list passes over the entries turned down on its own before the merge
// compares heads: in a crowd most entries of the cells are, and the merge's step over all the lists
// costs several times the box test.
template <typename Keep, typename Visit>
[[gnu::always_inline]] inline bool VisitCells(ObjectCandidates& c, const Pixels& area, const Keep& keep, Visit&& visit) {
    if (!c.grid.made) MakeGrid(c);
    const PointGrid& g = c.grid;
    const int64_t cx0 = std::max<int64_t>(0, CellOf(area.x0, g.shift) - g.originX);
    const int64_t cy0 = std::max<int64_t>(0, CellOf(area.y0, g.shift) - g.originY);
    const int64_t cx1 = std::min<int64_t>(g.columns - 1, CellOf(area.x1, g.shift) - g.originX);
    const int64_t cy1 = std::min<int64_t>(g.rows - 1, CellOf(area.y1, g.shift) - g.originY);
    if (cx1 >= cx0 && cy1 >= cy0 && (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxCellsAQuery) return false;
    struct Run {
        const uint32_t *at, *end;
        bool cell;   // a cell's list: its entries made loose since are skipped (the loose list has them)
    };
    Run runs[kMaxCellsAQuery + 2];
    int count = 0;
    for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx) {
            const size_t cell = static_cast<size_t>(cy * g.columns + cx);
            if (g.cellStart[cell] < g.cellStart[cell + 1])
                runs[count++] = {g.cellItems.data() + g.cellStart[cell], g.cellItems.data() + g.cellStart[cell + 1], true};
        }
    if (!g.loose.empty()) runs[count++] = {g.loose.data(), g.loose.data() + g.loose.size(), false};
    if (!g.empty.empty()) runs[count++] = {g.empty.data(), g.empty.data() + g.empty.size(), false};
    for (;;) {
        // The smallest entry at the head of a run; an entry in several cells is taken once.
        uint32_t k = UINT32_MAX;
        for (int r = 0; r < count; ++r) {
            Run& run = runs[r];
            while (run.at != run.end && ((run.cell && c.boxes[*run.at].loose) || !keep(c.boxes[*run.at]))) ++run.at;
            if (run.at != run.end && *run.at < k) k = *run.at;
        }
        if (k == UINT32_MAX) return true;
        for (int r = 0; r < count; ++r)
            if (runs[r].at != runs[r].end && *runs[r].at == k) ++runs[r].at;
        if (visit(c.boxes[k])) return true;
    }
}

// Mode 2: the target's instances in list order. `meets` answers for a box copied from an instance
// (inclusive edges): false only where `test` would be false for the instance with that box. With a
// pixel, `test` is false for every instance whose box does not hold it; with pixels, for every
// instance whose box holds none of them.
template <typename Meets, typename Test>
CInstance* Walk(CInstance* self, int target, bool notme, const CollisionList* list, const Meets& meets, Test&& test,
                const Pixel* pixel = nullptr, const Pixels* pixels = nullptr) {
    CInstance* hit = nullptr;
    if (target == kCollisionAll) {
        if (g_RunRoom == nullptr) return nullptr;
        for (CInstance* i = g_RunRoom->activeInstances.first; i != nullptr; i = i->next)
            if (Consider(i, self, notme, list, test, &hit)) return hit;
    } else if (target >= kCollisionFirstId) {
        if (notme && self != nullptr && self->id == target) return nullptr;
        if (CInstance* i = Instance_FindById(target)) Consider(i, self, notme, list, test, &hit);
    } else if (CObject* object = Object_Lookup(target)) {
        if (ObjectCandidates* copy = CandidatesOf(object)) {
            if (pixel != nullptr && pixel->usable) {
                bool stop = false;
                VisitCell(*copy, *pixel, [&](const CandidateBox& b) {
                    stop = (!b.known || meets(b.left, b.top, b.right, b.bottom)) && Consider(b.instance, self, notme, list, test, &hit);
                    return stop;
                });
                return stop ? hit : nullptr;
            }
            if (pixels != nullptr && pixels->usable) {
                bool stop = false;
                const auto keep = [&](const CandidateBox& b) { return !b.known || meets(b.left, b.top, b.right, b.bottom); };
                const bool visited = VisitCells(*copy, *pixels, keep, [&](const CandidateBox& b) {
                    stop = Consider(b.instance, self, notme, list, test, &hit);
                    return stop;
                });
                if (visited) return stop ? hit : nullptr;
            }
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

// `treeRect` gives the area's box for the tree; it is asked only when the tree answers, since most
// queries walk the copies and never need it.
template <typename TreeRect, typename Meets, typename Test>
CInstance* Find(CInstance* self, int target, bool notme, const CollisionList* list, bool useTree, const TreeRect& treeRect,
                const Meets& meets, Test&& test, const Pixel* pixel = nullptr, const Pixels* pixels = nullptr) {
    const int mode = useTree ? Collision_SelectQueryMode(target) : 2;
    if (mode == -1) return nullptr;
    if (mode == 1) return Search(self, treeRect(), target, notme, list, test);
    return Walk(self, target, notme, list, meets, test, pixel, pixels);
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
    const Area area{std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
    const Pixel pixel(x1, y1);
    const Pixels pixels(pixel, Pixel(x2, y2));
    const bool point = x1 == x2 && y1 == y2;
    return Find(
        self, target, notme, list, useTree, [&] { return SpanRect(x1, y1, x2, y2); },
        [&](int32_t l, int32_t t, int32_t r, int32_t b) { return area.Meets(l, t, r, b); },
        [&](CInstance* i) { return BoxMeetsArea(i, area) && shape(i); }, point ? &pixel : nullptr, point ? nullptr : &pixels);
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
    const Box box(self);
    // An inverted box can still meet boxes by its edges: only a real one asks by its pixels.
    Pixels pixels;
    pixels.usable = box.left <= box.right && box.top <= box.bottom;
    pixels.x0 = box.left;
    pixels.y0 = box.top;
    pixels.x1 = box.right;
    pixels.y1 = box.bottom;
    return Find(
        self, target, true, list, true, [&] { return Collision_InstanceRect(self); }, [&](int32_t l, int32_t t, int32_t r, int32_t b) { return EdgesMeet(box, l, t, r, b); },
        [&](CInstance* i) { return Overlaps(self, box, i); }, nullptr, &pixels);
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
