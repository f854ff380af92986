// The engine flames, made as the jets make them (nothing written): the phases of one flame step by
// step, the box of each kind's start and running sprite found with point probes, a jump and a spin
// onto a burning flame, and a flame off view going out on time.
#include <algorithm>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class EngineFlamesTest : public enemykit::SectionTest {
protected:
    void Section(int width = 24) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    int Flames(size_t from) const {
        const std::vector<std::string> played = rig.PlayedSince(from);
        return static_cast<int>(std::count(played.begin(), played.end(), "snd_flames"));
    }
};

// At half a frame a step the three-frame start sprite ends after 6 steps and the two-frame running
// sprite every 4: lit at step 6, told at 100, dying at the end of the cycle under way (102), gone
// 6 steps later.
constexpr int kBurning = 6, kTold = 100, kDying = 102, kGone = 108;

TEST_F(EngineFlamesTest, FlaresBurnsDiesDownAndGoesOnTime) {
    Section();
    CInstance* flame = enemykit::Spawn(rig, R::obj_engines, 200, 100);
    const Ref ref(flame);
    EXPECT_EQ(rig.Num(flame, "hardness"), 99);
    EXPECT_EQ(rig.Num(flame, "stomp"), 2);
    EXPECT_EQ(rig.Num(flame, "image_speed"), 0.5);
    const size_t from = rig.Log().size();
    for (int step = 1; step < kGone; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        rig.Step();
        ASSERT_TRUE(Alive(ref));
        const int ready = step < kBurning ? 0 : step < kTold ? 1 : step < kDying ? 2 : 3;
        EXPECT_EQ(rig.Num(flame, "ready"), ready);
        EXPECT_EQ(flame->sprite_index, ready == 1 || ready == 2 ? R::spr_engine : R::spr_engine_start);
        EXPECT_EQ(flame->x, 200) << "it never moves";
        EXPECT_EQ(flame->y, 100);
        EXPECT_EQ(Flames(from), step >= kBurning ? 1 : 0);
    }
    rig.Step();
    EXPECT_FALSE(Alive(ref));
}

// Each kind reaches from its jet its own way: the start sprite's box is the 8-px core (across 4 to
// 11) over its 32 px, the running sprite's the 48 px at 1 to 14 across; nothing on the jet's other
// side. Probed with collision_point after each swap.
TEST_F(EngineFlamesTest, EachKindsBoxAfterEachSwap) {
    Section();
    struct Kind {
        const char* what;
        int object, start, running;
        int ax, ay, cx, cy;  // the room step per pixel along the flame and across it
        double ox, oy;       // the room offset of the flame's first pixel from the jet
    };
    const Kind kinds[] = {
        {"left", R::obj_engines, R::spr_engine_start, R::spr_engine, -1, 0, 0, 1, -1, 0},
        {"right", R::obj_engines2, R::spr_engine2_start, R::spr_engine2, 1, 0, 0, 1, 0, 0},
        {"up", R::obj_vengines, R::spr_vengine_start, R::spr_vengine, 0, -1, 1, 0, 0, -1},
        {"down", R::obj_vengines2, R::spr_vengine2_start, R::spr_vengine2, 0, 1, 1, 0, 0, 0},
    };
    struct Probe {
        int along, across;
        bool start, running;  // inside the start box, the running box
    };
    const Probe probes[] = {
        {16, 4, true, true},  {16, 3, false, true},  {16, 11, true, true},  {16, 12, false, true},
        {31, 8, true, true},  {32, 8, false, true},  {47, 8, false, true},  {48, 8, false, false},
        {40, 1, false, true}, {40, 0, false, false}, {40, 14, false, true}, {40, 15, false, false},
        {0, 8, true, true},   {-1, 8, false, false},
    };
    const double jx = 192, jy = 96;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        CInstance* flame = enemykit::Spawn(rig, k.object, jx, jy);
        for (const bool running : {false, true, false}) {
            SCOPED_TRACE(running ? "running" : "start");
            EXPECT_EQ(flame->sprite_index, running ? k.running : k.start);
            for (const Probe& p : probes) {
                const double px = jx + k.ox + p.along * k.ax + p.across * k.cx;
                const double py = jy + k.oy + p.along * k.ay + p.across * k.cy;
                const kit::Value found = kit::Call(B::collision_point, flame, flame, px, py, k.object, 0, 0);
                EXPECT_EQ(kit::Ne(found, kit::kNoone), running ? p.running : p.start)
                    << "along " << p.along << ", across " << p.across << " at (" << px << ", " << py << ")";
            }
            enemykit::PerformUser(flame, flame, 15);
        }
        Remove(flame);
    }
}

// A player dropping onto a burning flame is hurt once it is in: its first touch, from above, does
// nothing (a stomp, which this flame refuses), the next, deeper, hurts. A spin from above bounces
// off (the player's own step ends a spin the still player did not jump, so that touch is direct).
TEST_F(EngineFlamesTest, AJumpOntoABurningFlameHurtsASpinBounces) {
    Section();
    const Ref flame(enemykit::Spawn(rig, R::obj_engines2, 160, 128));
    rig.Step(kBurning);
    ASSERT_EQ(Live(flame)->sprite_index, R::spr_engine2);
    const double top = rig.Num(Live(flame), "bbox_top");
    // Its feet 2 px over the flame's top, dropping at 2 px a step.
    const auto above = [&] {
        rig.Set(player, "x", 184);
        rig.Set(player, "y", 100);
        rig.Set(player, "y", 100 + top - 2 - rig.Num(player, "bbox_bottom"));
        rig.Set(player, "vspeed", 2);
    };
    above();
    rig.ClearUserEvents();
    int touches = 0;
    for (int step = 0; step < 20 && !UserEvents("ue 0 " + PlayerTag()); ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
        touches += rig.Num(player, "bbox_bottom") >= top;
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 1u);
    EXPECT_GE(touches, 2) << "the touches from above did nothing";
    EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 0u);

    above();
    rig.Set(player, "y", player->y + 3);
    rig.Set(player, "stompstyle", 1);
    rig.ClearUserEvents();
    const size_t from = rig.Log().size();
    enemykit::PerformCollision(Live(flame), player);
    EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 1u);
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
    const std::vector<std::string> played = rig.PlayedSince(from);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_stomp"), 1);
    EXPECT_TRUE(Alive(flame));
}

// The jets' flames are never culled: one far off view burns and goes out on time.
TEST_F(EngineFlamesTest, AFlameOffViewGoesOutOnTime) {
    Section(80);
    CInstance* flame = enemykit::Spawn(rig, R::obj_vengines2, 1000, 96);
    const Ref ref(flame);
    rig.Step(kTold);
    ASSERT_TRUE(Alive(ref)) << "awake though far off view";
    EXPECT_EQ(rig.Num(flame, "ready"), 2);
    rig.Step(kGone - kTold - 1);
    EXPECT_TRUE(Alive(ref));
    rig.Step();
    EXPECT_FALSE(Alive(ref));
}

}  // namespace
