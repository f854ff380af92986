#include "world_enemies/DreamWorld.h"

namespace dream {

namespace {
constexpr double kHalfWidth = 8;        // from x to the 16-px body's left edge
constexpr double kBigHalfWidth = 16;
constexpr int kWalkStart = 2;
constexpr int kFirstHop = 50, kHopEvery = 100;
constexpr double kSmallHop = -3, kBigHop = -5, kSmallHops = 2;  // a big hop once the count passes 2
}  // namespace

void Write(CInstance* self, const Setup& setup) {
    kit::Set(self, V::hardness, setup.hardness);
    kit::Set(self, V::stomp, setup.stomp);
    if (setup.isheavy) kit::Set(self, V::isheavy, *setup.isheavy);
    kit::Set(self, V::direct, setup.direct);
    if (setup.walks) kit::Set(self, V::alarm, kWalkStart, 10);
    kit::Set(self, V::image_speed, setup.imageSpeed);
}

int HeadPlatform(CInstance* self, CInstance* other, bool big) {
    const double left = kit::Num(self, V::x) - (big ? kBigHalfWidth : kHalfWidth);
    const int top = kit::Create(self, other, left, kit::Num(self, V::y), R::obj_solidtop);
    kit::Set(self, V::mytop, top);
    if (big) kit::SetOf(top, V::image_xscale, 2);
    else kit::SetOf(top, V::image_yscale, 0.5);
    return top;
}

void Start(CInstance* self, CInstance* other, const Setup& setup, bool big) {
    Write(self, setup);
    HeadPlatform(self, other, big);
}

void StepTurningAtLedges(CInstance* self, CInstance* other) {
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 6);
}

void HopStart(CInstance* self) {
    kit::Set(self, V::alarm, kFirstHop, 0);
    kit::Set(self, V::hopcount, 0);
}

void Hop(CInstance* self, bool airFrame) {
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    const kit::Value count = kit::Get(self, V::hopcount);
    if (kit::Gt(count, kSmallHops)) {
        kit::Set(self, V::vspeed, kBigHop);
        kit::Set(self, V::hopcount, 0);
    } else {
        kit::Set(self, V::vspeed, kSmallHop);
        kit::Set(self, V::hopcount, count.Real() + 1);
    }
    if (airFrame) kit::Set(self, V::image_index, 1);
    kit::Set(self, V::alarm, kHopEvery, 0);
}

void StandAndFace(CInstance* self, CInstance* other) {
    kit::EventInherited(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::image_index, 0);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    kit::Set(self, V::direct, kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? 1 : -1);
}

}  // namespace dream
