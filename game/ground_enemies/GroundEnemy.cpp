#include "ground_enemies/GroundEnemy.h"

namespace ground {

constexpr double kWhite = 0xFFFFFF;

int Spawn(CInstance* self, CInstance* other, double x, double y, int object) {
    return kit::Call(B::instance_create, self, other, x, y, object).Int();
}

void Vanish(CInstance* self, CInstance* other) { kit::Call(B::instance_destroy, self, other); }

void FacingDraw(CInstance* self, CInstance* other) {
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x,
              kit::Get(self, V::y), kit::Get(self, V::direct), 1, 0, kWhite, 1);
}

}  // namespace ground
