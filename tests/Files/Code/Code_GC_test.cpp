#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Code/Code_GC.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/VarsTestSupport.h"
#include "Files/Code/WorldTestSupport.h"
#include "Run/Run_Main.h"
#include "Support/Support_Data_Structures.h"

namespace ZK_UNITY_ID {

using namespace varstest;

namespace {

bool Live(const ZKObjectBase* o) {
    return o->tableIndex >= 0 && g_ObjectTable.objects[o->tableIndex] == o;
}

class Collector : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        g_ScriptObjectsInUse = true;
        VariableNames_Init(2, 0);
        VariableName_Register("keep", kScopeGlobal, 0);
        VariableName_Register("other", kScopeGlobal, 1);
        GlobalObject_Create(2);
        g_disposed.clear();
        s_test = this;
    }

public:
    RValue* Global(int i) { return g_pGlobal->GetSlot(i); }
    ZKObjectBase* holder = nullptr;

protected:
    void TearDown() override {
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        RunWideTest::TearDown();
    }
    ZKObjectBase* NewObject() { return ZKObjectBase_New(0, VALUE_UNSET, false); }

    // An object whose prototype's "dispose" runs the given action.
    ZKObjectBase* WithDispose(void (*action)(ZKObjectBase* self)) {
        ZKObjectBase* proto = NewObject();
        auto* fn = new CScriptRef(0, VALUE_UNSET);
        fn->nativeFunction = Dispose;
        proto->AddObjectProperty("dispose", fn, 7);
        // The prototype and its function stay reachable through the global "other" slot's holder.
        holder->AddObjectProperty(("proto" + std::to_string(protoCount++)).c_str(), proto, 7);
        ZKObjectBase* o = NewObject();
        o->prototype = proto;
        s_actions.push_back({o, action});
        return o;
    }
    void Hold() {
        holder = NewObject();
        *Global(1) = RValue_MakeObject(holder);
    }

    static void Dispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
        auto* o = reinterpret_cast<ZKObjectBase*>(self);
        g_disposed.push_back(o);
        for (auto& a : s_actions)
            if (a.first == o && a.second) a.second(o);
    }

    static inline std::vector<ZKObjectBase*> g_disposed;
    static inline std::vector<std::pair<ZKObjectBase*, void (*)(ZKObjectBase*)>> s_actions;
    static inline Collector* s_test = nullptr;
    int protoCount = 0;
};

TEST_F(Collector, DoesNothingWithoutScriptObjects) {
    g_ScriptObjectsInUse = false;
    ZKObjectBase* loose = NewObject();
    EXPECT_FALSE(GC_Collect());
    EXPECT_TRUE(Live(loose));
    ZKObjectBase::Free(loose);
}

TEST_F(Collector, KeepsWhatTheGlobalObjectReachesAndFreesTheRest) {
    ZKObjectBase* kept = NewObject();
    ZKObjectBase* viaKept = NewObject();
    ZKObjectBase* viaPrototype = NewObject();
    kept->AddObjectProperty("child", viaKept, 7);
    viaKept->prototype = viaPrototype;
    *Global(0) = RValue_MakeObject(kept);
    ZKObjectBase* loose = NewObject();
    ZKObjectBase* looseChild = NewObject();
    loose->AddObjectProperty("child", looseChild, 7);

    GC_Collect();
    EXPECT_TRUE(Live(g_pGlobal));
    EXPECT_TRUE(Live(kept));
    EXPECT_TRUE(Live(viaKept));
    EXPECT_TRUE(Live(viaPrototype));
    EXPECT_FALSE(Live(loose));
    EXPECT_FALSE(Live(looseChild));
    EXPECT_EQ(g_GCStats.freed, 2);

    *Global(0) = RValue_MakeUnset();
    GC_Collect();
    EXPECT_FALSE(Live(kept));
    EXPECT_FALSE(Live(viaKept));
    EXPECT_FALSE(Live(viaPrototype));
}

TEST_F(Collector, AnObjectHeldOnlyByAMapLivesUntilItsEntryIsDeleted) {
    int map = DS_CreateMap();
    ZKObjectBase* value = NewObject();
    ZKObjectBase* key = NewObject();
    RValue k = Str("held");
    RValue v = RValue_MakeObject(value);
    DS_FindMap(map)->Add(&k, &v);
    RValue objectKey = RValue_MakeObject(key);
    RValue one = RValue_MakeReal(1);
    DS_FindMap(map)->Add(&objectKey, &one);

    GC_Collect();   // no room is current: the map's contents are roots all the same
    EXPECT_TRUE(Live(value));
    EXPECT_TRUE(Live(key)) << "keys are marked too";

    ASSERT_TRUE(DS_FindMap(map)->Delete(&k));
    GC_Collect();
    EXPECT_FALSE(Live(value));
    EXPECT_TRUE(Live(key));
    DS_DestroyMap(map);
    GC_Collect();
    EXPECT_FALSE(Live(key));
    RValue_Free(&k);
}

// Arrays are counted records, not collected objects: what they hold is reached through them. A
// struct kept only in an array (behind a global, a list cell or another struct, nested, or in an
// array that holds itself) lives as long as the array does.
TEST_F(Collector, WhatAnArrayHoldsLivesAsLongAsTheArray) {
    ZKObjectBase* inGlobal = NewObject();
    ZKObjectBase* nested = NewObject();
    ZKObjectBase* inList = NewObject();
    ZKObjectBase* inProperty = NewObject();
    auto arrayOf = [](ZKObjectBase* o, int32_t index) {
        RValue a = RValue_MakeUndefined();
        RValue v = RValue_MakeObject(o);
        RValue_SetArrayElement(&a, &v, index);
        return a;
    };
    // global "keep" = [inGlobal, ..., row 1: [.., .., [nested]]], and the array holds itself too.
    RValue top = arrayOf(inGlobal, 0);
    RValue inner = arrayOf(nested, 0);
    RValue_SetArrayElement(&top, &inner, ArrayIndex_Pack(1, 2));
    RValue_Free(&inner);
    RValue_SetArrayElement(&top, &top, 1);
    *Global(0) = top;
    // A list cell holding an array, and a struct's property holding one.
    const int list = DS_CreateList();
    RValue listed = arrayOf(inList, 3);
    DS_FindList(list)->Add(&listed);
    RValue_Free(&listed);
    Hold();
    RValue property = arrayOf(inProperty, 0);
    holder->AddProperty("items", &property, 7);
    RValue_Free(&property);

    GC_Collect();
    EXPECT_TRUE(Live(inGlobal));
    EXPECT_TRUE(Live(nested)) << "an array inside an array";
    EXPECT_TRUE(Live(inList));
    EXPECT_TRUE(Live(inProperty));

    // Once the arrays are let go, what they held goes at the next collection.
    const RValue zero = RValue_MakeReal(0);
    RValue_SetArrayElement(Global(0), &zero, 1);   // the cycle, which counting alone never frees
    RValue_Free(Global(0));
    *Global(0) = RValue_MakeUnset();
    DS_DestroyList(list);
    *Global(1) = RValue_MakeUnset();
    GC_Collect();
    EXPECT_FALSE(Live(inGlobal));
    EXPECT_FALSE(Live(nested));
    EXPECT_FALSE(Live(inList));
    EXPECT_FALSE(Live(inProperty));
}

// A collection walks the values of an array only while it may hold an object: an array of numbers
// costs nothing once walked, however its numbers change, and every write that brings an object (or
// an array) in has it walked again, so a struct or a closure kept only there lives.
TEST_F(Collector, ACollectionWalksOnlyTheArraysThatMayHoldAnObject) {
    constexpr int32_t kNumbers = 1000;
    // Writes of the value into global "keep" (numbers) or "other" (an array holding an array of numbers).
    using Write = void (*)(RValue* numbers, RValue* outer, const RValue* value);
    const struct {
        const char* how;
        Write write;
    } writes[] = {
        {"an element set", [](RValue* a, RValue*, const RValue* v) { RValue_SetArrayElement(a, v, 7); }},
        {"an element set in place past the end",
         [](RValue* a, RValue*, const RValue* v) { RValue_ArraySetInPlace(a, v, kNumbers + 3); }},
        {"an element of a new row",
         [](RValue* a, RValue*, const RValue* v) { RValue_SetArrayElement(a, v, ArrayIndex_Pack(2, 1)); }},
        {"a cell written through its address",
         [](RValue* a, RValue*, const RValue* v) {
             RValue* cell = RValue_ArrayCellForWrite(a, 5);
             RValue_Free(cell);
             RValue_Copy(cell, v);
         }},
        {"a copy made by the write",
         [](RValue* a, RValue*, const RValue* v) {
             RValue copy;
             RValue_Copy(&copy, a);
             RValue_SetArrayElement(&copy, v, 9);
             RValue_Free(a);
             *a = copy;
         }},
        {"an element of an array held in an array",
         [](RValue*, RValue* outer, const RValue* v) { RValue_SetArrayElement(RValue_ArrayCellForWrite(outer, 0), v, 3); }},
    };
    auto numbersInto = [](RValue* holder, int32_t count) {
        *holder = RValue_MakeUndefined();
        for (int32_t i = count - 1; i >= 0; --i) {
            const RValue n = RValue_MakeReal(i);
            RValue_SetArrayElement(holder, &n, i);
        }
    };
    for (bool closure : {false, true}) {
        for (const auto& w : writes) {
            SCOPED_TRACE(std::string(w.how) + (closure ? ", a closure" : ", a struct"));
            RValue* numbers = Global(0);
            RValue* outer = Global(1);
            numbersInto(numbers, kNumbers);
            RValue inner;
            numbersInto(&inner, 4);
            *outer = RValue_MakeUndefined();
            RValue_SetArrayElement(outer, &inner, 0);
            RValue_Free(&inner);
            GC_Collect();
            GC_Collect();
            EXPECT_EQ(g_GCStats.arrayValues, 1) << "only the element that is an array";
            const RValue number = RValue_MakeReal(-3);
            RValue_SetArrayElement(numbers, &number, 11);
            RValue_SetArrayElement(RValue_ArrayCellForWrite(outer, 0), &number, 1);
            GC_Collect();
            EXPECT_EQ(g_GCStats.arrayValues, 1) << "numbers written bring nothing to walk";

            ZKObjectBase* kept = closure ? new CScriptRef(0, VALUE_UNSET) : NewObject();
            kept->AddRealProperty("v", 42, 7);
            const RValue value = RValue_MakeObject(kept);
            w.write(numbers, outer, &value);
            GC_Collect();
            EXPECT_GT(g_GCStats.arrayValues, 1);
            ASSERT_NE(std::find(g_ObjectTable.objects, g_ObjectTable.objects + g_ObjectTable.capacity, kept),
                      g_ObjectTable.objects + g_ObjectTable.capacity)
                << "what the array holds lives";
            const RValue* v = kept->FindSlotByName("v");
            EXPECT_EQ(v && RValue_Kind(v) == VALUE_REAL ? v->val : -1, 42);
            for (RValue* g : {numbers, outer}) {
                RValue_Free(g);
                *g = RValue_MakeUnset();
            }
            GC_Collect();
            EXPECT_EQ(std::find(g_ObjectTable.objects, g_ObjectTable.objects + g_ObjectTable.capacity, kept),
                      g_ObjectTable.objects + g_ObjectTable.capacity)
                << "and goes with it";
        }
    }
}

TEST_F(Collector, DisposeRunsOnceAfterTheUnreachableSetIsFixed) {
    Hold();
    // A's handler makes a new object and stores it in a global; B's handler stores B's friend C, which
    // was found unreachable with it, in a global; D's handler stores D itself.
    ZKObjectBase* a = WithDispose([](ZKObjectBase*) {
        RValue made = RValue_MakeUndefined();
        RValue_NewObject(&made);
        *s_test->Global(0) = made;
    });
    ZKObjectBase* b = WithDispose([](ZKObjectBase* self) {
        RValue* f = self->FindSlotByName("friend");
        ZKObjectBase* other = s_test->holder;
        other->AddObjectProperty("rescued", f->pObj, 7);
    });
    ZKObjectBase* c = NewObject();
    b->AddObjectProperty("friend", c, 7);
    ZKObjectBase* d = WithDispose([](ZKObjectBase* self) { s_test->holder->AddObjectProperty("again", self, 7); });

    GC_Collect();
    EXPECT_EQ(g_GCStats.disposed, 3);
    EXPECT_EQ(g_disposed.size(), 3u);
    EXPECT_FALSE(Live(a));
    ASSERT_EQ(RValue_Kind(Global(0)), VALUE_OBJECT);
    EXPECT_TRUE(Live(Global(0)->pObj)) << "made by a handler";
    EXPECT_FALSE(Live(b));
    EXPECT_TRUE(Live(c)) << "stored by a handler";
    EXPECT_TRUE(Live(d)) << "stored itself";

    // D unreachable again: freed, and its handler does not run a second time.
    *holder->FindSlotByName("again") = RValue_MakeUndefined();
    g_disposed.clear();
    GC_Collect();
    EXPECT_FALSE(Live(d));
    EXPECT_TRUE(g_disposed.empty());
    s_actions.clear();
}

TEST_F(Collector, ShutdownFreesEveryObjectWithoutDispose) {
    Hold();
    WithDispose([](ZKObjectBase*) { FAIL() << "no dispose at shut-down"; });
    ZKObjectBase* kept = NewObject();
    *Global(0) = RValue_MakeObject(kept);
    GC_Shutdown();
    EXPECT_EQ(g_ObjectTable.count, 0);
    EXPECT_EQ(g_pGlobal, nullptr);
    EXPECT_TRUE(g_DisposeCallsEnabled);
    EXPECT_TRUE(g_disposed.empty());
    s_actions.clear();
}

TEST_F(Collector, NewObjectValuesTakeTheInstanceVariableCount) {
    VariableNames_Init(2, 5);
    GlobalObject_Create(2);
    RValue v;
    v.flags = 0x1234;
    ZKObjectBase* o = RValue_NewObject(&v);
    EXPECT_EQ(v.kind, VALUE_OBJECT);
    EXPECT_EQ(v.pObj, o);
    EXPECT_EQ(o->slotCount, VariableNames_InstanceCount());
    EXPECT_EQ(o->defaultSlotKind, VALUE_UNSET);
    CScriptRef* f = RValue_NewScriptRef(&v);
    EXPECT_EQ(v.pObj, f);
    EXPECT_EQ(f->objectKind, OBJECT_KIND_FUNCTION);
    EXPECT_TRUE(Live(f));
}

TEST_F(Collector, GenerationRecordsStartAndResetToTheirValues) {
    for (const GCGeneration& g : g_GCGenerations) {
        ASSERT_NE(g.objects, nullptr);
        EXPECT_EQ(g.objects->capacity, 16);
        EXPECT_EQ(g.bound, INT32_MAX);
        EXPECT_EQ(g.firstIndex, -1);
        EXPECT_EQ(g.lastIndex, -1);
        EXPECT_EQ(g.sizeLimit, 4096.0f);
    }
    GC_NumberGenerations();
    for (int i = 0; i < kGCGenerationCount; ++i) EXPECT_EQ(g_GCGenerations[i].number, i);
    g_GCGenerations[2].objectCount = 9;
    g_GCGenerations[2].firstIndex = 4;
    ObjectPool_ResetAll();
    EXPECT_EQ(g_GCGenerations[2].objectCount, 0);
    EXPECT_EQ(g_GCGenerations[2].firstIndex, -1);
    EXPECT_EQ(g_GCGenerations[2].number, 2);
}

}  // namespace

// --- instances as roots ---------------------------------------------------------------------------

namespace {

class CollectorWithRooms : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_ScriptObjectsInUse = true;
        Object(0, "obj_a");
    }
    void TearDown() override {
        GC_Shutdown();
        g_ScriptObjectsInUse = false;
        WorldTest::TearDown();
    }
    ZKObjectBase* HeldBy(CInstance* i) {
        ZKObjectBase* o = ZKObjectBase_New(0, VALUE_UNSET, false);
        *i->GetSlot(hpSlot) = RValue_MakeObject(o);
        return o;
    }
};

TEST_F(CollectorWithRooms, WhatInstancesHoldSurvivesWithOrWithoutACurrentRoom) {
    CInstance* active = Make(100001, 0);
    CInstance* asleep = Make(100002, 0);
    Deactivate(asleep);
    // A persistent room left earlier keeps its own instance outside the id table and object lists.
    auto* stored = new CRoom;
    auto* keptByRoom = new CInstance(0, 0, 100003, 0, false);
    InstanceList_InsertByDepth(&stored->activeInstances, keptByRoom);
    // A persistent instance carried to the next room: a copy in no room.
    auto* carried = new CInstance(0, 0, 100004, 0, false);
    ZKObjectBase* a = HeldBy(active);
    ZKObjectBase* b = HeldBy(asleep);
    ZKObjectBase* c = HeldBy(keptByRoom);
    ZKObjectBase* d = HeldBy(carried);
    ZKObjectBase* loose = ZKObjectBase_New(0, VALUE_UNSET, false);

    GC_Collect();
    for (ZKObjectBase* o : {a, b, c, d}) EXPECT_TRUE(Live(o));
    EXPECT_FALSE(Live(loose));

    // The restart: the current room is gone, the stored room and the carried copy are not.
    Room_ReleaseCurrent();
    GC_Collect();
    for (ZKObjectBase* o : {a, b, c, d}) EXPECT_TRUE(Live(o));
    for (CInstance* i : {active, asleep, keptByRoom, carried}) EXPECT_TRUE(Live(i)) << "instances are never swept";

    // Once the room frees its instance, what only it held goes with the next collection.
    InstanceList_Remove(&stored->activeInstances, keptByRoom);
    delete keptByRoom;
    delete stored;
    delete carried;
    GC_Collect();
    EXPECT_FALSE(Live(c));
    EXPECT_FALSE(Live(d));
    EXPECT_TRUE(Live(a));
}

}  // namespace

namespace {

TEST_F(Collector, LocalsRecordsHaveUnsetSlotsAndNoScopeLink) {
    ZKObjectBase* reused = NewObject();
    reused->scopeLink = g_pGlobal;
    ZKObjectBase::Free(reused);   // to the pool, where the next object comes from
    ZKObjectBase* locals = VM_CreateLocals(3);
    EXPECT_EQ(locals, reused);
    EXPECT_STREQ(locals->className, "Locals");
    EXPECT_EQ(locals->scopeLink, nullptr);
    EXPECT_EQ(locals->objectKind, OBJECT_KIND_SCRIPT);
    ASSERT_NE(locals->slots, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(locals->SlotAt(i)->kind, VALUE_UNSET);
    EXPECT_TRUE(Live(locals));
    GC_Collect();
    EXPECT_FALSE(Live(locals)) << "held by nothing";
}

}  // namespace

}  // namespace ZK_UNITY_ID
