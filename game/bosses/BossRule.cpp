#include "bosses/BossRule.h"

namespace bosses {

bool NoBossLeft(CInstance* self, CInstance* other) {
    return !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_bossparent)) &&
           !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_classicgrothmar));
}

}  // namespace bosses
