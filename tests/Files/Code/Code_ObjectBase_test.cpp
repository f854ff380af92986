#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/RunWideTest.h"
#include "javascript/JS_Object.h"

namespace {

using ObjectBase = RunWideTest;

ZKObjectBase* NewPlain() { return ZKObjectBase_New(0, VALUE_UNSET, false); }

int Slot(const char* name) { return VariableName_GetSlot(false, name); }

// What a "dispose" function saw when it ran.
struct DisposeCall {
    ZKObjectBase* self;
    uint32_t kindOfX;   // kind of the object's "x" slot during the call
    int argc;
};
std::vector<DisposeCall> g_disposeCalls;

void Dispose(RValue& result, CInstance* self, CInstance*, int argc, RValue*) {
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    RValue* x = object->FindSlotByName("x");
    g_disposeCalls.push_back({object, x ? RValue_Kind(x) : 0xdeadu, argc});
    result = RValue_MakeReal(1);
}

// A prototype whose "dispose" property is a native function object.
ZKObjectBase* PrototypeWithDispose() {
    ZKObjectBase* proto = NewPlain();
    auto* fn = new CScriptRef(0, VALUE_UNSET);
    fn->nativeFunction = Dispose;
    proto->AddObjectProperty("dispose", fn, 7);
    return proto;
}

TEST_F(ObjectBase, NewSlotsTakeTheDefaultKindAndTheMapGrowsAtTheSixthSlot) {
    ZKObjectBase* o = NewPlain();
    EXPECT_EQ(o->slotMap, nullptr);
    RValue* first = o->GetSlot(0);
    ASSERT_NE(o->slotMap, nullptr);
    EXPECT_EQ(o->slotMap->capacity, 8);
    EXPECT_EQ(first->kind, VALUE_UNSET);
    EXPECT_EQ(first->flags, 0u);
    for (int id = 1; id < 5; ++id) o->GetSlot(id);
    EXPECT_EQ(o->slotMap->capacity, 8);
    o->GetSlot(5);
    EXPECT_EQ(o->slotMap->capacity, 16);
    // A slot keeps its cell: asking again gives the same address, also after growth.
    EXPECT_EQ(o->GetSlot(0), first);
    EXPECT_EQ(o->slotMap->used, 6);

    ZKObjectBase* undefinedKind = ZKObjectBase_New(0, VALUE_UNDEFINED, false);
    EXPECT_EQ(undefinedKind->GetSlot(3)->kind, VALUE_UNDEFINED);
    ZKObjectBase::Free(o);
    ZKObjectBase::Free(undefinedKind);
}

TEST_F(ObjectBase, HasSlotIsFalseForUnsetSlotsUnknownNamesAndFixedArrays) {
    ZKObjectBase* o = NewPlain();
    Slot("speed");
    EXPECT_FALSE(o->HasSlot("speed"));              // no slot map yet
    RValue* v = o->GetSlotByName("speed");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(o->HasSlot("speed"));              // exists, still unset
    *v = RValue_MakeUndefined();
    EXPECT_TRUE(o->HasSlot("speed"));               // undefined is a value
    EXPECT_FALSE(o->HasSlot("never_named_anywhere"));
    EXPECT_EQ(o->FindSlotByName("never_named_anywhere"), nullptr);
    EXPECT_EQ(VariableName_FindSlot(false, "never_named_anywhere"), -1);

    ZKObjectBase* fixed = ZKObjectBase_New(4, VALUE_UNDEFINED, true);
    ASSERT_NE(fixed->slots, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fixed->slots[i].kind, VALUE_UNDEFINED);
    EXPECT_EQ(fixed->SlotAt(Slot("speed")), &fixed->slots[Slot("speed")]);
    fixed->slots[Slot("speed")] = RValue_MakeReal(3);
    EXPECT_FALSE(fixed->HasSlot("speed"));
    ZKObjectBase::Free(o);
    ZKObjectBase::Free(fixed);
}

TEST_F(ObjectBase, PropertySettersStoreKindPayloadAndFlags) {
    ZKObjectBase* o = NewPlain();
    ZKObjectBase* other = NewPlain();
    int marker = 0;
    o->AddRealProperty("r", 2.5, 1);
    o->AddIntProperty("i", -7, 2);
    o->AddBoolProperty("b", true, 3);
    o->AddStringProperty("s", "text", 4);
    o->AddPtrProperty("p", &marker, 5);
    o->AddObjectProperty("o", other, 6);

    struct Row { const char* name; uint32_t kind; uint32_t flags; };
    const Row rows[] = {{"r", VALUE_REAL, 1}, {"i", VALUE_REAL, 2}, {"b", VALUE_BOOL, 3},
                        {"s", VALUE_STRING, 4}, {"p", VALUE_PTR, 5}, {"o", VALUE_OBJECT, 6}};
    for (const Row& row : rows) {
        RValue* v = o->FindSlotByName(row.name);
        ASSERT_NE(v, nullptr) << row.name;
        EXPECT_EQ(v->kind, row.kind) << row.name;
        EXPECT_EQ(v->flags, row.flags) << row.name;
    }
    EXPECT_EQ(o->FindSlotByName("r")->val, 2.5);
    EXPECT_EQ(o->FindSlotByName("i")->val, -7.0);
    EXPECT_EQ(o->FindSlotByName("b")->val, 1.0);
    EXPECT_STREQ(RValue_GetCString(o->FindSlotByName("s")), "text");
    EXPECT_EQ(o->FindSlotByName("p")->ptr, &marker);
    EXPECT_EQ(o->FindSlotByName("o")->pObj, other);

    // Overwriting a string releases its record; AddProperty copies with a counted reference.
    RValue shared = RValue_MakeUndefined();
    RValue_CreateString(&shared, "shared");
    o->AddProperty("s", &shared, 7);
    EXPECT_EQ(o->FindSlotByName("s")->pRefString, shared.pRefString);
    EXPECT_EQ(shared.pRefString->m_refCount, 2);
    EXPECT_EQ(o->FindSlotByName("s")->flags, 7u);
    o->AddRealProperty("s", 1, 0);
    EXPECT_EQ(shared.pRefString->m_refCount, 1);
    RValue_Free(&shared);
    ZKObjectBase::Free(o);
    ZKObjectBase::Free(other);
}

// A fixed slot array has exactly its slots: a name whose slot id lies past them is refused (null,
// nothing written), while an object with a slot map grows to hold it.
TEST_F(ObjectBase, NamesPastAFixedSlotArrayAreRefusedAndASlotMapGrows) {
    for (const char* filler : {"f0", "f1", "f2", "f3", "f4", "f5"}) Slot(filler);
    const int far = Slot("far");
    ASSERT_GE(far, 2);
    const int near = Slot("f0");
    ASSERT_LT(near, 2);

    ZKObjectBase* fixed = ZKObjectBase_New(2, VALUE_UNSET, true);
    EXPECT_EQ(fixed->SlotAt(far), nullptr);
    EXPECT_EQ(fixed->SlotAt(-1), nullptr);
    EXPECT_EQ(fixed->GetSlotByName("far"), nullptr);
    EXPECT_EQ(fixed->FindSlotByName("far"), nullptr);
    fixed->AddRealProperty("far", 6, 0);
    RValue text = RValue_MakeUndefined();
    RValue_CreateString(&text, "kept");
    fixed->AddProperty("far", &text, 0);
    EXPECT_EQ(text.pRefString->m_refCount, 1) << "a refused store takes no reference";
    RValue_Free(&text);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(fixed->slots[i].kind, VALUE_UNSET);
    EXPECT_EQ(fixed->slotMap, nullptr);
    // A name inside the array is stored there.
    fixed->AddRealProperty("f0", 3, 0);
    EXPECT_EQ(fixed->slots[near].kind, VALUE_REAL);
    EXPECT_EQ(fixed->slots[near].val, 3.0);

    ZKObjectBase* growable = ZKObjectBase_New(2, VALUE_UNSET, false);
    growable->AddRealProperty("far", 6, 0);
    ASSERT_NE(growable->FindSlotByName("far"), nullptr);
    EXPECT_EQ(growable->FindSlotByName("far")->val, 6.0);
    ZKObjectBase::Free(fixed);
    ZKObjectBase::Free(growable);
}

// An int32 stored as a property writes its four bytes only, as every copy does.
TEST_F(ObjectBase, AnInt32PropertyKeepsTheSlotsUpperPayloadBytes) {
    ZKObjectBase* o = NewPlain();
    RValue* slot = o->GetSlotByName("n");
    ASSERT_NE(slot, nullptr);
    *slot = RValue_MakeReal(0);
    slot->v64 = 0x1111111111111111LL;
    const RValue n = RValue_MakeInt32(-7);
    o->AddProperty("n", &n, 3);
    EXPECT_EQ(slot->kind, VALUE_INT32);
    EXPECT_EQ(slot->flags, 3u);
    EXPECT_EQ(slot->v32, -7);
    EXPECT_EQ(static_cast<uint64_t>(slot->v64) >> 32, 0x11111111u);
    ZKObjectBase::Free(o);
}

TEST_F(ObjectBase, SettersOnANonExtensibleObjectChangeNothing) {
    ZKObjectBase* o = NewPlain();
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    o->AddRealProperty("r", 2.5, 1);
    o->AddStringProperty("s", "text", 1);
    RValue v = RValue_MakeReal(1);
    o->AddProperty("p", &v, 1);
    EXPECT_EQ(o->slotMap, nullptr);
    EXPECT_FALSE(o->HasSlot("r"));
    ZKObjectBase::Free(o);
}

TEST_F(ObjectBase, CopySlotMapCopiesValuesIntoNewCells) {
    ZKObjectBase* a = NewPlain();
    ZKObjectBase* b = NewPlain();
    a->AddStringProperty("s", "hello", 1);
    a->AddRealProperty("r", 4, 0);
    b->CopySlotMap(a);
    ASSERT_NE(b->slotMap, nullptr);
    EXPECT_EQ(b->slotMap->capacity, 8);
    RValue* as = a->FindSlotByName("s");
    RValue* bs = b->FindSlotByName("s");
    EXPECT_NE(as, bs);
    EXPECT_EQ(as->pRefString, bs->pRefString);
    EXPECT_EQ(as->pRefString->m_refCount, 2);
    EXPECT_EQ(bs->flags, 1u);
    EXPECT_EQ(b->FindSlotByName("r")->val, 4.0);

    ZKObjectBase* empty = NewPlain();
    ZKObjectBase* c = NewPlain();
    c->CopySlotMap(empty);
    EXPECT_EQ(c->slotMap, nullptr);
    for (ZKObjectBase* o : {a, b, empty, c}) ZKObjectBase::Free(o);
}

TEST_F(ObjectBase, TablePlacesStartAtZeroAreReusedLowestFirstAndGrowByHalf) {
    EXPECT_EQ(g_ObjectTable.capacity, 128);
    std::vector<ZKObjectBase*> objects;
    for (int i = 0; i < 128; ++i) {
        objects.push_back(NewPlain());
        EXPECT_EQ(objects.back()->tableIndex, i);
    }
    EXPECT_EQ(g_ObjectTable.capacity, 128);
    objects.push_back(NewPlain());
    EXPECT_EQ(g_ObjectTable.capacity, 192);
    EXPECT_EQ(objects.back()->tableIndex, 128);
    EXPECT_EQ(g_ObjectTable.count, 129);

    ZKObjectBase* at5 = objects[5];
    ZKObjectBase* at9 = objects[9];
    ZKObjectBase::Free(at5);
    ZKObjectBase::Free(at9);
    EXPECT_EQ(at5->tableIndex, -1);
    EXPECT_EQ(g_ObjectTable.objects[5], nullptr);
    EXPECT_EQ(g_ObjectTable.nextFree, 5);
    // The pool hands out the object freed last; the table hands out place 5, then 9.
    ZKObjectBase* n1 = NewPlain();
    EXPECT_EQ(n1, at9);
    EXPECT_EQ(n1->tableIndex, 5);
    ZKObjectBase* n2 = NewPlain();
    EXPECT_EQ(n2, at5);
    EXPECT_EQ(n2->tableIndex, 9);
    EXPECT_EQ(NewPlain()->tableIndex, 129);
    for (int32_t i = 0; i < g_ObjectTable.capacity; ++i)
        if (ZKObjectBase* o = g_ObjectTable.objects[i]) ZKObjectBase::Free(o);
    EXPECT_EQ(g_ObjectTable.count, 0);
}

TEST_F(ObjectBase, DisposeFromThePrototypeRunsOnceBeforeTheSlotsAreFreed) {
    g_disposeCalls.clear();
    ZKObjectBase* proto = PrototypeWithDispose();
    ZKObjectBase* o = NewPlain();
    o->prototype = proto;
    o->AddRealProperty("x", 3, 0);
    ZKObjectBase::Free(o);
    ASSERT_EQ(g_disposeCalls.size(), 1u);
    EXPECT_EQ(g_disposeCalls[0].self, o);
    EXPECT_EQ(g_disposeCalls[0].kindOfX, VALUE_REAL);   // still held during the call
    EXPECT_EQ(g_disposeCalls[0].argc, 0);
    // Afterwards: no slots, no prototype, in the pool, out of the table.
    EXPECT_EQ(o->slotMap, nullptr);
    EXPECT_EQ(o->prototype, nullptr);
    EXPECT_EQ(g_FreeObjectPool, o);
    EXPECT_EQ(o->tableIndex, -1);

    // A function object with the same prototype is deleted without a call; so is nothing called for
    // a fixed-array object or while dispose calls are off.
    auto* fn = new CScriptRef(0, VALUE_UNSET);
    fn->prototype = proto;
    ZKObjectBase::Free(fn);
    ZKObjectBase* fixed = ZKObjectBase_New(2, VALUE_UNSET, true);
    fixed->prototype = proto;
    ZKObjectBase::Free(fixed);
    ZKObjectBase* quiet = NewPlain();
    quiet->prototype = proto;
    g_DisposeCallsEnabled = false;
    ZKObjectBase::Free(quiet);
    g_DisposeCallsEnabled = true;
    EXPECT_EQ(g_disposeCalls.size(), 1u);

    // A "dispose" that is not callable is ignored.
    ZKObjectBase* plainProto = NewPlain();
    plainProto->AddRealProperty("dispose", 1, 0);
    ZKObjectBase* p = NewPlain();
    p->prototype = plainProto;
    ZKObjectBase::Free(p);
    EXPECT_EQ(g_disposeCalls.size(), 1u);

    ZKObjectBase* fnObject = proto->FindSlotByName("dispose")->pObj;
    ZKObjectBase::Free(proto);
    ZKObjectBase::Free(fnObject);
    ZKObjectBase::Free(plainProto);
}

TEST_F(ObjectBase, FreedCellsAreReusedLastReturnedFirst) {
    ZKObjectBase* o = NewPlain();
    RValue* a = o->GetSlot(0);
    RValue* b = o->GetSlot(1);
    const size_t used = g_ValuePool.UsedCount();
    ZKObjectBase::Free(o);
    EXPECT_EQ(g_ValuePool.UsedCount(), used - 2);
    ZKObjectBase* n = NewPlain();
    RValue* first = n->GetSlot(7);
    RValue* second = n->GetSlot(8);
    // The map returns its cells in place order; whichever went back last comes out first.
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    EXPECT_EQ(first->kind, VALUE_UNSET);
    ZKObjectBase::Free(n);
}

TEST_F(ObjectBase, MarkReachesPrototypeSlotsAndBoundValuesOncePerStamp) {
    ZKObjectBase* root = NewPlain();
    ZKObjectBase* proto = NewPlain();
    ZKObjectBase* child = NewPlain();
    ZKObjectBase* fixedHeld = NewPlain();
    ZKObjectBase* unreachable = NewPlain();
    auto* fn = new CScriptRef(0, VALUE_UNSET);
    ZKObjectBase* bound = NewPlain();
    ZKObjectBase* fixed = ZKObjectBase_New(2, VALUE_UNSET, true);
    root->prototype = proto;
    root->AddObjectProperty("child", child, 0);
    root->AddObjectProperty("fn", fn, 0);
    root->AddObjectProperty("fixed", fixed, 0);
    fixed->slots[1] = RValue_MakeObject(fixedHeld);
    fixed->slots[0] = RValue_MakeObject(root);   // a cycle
    fn->boundThis = RValue_MakeObject(bound);
    child->AddObjectProperty("back", root, 0);

    ++g_CollectionStamp;
    g_MarkedObjectCount = 0;
    std::vector<uint32_t> bits((g_ObjectTable.capacity + 31) / 32, 0);
    root->Mark(bits.data(), g_ObjectTable.capacity);
    root->Mark(bits.data(), g_ObjectTable.capacity);
    RValue_MarkObject(root->FindSlotByName("child"), bits.data(), g_ObjectTable.capacity);
    EXPECT_EQ(g_MarkedObjectCount, 7);
    auto marked = [&](ZKObjectBase* o) { return (bits[o->tableIndex >> 5] >> (o->tableIndex & 31)) & 1u; };
    for (ZKObjectBase* o : {root, proto, child, static_cast<ZKObjectBase*>(fn), bound, fixed, fixedHeld})
        EXPECT_TRUE(marked(o)) << o->tableIndex;
    EXPECT_FALSE(marked(unreachable));
    EXPECT_EQ(unreachable->markStamp, g_CollectionStamp - 1);

    // Places beyond the bit count are not written.
    ++g_CollectionStamp;
    std::vector<uint32_t> none(1, 0);
    root->Mark(none.data(), 0);
    EXPECT_EQ(none[0], 0u);

    fixed->slots[0] = RValue_MakeUndefined();
    fixed->slots[1] = RValue_MakeUndefined();
    fn->boundThis = RValue_MakeUnset();
    for (ZKObjectBase* o : {root, proto, child, fixedHeld, unreachable, bound, fixed}) ZKObjectBase::Free(o);
    ZKObjectBase::Free(fn);
}

TEST_F(ObjectBase, MarkFollowsAPrototypeChainFarDeeperThanTheNativeStack) {
    const int depth = 200000;
    std::vector<ZKObjectBase*> chain;
    chain.push_back(NewPlain());
    for (int i = 1; i < depth; ++i) {
        chain.push_back(NewPlain());
        chain[i - 1]->prototype = chain[i];
    }
    ++g_CollectionStamp;
    g_MarkedObjectCount = 0;
    std::vector<uint32_t> bits((g_ObjectTable.capacity + 31) / 32, 0);
    chain[0]->Mark(bits.data(), g_ObjectTable.capacity);
    EXPECT_EQ(g_MarkedObjectCount, depth);
    EXPECT_EQ(chain.back()->markStamp, g_CollectionStamp);
    // Freed from the far end, so no "dispose" lookup walks the whole chain.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) ZKObjectBase::Free(*it);
}

TEST_F(ObjectBase, FindPropertyWalksThePrototypeChainAndCallableIsFunctionObjectsOnly) {
    ZKObjectBase* grand = NewPlain();
    ZKObjectBase* parent = NewPlain();
    ZKObjectBase* o = NewPlain();
    o->prototype = parent;
    parent->prototype = grand;
    grand->AddRealProperty("depth", 2, 0);
    parent->AddRealProperty("depth", 1, 0);
    grand->AddRealProperty("only_grand", 9, 0);
    o->GetSlotByName("only_grand");   // unset on the object: the lookup goes on
    RValue out;
    JS_FindProperty(o, &out, "depth");
    EXPECT_EQ(out.val, 1.0);
    JS_FindProperty(o, &out, "only_grand");
    EXPECT_EQ(out.val, 9.0);
    JS_FindProperty(o, &out, "nowhere_at_all");
    EXPECT_EQ(out.kind, VALUE_UNSET);

    auto* fn = new CScriptRef(0, VALUE_UNSET);
    RValue values[] = {RValue_MakeReal(1), RValue_MakeUndefined(), RValue_MakeUnset(), RValue_MakeInt32(3),
                       RValue_MakeInt64(4), RValue_MakeBool(true), RValue_MakeObject(o), RValue_MakeObject(fn)};
    const bool callable[] = {false, false, false, false, false, false, false, true};
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(JS_IsCallable(&values[i]), callable[i]) << i;
    // A function object with neither code nor a native implementation is a function: the call does
    // nothing and succeeds; anything else is no function (1).
    RValue result = RValue_MakeUndefined();
    EXPECT_EQ(JS_CallValue(o, &result, &values[7], 0, nullptr), 0);
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
    EXPECT_EQ(JS_CallValue(o, &result, &values[0], 0, nullptr), 1);
    for (ZKObjectBase* x : {o, parent, grand}) ZKObjectBase::Free(x);
    ZKObjectBase::Free(fn);
}

TEST_F(ObjectBase, GlobalObjectIsGenerationThreeAndReleasedWithTheRunWideState) {
    ZKObjectBase* g = GlobalObject_Create(3);
    EXPECT_EQ(g_pGlobal, g);
    EXPECT_EQ(g->generation, 3);
    EXPECT_EQ(g->slotCount, 3);
    EXPECT_EQ(g->slots, nullptr);
    GlobalObject_Release();
    EXPECT_EQ(g_pGlobal, nullptr);
    GlobalObject_Create(1);   // left for RunWide_Release
}

}  // namespace

// A freed fixed array keeps its storage in the pool (its values released), and the next fixed array
// that fits takes it back initialised: a call's locals cost no allocation. Larger or keyed objects
// and big arrays get or keep no stale storage.
TEST_F(ObjectBase, PooledFixedArraysKeepTheirStorageForTheNextThatFits) {
    ZKObjectBase* a = ZKObjectBase_New(3, VALUE_UNSET, true);
    RValue* storage = a->slots;
    RValue text;
    RValue_CreateString(&text, "held");
    RefString* record = text.pRefString;
    ++record->m_refCount;   // the test keeps one to watch
    a->slots[1] = text;
    a->slots[2] = RValue_MakeReal(7);
    ZKObjectBase::Free(a);
    EXPECT_EQ(record->m_refCount, 1);   // released on the way into the pool
    EXPECT_EQ(g_FreeObjectPool, a);
    EXPECT_EQ(a->slots, storage);

    ZKObjectBase* b = ZKObjectBase_New(2, VALUE_UNDEFINED, true);
    ASSERT_EQ(b, a);
    EXPECT_EQ(b->slots, storage);
    EXPECT_EQ(b->FixedSlotCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(b->slots[i].kind, VALUE_UNDEFINED) << i;
    ZKObjectBase::Free(b);

    // Five do not fit in three: the storage grows (ASan sees every slot written and read).
    ZKObjectBase* c = ZKObjectBase_New(5, VALUE_UNSET, true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->slots[i].kind, VALUE_UNSET) << i;
    ZKObjectBase::Free(c);
    // A keyed object gives the kept storage up.
    ZKObjectBase* d = NewPlain();
    EXPECT_EQ(d->slots, nullptr);
    ZKObjectBase::Free(d);
    // A big array's storage is not kept.
    ZKObjectBase* big = ZKObjectBase_New(1000, VALUE_UNSET, true);
    ZKObjectBase::Free(big);
    EXPECT_EQ(big->slots, nullptr);
    RefString_Release(record);
}
