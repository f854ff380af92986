/*
 * Tests the global object's variables. It covers storing and reading globals by id and saving and
 * loading them together with the declared-globals table. It also covers the fallback that reads an
 * unset global named like a registered function as a function object. Finally it covers the scope
 * chain, which walks scopeLink outward from the global object. The Globals fixture registers three
 * globals and creates the global object for them. Scope adds an outer object linked from the
 * global object and frees every object it made in TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Buffer/IBuffer.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/VarsTestSupport.h"
#include "Platform/MemoryManager.h"

namespace ZK_UNITY_ID {

using namespace varstest;

namespace {

// Global ids are 100000 plus the slot, so score, title and spare are 100000, 100001 and 100002.
constexpr int kG = 3;   // globals of the test game: "score", "title", "spare"

class Globals : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        VariableNames_Init(kG, 0);
        VariableName_Register("score", kScopeGlobal, 0);
        VariableName_Register("title", kScopeGlobal, 1);
        VariableName_Register("spare", kScopeGlobal, 2);
        GlobalObject_Create(kG);
        // Clears the declared-globals table, so each test starts with nothing declared.
        Variable_ResetDeclaredGlobals();
    }
    RValue* Slot(int i) { return g_pGlobal->GetSlot(i); }
    void Set(int i, RValue v) {
        Variable_SetGlobal(100000 + i, ARRAY_INDEX_NONE, &v);
        // The argument is freed after the store, so the test keeps no reference of its own to the
        // value.
        RValue_Free(&v);
    }
    Bytes Saved() {
        Buffer_Standard b(0, BUFFER_GROW, 1);
        Variable_SaveGlobals(&b);
        // The bytes are copied out before the growing buffer goes out of scope.
        return Bytes(b.data, b.data + b.usedSize);
    }
    bool Load(Bytes bytes) {
        // A fixed buffer over the test's bytes, so a load sees exactly this data and no more.
        Buffer_Standard b(bytes.data(), static_cast<int>(bytes.size()), BUFFER_FIXED, 1, false);
        return Variable_LoadGlobals(&b);
    }
};

TEST_F(Globals, SaveWritesCountValuesAndTheDeclaredTableAsS32Items) {
    Set(0, RValue_MakeReal(2.5));
    Set(1, Str("ab"));
    // slot 2 stays unset: its stored form is the kind word alone
    Variable_SetDeclaredGlobal(100001, true);
    Bytes bytes = Saved();
    Bytes head = Hex("03000000 | 00000000 0000000000000440 | 01000000 616200 | FFFFFF00 | 10270000 |"
                     "00000000 01000000 00000000");
    // The expected size is the count word, the three stored values, the table count and 10000
    // four-byte table items. Everything after the head is zero because only one entry is declared.
    ASSERT_EQ(bytes.size(), 4 + 12 + 7 + 4 + 4 + 10000 * 4u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    for (size_t i = head.size(); i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // Saving made no slot.
    EXPECT_EQ(g_pGlobal->slotMap->FindIndex(2), -1);
}

TEST_F(Globals, RoundTripRestoresValuesFlagsAndTheTableWithoutLeaking) {
    Set(0, RValue_MakeReal(7));
    Set(1, Str("kept"));
    RValue row = RValue_MakeUndefined();
    RValue item = RValue_MakeReal(4);
    // Giving slot 2 an array makes the round trip also cover array values and their owner link.
    RValue_SetArrayElement(&row, &item, ArrayIndex_Pack(1, 2));
    Set(2, row);
    Slot(0)->flags = 3;
    Variable_SetDeclaredGlobal(100000 + 9999, true);
    Bytes bytes = Saved();

    Set(0, Str("changed"));
    Set(1, RValue_MakeReal(0));
    // Changing values and flags after the save shows what the load replaces: values return, while
    // the flags word keeps the 1 set here.
    Slot(0)->flags = 1;
    Variable_ResetDeclaredGlobals();

    ASSERT_TRUE(Load(bytes));
    const int64_t afterFirst = MemoryManager::TotalBlocks();
    EXPECT_EQ(RValue_Kind(Slot(0)), VALUE_REAL);
    EXPECT_EQ(Slot(0)->val, 7);
    EXPECT_EQ(Slot(0)->flags, 1u) << "the slot keeps its flags word";
    EXPECT_EQ(Text(Slot(1)), "kept");
    RValue* cell = RValue_ArrayCell(Slot(2), ArrayIndex_Pack(1, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->val, 4);
    // The loaded array points back to its slot as its owner.
    EXPECT_EQ(Slot(2)->pRefArray->pOwner, Slot(2));
    EXPECT_TRUE(Variable_IsDeclaredGlobal(100000 + 9999));
    EXPECT_EQ(Variable_DeclaredGlobalCount(), 10000);

    // Loading again releases what the first load put in the slots.
    ASSERT_TRUE(Load(bytes));
    ASSERT_TRUE(Load(bytes));
    // Two more loads end with the same block count as after the first, so each load frees what the
    // one before it stored.
    EXPECT_EQ(MemoryManager::TotalBlocks(), afterFirst);
}

TEST_F(Globals, ATableOfAnyLengthIsTakenAndTrueMeansAboveOneHalf) {
    // The table's length comes from its own count word rather than a fixed size. A save then
    // writes that same length back.
    Bytes bytes = Hex("03000000 FFFFFF00 FFFFFF00 FFFFFF00 | 03000000 | 02000000 00000000 FFFFFFFF");
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(Variable_DeclaredGlobalCount(), 3);
    EXPECT_TRUE(Variable_IsDeclaredGlobal(100000));
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100001));
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100002));
    EXPECT_EQ(Saved(), Hex("03000000 FFFFFF00 FFFFFF00 FFFFFF00 | 03000000 | 01000000 00000000 00000000"));
    // A table count of zero leaves no declared entries.
    ASSERT_TRUE(Load(Hex("03000000 FFFFFF00 FFFFFF00 FFFFFF00 | 00000000")));
    EXPECT_EQ(Variable_DeclaredGlobalCount(), 0);
}

TEST_F(Globals, AFailedLoadReportsAndLeavesEverythingAsItWas) {
    struct Case {
        const char* what;
        const char* hex;
    };
    const Case cases[] = {
        {"fewer globals than the game has", "02000000 FFFFFF00 FFFFFF00 | 00000000"},
        {"more globals than the game has", "04000000 FFFFFF00 FFFFFF00 FFFFFF00 FFFFFF00 | 00000000"},
        {"a negative global count", "FFFFFFFF"},
        {"no data at all", ""},
        {"values ending early", "03000000 00000000 00000000"},
        {"a value's string running to the end", "03000000 01000000 6162"},
        {"a negative table count", "03000000 FFFFFF00 FFFFFF00 FFFFFF00 | FFFFFFFF"},
        {"a table count past the data", "03000000 FFFFFF00 FFFFFF00 FFFFFF00 | 03000000 01000000 01000000"},
        {"a huge table count", "03000000 FFFFFF00 FFFFFF00 FFFFFF00 | FFFFFF7F 01000000"},
        {"no table count", "03000000 FFFFFF00 FFFFFF00 FFFFFF00"},
    };
    Set(0, Str("mine"));
    Set(1, RValue_MakeReal(5));
    Variable_SetDeclaredGlobal(100004, true);
    const Bytes before = Saved();
    const int64_t blocks = MemoryManager::TotalBlocks();
    // Every bad input must raise the same fatal message and answer false. It must also leave both
    // the saved form and the block count as they were before the attempt.
    for (const Case& c : cases) {
        bool loaded = true;
        std::string message = FatalMessageOf([&] { loaded = Load(Hex(c.hex)); });
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(message, "Save game format has changed") << c.what;
        EXPECT_EQ(Saved(), before) << c.what;
        EXPECT_EQ(MemoryManager::TotalBlocks(), blocks) << c.what;
    }
}

TEST_F(Globals, SetGlobalKeepsFlagsAndGivesNewSlotsFlagsSeven) {
    // The owner-stack check below needs script objects on, since the owner stack ignores pushes
    // while they are off.
    g_ScriptObjectsInUse = true;
    Set(0, RValue_MakeReal(1));
    // A first store gives the new slot flags 7, and later stores keep whatever flags the slot has.
    EXPECT_EQ(Slot(0)->flags, 7u) << "a first store";
    Slot(0)->flags = 2;
    Set(0, Str("two"));
    EXPECT_EQ(Slot(0)->flags, 2u);
    EXPECT_EQ(Text(Slot(0)), "two");
    // An element store makes the slot an array, still with its flags.
    RValue nine = RValue_MakeReal(9);
    Variable_SetGlobal(100000, ArrayIndex_Pack(0, 1), &nine);
    EXPECT_EQ(RValue_Kind(Slot(0)), VALUE_ARRAY);
    EXPECT_EQ(Slot(0)->flags, 2u);
    EXPECT_EQ(OwnerStack_Depth(), 0) << "the owner stack is popped again";

    RValue out = RValue_MakeUndefined();
    EXPECT_TRUE(Variable_GetGlobal(100000, ArrayIndex_Pack(0, 1), &out));
    EXPECT_EQ(out.val, 9);
    RValue_Free(&out);
    g_ScriptObjectsInUse = false;
}

// A native function with a fixed result, registered under a global's name.
void Worker(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue_MakeReal(42); }

TEST_F(Globals, AnUnsetGlobalNamedLikeACallableReadsAsAFunctionObject) {
    // This names slot 2 worker as well, so a read of 100002 can find a callable by that name.
    VariableName_Register("worker", kScopeGlobal, 2);
    Function_Add("worker", Worker, 0, 1);
    RValue out = RValue_MakeUndefined();
    ASSERT_TRUE(Variable_GetGlobal(100002, ARRAY_INDEX_NONE, &out));
    ASSERT_EQ(RValue_Kind(&out), VALUE_OBJECT);
    ASSERT_EQ(out.pObj->objectKind, OBJECT_KIND_FUNCTION);
    EXPECT_EQ(static_cast<CScriptRef*>(out.pObj)->nativeFunction, Worker);
    EXPECT_EQ(RValue_Kind(Slot(2)), VALUE_UNSET) << "the slot itself stays unset";
    // The read made a new function object that the caller must free, while the slot itself is
    // untouched.
    ZKObjectBase::Free(out.pObj);

    // A set global is read as it is; an unset one without a callable reads unset.
    Set(2, RValue_MakeReal(3));
    out = RValue_MakeUndefined();
    EXPECT_TRUE(Variable_GetGlobal(100002, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.val, 3);
    // Score has no callable of its name, so it reads unset and the read still answers true.
    EXPECT_TRUE(Variable_GetGlobal(100000, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET);
}

// --- scope chain ----------------------------------------------------------------------------------

int g_setterCalls = 0;
double g_setterValue = 0;
void Getter(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue_MakeReal(-1); }
// Setter records how many times it was called and its first argument, or -999 when it gets none.
void Setter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_setterCalls;
    g_setterValue = argc > 0 ? args[0].val : -999;
}

class Scope : public Globals {
protected:
    void SetUp() override {
        Globals::SetUp();
        // Instance slot 0 is the chain's variable "hp".
        VariableName_Register("hp", kScopeSelf, 0);
        outer = ZKObjectBase_New(1, VALUE_UNSET, false);
        // Linking outer from the global object makes it the next object the scope walk visits.
        g_pGlobal->scopeLink = outer;
    }
    void TearDown() override {
        g_pGlobal->scopeLink = nullptr;
        ZKObjectBase::Free(outer);
        for (ZKObjectBase* o : made) ZKObjectBase::Free(o);
        Globals::TearDown();
    }
    RValue AccessorValue() {
        // An accessor object keeps its getter in slot 0 and its setter in slot 1. All three
        // objects are recorded in made so TearDown can free them.
        ZKObjectBase* accessor = ZKObjectBase_New(2, VALUE_UNSET, true);
        accessor->objectKind = OBJECT_KIND_ACCESSOR;
        auto* get = new CScriptRef(0, VALUE_UNSET);
        get->nativeFunction = Getter;
        auto* set = new CScriptRef(0, VALUE_UNSET);
        set->nativeFunction = Setter;
        accessor->slots[0] = RValue_MakeObject(get);
        accessor->slots[1] = RValue_MakeObject(set);
        made.insert(made.end(), {accessor, get, set});
        return RValue_MakeObject(accessor);
    }
    double Read(int id) {
        RValue out = RValue_MakeUndefined();
        EXPECT_TRUE(Variable_GetInScope(id, ARRAY_INDEX_NONE, &out));
        // -12345 marks a read that did not produce a real.
        double d = RValue_Kind(&out) == VALUE_REAL ? out.val : -12345;
        RValue_Free(&out);
        return d;
    }
    ZKObjectBase* outer = nullptr;
    std::vector<ZKObjectBase*> made;
};

TEST_F(Scope, ReadsAndWritesGoToTheFirstObjectHoldingTheVariable) {
    RValue five = RValue_MakeReal(5);
    // With no object holding hp, the store falls to the global object.
    Variable_SetInScope(100000, ARRAY_INDEX_NONE, &five);
    EXPECT_EQ(g_pGlobal->GetSlot(0)->val, 5) << "nobody holds it: the global object takes it";
    EXPECT_EQ(RValue_Kind(outer->GetSlot(0)), VALUE_UNSET);

    *g_pGlobal->GetSlot(0) = RValue_MakeUnset();
    *outer->GetSlot(0) = RValue_MakeReal(1);
    RValue six = RValue_MakeReal(6);
    Variable_SetInScope(100000, ARRAY_INDEX_NONE, &six);
    EXPECT_EQ(outer->GetSlot(0)->val, 6);
    EXPECT_EQ(RValue_Kind(g_pGlobal->GetSlot(0)), VALUE_UNSET);
    EXPECT_EQ(Read(100000), 6);

    *g_pGlobal->GetSlot(0) = RValue_MakeReal(2);
    // Both objects hold a value now, and the global object is asked first.
    EXPECT_EQ(Read(100000), 2) << "the global object comes first";
}

TEST_F(Scope, AccessorsServeReadsAndWrites) {
    *outer->GetSlot(0) = AccessorValue();
    // A slot holding an accessor answers a read through its getter, which gives -1.
    EXPECT_EQ(Read(100000), -1);
    g_setterCalls = 0;
    RValue eight = RValue_MakeReal(8);
    // A store calls the setter with the value instead of replacing the accessor.
    Variable_SetInScope(100000, ARRAY_INDEX_NONE, &eight);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue, 8);
    EXPECT_EQ(outer->GetSlot(0)->pObj->objectKind, OBJECT_KIND_ACCESSOR) << "the accessor stays";
}

TEST_F(Scope, AnUnsetNameOfACallableReadsAsAFunctionObject) {
    RValue out = RValue_MakeUndefined();
    // Nothing in the chain holds hp and no callable has its name, so the read answers false and
    // leaves the result unset.
    EXPECT_FALSE(Variable_GetInScope(100000, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET);
    Function_Add("hp", Worker, 0, 1);
    ASSERT_TRUE(Variable_GetInScope(100000, ARRAY_INDEX_NONE, &out));
    ASSERT_EQ(RValue_Kind(&out), VALUE_OBJECT);
    EXPECT_EQ(static_cast<CScriptRef*>(out.pObj)->nativeFunction, Worker);
    ZKObjectBase::Free(out.pObj);
}

TEST_F(Scope, DeleteNeedsTheDeletableFlag) {
    EXPECT_TRUE(Variable_DeleteInScope(100000, ARRAY_INDEX_NONE)) << "nothing set: nothing to refuse";
    RValue* held = outer->GetSlot(0);
    *held = Str("gone soon");
    // Every attribute flag except deletable is set, so the delete is refused and the value stays.
    held->flags = VALUE_FLAG_ATTRIBUTES & ~VALUE_FLAG_DELETABLE;
    EXPECT_FALSE(Variable_DeleteInScope(100000, ARRAY_INDEX_NONE));
    EXPECT_EQ(Text(held), "gone soon");
    held->flags = VALUE_FLAG_DELETABLE;
    EXPECT_TRUE(Variable_DeleteInScope(100000, ARRAY_INDEX_NONE));
    EXPECT_EQ(RValue_Kind(held), VALUE_UNSET);
}

TEST_F(Scope, ACycleOfScopeLinksEndsTheWalk) {
    // Linking outer back to the global object makes a loop. The walk must stop and answer false
    // instead of circling.
    outer->scopeLink = g_pGlobal;
    RValue out = RValue_MakeUndefined();
    EXPECT_FALSE(Variable_GetInScope(100000, ARRAY_INDEX_NONE, &out));
    outer->scopeLink = nullptr;
}

}  // namespace

}  // namespace ZK_UNITY_ID
