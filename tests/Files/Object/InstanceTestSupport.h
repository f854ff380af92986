#pragma once
// Shared set-up of the instance tests: fresh run-wide state per test, sprites and objects made to
// measure, and the collision options put back afterwards.
#include <gtest/gtest.h>

#include "Files/Code/RunWideTest.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Sprite/Sprite_Bounds.h"

namespace insttest {

class InstanceTest : public RunWideTest {
protected:
    void TearDown() override {
        g_CollisionTree = false;
        g_CollisionRounding = false;
        g_LayersInUse = false;
        RunWideTest::TearDown();
    }
};

// A sprite of width x height with its box {left, top, right, bottom} and origin.
inline void MakeSprite(int index, int left, int top, int right, int bottom, int xo, int yo, int frames = 1,
                       bool precise = false) {
    SpriteBounds b{};
    b.left = left;
    b.top = top;
    b.right = right;
    b.bottom = bottom;
    b.xorigin = xo;
    b.yorigin = yo;
    b.width = right + 1;
    b.height = bottom + 1;
    b.frameCount = frames;
    b.precise = precise;
    SpriteBounds_Set(index, b);
}

inline CObject* MakeObject(int index, int sprite = -1, int depth = 0, uint32_t flags = 0x12, CObject* parent = nullptr) {
    auto* o = new CObject(index);
    o->spriteIndex = sprite;
    o->depth = depth;
    o->flags = flags;
    o->parent = parent;
    if (parent) o->parentIndex = parent->index;
    Object_Insert(o);
    return o;
}

template <typename T>
int CountOf(const SLinkedList<T>& list, const T* item) {
    int n = 0;
    for (auto* node = list.first; node; node = node->next)
        if (node->item == item) ++n;
    return n;
}

}  // namespace insttest
