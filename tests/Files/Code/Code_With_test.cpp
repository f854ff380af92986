#include <gtest/gtest.h>

#include <vector>

#include "Code/Code_With.h"
#include "Files/Code/WorldTestSupport.h"

namespace ZK_UNITY_ID {

using namespace worldtest;

namespace {

class With : public WorldTest {
protected:
    // Runs a with block the way compiled code does and answers the instances visited, in order.
    std::vector<CInstance*> Visit(int target, int* count = nullptr, void (*body)(With*, CInstance*) = nullptr) {
        std::vector<CInstance*> seen;
        CInstance* saved = self;
        CInstance* savedOther = other;
        WithIterator it;
        int n = WithIterator_Begin(&it, &self, &other, target);
        if (count) *count = n;
        EXPECT_EQ(g_WithList.first, nullptr) << "the work list is empty after the begin";
        if (n > 0) {
            do {
                EXPECT_EQ(other, saved) << "other is the self outside the block";
                seen.push_back(self);
                if (body) body(this, self);
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        EXPECT_EQ(self, saved);
        EXPECT_EQ(other, savedOther);
        return seen;
    }
    CInstance* self = nullptr;
    CInstance* other = nullptr;

public:
    CInstance* MakeNew(int id, int objectIndex) { return Make(id, objectIndex); }
    int made = 0;
};

using V = std::vector<CInstance*>;

V WorkList() {
    V out;
    for (CInstance* p = g_WithList.first; p;) {
        EXPECT_EQ(p->withLink.owner, &g_WithList);
        out.push_back(p);
        if (p->withLink.next == p) break;
        EXPECT_EQ(p->withLink.next->withLink.prev, p);
        p = p->withLink.next;
    }
    EXPECT_EQ(out.empty() ? nullptr : out.back(), g_WithList.last);
    return out;
}

TEST_F(With, WorkListKeepsEachInstanceOnceAndResetDetachesEveryNode) {
    Object(0, "obj_a");
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    CInstance* c = Make(100003, 0);
    EXPECT_FALSE(WithList_MoveToEnd(a));
    EXPECT_FALSE(WithList_MoveToEnd(b));
    WithList_Append(c);
    EXPECT_TRUE(WithList_MoveToEnd(c)) << "already last: stays last";
    EXPECT_EQ(WorkList(), (V{a, b, c}));
    EXPECT_TRUE(WithList_MoveToEnd(a));
    EXPECT_EQ(WorkList(), (V{b, c, a}));
    EXPECT_TRUE(WithList_MoveToEnd(c)) << "from the middle";
    EXPECT_EQ(WorkList(), (V{b, a, c}));
    EXPECT_EQ(WithList_Count(), 3);

    WithList_Reset();
    EXPECT_EQ(g_WithList.first, nullptr);
    EXPECT_EQ(g_WithList.last, nullptr);
    for (CInstance* i : {a, b, c}) {
        EXPECT_EQ(i->withLink.owner, nullptr);
        EXPECT_EQ(i->withLink.next, i);
        EXPECT_EQ(i->withLink.prev, i);
    }
    EXPECT_FALSE(WithList_MoveToEnd(a)) << "the former middle node is on no list";
    EXPECT_EQ(WorkList(), (V{a}));
    WithList_Reset();
}

TEST_F(With, AllVisitsTheActiveInstancesOfTheRoomFromLastToFirst) {
    Object(0, "obj_a");
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    EXPECT_EQ(Visit(-3), (V{b, a}));
    CInstance* c = Make(100003, 0);
    CInstance* gone = Make(100004, 0);
    gone->marked = true;
    CInstance* off = Make(100005, 0);
    Deactivate(off);
    int count = 0;
    EXPECT_EQ(Visit(-3, &count), (V{c, b, a}));
    EXPECT_EQ(count, 3);
}

TEST_F(With, AnObjectVisitsDescendantsAndPendingChangesOnce) {
    CObject* parent = Object(1, "obj_parent");
    Object(2, "obj_child", parent);
    Object(3, "obj_other");
    CInstance* b = Make(100001, 2);   // a child, changed into the parent this step
    CInstance* a = Make(100002, 1);
    CInstance* c = Make(100003, 3);   // another object, changed into the parent this step
    CInstance* d = Make(100004, 3);   // changed into something else: not visited
    b->ChangeObject(1);
    c->ChangeObject(1);
    d->ChangeObject(2);
    // Work list: b and a from the parent's list, then b moves to the end and c follows.
    int count = 0;
    EXPECT_EQ(Visit(1, &count), (V{c, b, a}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Visit(3), (V{d, c})) << "the old object's list still holds them until the change is applied";

    // Waiting activations of exactly the object count; deactivated ones do not.
    CInstance* w = MakeWaiting(100005, 1);
    CInstance* sleeping = MakeWaiting(100006, 1);
    sleeping->SetDeactivated(true);
    EXPECT_EQ(Visit(1), (V{w, c, b, a}));
    EXPECT_EQ(Visit(2), (V{d, b})) << "b is still in the child's list; d waits as a child";
}

TEST_F(With, TargetsThatVisitOneOrNothing) {
    Object(0, "obj_a");
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    CInstance* off = Make(100003, 0);
    Deactivate(off);
    self = a;
    other = b;
    struct Case {
        int target;
        int count;
        V visits;
    };
    const Case cases[] = {
        {-1, 1, {a}},      {-6, 1, {a}},    {-2, 1, {b}},       {100002, 1, {b}}, {100003, 0, {}},
        {100099, 0, {}},   {-4, -1, {}},    {-5, -1, {}},       {-7, -1, {}},     {-8, 0, {}},
        {-100, 0, {}},     {42, 0, {}},
    };
    for (const Case& c : cases) {
        int count = 99;
        EXPECT_EQ(Visit(c.target, &count), c.visits) << "target " << c.target;
        EXPECT_EQ(count, c.count) << "target " << c.target;
    }
    // Inside with (other) other is the outer self; inside with (id) too.
    WithIterator it;
    ASSERT_EQ(WithIterator_Begin(&it, &self, &other, -2), 1);
    EXPECT_EQ(self, b);
    EXPECT_EQ(other, a);
    WithIterator_End(&it, &self, &other);
    g_RunRoom->activeInstances = InstanceList{};
    g_RunRoom->deactivatedInstances = InstanceList{};
    EXPECT_EQ(Visit(-3), V{}) << "an empty room";
}

TEST_F(With, TheVisitIsFixedAtTheStart) {
    Object(0, "obj_a");
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    // The body destroys the next instance and makes a new one: the destroyed one is still visited,
    // the new one is not.
    static CInstance* s_a;
    s_a = a;
    for (int target : {-3, 0}) {
        auto body = [](With* t, CInstance* self) {
            if (self != s_a) {
                s_a->marked = true;
                t->MakeNew(100100 + t->made++, 0);
            }
        };
        EXPECT_EQ(Visit(target, nullptr, body), (V{b, a})) << "target " << target;
        a->marked = false;
        // The instance the body made is left out of the next visit.
        Instance_FindById(100100 + made - 1)->marked = true;
    }
    EXPECT_EQ(made, 2);
}

}  // namespace

}  // namespace ZK_UNITY_ID
