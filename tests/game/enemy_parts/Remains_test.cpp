// The remains of defeated enemies, each made as its creators make it: the falling bodies, the
// segmented enemy's resting body, the flattened walker and the carried dream-world enemy.
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using PartsTest = enemykit::SectionTest;
using enemykit::Ref;

// Positions and speeds against the single-precision replay: the engine keeps speeds in double.
constexpr double kEps = 1e-4;

// A falling body in single precision: the Step caps the fall at 4, then gravity, then the move.
struct BodyFall {
    gamerig::Float32Motion m;
    void Step() {
        if (m.vspeed > 4) m.SetV(4);
        m.Step();
    }
};

// Killed bodies hop and then fall, stomped ones drop from rest; the fall never exceeds 4 a step,
// the position follows the replay, and the body goes in the first step that starts with its
// flipped box wholly below the room, at once when it is made there.
TEST_F(PartsTest, FallingBodiesFollowTheReplayAndLeaveBelowTheRoom) {
    ASSERT_NE(Build(enemykit::Flat()), nullptr);
    const double roomHeight = rig.Num(nullptr, "room_height");
    struct Row {
        const char* what;
        int object;
        double y;
        double vspeed;  // after its Create
    };
    const Row rows[] = {
        {"killed", R::obj_enemy_dead, 100, -6},
        {"stomped", R::obj_enemy_stomped, 100, 0},
        {"killed below the room", R::obj_enemy_dead, roomHeight + 17, -6},
        {"stomped below the room", R::obj_enemy_stomped, roomHeight + 17, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* made = enemykit::Spawn(rig, row.object, 100, row.y, [&](CInstance* i) {
            rig.Set(i, "sprite_index", R::spr_pudro);
            rig.Set(i, "image_index", 1);
        });
        const Ref ref(made);
        CInstance* body = made;
        EXPECT_EQ(rig.Num(body, "vspeed"), row.vspeed);
        EXPECT_EQ(rig.Num(body, "image_yscale"), -1);
        EXPECT_EQ(rig.Num(body, "image_speed"), 0);
        EXPECT_EQ(rig.Num(body, "bbox_bottom"), row.y - 1) << "the box is flipped above y";
        BodyFall replay;
        replay.m.x = 100;
        replay.m.y = static_cast<float>(row.y);
        replay.m.SetV(row.vspeed);
        replay.m.gravity = 0.2f;
        bool gone = false;
        double top = row.y;
        int steps = 0;
        for (; steps < 200 && !gone; ++steps) {
            const bool below = rig.Num(body, "bbox_top") > roomHeight;
            rig.Step();
            gone = !Alive(ref);
            ASSERT_EQ(gone, below) << "step " << steps + 1;
            if (gone) break;
            replay.Step();
            top = std::min<double>(top, body->y);
            ASSERT_NEAR(body->x, replay.m.x, kEps);
            ASSERT_NEAR(body->y, replay.m.y, kEps) << "step " << steps + 1;
            ASSERT_NEAR(rig.Num(body, "vspeed"), replay.m.vspeed, kEps);
            ASSERT_LE(rig.Num(body, "vspeed"), 4.2 + 1e-6) << "capped at 4 before the gravity of the step";
            ASSERT_EQ(body->image_index, 1) << "the body does not animate";
        }
        EXPECT_TRUE(gone);
        if (row.y < roomHeight) {
            EXPECT_EQ(top < row.y, row.vspeed < 0) << "a killed body hops first";
        }
        if (row.y > roomHeight) {
            EXPECT_EQ(steps, 0) << "gone in its first step";
        }
    }
}

// The segmented enemy's body: its creator's count decides how many segments fall, one every 8
// steps; each falls from the resting body's unrounded point with the kill sprite and scale, at
// frame 0 and still, hopping as a killed body does; the body itself shows the kill sprite mirrored
// from its first step and goes in the step of its last release.
TEST_F(PartsTest, SegmentedBodyReleasesItsCountOneEveryEightSteps) {
    ASSERT_NE(Build(enemykit::Flat()), nullptr);
    const double x = 100.5, y = 80.25;
    struct Row {
        int count;
        std::vector<int> steps;
    };
    const Row rows[] = {{4, {8, 16, 24, 32}}, {1, {8}}, {0, {8}}, {-3, {8}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        const Ref rest = enemykit::Spawn(rig, R::obj_enemy_multidead, x, y, [&](CInstance* i) {
            rig.Set(i, "killsprite", R::spr_shell);
            rig.Set(i, "killxscale", -1);
            rig.Set(i, "count", row.count);
        });
        std::vector<int> released;
        int goneAt = -1;
        for (int step = 1; step <= 40 && goneAt < 0; ++step) {
            const int mark = enemykit::Mark(rig);
            rig.Step();
            if (!Alive(rest)) goneAt = step;
            else {
                EXPECT_EQ(Live(rest)->sprite_index, R::spr_shell) << step;
                EXPECT_EQ(Live(rest)->image_xscale, -1) << step;
                EXPECT_EQ(Live(rest)->image_yscale, -1) << step;
            }
            for (const Made& m : enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead")) {
                released.push_back(step);
                // Made in the alarm phase: its own Step and the motion ran in the same frame.
                gamerig::Float32Motion hop;
                hop.x = static_cast<float>(x);
                hop.y = static_cast<float>(y);
                hop.SetV(-6);
                hop.gravity = 0.2f;
                hop.Step();
                EXPECT_EQ(m.x, hop.x);
                EXPECT_NEAR(m.y, hop.y, kEps);
                EXPECT_NEAR(m.vspeed, hop.vspeed, kEps);
                EXPECT_EQ(m.sprite, R::spr_shell);
                EXPECT_EQ(m.xscale, -1);
                EXPECT_EQ(m.yscale, -1);
                EXPECT_EQ(m.frame, 0);
                EXPECT_EQ(rig.Num(m.instance, "image_speed"), 0);
            }
        }
        EXPECT_EQ(released, row.steps);
        EXPECT_EQ(goneAt, row.steps.back());
    }
}

// The flattened walker falls under the shared physics, lands with its box on the floor's top and
// is gone in step 30 wherever it was made; a creator's sprite and facing stay.
TEST_F(PartsTest, FlattenedWalkerLandsAndLiesThirtySteps) {
    ASSERT_NE(Build(enemykit::Flat()), nullptr);
    struct Row {
        const char* what;
        double y;
        bool written;
    };
    for (const Row& row : {Row{"40 px above the floor", 136, false}, Row{"on the floor", 176, false},
                           Row{"in the air, the creator's look", 136, true}}) {
        SCOPED_TRACE(row.what);
        CInstance* flat = enemykit::Spawn(rig, R::obj_stomped, 48, row.y, [&](CInstance* i) {
            if (!row.written) return;
            rig.Set(i, "sprite_index", R::spr_pudro);
            rig.Set(i, "image_xscale", -1);
        });
        enemykit::Trace trace{{flat}, {"y", "vspeed", "gravity", "bbox_bottom"}};
        trace.Step(rig, 29);
        ASSERT_TRUE(Alive(Ref(flat))) << trace.Table();
        EXPECT_EQ(rig.Num(flat, "bbox_bottom"), 191) << trace.Table();
        EXPECT_EQ(rig.Num(flat, "vspeed"), 0) << trace.Table();
        EXPECT_EQ(flat->sprite_index, row.written ? R::spr_pudro : R::spr_pudro_sq);
        EXPECT_EQ(flat->image_xscale, row.written ? -1 : 1);
        if (row.y < 176) {
            const std::string t = trace.Table();
            EXPECT_NE(trace.rows[2].find(" 0.25 "), std::string::npos) << "still falling with gravity 0.25\n" << t;
        }
        const Ref ref(flat);
        rig.Step();
        EXPECT_FALSE(Alive(ref)) << trace.Table();
    }
}

// The pulled-up dream-world enemy, made as the dream-world parent's pick-up makes it, rides upside
// down where the carry parent keeps such an item, animating; thrown by a press of the control key,
// it flies through a wall and is gone once out of the view.
TEST_F(PartsTest, CarriedDreamWorldEnemyRidesUpsideDownAndFliesThroughWalls) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[11][4] = 'P';
    for (int r = 4; r < 12; ++r) rows[r][5] = '#';
    ASSERT_NE(Build(rows), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Step(5);
    rig.Set(player, "disablecontrols", 0);
    rig.Set(player, "direct", 1);
    CInstance* carried = enemykit::Spawn(rig, R::obj_vegenemy, player->x, player->y + 11, [&](CInstance* i) {
        rig.Set(i, "sprite_index", R::spr_pudro);
        rig.Set(i, "image_index", 1);
        rig.Set(player, "holding", 1);
    });
    rig.Step(4);
    const double small = kit::Eq(kit::GetGlobal(V::powerup), 0) ? 10 : 0;
    EXPECT_EQ(rig.Num(carried, "held"), 0);
    EXPECT_EQ(rig.Num(carried, "image_yscale"), -1);
    EXPECT_NEAR(rig.Num(carried, "image_speed"), 0.15, kEps);
    EXPECT_EQ(carried->x, player->x - 8);
    // Not moved by its height: the flipped body stands on the carry point and reaches up from it.
    EXPECT_EQ(carried->y, player->y + 11 + small);
    EXPECT_EQ(rig.Num(carried, "bbox_bottom"), player->y + 11 + small - 1) << carried->y;
    EXPECT_EQ(rig.Num(carried, "bbox_top"), player->y + 11 + small - 16) << carried->y;
    EXPECT_EQ(rig.Num(player, "holding"), 1);
    EXPECT_NE(carried->image_index, 1) << "it animates";

    rig.Press(17);
    rig.Step();
    rig.Release(17);
    EXPECT_EQ(rig.Num(carried, "held"), 1);
    const Ref ref(carried);
    bool beyondWall = false;
    for (int k = 0; k < 120 && Alive(ref); ++k) {
        rig.Step();
        if (CInstance* c = Live(ref)) beyondWall |= rig.Num(c, "bbox_left") > 5 * 16 + 15;
    }
    EXPECT_TRUE(beyondWall);
    EXPECT_FALSE(Alive(ref));
}

}  // namespace
