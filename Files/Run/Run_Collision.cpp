#include "Run/Run_Collision.h"

#include <cstring>
#include <utility>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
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
        for (auto* na = record.firstObject->instances.first; na != nullptr; na = na->next) {
            CInstance* a = na->item;
            if (a == nullptr) continue;
            for (auto* nb = record.secondObject->instances.first; nb != nullptr; nb = nb->next) {
                CInstance* b = nb->item;
                if (b == nullptr || Skipped(a, stamp) || Skipped(b, stamp)) continue;
                if (a->CollisionInstance(b, true)) ResolvePair(a, b);
            }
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
    Collision_ReleaseQueryCopies();
    g_CollisionPass = 0;
}
