/*
 * Tests CInstance construction and the state an instance shares with objects, rooms and run-wide
 * tables. Covered are defaults taken from an object, membership in an object's lists, bounding
 * boxes, collision queues, depth-ordered lists, the id table, copying and deferred object changes.
 * Helpers make objects and sprites, and instances are held in unique_ptr so their destructors'
 * unlinking is checked at each reset. Two random tests drive long runs of list operations against
 * plain vectors that model the expected order, and check every link after each step.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_VariableNames.h"
#include "Files/Object/InstanceTestSupport.h"
#include "Room/Room_Class.h"
#include "Run/Run_Deferred.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

using namespace insttest;

namespace {

using Instance = InstanceTest;
using Ptr = std::unique_ptr<CInstance>;

TEST_F(Instance, WithoutAnObjectTakesTheDefaultsAndNothingFromADefinition) {
    VariableName_GetSlot(false, "hp");
    VariableName_GetSlot(false, "name");
    // The constructor copies this counter into creationSerial, checked as 41 below.
    g_DispatchSerial = 41;
    Ptr i(new CInstance(12.5f, -3, 100001, -1, true));
    EXPECT_EQ(i->object_index, 0);
    EXPECT_EQ(i->objectDef, nullptr);
    // Without a definition nothing is taken from one: sprite, mask and depth keep their zero start.
    EXPECT_EQ(i->sprite_index, 0);
    EXPECT_EQ(i->mask_index, 0);
    EXPECT_EQ(i->depth, 0.0f);
    EXPECT_EQ(i->id, 100001);
    EXPECT_EQ(i->creationSerial, 41u);
    EXPECT_EQ(i->objectKind, OBJECT_KIND_INSTANCE);
    // The slot count equals the number of variable names registered so far, two here.
    EXPECT_EQ(i->slotCount, 2);
    EXPECT_EQ(i->defaultSlotKind, VALUE_UNSET);
    EXPECT_EQ(i->slots, nullptr);
    EXPECT_GE(i->tableIndex, 0);
    // Construction takes a place in g_ObjectTable; deleting the instance must empty that place
    // again, as checked at the end.
    EXPECT_EQ(g_ObjectTable.objects[i->tableIndex], i.get());
    EXPECT_EQ(i->createdTrace, nullptr);
    EXPECT_EQ(i->x, 12.5f);
    EXPECT_EQ(i->xstart, 12.5f);
    EXPECT_EQ(i->xprevious, 12.5f);
    EXPECT_EQ(i->ystart, -3.0f);
    EXPECT_EQ(i->image_xscale, 1.0f);
    EXPECT_EQ(i->image_yscale, 1.0f);
    EXPECT_EQ(i->image_alpha, 1.0f);
    EXPECT_EQ(i->image_speed, 1.0f);
    EXPECT_EQ(i->image_blend, 0xFFFFFFu);
    EXPECT_EQ(i->gravity_direction, 270.0f);
    for (int a = 0; a < kInstanceAlarmCount; ++a) EXPECT_EQ(i->alarm[a], -1);
    EXPECT_EQ(i->path_index, -1);
    EXPECT_EQ(i->path_scale, 1.0f);
    EXPECT_EQ(i->timeline_index, -1);
    EXPECT_EQ(i->timeline_speed, 1.0f);
    EXPECT_EQ(i->layerId, -1);
    EXPECT_EQ(i->collisionPass, -1);
    // Unlinked, an instance's links point back at itself and have no owner list.
    EXPECT_EQ(i->checkLink.next, i.get());
    EXPECT_EQ(i->withLink.prev, i.get());
    EXPECT_EQ(i->checkLink.owner, nullptr);

    // Slots live in the slot map and start unset.
    EXPECT_EQ(i->GetSlotPtr(1)->kind, VALUE_UNSET);
    const int32_t place = i->tableIndex;
    i.reset();
    EXPECT_EQ(g_ObjectTable.objects[place], nullptr);
}

// The child takes sprite, mask, depth and the solid and persistent flags from its definition.
// visible stays false because the flags passed do not include it.
TEST_F(Instance, TakesItsObjectsDefaultsAndJoinsItsListsWhenAsked) {
    const int sprite = AddSprite(0, 0, 15, 15, 8, 8, 4);
    CObject* parent = MakeObject(1);
    CObject* child = MakeObject(2, sprite, -20, OBJECT_SOLID | OBJECT_PERSISTENT, parent);
    child->maskIndex = 7;
    Ptr joined(new CInstance(0, 0, 100000, 2, true));
    Ptr apart(new CInstance(0, 0, 100001, 2, false));
    EXPECT_EQ(joined->objectDef, child);
    EXPECT_EQ(joined->sprite_index, sprite);
    EXPECT_EQ(joined->mask_index, 7);
    EXPECT_EQ(joined->depth, -20.0f);
    EXPECT_TRUE(joined->solid);
    EXPECT_FALSE(joined->visible);
    EXPECT_TRUE(joined->persistent);
    EXPECT_TRUE(joined->bboxDirty);
    // Joining puts the instance in its own object's instances list and in the all-instances list
    // of the object and of each ancestor, but not in the parent's own list.
    EXPECT_EQ(CountOf(child->instances, joined.get()), 1);
    EXPECT_EQ(CountOf(child->instancesAll, joined.get()), 1);
    EXPECT_EQ(CountOf(parent->instancesAll, joined.get()), 1);
    EXPECT_EQ(CountOf(parent->instances, joined.get()), 0);
    EXPECT_EQ(CountOf(child->instances, apart.get()), 0);
    joined.reset();
    // Deleting the instance removes it from every list it joined.
    EXPECT_EQ(child->instances.count, 0);
    EXPECT_EQ(parent->instancesAll.count, 0);
}

// Re-parenting an object with live instances moves them (and its descendants' instances) from the
// ancestors it leaves to the ones it joins; the old ancestors must not keep a node of an instance
// that is freed later (the sanitizer build catches the stale node on the next walk).
TEST_F(Instance, ReparentingMovesLiveInstancesBetweenAncestorLists) {
    CObject* oldRoot = MakeObject(1);
    CObject* newRoot = MakeObject(2);
    CObject* mid = MakeObject(3, -1, 0, 0x12, oldRoot);
    CObject* leaf = MakeObject(4, -1, 0, 0x12, mid);
    Ptr a(new CInstance(0, 0, 100000, 3, true));
    Ptr b(new CInstance(0, 0, 100001, 4, true));
    // Both instances reach oldRoot's all-list: a through mid, and b through leaf and mid.
    ASSERT_EQ(oldRoot->instancesAll.count, 2);
    const uint64_t oldEpoch = oldRoot->collisionEpoch, newEpoch = newRoot->collisionEpoch;
    Object_SetParent(mid, newRoot);
    EXPECT_EQ(mid->parentIndex, 2);
    EXPECT_EQ(oldRoot->instancesAll.count, 0);
    EXPECT_EQ(CountOf(newRoot->instancesAll, a.get()), 1);
    EXPECT_EQ(CountOf(newRoot->instancesAll, b.get()), 1);
    EXPECT_EQ(CountOf(mid->instancesAll, b.get()), 1);
    EXPECT_EQ(CountOf(leaf->instances, b.get()), 1);
    // Both roots change their collision epoch, the one left and the one joined.
    EXPECT_NE(oldRoot->collisionEpoch, oldEpoch);
    EXPECT_NE(newRoot->collisionEpoch, newEpoch);
    Object_SetParent(mid, nullptr);
    EXPECT_EQ(mid->parentIndex, -1);
    EXPECT_EQ(newRoot->instancesAll.count, 0);
    EXPECT_EQ(mid->instancesAll.count, 2);
    // mid is put back under oldRoot before the deletes, so the destructors must unlink the
    // instances from oldRoot's list again.
    Object_SetParent(mid, oldRoot);
    b.reset();
    a.reset();
    EXPECT_EQ(oldRoot->instancesAll.count, 0);
    EXPECT_EQ(newRoot->instancesAll.count, 0);
}

// The box of a 16 x 16 sprite with box {0, 0, 15, 15} and origin {8, 8}.
TEST_F(Instance, BoundingBoxEdgeCases) {
    const int box16 = AddSprite(0, 0, 15, 15, 8, 8, 1, true);
    const int mask = AddSprite(2, 2, 5, 5, 0, 0);   // box {2..5} placed at the origin
    struct Case {
        const char* what;
        float x, y, xscale, angle;
        int sprite, mask;
        bool tree, rounding;
        int32_t l, t, r, b;
    };
    // When a sprite is set, the position is rounded to nearest-even, unless the tree is on without
    // rounding, in which case it is truncated; the box offsets are then added. For y 50.6 this
    // gives 51, so top 43 and bottom 58, or 50, so top 42 and bottom 57. Ties: (0.5, 1.5) rounds
    // to (0, 2), and the mask box {2..5} gives 2, 4, 5, 7.
    const Case cases[] = {
        {"rounding", 100.4f, 50.6f, 1, 0, box16, -1, false, false, 92, 43, 107, 58},
        {"truncation with the tree", 100.4f, 50.6f, 1, 0, box16, -1, true, false, 92, 42, 107, 57},
        {"the tree with rounding", 100.4f, 50.6f, 1, 0, box16, -1, true, true, 92, 43, 107, 58},
        {"mirrored", 100.4f, 50.6f, -1, 0, box16, -1, false, false, 92, 43, 107, 58},
        {"angle 90", 100, 50, 1, 90, box16, -1, false, false, 92, 42, 107, 57},
        {"no sprite", 10.7f, -3.2f, 1, 0, kNoSprite, -1, false, false, 10, -3, 10, -3},
        {"no sprite, toward zero", -2.7f, 2.7f, 1, 0, kNoSprite, -1, true, false, -2, 2, -2, 2},
        {"no sprite, beyond the int range", 3e9f, -3e9f, 1, 0, kNoSprite, -1, false, false, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
        {"no sprite, at the int range's ends", 2147483648.0f, -2147483648.0f, 1, 0, kNoSprite, -1, false, false, INT32_MAX,
         INT32_MIN, INT32_MAX, INT32_MIN},
        {"no sprite, just inside the int range", 2147483520.0f, -2147483520.0f, 1, 0, kNoSprite, -1, false, false, 2147483520,
         -2147483520, 2147483520, -2147483520},
        {"no sprite, not a number", std::nanf(""), -0.5f, 1, 0, kNoSprite, -1, false, false, 0, 0, 0, 0},
        {"the mask wins", 10, 20, 1, 0, box16, mask, false, false, 12, 22, 15, 25},
        {"ties go to even", 0.5f, 1.5f, 1, 0, mask, -1, false, false, 2, 4, 5, 7},
    };
    for (const Case& c : cases) {
        g_CollisionTree = c.tree;
        g_CollisionRounding = c.rounding;
        Ptr i(new CInstance(c.x, c.y, 100000, -1, false));
        i->sprite_index = c.sprite;
        i->mask_index = c.mask;
        i->image_xscale = c.xscale;
        i->image_angle = c.angle;
        i->bboxDirty = true;
        i->ComputeBoundingBox(false);
        EXPECT_EQ(i->bbox_left, c.l) << c.what;
        EXPECT_EQ(i->bbox_top, c.t) << c.what;
        EXPECT_EQ(i->bbox_right, c.r) << c.what;
        EXPECT_EQ(i->bbox_bottom, c.b) << c.what;
        EXPECT_FALSE(i->bboxDirty) << c.what;
        // Precise collision follows the sprite made with the precise flag, and only when no mask
        // overrides it.
        EXPECT_EQ(i->preciseCollision, c.sprite == box16 && c.mask < 0) << c.what;
    }
}

// Setting a position, scale, angle or mask to its current value must leave the box clean and must
// not queue the instance for the collision tree.
TEST_F(Instance, UnchangedGeometryNeitherDirtiesNorQueues) {
    g_CollisionTree = true;
    Ptr a(new CInstance(4, 5, 100000, -1, false));
    Ptr b(new CInstance(0, 0, 100001, -1, false));
    a->bboxDirty = false;
    a->SetPosition(4, 5);
    a->SetImageXScale(1);
    a->SetImageYScale(1);
    a->SetImageAngle(0);
    a->SetMaskIndex(a->mask_index);
    EXPECT_FALSE(a->bboxDirty);
    EXPECT_EQ(a->updateLink.owner, nullptr);
    EXPECT_EQ(a->checkLink.owner, nullptr);

    // b moves first, then a. Each move puts the instance at the front of the check list, so a is
    // first and b is last.
    b->SetPosition(1, 0);
    a->SetPosition(4, 6);
    EXPECT_TRUE(a->bboxDirty);
    EXPECT_EQ(g_CollisionUpdateList.first, a.get());
    EXPECT_EQ(g_CollisionCheckList.first, a.get());
    EXPECT_EQ(g_CollisionCheckList.last, b.get());
    // Moving again brings it to the front once; b is still there.
    b->SetImageAngle(10);
    EXPECT_EQ(g_CollisionCheckList.first, b.get());
    EXPECT_EQ(g_CollisionCheckList.last, a.get());
    // Leaving from the middle and from either end keeps the list whole.
    Ptr c(new CInstance(0, 0, 100002, -1, false));
    // c moves to the front, giving the order c, a, b. The resets that follow then remove b from
    // the end and a from the middle.
    c->SetPosition(9, 9);
    b.reset();
    EXPECT_EQ(c->checkLink.next, a.get());
    EXPECT_EQ(a->checkLink.prev, c.get());
    a.reset();
    EXPECT_EQ(g_CollisionCheckList.first, c.get());
    EXPECT_EQ(g_CollisionCheckList.last, c.get());
    EXPECT_EQ(c->checkLink.next, c.get());
    EXPECT_EQ(c->updateLink.owner, &g_CollisionUpdateList);
    // Resetting the tree empties both lists and clears the owner of each instance that was in
    // them.
    Collision_ResetTree();
    EXPECT_EQ(g_CollisionCheckList.first, nullptr);
    EXPECT_EQ(g_CollisionUpdateList.last, nullptr);
    EXPECT_EQ(c->updateLink.owner, nullptr);
}

TEST_F(Instance, SpriteChangeKeepsTheImageIndexWithinTheFrames) {
    const int four = AddSprite(0, 0, 7, 7, 0, 0, 4);
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    struct Case { float before; int sprite; float after; };
    // An index past the last frame of the new sprite resets to 0: with 4 frames, 4.0 is already
    // out of range. 3.9 and negative indexes are kept, and without a sprite the index is 0. Every
    // change dirties the box.
    const Case cases[] = {{5.5f, four, 0}, {3.9f, four, 3.9f}, {4.0f, four, 0}, {0.5f, kNoSprite, 0}, {-0.5f, four, -0.5f}};
    for (const Case& c : cases) {
        i->image_index = c.before;
        i->bboxDirty = false;
        i->SetSpriteIndex(c.sprite);
        EXPECT_EQ(i->image_index, c.after) << c.before << " with sprite " << c.sprite;
        EXPECT_TRUE(i->bboxDirty);
    }
    i->sprite_index = four;
    EXPECT_EQ(i->GetImageNumber(), 4);
    i->sprite_index = kNoSprite;
    EXPECT_EQ(i->GetImageNumber(), 0);
}

// The depths 5, 0, 5, -3 give the order -3, 0, then the first 5 and the second 5: an equal depth
// goes after those already in the list.
TEST_F(Instance, InsertByDepthPutsEqualDepthsAfterAndRemoveUnlinks) {
    InstanceList list;
    std::vector<Ptr> made;
    const float depths[] = {5, 0, 5, -3};
    for (int n = 0; n < 4; ++n) {
        made.emplace_back(new CInstance(0, 0, 100000 + n, -1, false));
        made.back()->depth = depths[n];
        InstanceList_InsertByDepth(&list, made.back().get());
    }
    std::vector<CInstance*> order;
    for (CInstance* p = list.first; p; p = p->next) order.push_back(p);
    const std::vector<CInstance*> expected = {made[3].get(), made[1].get(), made[0].get(), made[2].get()};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.last, made[2].get());
    EXPECT_EQ(made[3]->prev, nullptr);
    // listDepth records the depth at insertion; later comparisons use it rather than the live
    // depth.
    EXPECT_EQ(made[1]->listDepth, 0.0f);

    // A changed depth counts only when the instance is inserted again.
    made[1]->depth = 10;
    InstanceList_Remove(&list, made[1].get());
    EXPECT_EQ(made[1]->next, nullptr);
    EXPECT_EQ(made[1]->prev, nullptr);
    InstanceList_Remove(&list, made[1].get());   // not in the list: nothing happens
    EXPECT_EQ(list.count, 3);
    InstanceList_InsertByDepth(&list, made[1].get());
    // Inserted again with depth 10, it goes past every other depth to the end.
    EXPECT_EQ(list.last, made[1].get());
    InstanceList_Remove(&list, made[3].get());
    EXPECT_EQ(list.first, made[0].get());
    // made[2] gives up ownership here, and the pointer is not used again in the test.
    InstanceList_RemoveWith(&list, made[2].release(), 1);
    InstanceList_Remove(&list, made[1].get());
    InstanceList_Remove(&list, made[0].get());
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);

    // An instance linked into another list, behind a neighbour there, is not this list's to unlink.
    InstanceList other;
    InstanceList_InsertByDepth(&other, made[0].get());
    InstanceList_InsertByDepth(&other, made[1].get());
    InstanceList_InsertByDepth(&list, made[3].get());
    // made[1] belongs to other. Removing it through list changes neither list, and made[0]'s link
    // to it survives.
    InstanceList_Remove(&list, made[1].get());
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.first, made[3].get());
    EXPECT_EQ(list.last, made[3].get());
    EXPECT_EQ(other.count, 2);
    EXPECT_EQ(other.last, made[1].get());
    EXPECT_EQ(made[0]->next, made[1].get());
}

// The list against a plain model of the walk back from the end, over long random runs of
// insertions, removals and appends: equal depths, -0 beside 0, depths that are not numbers, appends
// out of order and lists emptied and filled again must all keep exactly the walk's order.
TEST_F(Instance, InsertByDepthKeepsTheWalksOrderThroughRemovalsAppendsAndOddDepths) {
    struct Case {
        const char* name;
        bool appends, notNumbers;
    };
    const Case cases[] = {{"inserts and removals", false, false},
                          {"with appends", true, false},
                          {"with depths that are not numbers", false, true},
                          {"all of it", true, true}};
    const float depths[] = {-7, -1, -0.0f, 0, 0.5f, 3, 3, 3, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed makes each failing run repeat exactly.
        std::mt19937 random(20261214);
        InstanceList list;
        std::vector<Ptr> pool;
        for (int n = 0; n < 64; ++n) pool.emplace_back(new CInstance(0, 0, 100000 + n, -1, false));
        std::vector<CInstance*> model;   // the list's order as the walk back would make it
        for (int op = 0; op < 4000; ++op) {
            CInstance* p = pool[random() % pool.size()].get();
            const auto in = std::find(model.begin(), model.end(), p);
            const unsigned kind = random() % 10;
            // Every thousandth operation empties the list in random order, so later inserts start
            // from empty.
            if (op % 1000 == 999) {   // now and then the list empties completely
                while (!model.empty()) {
                    const auto out = model.begin() + static_cast<std::ptrdiff_t>(random() % model.size());
                    InstanceList_Remove(&list, *out);
                    model.erase(out);
                }
            } else if (in != model.end()) {
                // A listed instance is removed four times in ten; otherwise this step does
                // nothing.
                if (kind < 4) {
                    InstanceList_Remove(&list, p);
                    model.erase(in);
                }
            } else if (c.appends && kind == 9) {
                // An append sets listDepth directly and goes to the end whatever its depth, so
                // later inserts walk back over depths that are not in order.
                p->listDepth = depths[random() % std::size(depths)];
                InstanceList_Append(&list, p);
                model.push_back(p);
            } else {
                p->depth = c.notNumbers && kind == 8 ? std::nanf("") : depths[random() % std::size(depths)];
                auto at = model.end();
                while (at != model.begin() && (*std::prev(at))->listDepth > p->depth) --at;
                model.insert(at, p);
                InstanceList_InsertByDepth(&list, p);
            }
            std::vector<CInstance*> linked;
            for (CInstance* q = list.first; q; q = q->next) {
                // Each prev link is checked against the forward walk, not only the order.
                ASSERT_EQ(q->prev, linked.empty() ? nullptr : linked.back());
                linked.push_back(q);
            }
            ASSERT_EQ(linked, model) << "after operation " << op;
            ASSERT_EQ(list.last, model.empty() ? nullptr : model.back());
            ASSERT_EQ(list.count, static_cast<int32_t>(model.size()));
        }
        for (CInstance* q : model) InstanceList_Remove(&list, q);
    }
}

// An object's two lists against plain lists over long random runs: instances added to a child and
// its parent, some of them more than once, taken out again (the first node holding one goes), lists
// cleared: every list keeps the order that walking it to remove would have left.
TEST_F(Instance, ObjectListsTakeOutTheFirstNodeOfAnInstanceAsAWalkWould) {
    CObject* parent = Object_Construct(900);
    CObject* child = Object_Construct(901);
    // The parent is set directly, so adding to the child must also reach the parent's all-list, as
    // the model's four vectors mirror.
    child->parent = parent;
    std::vector<Ptr> pool;
    for (int n = 0; n < 300; ++n) pool.emplace_back(new CInstance(0, 0, 100000 + n, -1, false));
    std::mt19937 random(7);
    std::vector<CInstance*> childOnly, childAll, parentOnly, parentAll;   // the plain lists
    auto takeFirst = [](std::vector<CInstance*>& list, CInstance* p) {
        const auto at = std::find(list.begin(), list.end(), p);
        if (at == list.end()) return false;
        list.erase(at);
        return true;
    };
    auto walk = [](const SLinkedList<CInstance>& list) {
        std::vector<CInstance*> out;
        const SLinkedList<CInstance>::Node* before = nullptr;
        for (auto* n = list.first; n; before = n, n = n->next) {
            EXPECT_EQ(n->prev, before);
            out.push_back(n->item);
        }
        EXPECT_EQ(list.last, before);
        EXPECT_EQ(list.count, static_cast<int32_t>(out.size()));
        return out;
    };
    for (int op = 0; op < 20000; ++op) {
        // Mostly few instances, so that one is often listed twice; now and then many.
        const size_t span = op % 5000 < 2500 ? 12 : pool.size();
        CInstance* p = pool[random() % span].get();
        const bool toChild = random() % 2 == 0;
        const unsigned kind = random() % 100;
        // About 48 in 100 steps add an instance, 51 remove one, and 1 clears a list. Removal takes
        // out the first matching node, like erasing the first match in the model.
        if (kind < 48) {
            Object_AddInstance(toChild ? child : parent, p);
            (toChild ? childOnly : parentOnly).push_back(p);
            if (toChild) childAll.push_back(p);
            parentAll.push_back(p);
        } else if (kind < 99) {
            const uint64_t before = parent->collisionEpoch;
            Object_RemoveInstance(toChild ? child : parent, p);
            takeFirst(toChild ? childOnly : parentOnly, p);
            if (toChild) takeFirst(childAll, p);
            // The parent's epoch changes exactly when the instance was found and removed from the
            // parent's all-list.
            EXPECT_EQ(parent->collisionEpoch != before, takeFirst(parentAll, p));
        } else {
            // Clearing affects only the chosen object's two lists. After clearing the child, the
            // parent's all-list still holds the nodes the child's instances put there.
            Object_ClearInstanceLists(toChild ? child : parent);
            (toChild ? childOnly : parentOnly).clear();
            (toChild ? childAll : parentAll).clear();
        }
        ASSERT_EQ(walk(child->instances), childOnly) << "after operation " << op;
        ASSERT_EQ(walk(child->instancesAll), childAll) << "after operation " << op;
        ASSERT_EQ(walk(parent->instances), parentOnly) << "after operation " << op;
        ASSERT_EQ(walk(parent->instancesAll), parentAll) << "after operation " << op;
    }
    Object_Destruct(child);
    Object_Destruct(parent);
}

TEST_F(Instance, IdTableBucketsByTheLowNineBitsAndDeletesWhatItHolds) {
    auto* i = new CInstance(0, 0, 100000, -1, false);
    // 100000 mod 512 is 160, so the instance lands in bucket 160.
    g_InstanceIdTable->Insert(i->id, i);
    EXPECT_EQ(g_InstanceIdTable->mask, 511);
    ASSERT_NE(g_InstanceIdTable->buckets[160].first, nullptr);
    EXPECT_EQ(g_InstanceIdTable->buckets[160].first->value, i);
    EXPECT_EQ(Instance_FindById(100000), i);
    // 100512 also maps to bucket 160, but a lookup must match the id and not just the bucket.
    EXPECT_EQ(Instance_FindById(100512), nullptr);
    EXPECT_EQ(Instance_FindById(-4), nullptr);
    const int32_t place = i->tableIndex;
    // Deleting all instances frees those the table holds, which also empties their object-table
    // places.
    Instance_DeleteAll();
    EXPECT_EQ(g_InstanceIdTable->count, 0);
    EXPECT_EQ(g_ObjectTable.objects[place], nullptr);
}

TEST_F(Instance, CopyFromCopiesTheRecordAndTheVariablesButNotThePathOrigin) {
    CObject* obj = MakeObject(6, AddSprite(0, 0, 3, 3, 0, 0, 2), 3);
    VariableName_GetSlot(false, "label");
    Ptr src(new CInstance(7, 8, 100000, 6, true));
    src->AddStringProperty("label", "boss", 0);
    src->image_index = 1;
    src->hspeed = 2;
    src->alarm[11] = 9;
    src->path_endaction = 3;
    src->pathOriginX = 50;
    src->timeline_loop = true;
    src->layerId = 12;
    src->marked = true;
    src->bbox_right = 99;
    Ptr copy(new CInstance(0, 0, 100001, 6, true));
    copy->carriedOver = true;
    // The copy takes the source's id and record, clears carriedOver and keeps its own zero path
    // origin.
    copy->CopyFrom(src.get(), true);
    EXPECT_EQ(copy->id, 100000);
    EXPECT_FALSE(copy->carriedOver);
    EXPECT_EQ(copy->x, 7.0f);
    EXPECT_EQ(copy->image_index, 1.0f);
    EXPECT_EQ(copy->hspeed, 2.0f);
    EXPECT_EQ(copy->alarm[11], 9);
    EXPECT_EQ(copy->path_endaction, 3);
    EXPECT_EQ(copy->pathOriginX, 0.0f);
    EXPECT_TRUE(copy->timeline_loop);
    EXPECT_EQ(copy->layerId, 12);
    EXPECT_TRUE(copy->marked);
    EXPECT_EQ(copy->bbox_right, 99);
    EXPECT_EQ(CountOf(obj->instances, copy.get()), 1);   // left once, joined once
    RValue* a = src->FindSlotByName("label");
    RValue* b = copy->FindSlotByName("label");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The two string slots are separate values that share one string, whose reference count is now
    // 2.
    EXPECT_EQ(a->pRefString, b->pRefString);
    EXPECT_EQ(a->pRefString->m_refCount, 2);
}

TEST_F(Instance, ObjectChangesAreDeferredUntilApplied) {
    const int sprite = AddSprite(0, 0, 3, 3, 0, 0);
    CObject* a = MakeObject(10, -1, 5);
    CObject* b = MakeObject(11, sprite, -5, OBJECT_SOLID);
    g_RunRoom = new CRoom();
    Ptr other(new CInstance(0, 0, 100001, 10, true));
    Ptr i(new CInstance(0, 0, 100000, 10, true));
    InstanceList_InsertByDepth(&g_RunRoom->activeInstances, other.get());
    InstanceList_InsertByDepth(&g_RunRoom->activeInstances, i.get());
    // Both instances are at object 10's depth 5. i was inserted second among equal depths, so it
    // ends up last.
    EXPECT_EQ(g_RunRoom->activeInstances.last, i.get());

    i->ChangeObject(11);
    i->ChangeObject(11);
    // Asking twice for the same change queues the instance once on each change list.
    EXPECT_EQ(ObjectChangeList->count, 1);
    EXPECT_EQ(DepthChangeList->count, 1);
    EXPECT_EQ(i->object_index, 11);
    EXPECT_EQ(i->objectDef, b);
    EXPECT_EQ(i->previousObjectDef, a);
    EXPECT_EQ(i->sprite_index, sprite);
    EXPECT_EQ(i->depth, -5.0f);
    EXPECT_TRUE(i->solid);
    EXPECT_EQ(CountOf(a->instances, i.get()), 1);   // the lists follow later
    EXPECT_EQ(CountOf(b->instances, i.get()), 0);

    i->ApplyObjectChange();
    EXPECT_EQ(i->previousObjectDef, nullptr);
    EXPECT_EQ(CountOf(a->instances, i.get()), 0);
    EXPECT_EQ(CountOf(b->instances, i.get()), 1);
    // Applying the change inserts the instance again at depth -5, ahead of other at 5.
    EXPECT_EQ(g_RunRoom->activeInstances.first, i.get());

    // With layers in use the depth is not taken from the object.
    g_General.layerMode = true;
    i->ChangeObject(10);
    EXPECT_EQ(i->depth, -5.0f);

    // A missing object changes only the index.
    Ptr k(new CInstance(0, 0, 100002, 10, true));
    k->ChangeObject(77);
    EXPECT_EQ(k->object_index, 77);
    EXPECT_EQ(k->objectDef, a);
    InstanceList_Remove(&g_RunRoom->activeInstances, i.get());
    InstanceList_Remove(&g_RunRoom->activeInstances, other.get());
}

// The instance sits in the depth, activation and object-change lists and in object 10's lists when
// it is deleted. The destructor must leave every one of them empty.
TEST_F(Instance, DestroyingDuringAPendingChangeLeavesNoListHoldingTheInstance) {
    CObject* a = MakeObject(10);
    CObject* b = MakeObject(11);
    auto* i = new CInstance(0, 0, 100000, 10, true);
    DepthChangeList->Add(i);
    ActivationList->Add(i);
    i->ChangeObject(11);
    delete i;
    EXPECT_EQ(a->instances.count, 0);
    EXPECT_EQ(a->instancesAll.count, 0);
    EXPECT_EQ(b->instances.count, 0);
    EXPECT_EQ(ObjectChangeList->count, 0);
    EXPECT_EQ(DepthChangeList->count, 0);
    EXPECT_EQ(ActivationList->count, 0);
}

// Only indexes 0 to 11 are stored. Setting outside that range changes nothing, and reading there
// returns -1.
TEST_F(Instance, AlarmsOutsideZeroToElevenAreIgnored) {
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    i->SetAlarm(0, 30);
    i->SetAlarm(11, 2);
    i->SetAlarm(-1, 5);
    i->SetAlarm(12, 5);
    EXPECT_EQ(i->GetAlarm(0), 30);
    EXPECT_EQ(i->GetAlarm(11), 2);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
    for (int a = 1; a < 11; ++a) EXPECT_EQ(i->alarm[a], -1);
}

// Reactivation queues the instance for a tree update only when g_CollisionTree is on; deactivating
// never queues it.
TEST_F(Instance, ReactivationQueuesForTheTreeOnlyWhenTheTreeIsOn) {
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    i->SetDeactivated(true);
    EXPECT_TRUE(i->deactivated);
    i->SetDeactivated(false);
    EXPECT_EQ(i->updateLink.owner, nullptr);
    g_CollisionTree = true;
    i->SetDeactivated(true);
    EXPECT_EQ(i->updateLink.owner, nullptr);
    i->SetDeactivated(false);
    EXPECT_EQ(i->updateLink.owner, &g_CollisionUpdateList);
}

}  // namespace

namespace {

// RunWide_Init sets the object table, the id table and three change lists to their starting
// capacities, all empty. RunWide_Release deletes the instances and room left behind and clears the
// pointers. A second release in a row is harmless, and the next init starts empty again.
TEST(RunWideStart, TablesAndListsStartEmptyAtTheirCapacitiesAndAreReleased) {
    RunWide_Init();
    EXPECT_EQ(g_ObjectTable.capacity, 128);
    EXPECT_EQ(g_ObjectTable.count, 0);
    EXPECT_EQ(g_ObjectTable.nextFree, 0);
    ASSERT_NE(g_InstanceIdTable, nullptr);
    EXPECT_EQ(g_InstanceIdTable->mask, 511);
    EXPECT_EQ(g_InstanceIdTable->count, 0);
    for (List<CInstance>* list : {ObjectChangeList, DepthChangeList, ActivationList}) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->capacity, 32);
        EXPECT_EQ(list->count, 0);
    }
    // What a pass leaves behind goes with the release: instances in the table and the room record.
    auto* i = new CInstance(0, 0, 100000, -1, false);
    g_InstanceIdTable->Insert(i->id, i);
    g_RunRoom = new CRoom();
    InstanceList_InsertByDepth(&g_RunRoom->activeInstances, i);
    DepthChangeList->Add(i);
    RunWide_Release();
    EXPECT_EQ(g_InstanceIdTable, nullptr);
    EXPECT_EQ(g_RunRoom, nullptr);
    EXPECT_EQ(g_ObjectTable.objects, nullptr);
    EXPECT_EQ(DepthChangeList, nullptr);
    RunWide_Release();
    RunWide_Init();
    EXPECT_EQ(g_ObjectTable.count, 0);
    EXPECT_EQ(g_InstanceIdTable->count, 0);
    EXPECT_EQ(DepthChangeList->count, 0);
    RunWide_Release();
}

}  // namespace

}  // namespace ZK_UNITY_ID
