/*
 * Tests reading and storing variables by id. Built-in ids go through the getter and setter
 * functions registered for them, and instance ids go through the instance's slots. Target forms
 * turn an object index, an instance id or -3 into the set of instances a read or store reaches.
 * The Access fixture registers seven built-ins on top of WorldTest's world. ReadHp reads slot 0
 * from a target and maps a non-real result to -9.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/Code_Variable.h"
#include "Files/Code/VarsTestSupport.h"
#include "Files/Code/WorldTestSupport.h"

namespace ZK_UNITY_ID {

using namespace worldtest;
using varstest::FatalMessageOf;

namespace {

// Built-ins are addressed by their registration index (5 and 6 below), and instance slots are
// addressed from this base up.
constexpr int kHp = 100000;   // instance slot 0

// Built-in getters and setters that record what they were given.
struct Seen {
    CInstance* self;
    int arrayIndex;
};
// Holds the last self and array index passed to GetIndex or SetX, so a test can check them after a
// call.
Seen g_seen;

bool GetIndex(CInstance* self, int arrayIndex, RValue* result) {
    g_seen = {self, arrayIndex};
    *result = RValue_MakeReal(arrayIndex);
    return true;
}
bool SetX(CInstance* self, int arrayIndex, RValue* value) {
    g_seen = {self, arrayIndex};
    self->x = static_cast<float>(value->val);
    return true;
}
bool GetFalse(CInstance*, int, RValue*) { return false; }

class Access : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Five filler built-ins whose getter answers false put probe at index 5 and x at index 6,
        // because the registration order fixes each index.
        for (int i = 0; i < 5; ++i) Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetFalse, nullptr);
        Variable_BuiltIn_Add("probe", GetIndex, nullptr);   // built-in 5, read-only
        Variable_BuiltIn_Add("x", GetIndex, SetX);          // built-in 6
    }
    double ReadHp(int target, bool* answer = nullptr) {
        RValue out = RValue_MakeReal(-7);
        bool a = Variable_GetValueOfTarget(target, kHp, ARRAY_INDEX_NONE, &out);
        if (answer) *answer = a;
        // A read that touches nothing leaves the preset -7, which is a real and so is returned as
        // is.
        double d = RValue_Kind(&out) == VALUE_REAL ? out.val : -9;
        RValue_Free(&out);
        return d;
    }
};

TEST_F(Access, ByIdBuiltInsGoThroughTheirAccessorsAndSlotsThroughTheObject) {
    Object(0, "obj_a");
    CInstance* a = Make(100001, 0);
    RValue out = RValue_MakeUndefined();
    // Built-in 5's getter receives the packed index 17 unchanged and answers it.
    ASSERT_TRUE(Variable_GetValue(a, 5, 17, &out));
    EXPECT_EQ(out.val, 17);
    EXPECT_EQ(g_seen.self, a);
    EXPECT_FALSE(Variable_GetValue(a, 0, ARRAY_INDEX_NONE, &out)) << "the getter's answer";

    RValue three = RValue_MakeReal(3);
    // Probe was registered with no setter, so a store to it answers false.
    EXPECT_FALSE(Variable_SetValue(a, 5, ARRAY_INDEX_NONE, &three)) << "read-only";
    EXPECT_TRUE(Variable_SetValue(a, 6, ARRAY_INDEX_NONE, &three));
    EXPECT_EQ(a->x, 3.0f);

    // A store with the packed index (1, 1) turns slot 0 into an array whose cell reads back the
    // stored 3.
    EXPECT_TRUE(Variable_SetValue(a, kHp, ArrayIndex_Pack(1, 1), &three));
    ASSERT_TRUE(Variable_GetValue(a, kHp, ArrayIndex_Pack(1, 1), &out));
    EXPECT_EQ(out.val, 3);

    // An instance made while the game has no instance variables has no slots: a store answers true
    // and keeps nothing, a read answers false.
    VariableNames_Init(0, 0);
    // This instance is made after VariableNames_Init(0, 0), so it gets no slot map.
    auto* bare = new CInstance(0, 0, 100002, 0, false);
    g_InstanceIdTable->Insert(100002, bare);
    EXPECT_TRUE(Variable_SetValue(bare, kHp + 3, ARRAY_INDEX_NONE, &three));
    EXPECT_EQ(bare->slotMap, nullptr);
    EXPECT_FALSE(Variable_GetValue(bare, kHp + 3, ARRAY_INDEX_NONE, &out));
}

TEST_F(Access, QualifiedAccessTable) {
    CObject* parent = Object(1, "obj_parent");
    Object(2, "obj_child", parent);
    Object(3, "obj_gone");
    Object(4, "obj_asleep");
    CInstance* p = Make(100001, 1);
    CInstance* c = Make(100002, 2);
    CInstance* asleep = Make(100003, 4);
    CInstance* gone = Make(100004, 3);
    SetHp(p, 1);
    SetHp(c, 2);
    SetHp(asleep, 3);
    SetHp(gone, 4);
    Deactivate(asleep);
    gone->marked = true;

    struct Case {
        int target;
        double read;        // -7: nothing read (the result keeps what it held)
        const char* error;  // of a store that finds nothing
    };
    // Each target is read first. Where the read finds nothing, a store to it must raise the given
    // fatal message and answer false. An empty message means a silent failure, and a null message
    // skips the store.
    const Case cases[] = {
        {-3, 1, nullptr},                    // the first active instance of the room
        {1, 1, nullptr},                     // the parent's list holds its child too
        {2, 2, nullptr},
        {100002, 2, nullptr},
        {100003, 3, nullptr},                // deactivated, found by id
        {4, -7, "Unable to find any instance for object index '4' name 'obj_asleep'"},
        {3, -7, "Unable to find any instance for object index '3' name 'obj_gone'"},
        {100004, -7, "Unable to find any instance for object index '100004'"},
        {100099, -7, "Unable to find any instance for object index '100099'"},
        {77, -7, "Unable to find any instance for object index '77' name '(null)'"},
        {-4, -7, ""},                        // other negative targets: nothing, silently
        {-2, -7, ""},
    };
    for (const Case& k : cases) {
        bool answer = false;
        EXPECT_EQ(ReadHp(k.target, &answer), k.read) << "target " << k.target;
        EXPECT_EQ(answer, k.read != -7) << "target " << k.target;
        // The flag is set when a read finds nothing and cleared when it finds something.
        EXPECT_EQ(g_VariableNoInstance, k.read == -7) << "target " << k.target;
        if (!k.error) continue;
        RValue v = RValue_MakeReal(50);
        bool stored = true;
        EXPECT_EQ(FatalMessageOf([&] { stored = Variable_SetValueOnTarget(k.target, kHp, ARRAY_INDEX_NONE, &v); }),
                  k.error)
            << "target " << k.target;
        EXPECT_FALSE(stored);
    }

    // Stores reach every instance the target takes; the answer is the last store's.
    RValue v = RValue_MakeReal(10);
    // Object index 1 reaches the parent's instance and its child's, but not the deactivated one.
    EXPECT_TRUE(Variable_SetValueOnTarget(1, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Hp(p), 10);
    EXPECT_EQ(Hp(c), 10);
    EXPECT_EQ(Hp(asleep), 3);
    v = RValue_MakeReal(20);
    EXPECT_TRUE(Variable_SetValueOnTarget(-3, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Hp(p), 20);
    EXPECT_EQ(Hp(c), 20);
    EXPECT_EQ(Hp(asleep), 3);
    EXPECT_EQ(Hp(gone), 4);
    v = RValue_MakeReal(30);
    // A deactivated instance is still reached by its own id.
    EXPECT_TRUE(Variable_SetValueOnTarget(100003, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Hp(asleep), 30);
    // Every instance reached refuses the read-only built-in, so the last store's answer is false.
    EXPECT_FALSE(Variable_SetValueOnTarget(-3, 5, ARRAY_INDEX_NONE, &v)) << "a read-only built-in";

    // With nothing active in the room, all finds nothing.
    g_RunRoom->activeInstances = InstanceList{};
    // With the active list emptied, -3 finds nothing, and the message names no object.
    EXPECT_EQ(FatalMessageOf([&] { Variable_SetValueOnTarget(-3, kHp, ARRAY_INDEX_NONE, &v); }),
              "Unable to find any instance for object index '-3'");
}

TEST_F(Access, WaitingInstancesCountByAncestryExactlyOrNotAtAll) {
    CObject* parent = Object(1, "obj_parent");
    Object(2, "obj_child", parent);
    CInstance* w = MakeWaiting(100001, 2);   // a child made this step, waiting for activation
    SetHp(w, 5);

    EXPECT_EQ(ReadHp(1), 5) << "found through its object's ancestor";
    EXPECT_EQ(ReadHp(2), 5);
    RValue out = RValue_MakeReal(-7);
    // The slot read matches the object index exactly, so the parent's index does not find the
    // child.
    EXPECT_FALSE(Variable_GetSlotOfTarget(1, hpSlot, ARRAY_INDEX_NONE, &out)) << "the slot read takes exactly";
    EXPECT_TRUE(Variable_GetSlotOfTarget(2, hpSlot, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.val, 5);

    RValue v = RValue_MakeReal(8);
    EXPECT_TRUE(Variable_SetSlotOnTarget(2, hpSlot, ARRAY_INDEX_NONE, &v));
    // The slot store does not reach the waiting instance at all. SetValueOnTarget below does reach
    // it, through ancestry.
    EXPECT_EQ(Hp(w), 5) << "the activation list is not searched";
    EXPECT_TRUE(Variable_SetValueOnTarget(1, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Hp(w), 8);

    // An instance changed into the object this step is found by the slot store, exactly.
    Object(3, "obj_other");
    CInstance* changed = Make(100002, 3);
    changed->ChangeObject(2);
    v = RValue_MakeReal(9);
    EXPECT_TRUE(Variable_SetSlotOnTarget(1, hpSlot, ARRAY_INDEX_NONE, &v));
    // The slot store matches the changed instance's new object exactly, so index 1 misses it and
    // index 2 reaches it.
    EXPECT_EQ(Hp(changed), -1) << "changed into the child, not the parent";
    EXPECT_TRUE(Variable_SetSlotOnTarget(2, hpSlot, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(Hp(changed), 9);
    // Unlike the value store, the slot store answers true even when it finds nothing.
    EXPECT_TRUE(Variable_SetSlotOnTarget(77, hpSlot, ARRAY_INDEX_NONE, &v)) << "nothing found: still true";
}

TEST_F(Access, SlotFormsReadAndStoreTheSlotDirectly) {
    Object(0, "obj_a");
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    RValue v = RValue_MakeReal(4);
    // Target -3 reaches both instances, so each slot becomes an array whose cell (0, 2) holds 4.
    EXPECT_TRUE(Variable_SetSlotOnTarget(-3, hpSlot, ArrayIndex_Pack(0, 2), &v));
    RValue out = RValue_MakeUndefined();
    EXPECT_TRUE(Variable_GetSlotOfTarget(100002, hpSlot, ArrayIndex_Pack(0, 2), &out));
    EXPECT_EQ(out.val, 4);
    EXPECT_EQ(RValue_Kind(a->GetSlot(hpSlot)), VALUE_ARRAY);
    EXPECT_EQ(RValue_Kind(b->GetSlot(hpSlot)), VALUE_ARRAY);
    g_VariableNoInstance = true;
    EXPECT_FALSE(Variable_GetSlotOfTarget(-4, hpSlot, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(g_VariableNoInstance) << "the slot read leaves the flag alone";
}

}  // namespace

}  // namespace ZK_UNITY_ID
