#pragma once
// The instance collision system's entry points that instances call when they move, change shape or
// go away, with its two instance lists. The tree and the collision phase come with the collision
// system itself; until then there is no tree to update.
#include <cstdint>

#include "Object/Instance_Link.h"

class CInstance;

// Tree mode (options flag 0x4000000, or layers in use) and rounding with it (flag 0x8000000, or
// layers in use). Without the tree nothing is queued.
extern bool g_CollisionTree;
extern bool g_CollisionRounding;

// Instances that must query the tree this step, and those whose tree entry must be brought up to date.
extern InstanceLinkList g_CollisionCheckList;
extern InstanceLinkList g_CollisionUpdateList;

// Puts the instance at the front of the update list and of the check list.
void Collision_MarkMoved(CInstance* instance);
// Puts the instance at the front of the check list.
void Collision_QueueCheck(CInstance* instance);
// Moves the instance's tree entry from the old box {left, top, right, bottom} to its current box.
void Collision_TreeUpdateInstance(CInstance* instance, const int32_t oldBox[4]);
// Takes the instance out of the tree and both lists.
void Collision_RemoveInstance(CInstance* instance);
// Every instance leaves both lists (room end, game end).
void Collision_ResetTree();
