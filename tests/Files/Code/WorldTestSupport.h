#pragma once
// A small world for the variable, with and collector tests: a current room, object definitions with
// parents, and instances placed in the room, the id table and their objects' lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/RunWideTest.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"

namespace worldtest {

class WorldTest : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        hpSlot = VariableName_GetSlot(false, "hp");   // instance slot 0: variable id 100000
        g_RunRoom = new CRoom;
    }

    CObject* Object(int index, const char* name, CObject* parent = nullptr) {
        auto* o = new CObject(index);
        o->SetName(name);
        o->parent = parent;
        if (parent) o->parentIndex = parent->index;
        Object_Insert(o);
        return o;
    }

    // An active instance of the object at the end of the room's list.
    CInstance* Make(int id, int objectIndex) {
        auto* i = new CInstance(0, 0, id, objectIndex, true);
        i->depth = 0;
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, i);
        g_InstanceIdTable->Insert(id, i);
        return i;
    }

    // Moves an instance from the room's active list to its deactivated list.
    void Deactivate(CInstance* i) {
        InstanceList_Remove(&g_RunRoom->activeInstances, i);
        InstanceList_InsertByDepth(&g_RunRoom->deactivatedInstances, i);
        i->SetDeactivated(true);
    }

    // An instance made this step that waits for activation: in no list but the activation list.
    CInstance* MakeWaiting(int id, int objectIndex) {
        auto* i = new CInstance(0, 0, id, objectIndex, false);
        g_InstanceIdTable->Insert(id, i);
        ActivationList->Add(i);
        return i;
    }

    double Hp(CInstance* i) {
        RValue* v = i->GetSlot(hpSlot);
        return RValue_Kind(v) == VALUE_REAL ? v->val : -1;
    }
    void SetHp(CInstance* i, double d) {
        RValue* v = i->GetSlot(hpSlot);
        RValue_Free(v);
        *v = RValue_MakeReal(d);
    }

    int hpSlot = 0;
};

}  // namespace worldtest
