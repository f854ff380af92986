// Gray blocks: each kind waits for its own attack and then breaks through the parent's user event
// 0; everything else meets a wall. Most kinds let a bump sound come before the break.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kPowerCrown = 24;   // `global.powerup` of the crown form
constexpr double kShoeMount = 2;     // `global.pallik` while riding in a shoe
constexpr double kLookAhead = 2.5;   // steps of a mover's speed looked ahead

void Break(CInstance* self, CInstance* other) { kit::EventUser(self, other, 0); }
void BumpAndBreak(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_bump);
    Break(self, other);
}

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}

// collision_rectangle over the box grown by `grow` on every side.
bool Near(CInstance* self, CInstance* other, double grow, int object) {
    const Box b = BoxOf(self);
    return Rect(self, other, b.l - grow, b.t - grow, b.r + grow, b.b + grow, object, false);
}

// Whether `mover`, `kLookAhead` steps of its motion earlier, would have met the block.
bool ComingInto(CInstance* self, CInstance* other, int mover) {
    const double dx = kit::GetOf(mover, V::hspeed).Real(), dy = kit::GetOf(mover, V::vspeed).Real();
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Num(self, V::x) - kLookAhead * dx,
                               kit::Num(self, V::y) - kLookAhead * dy, mover));
}

// A fire shot ends itself (its own sound and puff) before the block breaks.
void Scorched(CInstance* self, CInstance* other) {
    UserOf(self, other, kit::kOther, 0);
    Break(self, other);
}

}  // namespace

// ---- Flower block: fire shots ----

static_assert(R::obj_fireball == 381);
static_assert(R::obj_iceball == 384);
static_assert(R::obj_superball == 385);
static_assert(R::obj_zenkfire == 454);
void qvl_Object_obj_flowerblock_Collision_381(CInstance* self, CInstance* other) { QVL_TRACE(); Scorched(self, other); }
void qvl_Object_obj_flowerblock_Collision_384(CInstance* self, CInstance* other) { QVL_TRACE(); Scorched(self, other); }
void qvl_Object_obj_flowerblock_Collision_385(CInstance* self, CInstance* other) { QVL_TRACE(); Scorched(self, other); }
void qvl_Object_obj_flowerblock_Collision_454(CInstance* self, CInstance* other) { QVL_TRACE(); Scorched(self, other); }
// The pyre ball burns through and flies on.
static_assert(R::obj_pyreball == 389);
void qvl_Object_obj_flowerblock_Collision_389(CInstance* self, CInstance* other) { QVL_TRACE(); Break(self, other); }

// ---- Hammer, boomerang and leaf blocks: the thrown or spun attack ----

static_assert(R::obj_hammer == 382);
static_assert(R::obj_zenkhammer == 453);
static_assert(R::obj_boomerang_b == 387);
static_assert(R::obj_boomerang == 455);
static_assert(R::obj_spinner == 340);
void qvl_Object_obj_hammerblock_Collision_382(CInstance* self, CInstance* other) { QVL_TRACE(); BumpAndBreak(self, other); }
void qvl_Object_obj_hammerblock_Collision_453(CInstance* self, CInstance* other) { QVL_TRACE(); BumpAndBreak(self, other); }
void qvl_Object_obj_boomerangblock_Collision_387(CInstance* self, CInstance* other) { QVL_TRACE(); BumpAndBreak(self, other); }
void qvl_Object_obj_boomerangblock_Collision_455(CInstance* self, CInstance* other) { QVL_TRACE(); BumpAndBreak(self, other); }
void qvl_Object_obj_leafblock_Collision_340(CInstance* self, CInstance* other) { QVL_TRACE(); BumpAndBreak(self, other); }

// ---- Star block: the invincible player's touch ----

void qvl_Object_obj_starblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Near(self, other, 2, R::obj_invincibility)) BumpAndBreak(self, other);
}

// ---- Bomb block: a blast, and only a blast itself (not something made from it) ----

static_assert(R::obj_explosion == 495);
void qvl_Object_obj_bombblock_Collision_495(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(other, V::object_index), R::obj_explosion)) BumpAndBreak(self, other);
}

// ---- Shell block: a bumper with a sliding shell right beside the block ----

static_assert(R::obj_blockbumper == 501);
void qvl_Object_obj_shellblock_Collision_501(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const Box b = BoxOf(self);
    const kit::Value shell = Find(self, other, b.l - 4, b.t, b.r + 4, b.b, R::obj_shell, false);
    if (kit::Eq(shell, kit::kNoone)) return;
    if (kit::Ne(kit::GetOf(shell.Int(), V::hspeed), 0)) Break(self, other);
}

// ---- Switch block: the player's touch while the P-switch time runs ----

void qvl_Object_obj_switchblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Near(self, other, 1, R::obj_vorlo) || !Exists(self, other, R::obj_levelmanager)) return;
    if (kit::Eq(kit::GetOf(R::obj_levelmanager, V::switchon), 1)) BumpAndBreak(self, other);
}

// ---- Shoe block: the player riding a shoe comes down on it and is thrown up ----

void qvl_Object_obj_pellodblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::GetGlobal(V::pallik), kShoeMount) || !Exists(self, other, R::obj_vorlo)) return;
    if (!kit::Gt(kit::GetOf(R::obj_vorlo, V::vspeed), 0) || !ComingInto(self, other, R::obj_vorlo)) return;
    UserOf(self, other, R::obj_vorlo, 1);
    BumpAndBreak(self, other);
}

// ---- Female block: the crown form, or the boss that wears one ----

void qvl_Object_obj_femaleblock_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::GetGlobal(V::powerup), kPowerCrown) && Exists(self, other, R::obj_vorlo) &&
        ComingInto(self, other, R::obj_vorlo)) {
        BumpAndBreak(self, other);
        return;
    }
    if (Exists(self, other, R::obj_lisquet) && ComingInto(self, other, R::obj_lisquet)) BumpAndBreak(self, other);
}
