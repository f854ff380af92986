#pragma once
// What the mole's nest and the brick hopper share when they burst: the breaking sound, then four
// shards flying off from points along the top edge, each thrown its own way.
#include <array>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace breaking {

struct Piece {
    double dx;         // from x; every piece starts at y
    double direction;
};
using Pieces = std::array<Piece, 4>;

// snd_break, then an obj_shard per piece in order at (x + dx, y), its direction written and then
// `sprite` when it is not negative (the shard keeps its own otherwise).
inline void Burst(CInstance* self, CInstance* other, const Pieces& pieces, int sprite) {
    kit::Play(self, other, R::snd_break);
    for (const Piece& p : pieces) {
        const int shard = kit::Create(self, other, kit::Num(self, V::x) + p.dx, kit::Num(self, V::y), R::obj_shard);
        kit::SetOf(shard, V::direction, p.direction);
        if (sprite >= 0) kit::SetOf(shard, V::sprite_index, sprite);
    }
}

}  // namespace breaking
