#pragma once
// Scenes for the collision system's tests: objects with collision handlers (from an OBJT chunk),
// 16 x 16 box sprites, and instances placed in the room at given positions.
#include "Files/Object/EventTestSupport.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Object/Object_Class.h"
#include "Run/Run_Collision.h"
#include "Sprite/Sprite_Registry.h"

namespace collisiontest {

using namespace eventtest;

class CollisionTest : public EventTest {
protected:
    void TearDown() override {
        Collision_Release();
        g_CollisionTree = false;
        g_CollisionRounding = false;
        EventTest::TearDown();
    }

    // A 16 x 16 box sprite with its origin at the top left.
    int BoxSprite(int size = 16) { return Sprite_AddRecord(NewBoxSprite(size, size)); }

    // Loads the objects, gives each the sprite and builds the event lists.
    void Objects(const std::vector<zkdata::ObjectEntry>& objects, int sprite) {
        ASSERT_TRUE(LoadObjects(objects));
        for (int k = 0; k < static_cast<int>(objects.size()); ++k) Object_Lookup(k)->spriteIndex = sprite;
        Object_RebuildEventLists();
    }

    // An instance of the object at (x, y) in the room, its previous place the same, and in the tree.
    CInstance* At(int objectIndex, float x, float y) {
        CInstance* i = Make(nextId_++, objectIndex);
        i->SetPosition(x, y);
        i->xprevious = x;
        i->yprevious = y;
        i->ComputeBoundingBox(false);
        Collision_AddInstance(i);
        return i;
    }

    int nextId_ = 100001;
};

}  // namespace collisiontest
