#include "Run/Run_Collision.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

bool g_CollisionTree = false;
bool g_CollisionRounding = false;
RTree* g_CollisionTreeRoot = nullptr;
InstanceLinkList g_CollisionCheckList = {nullptr, nullptr};
InstanceLinkList g_CollisionUpdateList = {nullptr, nullptr};
int32_t g_CollisionPass = 0;
int64_t g_CollisionSweepPairs = kCollisionSweepPairsDefault;

namespace {

constexpr int kTreeBlockNodes = 1024;
constexpr int kCollisionEventType = 4;

// ---- Rectangles ---------------------------------------------------------------------------------

RTreeRect Combine(const RTreeRect& a, const RTreeRect& b) {
    return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY, a.maxX > b.maxX ? a.maxX : b.maxX,
            a.maxY > b.maxY ? a.maxY : b.maxY};
}

bool Overlap(const RTreeRect& a, const RTreeRect& b) {
    return a.maxX >= b.minX && b.maxX >= a.minX && a.maxY >= b.minY && b.maxY >= a.minY;
}

// Single-precision area without the +1; the differences are taken in double so wide boxes cannot
// overflow.
float Area(const RTreeRect& r) {
    return static_cast<float>(static_cast<double>(r.maxX) - r.minX) * static_cast<float>(static_cast<double>(r.maxY) - r.minY);
}

RTreeRect Normalised(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left, top < bottom ? bottom : top};
}

}  // namespace

// ---- The R-tree -----------------------------------------------------------------------------------

RTree::RTree(int blockSize) : m_blockSize(blockSize > 0 ? blockSize : kTreeBlockNodes) {
    m_root = NewNode();
    m_root->level = 0;
}

RTree::~RTree() {
    for (int b = 0; b < m_blockCount; ++b) MM_Free(m_blocks[b]);
    MM_Free(m_blocks);
}

RTree::Node* RTree::NewNode() {
    Node* node;
    if (m_free != nullptr) {
        node = m_free;
        std::memcpy(&m_free, static_cast<const void*>(node), sizeof(Node*));  // the free list runs through the first word
    } else {
        if (m_blockCount == 0 || m_usedInBlock == m_blockSize) {
            m_blocks = static_cast<Node**>(MM_Realloc(m_blocks, sizeof(Node*) * static_cast<size_t>(m_blockCount + 1)));
            m_blocks[m_blockCount++] = static_cast<Node*>(MM_Alloc(sizeof(Node) * static_cast<size_t>(m_blockSize)));
            m_usedInBlock = 0;
        }
        node = &m_blocks[m_blockCount - 1][m_usedInBlock++];
    }
    node->count = 0;
    node->level = -1;
    return node;
}

void RTree::FreeNode(Node* node) {
    std::memcpy(static_cast<void*>(node), &m_free, sizeof(Node*));
    m_free = node;
}

RTreeRect RTree::NodeCover(const Node* node) {
    if (node->count <= 0) return {0, 0, 0, 0};
    RTreeRect r = node->branch[0].rect;
    for (int i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
    return r;
}

void RTree::AddBranch(const Branch& branch, Node* node, Node** split) {
    if (node->count < kMaxBranches) {
        node->branch[node->count++] = branch;
        *split = nullptr;
        return;
    }
    SplitNode(node, branch, split);
}

void RTree::SplitNode(Node* node, const Branch& extra, Node** split) {
    constexpr int kAll = kMaxBranches + 1;
    constexpr int kCap = kAll - kMinBranches;  // a group full at 5 takes no more
    Branch all[kAll];
    for (int i = 0; i < kMaxBranches; ++i) all[i] = node->branch[i];
    all[kMaxBranches] = extra;
    float area[kAll];
    for (int i = 0; i < kAll; ++i) area[i] = Area(all[i].rect);

    // Seeds: the pair wasting most area together; the first such pair wins ties.
    int seed0 = 0, seed1 = 1;
    float worst = 0.0f;
    bool any = false;
    for (int i = 0; i < kAll - 1; ++i) {
        for (int j = i + 1; j < kAll; ++j) {
            const float waste = Area(Combine(all[i].rect, all[j].rect)) - area[i] - area[j];
            if (!any || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                any = true;
            }
        }
    }
    int group[kAll];
    for (int& g : group) g = -1;
    int count[2] = {1, 1};
    RTreeRect cover[2] = {all[seed0].rect, all[seed1].rect};
    group[seed0] = 0;
    group[seed1] = 1;
    int assigned = 2;
    while (assigned < kAll && count[0] < kCap && count[1] < kCap) {
        int chosen = -1, chosenGroup = 0;
        float chosenWeight = 0.0f;
        for (int i = 0; i < kAll; ++i) {
            if (group[i] >= 0) continue;
            const float d0 = Area(Combine(cover[0], all[i].rect)) - Area(cover[0]);
            const float d1 = Area(Combine(cover[1], all[i].rect)) - Area(cover[1]);
            const float diff = d1 - d0;
            const int pref = diff >= 0.0f ? 0 : 1;
            const float weight = diff >= 0.0f ? diff : -diff;
            if (chosen < 0 || weight > chosenWeight || (weight == chosenWeight && count[pref] < count[chosenGroup])) {
                chosen = i;
                chosenGroup = pref;
                chosenWeight = weight;
            }
        }
        group[chosen] = chosenGroup;
        cover[chosenGroup] = Combine(cover[chosenGroup], all[chosen].rect);
        ++count[chosenGroup];
        ++assigned;
    }
    if (assigned < kAll) {
        const int rest = count[0] >= kCap ? 1 : 0;
        for (int i = 0; i < kAll; ++i)
            if (group[i] < 0) group[i] = rest;
    }

    Node* sibling = NewNode();
    sibling->level = node->level;
    node->count = 0;
    for (int i = 0; i < kAll; ++i) {
        Node* target = group[i] == 0 ? node : sibling;
        target->branch[target->count++] = all[i];
    }
    *split = sibling;
}

bool RTree::InsertRecursive(const RTreeRect& rect, CInstance* data, Node* child, Node* node, Node** split, int level) {
    if (node->level > level) {
        // The branch needing the least enlargement; ties to the smaller area, then the first.
        int pick = 0;
        float bestGrowth = 0.0f, bestArea = 0.0f;
        for (int i = 0; i < node->count; ++i) {
            const float a = Area(node->branch[i].rect);
            const float growth = Area(Combine(rect, node->branch[i].rect)) - a;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && a < bestArea)) {
                pick = i;
                bestGrowth = growth;
                bestArea = a;
            }
        }
        Branch& b = node->branch[pick];
        Node* grown = nullptr;
        if (!InsertRecursive(rect, data, child, b.child, &grown, level)) {
            b.rect = Combine(rect, b.rect);
            *split = nullptr;
            return false;
        }
        b.rect = NodeCover(b.child);
        AddBranch(Branch{NodeCover(grown), grown, nullptr}, node, split);
        return *split != nullptr;
    }
    AddBranch(Branch{rect, child, data}, node, split);
    return *split != nullptr;
}

void RTree::InsertAtLevel(const RTreeRect& rect, CInstance* data, Node* child, int level) {
    Node* grown = nullptr;
    if (!InsertRecursive(rect, data, child, m_root, &grown, level)) return;
    Node* root = NewNode();
    root->level = m_root->level + 1;
    root->branch[0] = Branch{NodeCover(m_root), m_root, nullptr};
    root->branch[1] = Branch{NodeCover(grown), grown, nullptr};
    root->count = 2;
    m_root = root;
}

void RTree::InsertRect(const RTreeRect& rect, CInstance* data) { InsertAtLevel(rect, data, nullptr, 0); }

namespace {
// A removal dissolves at most one node a level, and a tree of at least two branches a node is never
// this deep.
constexpr int kMaxDissolved = 64;

void DropBranch(RTree::Node* node, int i) { node->branch[i] = node->branch[--node->count]; }
}  // namespace

bool RTree::RemoveRecursive(const RTreeRect& rect, CInstance* data, Node* node, Node** dissolved, int* dissolvedCount) {
    if (node->level > 0) {
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(rect, node->branch[i].rect)) continue;
            Node* child = node->branch[i].child;
            if (!RemoveRecursive(rect, data, child, dissolved, dissolvedCount)) continue;
            if (child->count >= kMinBranches) {
                node->branch[i].rect = NodeCover(child);
            } else {
                if (*dissolvedCount < kMaxDissolved) dissolved[(*dissolvedCount)++] = child;
                DropBranch(node, i);
            }
            return true;
        }
        return false;
    }
    for (int i = 0; i < node->count; ++i) {
        if (node->branch[i].data == data) {
            DropBranch(node, i);
            return true;
        }
    }
    return false;
}

bool RTree::RemoveRect(const RTreeRect& rect, CInstance* data) {
    Node* dissolved[kMaxDissolved];
    int dissolvedCount = 0;
    if (!RemoveRecursive(rect, data, m_root, dissolved, &dissolvedCount)) return false;
    for (int k = 0; k < dissolvedCount; ++k) {
        Node* node = dissolved[k];
        for (int i = 0; i < node->count; ++i) InsertAtLevel(node->branch[i].rect, node->branch[i].data, node->branch[i].child, node->level);
        FreeNode(node);
    }
    if (m_root->count == 1 && m_root->level > 0) {
        Node* child = m_root->branch[0].child;
        FreeNode(m_root);
        m_root = child;
    }
    return true;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* data, bool retry) {
    if (RemoveRect(rect, data)) return true;
    return retry && m_root->count > 0 && RemoveRect(NodeCover(m_root), data);
}

int RTree::Search(const int32_t min[2], const int32_t max[2], Callback callback, void* context) const {
    return SearchWith(RTreeRect{min[0], min[1], max[0], max[1]}, [&](CInstance* found) { return callback(found, context); });
}

// ---- The instance lists -------------------------------------------------------------------------

namespace {

void Unlink(InstanceLinkList* list, CInstance* instance, InstanceLink CInstance::*member) {
    InstanceLink& link = instance->*member;
    // The ends of a list point at themselves.
    CInstance* next = link.next == instance ? nullptr : link.next;
    CInstance* prev = link.prev == instance ? nullptr : link.prev;
    if (prev) (prev->*member).next = next ? next : prev;
    else list->first = next;
    if (next) (next->*member).prev = prev ? prev : next;
    else list->last = prev;
    link.next = link.prev = instance;
    link.owner = nullptr;
}

void PushFront(InstanceLinkList* list, CInstance* instance, InstanceLink CInstance::*member) {
    InstanceLink& link = instance->*member;
    if (link.owner) Unlink(link.owner, instance, member);
    link.owner = list;
    link.prev = instance;
    if (list->first) {
        link.next = list->first;
        (list->first->*member).prev = instance;
    } else {
        link.next = instance;
        list->last = instance;
    }
    list->first = instance;
}

void Clear(InstanceLinkList* list, InstanceLink CInstance::*member) {
    while (list->first) Unlink(list, list->first, member);
}

// ---- Growable arrays kept between steps ----------------------------------------------------------

struct Pair {
    CInstance* querying;
    CInstance* found;
};

template <typename T>
struct StepArray {
    T* items = nullptr;
    int count = 0;
    int capacity = 0;
    void Push(const T& item) {
        if (count == capacity) {
            capacity = capacity == 0 ? 64 : capacity * 2;
            items = static_cast<T*>(MM_Realloc(items, sizeof(T) * static_cast<size_t>(capacity)));
        }
        items[count++] = item;
    }
    void Release() {
        MM_Free(items);
        *this = StepArray{};
    }
};

StepArray<Pair> g_pairs;
StepArray<CInstance*> g_aside;  // animated precise masks that query again next step

bool EntersTree(const CInstance* i) {
    return !i->marked && !i->deactivated && i->objectDef != nullptr && (i->objectDef->flags & OBJECT_IN_TREE) != 0;
}

RTree* EnsureTree() {
    if (g_CollisionTreeRoot == nullptr) g_CollisionTreeRoot = new RTree(kTreeBlockNodes);
    return g_CollisionTreeRoot;
}

void ReplaceTree(RTree* tree) {
    delete g_CollisionTreeRoot;
    g_CollisionTreeRoot = tree;
}

bool HasCollisionEvent(CInstance* self, int otherObject) {
    return self->objectDef != nullptr && Object_FindEvent(self->objectDef, kCollisionEventType, otherObject) != nullptr;
}

void GatherPair(CInstance* found, CInstance* querying) {
    if (found == querying || found->collisionPass == g_CollisionPass) return;
    if (HasCollisionEvent(querying, found->object_index) || HasCollisionEvent(found, querying->object_index))
        g_pairs.Push(Pair{querying, found});
}

void MoveBack(CInstance* i) {
    i->SetPosition(i->xprevious, i->yprevious);
    i->SetPathPosition(i->path_positionprevious);
}

// The handling of an overlapping pair both modes share: solid back-off, the events both ways, and a
// second back-off when the pair still overlaps after moving on.
void ResolvePair(CInstance* a, CInstance* b) {
    if (a->solid || b->solid) {
        MoveBack(a);
        MoveBack(b);
    }
    Instance_PerformEvent(a, b, kCollisionEventType, b->object_index);
    Instance_PerformEvent(b, a, kCollisionEventType, a->object_index);
    if (a->solid || b->solid) {
        a->AdvancePath();
        b->AdvancePath();
        a->SetPosition(a->x + a->hspeed, a->y + a->vspeed);
        b->SetPosition(b->x + b->hspeed, b->y + b->vspeed);
        if (a->CollisionInstance(b, true)) {
            MoveBack(a);
            MoveBack(b);
        }
    }
}

void HandlePair(CInstance* a, CInstance* b) {
    if (a->deactivated || b->deactivated || !a->CollisionInstance(b, true)) return;
    Collision_QueueCheck(b);
    ResolvePair(a, b);
}

bool HasAnimatedPreciseMask(CInstance* i) {
    if (!i->preciseCollision) return false;
    const CSprite* sprite = Sprite_Find(i->mask_index >= 0 ? i->mask_index : i->sprite_index);
    return sprite != nullptr && sprite->frameCount > 1;
}

void StepTree() {
    g_pairs.count = 0;
    g_aside.count = 0;
    if (RTree* tree = g_CollisionTreeRoot) {
        Collision_UpdateTree();
        while (CInstance* i = g_CollisionCheckList.first) {
            Unlink(&g_CollisionCheckList, i, &CInstance::checkLink);
            if (i->marked || i->deactivated) continue;
            tree->SearchWith(Collision_InstanceRect(i), [i](CInstance* found) {
                GatherPair(found, i);
                return true;
            });
            if (HasAnimatedPreciseMask(i)) g_aside.Push(i);
            i->collisionPass = g_CollisionPass;
        }
    }
    ++g_CollisionPass;
    Clear(&g_CollisionCheckList, &CInstance::checkLink);
    for (int k = 0; k < g_aside.count; ++k) Collision_QueueCheck(g_aside.items[k]);
    for (int k = 0; k < g_pairs.count; ++k) HandlePair(g_pairs.items[k].querying, g_pairs.items[k].found);
}

bool Skipped(const CInstance* i, uint64_t stamp) { return i->marked || i->deactivated || i->creationSerial > stamp; }

using InstanceNode = SLinkedList<CInstance>::Node;

// The plain walk of one first-object instance over the second object's list from a node on.
void WalkFrom(CInstance* a, InstanceNode* nb, uint64_t stamp) {
    for (; nb != nullptr; nb = nb->next) {
        CInstance* b = nb->item;
        if (b == nullptr || Skipped(a, stamp) || Skipped(b, stamp)) continue;
        if (a->CollisionInstance(b, true)) ResolvePair(a, b);
    }
}

// ---- The pair walk's broad phase ------------------------------------------------------------------
//
// A record between objects with many instances tests every pair, and nearly every pair's boxes are
// apart. For such a record the walk keeps a copy of the second object's list: each node's place and
// instance, and the boxes, sorted on their left edges. Each first-object instance then tests only the
// instances whose copied boxes meet its own, in list order. A pair is passed over only where the plain
// walk's test would have answered from the boxes alone, doing nothing else: both boxes current and
// apart and neither shape from a skeleton (CInstance::MayPoseSkeleton). So the pairs handled, their
// order, the boxes made current on the way and what the events see are the plain walk's.
//
// An entry is trusted while its instance's box is as copied. Every change of an instance's box, of
// its dirty flag or of its object advances the object's collision epoch and logs the instance
// (CObject::boxLog): the copy follows the log and from then on tests those instances live, like the
// entries that were not trusted when the copy was made (a dirty box, a possible skeleton) and the few
// boxes much wider than the rest, which would widen every search. A change of the list itself, or more
// changes than the log holds, makes the copy again before the next first-object instance; the rest of
// the current one's walk goes on plainly from where it is. The first-object instance's own box is read
// live: when an event changes it the search is made again from the place reached, and while it is
// dirty the next plain test (which makes it current) is made as the plain walk makes it.

// Live entries a copy may hold (made so, or set aside since) before it is made again: an eighth of
// its entries, at least this many.
constexpr size_t kMinLiveLimit = 32;
// Copies made in one record's walk before the rest of it walks plainly.
constexpr int kMaxCopiesARecord = 16;
// A record with fewer first-object instances makes no copy (testing every pair costs less than
// sorting the boxes), though it uses one that is current.
constexpr int kMinFirstToCopy = 4;
// A box wider than this many times the median width is tested live.
constexpr int64_t kWideFactor = 4;
constexpr int64_t kMinWide = 64;

struct SweepBox {
    int32_t left, top, right, bottom;
    uint32_t place;
};

struct SweepEntry {
    CInstance* instance;  // null for an empty node
    InstanceNode* node;
    bool live;  // tested live: not trusted, wide, or changed since the copy
};

struct SweepCopy {
    bool made = false;
    const CObject* object = nullptr;
    uint64_t tableEpoch = 0;
    uint64_t epoch = 0;  // the object's collision epoch followed so far
    std::vector<SweepEntry> entries;   // by list place
    std::vector<SweepBox> sorted;      // the trusted boxes by left edge
    int64_t widest = 0;                // of the boxes in `sorted` (right - left)
    std::vector<uint32_t> live;        // places of the live entries, ascending
    size_t wide = 0;                   // of them, those live for their width alone
    std::vector<std::pair<const CInstance*, uint32_t>> byInstance;  // made on first need
};

// By object index, each made on first need: a crowd's busiest step is often the first in which a
// record reaches the threshold, and a table of every object's copy made there would be a fresh block
// of a few dozen pages, each a page fault.
std::vector<std::unique_ptr<SweepCopy>> g_sweeps;
std::vector<uint32_t> g_hits;      // the places one search gives
std::vector<int64_t> g_widths;

size_t LiveLimit(const SweepCopy& c) { return std::max(kMinLiveLimit, c.entries.size() / 8); }

bool Trusted(const CInstance* i, const CObject* object) {
    return !i->bboxDirty && !i->MayPoseSkeleton() && (i->objectDef == object || i->previousObjectDef == object);
}

void MakeSweep(SweepCopy& c, CObject* object) {
    c.entries.clear();
    c.sorted.clear();
    c.live.clear();
    c.byInstance.clear();
    g_widths.clear();
    uint32_t place = 0;
    for (InstanceNode* node = object->instances.first; node != nullptr; node = node->next, ++place) {
        CInstance* i = node->item;
        const bool trusted = i != nullptr && Trusted(i, object);
        c.entries.push_back({i, node, i != nullptr && !trusted});
        if (trusted) g_widths.push_back(static_cast<int64_t>(i->bbox_right) - i->bbox_left);
    }
    int64_t wide = INT64_MAX;
    if (!g_widths.empty()) {
        auto middle = g_widths.begin() + static_cast<std::ptrdiff_t>(g_widths.size() / 2);
        std::nth_element(g_widths.begin(), middle, g_widths.end());
        wide = std::max(kMinWide, *middle * kWideFactor);
    }
    c.widest = 0;
    c.wide = 0;
    for (uint32_t k = 0; k < c.entries.size(); ++k) {
        SweepEntry& e = c.entries[k];
        if (e.instance == nullptr) continue;
        const CInstance* i = e.instance;
        const int64_t width = static_cast<int64_t>(i->bbox_right) - i->bbox_left;
        if (!e.live && width > wide) {
            e.live = true;
            ++c.wide;
        }
        if (e.live) {
            c.live.push_back(k);
            continue;
        }
        c.sorted.push_back({i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom, k});
        c.widest = std::max(c.widest, width);
    }
    std::sort(c.sorted.begin(), c.sorted.end(), [](const SweepBox& x, const SweepBox& y) { return x.left < y.left; });
    c.object = object;
    c.epoch = object->collisionEpoch;
    c.tableEpoch = g_ObjectTableEpoch;
    c.made = true;
}

// Tests the instance's entries live from now on; false when the copy has none.
bool SetLive(SweepCopy& c, const CInstance* instance) {
    if (c.byInstance.empty()) {
        c.byInstance.reserve(c.entries.size());
        for (uint32_t k = 0; k < c.entries.size(); ++k)
            if (c.entries[k].instance != nullptr) c.byInstance.emplace_back(c.entries[k].instance, k);
        std::sort(c.byInstance.begin(), c.byInstance.end());
    }
    bool found = false;
    auto at = std::lower_bound(c.byInstance.begin(), c.byInstance.end(), std::pair<const CInstance*, uint32_t>(instance, 0));
    for (; at != c.byInstance.end() && at->first == instance; ++at) {
        found = true;
        SweepEntry& e = c.entries[at->second];
        if (e.live) continue;
        e.live = true;
        c.live.insert(std::upper_bound(c.live.begin(), c.live.end(), at->second), at->second);
    }
    return found;
}

// Brings the copy up to date with the changes its object logged; false when it no longer answers for
// the list. *touched tells whether an instance of the copy changed (a search made before is stale).
bool FollowSweep(SweepCopy& c, const CObject* object, bool* touched = nullptr) {
    if (!c.made || c.object != object || c.tableEpoch != g_ObjectTableEpoch) return false;
    const uint64_t now = object->collisionEpoch;
    if (now == c.epoch) return true;
    if (now - c.epoch > static_cast<uint64_t>(CObject::kBoxLogSize)) return c.made = false;
    for (uint64_t e = c.epoch + 1; e <= now; ++e) {
        const CInstance* changed = object->boxLog[e % CObject::kBoxLogSize];
        if (changed == nullptr) return c.made = false;  // the list itself changed
        // An instance not in the list (its object changed to this one) is not walked: nothing to do.
        if (SetLive(c, changed) && touched != nullptr) *touched = true;
    }
    c.epoch = now;
    if (c.live.size() > LiveLimit(c)) return c.made = false;
    return true;
}

bool BoxesApart(const CInstance* a, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return !((left <= a->bbox_right) & (a->bbox_left <= right) & (top <= a->bbox_bottom) & (a->bbox_top <= bottom));
}

// The places after `after` that the instance (its box current, no skeleton) must test, ascending:
// trusted boxes meeting its own, and live entries whose instances cannot be answered by their boxes.
void Search(const SweepCopy& c, const CInstance* a, int64_t after) {
    g_hits.clear();
    const int64_t from = static_cast<int64_t>(a->bbox_left) - c.widest;
    auto lo = std::partition_point(c.sorted.begin(), c.sorted.end(), [from](const SweepBox& x) { return x.left < from; });
    const int32_t right = a->bbox_right;
    for (auto it = lo; it != c.sorted.end() && it->left <= right; ++it) {
        if (static_cast<int64_t>(it->place) <= after || BoxesApart(a, it->left, it->top, it->right, it->bottom)) continue;
        if (!c.entries[it->place].live) g_hits.push_back(it->place);
    }
    for (uint32_t place : c.live) {
        if (static_cast<int64_t>(place) <= after) continue;
        const CInstance* b = c.entries[place].instance;
        if (!b->bboxDirty && !b->MayPoseSkeleton() && BoxesApart(a, b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom))
            continue;
        g_hits.push_back(place);
    }
    std::sort(g_hits.begin(), g_hits.end());
}

struct BoxState {
    int32_t left, top, right, bottom;
    bool dirty;
    explicit BoxState(const CInstance* i)
        : left(i->bbox_left), top(i->bbox_top), right(i->bbox_right), bottom(i->bbox_bottom), dirty(i->bboxDirty) {}
    bool operator==(const BoxState&) const = default;
};

// One first-object instance's walk over the second object's list through the copy.
void SweepFrom(CInstance* a, SweepCopy& c, CObject* second, uint64_t stamp) {
    int64_t reached = -1;               // the last list place the walk has passed
    InstanceNode* reachedNode = nullptr;
    auto next = [&] { return reachedNode != nullptr ? reachedNode->next : second->instances.first; };
    for (;;) {
        if (Skipped(a, stamp)) return;
        if (!FollowSweep(c, second) || a->MayPoseSkeleton()) return WalkFrom(a, next(), stamp);
        if (a->bboxDirty) {
            // The next instance the plain walk tests makes the box current.
            InstanceNode* nb = next();
            int64_t place = reached + 1;
            for (; nb != nullptr && (nb->item == nullptr || Skipped(nb->item, stamp)); nb = nb->next) ++place;
            if (nb == nullptr) return;
            if (a->CollisionInstance(nb->item, true)) ResolvePair(a, nb->item);
            reached = place;
            reachedNode = nb;
            continue;
        }
        Search(c, a, reached);
        const BoxState box(a);
        bool again = false;
        for (size_t k = 0; k < g_hits.size() && !again; ++k) {
            if (Skipped(a, stamp)) return;
            const uint32_t place = g_hits[k];
            const SweepEntry& e = c.entries[place];
            reached = place;
            reachedNode = e.node;
            CInstance* b = e.instance;
            if (Skipped(b, stamp)) continue;
            if (a->CollisionInstance(b, true)) ResolvePair(a, b);
            if (!(BoxState(a) == box)) again = true;
            else if (second->collisionEpoch != c.epoch) {
                bool touched = false;
                again = !FollowSweep(c, second, &touched) || touched;
            }
        }
        if (!again) return;
    }
}

// Every instance of the first object against every instance of the second, pair record by pair
// record. The walk holds the pair list it began with, so an event that rebuilds the list (a changed
// parent or event) takes effect next step. One stamp serves the whole phase: an instance an event
// makes waits for the next phase, whichever record would meet it.
void StepPairList() {
    CollisionPairWalk walk;
    const uint64_t stamp = g_DispatchSerial++;
    for (const CollisionPair& record : walk) {
        if (!record.active || record.firstObject == nullptr || record.secondObject == nullptr) continue;
        if (record.firstObject->instances.count <= 0) continue;
        CObject* second = record.secondObject;
        // No instance of the second object: no pair runs an event, so none can join the list during
        // the record, and walking the first object's crowd would only read each of its instances.
        if (second->instances.first == nullptr) continue;
        const int64_t pairs = static_cast<int64_t>(record.firstObject->instances.count) * second->instances.count;
        SweepCopy* copy = nullptr;
        if (pairs >= g_CollisionSweepPairs && second->index >= 0) {
            if (static_cast<size_t>(second->index) >= g_sweeps.size())
                g_sweeps.resize(static_cast<size_t>(std::max(second->index + 1, Object_GetCount())));
            std::unique_ptr<SweepCopy>& made = g_sweeps[static_cast<size_t>(second->index)];
            if (!made) made = std::make_unique<SweepCopy>();
            copy = made.get();
        }
        // A copy holding entries tested live for a box that was not current or has changed since
        // is made again for each record, taking the boxes as they are now.
        const bool mayCopy = record.firstObject->instances.count >= kMinFirstToCopy;
        if (copy != nullptr && mayCopy && copy->live.size() > copy->wide) copy->made = false;
        int copies = 0;
        bool crowded = false;
        for (auto* na = record.firstObject->instances.first; na != nullptr; na = na->next) {
            CInstance* a = na->item;
            if (a == nullptr || Skipped(a, stamp)) continue;
            if (copy != nullptr && !FollowSweep(*copy, second)) {
                if (mayCopy && copies++ < kMaxCopiesARecord) {
                    MakeSweep(*copy, second);
                    // Mostly boxes not yet current: this instance walks plainly, which makes them
                    // current, and the next one makes the copy again. Twice in a row, the record
                    // walks plainly.
                    const bool wasCrowded = crowded;
                    crowded = copy->live.size() > LiveLimit(*copy);
                    if (crowded && wasCrowded) copy = nullptr;
                    else if (crowded) copy->made = false;
                } else {
                    copy = nullptr;
                }
            }
            if (copy != nullptr) SweepFrom(a, *copy, second, stamp);
            else WalkFrom(a, second->instances.first, stamp);
        }
    }
}

}  // namespace

// ---- Entry points ---------------------------------------------------------------------------------

void Collision_SetOptions(uint64_t optionFlags, bool layersInUse) {
    g_CollisionTree = (optionFlags & 0x4000000u) != 0 || layersInUse;
    g_CollisionRounding = (optionFlags & 0x8000000u) != 0 || layersInUse;
}

RTreeRect Collision_InstanceRect(const CInstance* i) { return Normalised(i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom); }

void Collision_AddInstance(CInstance* instance) {
    if (!g_CollisionTree) return;
    EnsureTree();
    instance->ComputeBoundingBox(true);
    Collision_QueueCheck(instance);
}

void Collision_MarkMoved(CInstance* instance) {
    Instance_NoteBoxChange(instance);
    if (!g_CollisionTree) return;
    PushFront(&g_CollisionUpdateList, instance, &CInstance::updateLink);
    PushFront(&g_CollisionCheckList, instance, &CInstance::checkLink);
}

void Collision_QueueCheck(CInstance* instance) {
    if (!g_CollisionTree) return;
    PushFront(&g_CollisionCheckList, instance, &CInstance::checkLink);
}

void Collision_TreeUpdateInstance(CInstance* instance, const int32_t oldBox[4]) {
    if (!g_CollisionTree || !EntersTree(instance)) return;
    RTree* tree = EnsureTree();
    tree->Remove(Normalised(oldBox[0], oldBox[1], oldBox[2], oldBox[3]), instance, true);
    tree->InsertRect(Collision_InstanceRect(instance), instance);
}

void Collision_RemoveInstance(CInstance* instance) {
    if (g_CollisionTree && g_CollisionTreeRoot != nullptr)
        g_CollisionTreeRoot->Remove(Collision_InstanceRect(instance), instance, true);
    if (instance->checkLink.owner) Unlink(instance->checkLink.owner, instance, &CInstance::checkLink);
    if (instance->updateLink.owner) Unlink(instance->updateLink.owner, instance, &CInstance::updateLink);
}

void Collision_UpdateTree() {
    while (CInstance* i = g_CollisionUpdateList.first) {
        Unlink(&g_CollisionUpdateList, i, &CInstance::updateLink);
        // A skeleton's posed bounds would be taken here; no instance has a skeleton yet.
        if (!i->marked && !i->deactivated) i->ComputeBoundingBox(true);
    }
}

void Collision_ResetTree() {
    ReplaceTree(g_CollisionTree ? new RTree(kTreeBlockNodes) : nullptr);
    Clear(&g_CollisionCheckList, &CInstance::checkLink);
    Clear(&g_CollisionUpdateList, &CInstance::updateLink);
}

void Collision_RebuildTree() {
    if (!g_CollisionTree) {
        ReplaceTree(nullptr);
        return;
    }
    ReplaceTree(new RTree(kTreeBlockNodes));
    if (g_RunRoom == nullptr) return;
    for (CInstance* i = g_RunRoom->activeInstances.first; i != nullptr; i = i->next) {
        if (!EntersTree(i)) continue;
        if (!i->bboxDirty) g_CollisionTreeRoot->InsertRect(Collision_InstanceRect(i), i);
        else i->ComputeBoundingBox(true);
    }
}

void Collision_DropTree() { ReplaceTree(nullptr); }

void Collision_Step() {
    if (g_CollisionTree) StepTree();
    else StepPairList();
}

void Collision_Release() {
    ReplaceTree(nullptr);
    Clear(&g_CollisionCheckList, &CInstance::checkLink);
    Clear(&g_CollisionUpdateList, &CInstance::updateLink);
    g_pairs.Release();
    g_aside.Release();
    std::vector<std::unique_ptr<SweepCopy>>().swap(g_sweeps);
    std::vector<uint32_t>().swap(g_hits);
    std::vector<int64_t>().swap(g_widths);
    Collision_ReleaseQueryCopies();
    g_CollisionPass = 0;
}
