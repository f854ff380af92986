#pragma once
// What the question-block kinds share: the solid that stands in for a block, the return to rest,
// an item rising out of a block, and a hidden or flying block turning into a question block that is
// already in its bump.
#include "level_runtime/Parents.h"

namespace blocks {

constexpr double kEmpty = -1;   // `sprout` of a block (or cell) that holds one coin

// The block's companion solid at its spot, `xscale` × `yscale` cells, kept in `mysolid`.
void MakeSolid(CInstance* self, CInstance* other, double xscale = 1, double yscale = 1);
// The end of a hop: still, back at the start height.
void Rest(CInstance* self);
// An item sprout at (x, y) wearing the item constant's sprite; the sprout's id.
int SproutItem(CInstance* self, CInstance* other, double x, double y, const kit::Value& item);
// Replaces the block by an `object` question block (obj_block or obj_block_triple) at (x, y), already
// bumped and holding the block's contents (a triple's cells copied one by one); its bump runs at
// once, so an empty one throws its coin now. The block is destroyed; the new block's id.
int BecomeBumped(CInstance* self, CInstance* other, int object, double x, double y);

}  // namespace blocks
