// The player's picture: on whole pixels across, facing its way, inverted while the star makes it
// flash. A flash shader that failed to build leaves the plain picture, never an error.
#include "kit/Kit_Draw.h"
#include "player/Player.h"

namespace {

constexpr double kWhite = 16777215;

}  // namespace

void qvl_Object_obj_vorlo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool flash = kit::Eq(kit::Get(self, V::isflashing), 1) &&
                       kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_invert));
    if (flash) kit::Call(B::shader_set, self, other, R::sha_invert);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    kit::DrawSpriteExt(B::draw_sprite_ext, self, kit::Get(self, V::sprite_index).Real(), kit::Get(self, V::image_index).Real(),
                       x, kit::Get(self, V::y).Real(), kit::Get(self, V::direct).Real(), 1, 0, kWhite,
                       kit::Get(self, V::image_alpha).Real());
    if (flash) kit::Call(B::shader_reset, self, other);
}
