// The platform wheel: a hub drawn turning behind four circling platforms, each with a fire-spitting
// rider. The wheel itself is no boss; its riders are, so the fight ends when the last rider falls.
#include "bosses/BossRule.h"

namespace {

constexpr double kRadius = 48;
constexpr double kRiderRise = 32;  // a rider stands this far above its platform
constexpr double kTurn = 0.8;      // the drawn wheel's turn a step, a little slower than the platforms'

}  // namespace

// Every platform exists before the first rider: a rider finds its platform below itself in its own
// Create. Each platform is set off along the clockwise tangent at its place.
void qvl_Object_obj_malgrix_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    struct Seat {
        double dx, dy, direction;  // direction < 0: the platform's own
    };
    static constexpr Seat kSeats[] = {{0, -kRadius, -1}, {-kRadius, 0, 90}, {kRadius, 0, 270}, {0, kRadius, 180}};
    for (const Seat& s : kSeats) {
        const int platform = kit::Create(self, other, x + s.dx, y + s.dy, R::obj_malgrix_platform);
        if (s.direction >= 0) kit::SetOf(platform, V::direction, s.direction);
    }
    for (const Seat& s : kSeats) kit::Create(self, other, x + s.dx, y + s.dy - kRiderRise, R::obj_malgrix_enemy);
}

// The angle grows without bound, as the drawing takes any angle.
void qvl_Object_obj_malgrix_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_angle, kit::Num(self, V::image_angle) - kTurn);
}
