#pragma once
// The instance collision system: the collision phase of a step in its two modes (object pairs
// walked instance by instance, or an R-tree of instance boxes queried by the instances that moved),
// the tree itself, the check and update lists that feed it, and the entry points by which instances
// join, move in and leave the system.
#include <cstdint>

#include "Object/Instance_Link.h"

class CInstance;

// Tree mode (options flag 0x4000000, or layers in use) and rounding with it (flag 0x8000000, or
// layers in use). Without the tree nothing is queued.
extern bool g_CollisionTree;
extern bool g_CollisionRounding;

// With the tree on and rounding off, bounding boxes and the positions given to the sprite pair test
// are truncated towards zero instead of rounded.
inline bool Collision_TruncatesPositions() { return g_CollisionTree && !g_CollisionRounding; }

// Sets both switches from the options chunk's option flags (bit 0x4000000 the tree, 0x8000000 the
// rounding); layers in use turn both on.
void Collision_SetOptions(uint64_t optionFlags, bool layersInUse);

// Inclusive int32 rectangle.
struct RTreeRect {
    int32_t minX, minY, maxX, maxY;
};

// An R-tree of instance boxes: at most 6 and at least 2 branches a node, quadratic split, nodes from
// zero-filled blocks with a free list. Searches allocate nothing.
class RTree {
public:
    static constexpr int kMaxBranches = 6;
    static constexpr int kMinBranches = 2;
    struct Node;
    struct Branch {
        RTreeRect rect;
        Node* child;      // internal nodes
        CInstance* data;  // leaves
    };
    struct Node {
        int32_t count;  // branches in use
        int32_t level;  // 0 for a leaf, -1 fresh from the pool
        Branch branch[kMaxBranches];
    };
    using Callback = bool (*)(CInstance* found, void* context);

    explicit RTree(int blockSize);
    ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void InsertRect(const RTreeRect& rect, CInstance* data);
    // True when the instance was found (and removed).
    bool RemoveRect(const RTreeRect& rect, CInstance* data);
    // RemoveRect; when the instance was not under the rectangle and retry is asked, again over the
    // root's cover, which reaches every branch.
    bool Remove(const RTreeRect& rect, CInstance* data, bool retry);
    // Calls back for every leaf branch overlapping [min, max] (inclusive) in stored order, depth first;
    // a callback answering false stops the search. The number of overlapping leaf branches visited.
    int Search(const int32_t min[2], const int32_t max[2], Callback callback, void* context) const;
    // The same with any callable, inlined into the walk (the queries' hot path).
    template <typename F>
    int SearchWith(const RTreeRect& rect, F&& visit) const {
        bool go = true;
        return SearchNode(m_root, rect, visit, &go);
    }
    static RTreeRect NodeCover(const Node* node);

    const Node* Root() const { return m_root; }
    int RootLevel() const { return m_root->level; }

private:
    Node* NewNode();
    void FreeNode(Node* node);
    // Adds a branch; a seventh splits the node, the new sibling coming back in *split.
    void AddBranch(const Branch& branch, Node* node, Node** split);
    void SplitNode(Node* node, const Branch& extra, Node** split);
    // Inserts at the node's level; true when the node split.
    bool InsertRecursive(const RTreeRect& rect, CInstance* data, Node* child, Node* node, Node** split, int level);
    void InsertAtLevel(const RTreeRect& rect, CInstance* data, Node* child, int level);
    bool RemoveRecursive(const RTreeRect& rect, CInstance* data, Node* node, Node** dissolved, int* dissolvedCount);

    template <typename F>
    static int SearchNode(const Node* node, const RTreeRect& r, F& visit, bool* go) {
        int hits = 0;
        for (int i = 0; i < node->count && *go; ++i) {
            const RTreeRect& b = node->branch[i].rect;
            if (b.maxX < r.minX || r.maxX < b.minX || b.maxY < r.minY || r.maxY < b.minY) continue;
            if (node->level > 0) {
                hits += SearchNode(node->branch[i].child, r, visit, go);
            } else {
                ++hits;
                if (!visit(node->branch[i].data)) *go = false;
            }
        }
        return hits;
    }

    int m_blockSize;
    Node** m_blocks = nullptr;
    int m_blockCount = 0;
    int m_usedInBlock = 0;  // nodes handed out of the last block
    Node* m_free = nullptr;
    Node* m_root = nullptr;
};

// The run-wide tree, or null before the first need.
extern RTree* g_CollisionTreeRoot;

// Instances that must query the tree this step, and those whose tree entry must be brought up to date.
extern InstanceLinkList g_CollisionCheckList;
extern InstanceLinkList g_CollisionUpdateList;

// Number of the current tree pass (one more after each step's tree pass).
extern int32_t g_CollisionPass;

// In pair-list mode, a record whose instances make at least this many pairs (first object's count
// times the second's) walks through a sorted copy of the second object's boxes instead of testing
// every pair; the pairs handled and their order are the same either way.
constexpr int64_t kCollisionSweepPairsDefault = 1024;
extern int64_t g_CollisionSweepPairs;

// A new instance of the room enters the tree (made on first need) and queries next step.
void Collision_AddInstance(CInstance* instance);
// Puts the instance at the front of the update list and of the check list.
void Collision_MarkMoved(CInstance* instance);
// Puts the instance at the front of the check list.
void Collision_QueueCheck(CInstance* instance);
// Moves the instance's tree entry from the old box {left, top, right, bottom} to its current box.
void Collision_TreeUpdateInstance(CInstance* instance, const int32_t oldBox[4]);
// Takes the instance out of the tree and both lists.
void Collision_RemoveInstance(CInstance* instance);
// Brings every tree entry on the update list up to date and empties the list.
void Collision_UpdateTree();
// A new empty tree; every instance leaves both lists (room end, game end).
void Collision_ResetTree();
// A new tree holding every live instance of the current room's active list (room start, after a
// mass destruction). In pair-list mode the tree is left empty: nothing would keep it current.
void Collision_RebuildTree();
// Drops the tree without touching the lists: a mass destruction does this before removing its
// instances (each removal then skips the tree) and rebuilds afterwards.
void Collision_DropTree();
// Whether the queries should pass over the instance; nothing is skipped. Inline so that the
// queries' candidate walks pay nothing for asking.
inline bool Collision_SkipInstance(CInstance*) { return false; }
// The collision phase of a step.
void Collision_Step();
// The tree's box of an instance: its bounding box with each axis in {min, max} order.
RTreeRect Collision_InstanceRect(const CInstance* instance);
// Frees the tree, the lists' hold and the pair storage (game end of the run-wide state).
void Collision_Release();
