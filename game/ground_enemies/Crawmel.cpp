// The crawmel: a head leading four body segments (obj_crawmel_body) along its path. Each segment
// keeps a fixed distance behind the head; when the head turns, the segments walk on to the turning
// point and turn there, one after another. The first stomp (on the head or a segment) knocks the
// flower off and angers the whole crawmel: twice as fast, and every 50 steps it turns toward the
// player. A kill takes head and segments together. Walking, walls, the vertical move and contact
// are the parents'.
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr int kSegments = 4;
// Per segment: its distance behind the head, its first frame (the walk ripples along the body)
// and its depth (each behind the one nearer the head).
constexpr double kOffset[kSegments] = {10, 18, 26, 34};
constexpr double kFirstFrame[kSegments] = {0, 1, 2, 1};
constexpr int kChase = 50;  // steps between the angry head's looks for the player
constexpr double kCalmImage = 0.15, kMadImage = 0.3;

kit::Value Segment(CInstance* self, int i) { return kit::Get(self, V::mybody, i); }

// Runs `f` on each segment still there (one fallen out of the room is skipped).
template <class F> void EachSegment(CInstance* self, CInstance* other, F&& f) {
    for (int i = 0; i < kSegments; ++i) {
        const kit::Value seg = Segment(self, i);
        if (kit::Cond(kit::Call(B::instance_exists, self, other, seg))) f(i, seg.Int());
    }
}

void WakeSegments(CInstance* self, CInstance* other) {
    for (int i = 0; i < kSegments; ++i) kit::Call(B::instance_activate_object, self, other, Segment(self, i));
}

bool PlayerExists(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
}

}  // namespace

void qvl_Object_obj_crawmel_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 5);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::alarm, 2, 10);
    kit::Set(self, V::image_speed, kCalmImage);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::prevhspeed, 0);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (int i = 0; i < kSegments; ++i) kit::Set(self, V::mybody, kit::Create(self, other, x, y, R::obj_crawmel_body), i);
    const kit::Value id = kit::Get(self, V::id);
    for (int i = 0; i < kSegments; ++i) {
        const int seg = Segment(self, i).Int();
        kit::SetOf(seg, V::parent, id);
        kit::SetOf(seg, V::offset, kOffset[i]);
        kit::SetOf(seg, V::image_index, kFirstFrame[i]);
        kit::SetOf(seg, V::depth, i + 1);
    }
}

// The segments go with the head, awake or asleep.
void qvl_Object_obj_crawmel_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int i = 0; i < kSegments; ++i) {
        const kit::Value seg = Segment(self, i);
        kit::Call(B::instance_activate_object, self, other, seg);
        kit::With(self, other, seg.Int(), [&] { kit::Destroy(self, other); });
    }
}

// The start of the walk, passed on to the segments.
void qvl_Object_obj_crawmel_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 15);
}

// Angry: turns toward a player behind it at exactly 1 px a step; without a player, looks again
// next step. A player level with it never turns it.
void qvl_Object_obj_crawmel_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!PlayerExists(self, other)) {
        kit::Set(self, V::alarm, 1, 0);
        return;
    }
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x), x = kit::Get(self, V::x), h = kit::Get(self, V::hspeed);
    double turn = 0;
    if (kit::Lt(px, x) && kit::Gt(h, 0)) turn = -1;
    else if (kit::Gt(px, x) && kit::Lt(h, 0)) turn = 1;
    if (turn == 0) {
        kit::Set(self, V::alarm, kChase, 0);
        return;
    }
    kit::Set(self, V::hspeed, turn);
    kit::EventUser(self, other, 15);
}

// Segments the culling put to sleep are woken before the alarms run, so a crawmel partly in the
// view keeps all its parts going.
void qvl_Object_obj_crawmel_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WakeSegments(self, other);
}

// Any change of speed over the whole step (the look-ahead, a wall, a ledge) goes to the segments;
// two turns in one step cancel.
void qvl_Object_obj_crawmel_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 6);
    if (kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed))) kit::EventUser(self, other, 15);
}

// Killed: the head falls as it looks, the segments fall one by one from the same point, and the
// Destroy takes the living segments.
void qvl_Object_obj_crawmel_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16).Real();
    const kit::Value sprite = kit::Get(self, V::sprite_index), direct = kit::Get(self, V::direct);
    remains::DeadBody(self, other, x, y, sprite.Int(), kit::Num(self, V::image_index), direct.Real());
    const int rest = kit::Create(self, other, x, y, R::obj_enemy_multidead);
    kit::SetOf(rest, V::killsprite, kit::Eq(sprite, R::spr_crawmel_mad) ? R::spr_crawmel_madbody : R::spr_crawmel_body);
    kit::SetOf(rest, V::killxscale, direct);
    kit::SetOf(rest, V::count, kSegments);
    kit::Destroy(self, other);
}

// Stomped (the parent scores nothing for stomp 5): the first stomp scores once, drops the flower
// and angers head and segments; later ones only sound.
void qvl_Object_obj_crawmel_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 1)) {
        kit::Play(self, other, R::snd_stomp);
        return;
    }
    kit::CallScript(qvl_Script_scr_musicalscale, self, other, kit::GetOf(R::obj_vorlo, V::id), kit::Get(self, V::id), 1);
    const double direct = kit::Num(self, V::direct);
    const int flower = kit::Create(self, other, kit::Num(self, V::x) - 4 * direct, kit::Num(self, V::y) + 16, R::obj_enemy_dead);
    kit::SetOf(flower, V::sprite_index, R::spr_crawmel_flower);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::sprite_index, R::spr_crawmel_mad);
    kit::Set(self, V::image_speed, kMadImage);
    kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) * 2);
    EachSegment(self, other, [&](int, int seg) {
        kit::SetOf(seg, V::ready, 1);
        kit::SetOf(seg, V::sprite_index, R::spr_crawmel_madbody);
        kit::SetOf(seg, V::image_speed, kMadImage);
        kit::SetOf(seg, V::hspeed, kit::NumOf(seg, V::hspeed) * 2);
    });
    kit::Set(self, V::alarm, kChase, 0);
}

// Look-ahead: another enemy within two steps' walk ahead turns the head back, unless a crawmel
// segment is there too (its own body after a turn, or another crawmel's).
void qvl_Object_obj_crawmel_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double h = kit::Num(self, V::hspeed);
    const double l = kit::Num(self, V::bbox_left), t = kit::Num(self, V::bbox_top), r = kit::Num(self, V::bbox_right),
                 b = kit::Num(self, V::bbox_bottom);
    double from, to;
    if (kit::Gt(h, 0)) {
        from = r;
        to = r + 2 * h;
    } else if (kit::Lt(h, 0)) {
        from = l + 2 * h;
        to = l;
    } else {
        return;
    }
    const auto found = [&](int object, int notme) {
        return kit::Ne(kit::Call(B::collision_rectangle, self, other, from, t, to, b, object, 0, notme), kit::kNoone);
    };
    if (found(R::obj_enemyparent, 1) && !found(R::obj_crawmel_body, 0)) kit::Set(self, V::hspeed, -h);
}

// A turn passed on: each segment walks on to the turning point (the time the head takes to walk
// its distance) and then takes the new way; a turn still pending is replaced. Angry, the head also
// looks for the player again 50 steps on.
void qvl_Object_obj_crawmel_Other_25(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = kit::Gt(kit::Get(self, V::hspeed), 0) ? 1 : -1;
    kit::Set(self, V::direct, direct);
    const bool calm = kit::Eq(kit::Get(self, V::ready), 0);
    EachSegment(self, other, [&](int i, int seg) { kit::SetOf(seg, V::alarm, calm ? 2 * kOffset[i] : kOffset[i], 0); });
    if (!calm) kit::Set(self, V::alarm, kChase, 0);
    EachSegment(self, other, [&](int, int seg) { kit::SetOf(seg, V::nextdirect, direct); });
}

void qvl_Object_obj_crawmel_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
