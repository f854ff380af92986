// The net crawlers. They move only by their own speed (no gravity, no walls, no bumping), over
// anything climbable: nets, vines and rope pieces alike, since all are obj_climb.
// - The climber crawls one way until its whole box is off the net, stops showing its turn for 10
//   steps, passes through the net to the other side and crawls back; the edge test waits another 10
//   alarm counts so that it is back on the net first. Behind the net (depth 10: between the front
//   tiles at 9 and the background at 12) only the player's punch through the net reaches it.
// - The net spark does the same without changing its look; it cannot be stomped on either side.
// - The red kind turns back one pixel before the edge and never leaves the net.
// - The hyper kind steers toward the player over the net and bounces off its edges.
#include "level_runtime/Parents.h"

namespace {

constexpr double kCrawl = 0.75;
constexpr double kHyper = 1.5, kSteer = 0.05;
constexpr double kStop = 10, kBack = 10;   // the turn's stop, then the crawl back before the edge test
constexpr double kFront = 0, kBehind = 10;  // depths either side of the net
constexpr double kAnim = 0.15;

enum Way { kDown = 0, kRight = 1, kUp = 2, kLeft = 3 };

bool Meets(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), object));
}

// Exactly one speed component for the way `ready` says; anything unknown crawls left.
void CrawlAlong(CInstance* self, const kit::Value& ready) {
    if (kit::Eq(ready, kDown)) kit::Set(self, V::vspeed, kCrawl);
    else if (kit::Eq(ready, kRight)) kit::Set(self, V::hspeed, kCrawl);
    else if (kit::Eq(ready, kUp)) kit::Set(self, V::vspeed, -kCrawl);
    else kit::Set(self, V::hspeed, -kCrawl);
}

// Nothing climbable at the point: the edge of the net lies there.
bool OffNetAt(CInstance* self, CInstance* other, double x, double y) {
    return kit::Eq(kit::Call(B::collision_point, self, other, x, y, R::obj_climb, 0, 0), kit::kNoone);
}

// The red and hyper kinds' bounce: the middle of the leading side probed 1 px outside the box, one
// reversal a step at most, sideways first.
void Bounce(CInstance* self, CInstance* other, double speed) {
    const parents::Box b = parents::BoxOf(self);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const kit::Value h = kit::Get(self, V::hspeed), v = kit::Get(self, V::vspeed);
    if (kit::Lt(h, 0) && OffNetAt(self, other, b.l - 1, y + 8)) kit::Set(self, V::hspeed, speed);
    else if (kit::Gt(h, 0) && OffNetAt(self, other, b.r + 1, y + 8)) kit::Set(self, V::hspeed, -speed);
    else if (kit::Lt(v, 0) && OffNetAt(self, other, x + 8, b.t - 1)) kit::Set(self, V::vspeed, speed);
    else if (kit::Gt(v, 0) && OffNetAt(self, other, x + 8, b.b + 1)) kit::Set(self, V::vspeed, -speed);
}

// The shell the player sees fall: at the crawler's box, upside down, wearing the kind's shell.
void Remains(CInstance* self, CInstance* other, int object, int shell) {
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const kit::Value y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16);
    kit::SetOf(kit::Create(self, other, x.Real(), y.Real(), object), V::sprite_index, shell);
    kit::Destroy(self, other);
}

// The direction code by the grid: down, right, up or left.
void NetDirectionCode(CInstance* self, CInstance* other) {
    const auto snapped = [&](double h, double v) { return kit::Cond(kit::Call(B::place_snapped, self, other, h, v)); };
    // (32, 16) also holds wherever (32, 32) does: the order decides.
    const int way = snapped(32, 32) ? kDown : snapped(32, 16) ? kRight : snapped(16, 32) ? kUp : kLeft;
    kit::Set(self, V::ready, way);
}

// The markers the box touches override the code (up, down, right, left: the first found), then the
// crawl starts.
void NetRoomStart(CInstance* self, CInstance* other) {
    const std::pair<int, int> markers[] = {{R::obj_up, kUp}, {R::obj_down, kDown}, {R::obj_right, kRight}, {R::obj_left, kLeft}};
    for (const auto& [marker, way] : markers)
        if (Meets(self, other, marker)) {
            kit::Set(self, V::ready, way);
            break;
        }
    CrawlAlong(self, kit::Get(self, V::ready));
}

// The climber's, red kind's and spark's start: the way by the grid, the contact class, animating;
// the two that turn through the net with their edge test armed.
void CrawlerStart(CInstance* self, CInstance* other, double hardness, double stomp, bool turns) {
    NetDirectionCode(self, other);
    kit::Set(self, V::hardness, hardness);
    kit::Set(self, V::stomp, stomp);
    kit::Set(self, V::image_speed, kAnim);
    if (turns) kit::Set(self, V::turnaround, 0);
}

// The climber and the spark, once the whole box is off every climbable cell: stopped, the turn due.
bool NetEdgeReached(CInstance* self, CInstance* other) {
    if (!kit::Eq(kit::Get(self, V::turnaround), 0) || Meets(self, other, R::obj_climb)) return false;
    kit::Set(self, V::turnaround, 1);
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::alarm, kStop, 0);
    return true;
}

// Through the net to the other side (the climber changing its look), and back the way it came; the
// edge test waits until alarm 1. On the front the spark is stomp 1, not the 2 it was created with:
// a spin jump in a shoe destroys it.
void NetTurnBack(CInstance* self, bool climber) {
    const bool front = kit::Eq(kit::Get(self, V::depth), kFront);
    kit::Set(self, V::depth, front ? kBehind : kFront);
    kit::Set(self, V::hardness, front ? 100 : climber ? 0 : 1);
    kit::Set(self, V::stomp, front ? -1 : climber ? 0 : 1);
    if (climber) {
        kit::Set(self, V::sprite_index, front ? R::spr_netkrenno2 : R::spr_netkrenno);
        kit::Set(self, V::image_speed, kAnim);
    }
    const kit::Value ready = kit::Get(self, V::ready);
    // Tested in this order, the first match only: the reversed way's speed.
    const std::pair<int, int> reverse[] = {{kUp, kDown}, {kLeft, kRight}, {kDown, kUp}, {kRight, kLeft}};
    for (const auto& [from, to] : reverse)
        if (kit::Eq(ready, from)) {
            kit::Set(self, V::ready, to);
            CrawlAlong(self, to);
            break;
        }
    kit::Set(self, V::alarm, kBack, 1);
}

}  // namespace

// ---- The climber ----

void qvl_Object_obj_netkrenno_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CrawlerStart(self, other, 0, 0, true);
}

void qvl_Object_obj_netkrenno_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NetRoomStart(self, other);
}

// Off the net: the turning picture, still, facing down or left (frame 0) or up or right (1). Then,
// on the back side, a punch through the net while the two boxes overlap.
void qvl_Object_obj_netkrenno_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (NetEdgeReached(self, other)) {
        kit::Set(self, V::image_speed, 0);
        kit::Set(self, V::sprite_index, R::spr_netkrennoturn);
        const kit::Value ready = kit::Get(self, V::ready);
        kit::Set(self, V::image_index, kit::Eq(ready, kDown) || kit::Eq(ready, kLeft) ? 0 : 1);
    }
    if (!kit::Eq(kit::Get(self, V::stomp), -1) || !Meets(self, other, R::obj_vorlo) ||
        !kit::Eq(kit::GetOf(R::obj_vorlo, V::netsmack), 1))
        return;
    parents::Combo(self, other, kit::NumOf(R::obj_vorlo, V::id), kit::Num(self, V::id), 1);
    kit::EventUser(self, other, 0);
}

void qvl_Object_obj_netkrenno_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    NetTurnBack(self, true);
}

void qvl_Object_obj_netkrenno_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::turnaround, 0);
}

void qvl_Object_obj_netkrenno_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_dead, R::spr_shell);
}

void qvl_Object_obj_netkrenno_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_stomped, R::spr_shell);
}

void qvl_Object_obj_netkrenno_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// ---- The red kind ----

void qvl_Object_obj_netkrenno_red_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CrawlerStart(self, other, 0, 0, false);
}

void qvl_Object_obj_netkrenno_red_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NetRoomStart(self, other);
}

void qvl_Object_obj_netkrenno_red_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Bounce(self, other, kCrawl);
}

void qvl_Object_obj_netkrenno_red_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_dead, R::spr_shell_red);
}

void qvl_Object_obj_netkrenno_red_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_stomped, R::spr_shell_red);
}

// ---- The hyper kind: at rest until there is a player to steer toward ----

void qvl_Object_obj_netkrenno_hyper_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
}

// After a bounce, 0.05 a step toward the player on each axis (an equal x or y counts as left or
// up), each held within 1.5; the legs move with the speed.
void qvl_Object_obj_netkrenno_hyper_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Bounce(self, other, kHyper);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const auto steer = [&](const CompiledVariable& speed, const CompiledVariable& pos) {
            const double s = kit::Num(self, speed) + (kit::Gt(kit::GetOf(R::obj_vorlo, pos), kit::Get(self, pos)) ? kSteer : -kSteer);
            kit::Set(self, speed, s);
            const kit::Value now = kit::Get(self, speed);
            if (kit::Gt(now, kHyper)) kit::Set(self, speed, kHyper);
            else if (kit::Lt(now, -kHyper)) kit::Set(self, speed, -kHyper);
        };
        steer(V::hspeed, V::x);
        steer(V::vspeed, V::y);
    }
    kit::Set(self, V::image_speed, kit::Num(self, V::speed) / 4);
}

void qvl_Object_obj_netkrenno_hyper_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_dead, R::spr_shell_hyper);
}

void qvl_Object_obj_netkrenno_hyper_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_stomped, R::spr_shell_hyper);
}

// ---- The net spark: the climber's crawl and turn, its own look all the way, never stompable ----

void qvl_Object_obj_netspark_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CrawlerStart(self, other, 1, 2, true);
}

void qvl_Object_obj_netspark_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NetRoomStart(self, other);
}

void qvl_Object_obj_netspark_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NetEdgeReached(self, other);
}

void qvl_Object_obj_netspark_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    NetTurnBack(self, false);
}

void qvl_Object_obj_netspark_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::turnaround, 0);
}

void qvl_Object_obj_netspark_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}
