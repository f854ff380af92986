// The bullets and cannon shots, each made as its launcher makes it: the side each one takes from
// where the player stands, the draw (depth and mirroring), the homing turn against its replay, the
// cannonball's aim, the cannon bomb's walk, fuse and blast, and the end off view.
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using enemykit::Ref;

constexpr double kEps = 1e-4;

class BulletsTest : public enemykit::SectionTest {
protected:
    // The flat section with the player standing near its middle, or with no player at all.
    void Section(bool withPlayer, int width = 24) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[11][12] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        if (withPlayer) return;
        // The section always starts with a player: take it away.
        for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Destroy(p, p);
        rig.Step();
        player = nullptr;
    }
    // The draw_sprite_ext lines of one step, in the order they were drawn.
    std::vector<std::string> DrawsOfStep() {
        const size_t from = rig.Log().size();
        rig.Step();
        std::vector<std::string> out;
        for (size_t i = from; i < rig.Log().size(); ++i)
            if (rig.Log()[i].find("call draw_sprite_ext(") != std::string::npos) out.push_back(rig.Log()[i]);
        return out;
    }
};

enum class Kind { kBullet, kSide, kHoming, kLarge };
struct KindOf {
    Kind kind;
    int object;
    const char* name;
};
constexpr KindOf kKinds[] = {{Kind::kBullet, R::obj_bullet, "bullet"},
                             {Kind::kSide, R::obj_bullet_side, "side bullet"},
                             {Kind::kHoming, R::obj_bullet_homing, "homing bullet"},
                             {Kind::kLarge, R::obj_largeball, "large ball"}};

// Where the player stands against the shot: on the shot's axis (x, or y for the side bullet) at
// `offset` from it.
struct Placement {
    const char* what;
    double offset;
    bool towards;  // the shot goes right (the side bullet: up)
};

void ExpectStart(gamerig::GameRig& rig, const KindOf& k, CInstance* shot, bool towards,
                 const std::vector<Made>& made, double x, double y) {
    const double way = towards ? 1 : -1;
    EXPECT_EQ(rig.Num(shot, "hardness"), 1);
    EXPECT_EQ(rig.Num(shot, "stomp"), 0);
    const std::vector<Made> smoke = enemykit::Of(made, "obj_smoke");
    switch (k.kind) {
        case Kind::kSide:
            EXPECT_EQ(rig.Num(shot, "direct"), way);
            EXPECT_EQ(rig.Num(shot, "vspeed"), -1.5 * way);
            EXPECT_EQ(rig.Num(shot, "hspeed"), 0);
            EXPECT_EQ(rig.Num(shot, "alarm", 0), 12);
            break;
        case Kind::kLarge:
            EXPECT_EQ(rig.Num(shot, "direct"), 1) << "the large ball is never mirrored";
            EXPECT_EQ(rig.Num(shot, "hspeed"), 1.5 * way);
            EXPECT_EQ(rig.Num(shot, "alarm", 0), 24);
            ASSERT_EQ(smoke.size(), 2u);
            for (int s = 0; s < 2; ++s) {
                EXPECT_EQ(smoke[s].x, towards ? x + 24 : x - 8);
                EXPECT_EQ(smoke[s].y, y + 16 * s);
            }
            break;
        default:
            EXPECT_EQ(rig.Num(shot, "direct"), way);
            EXPECT_EQ(rig.Num(shot, "hspeed"), 1.5 * way);
            EXPECT_EQ(rig.Num(shot, "vspeed"), 0);
            EXPECT_EQ(rig.Num(shot, "alarm", 0), 12);
            EXPECT_NEAR(rig.Num(shot, "image_speed"), k.kind == Kind::kHoming ? 0.15 : 0, 1e-6);
    }
    if (k.kind != Kind::kLarge) {
        EXPECT_TRUE(smoke.empty());
    }
}

// Every kind against the player at, a hair beside, left of and right of its line (above and below
// for the side bullet): equal within the epsilon counts as right (as above).
TEST_F(BulletsTest, EachKindTakesThePlayersSideAtCreation) {
    Section(true);
    const double x = 160, y = 96;
    const Placement placements[] = {
        {"player on the line", 0, true},
        {"player a hair before the line", -1e-6, true},
        {"player beyond the line", 40, true},
        {"player before the line", -40, false},
    };
    for (const KindOf& k : kKinds)
        for (const Placement& p : placements) {
            SCOPED_TRACE(std::string(k.name) + ", " + p.what);
            if (k.kind == Kind::kSide) {
                // Above is toward smaller y: a player "beyond" stands above the bullet.
                rig.Set(player, "x", 300);
                rig.Set(player, "y", y - p.offset);
            } else {
                rig.Set(player, "x", x + p.offset);
                rig.Set(player, "y", 160);
            }
            const int mark = enemykit::Mark(rig);
            CInstance* shot = enemykit::Spawn(rig, k.object, x, y);
            const std::vector<Made> made = enemykit::Inventory(rig, mark);
            ExpectStart(rig, k, shot, p.towards, made, x, y);
            Remove(shot);
            for (const Made& m : made) Remove(m.instance);
        }
}

TEST_F(BulletsTest, WithNoPlayerEveryKindGoesLeftOrDown) {
    Section(false);
    enemykit::PlaceView(rig, 0, 0);
    const double x = 160, y = 96;
    for (const KindOf& k : kKinds) {
        SCOPED_TRACE(k.name);
        const int mark = enemykit::Mark(rig);
        CInstance* shot = enemykit::Spawn(rig, k.object, x, y);
        ExpectStart(rig, k, shot, false, enemykit::Inventory(rig, mark), x, y);
    }
    // Without a player the homing bullet keeps its speed.
    CInstance* homing = rig.Instances(R::obj_bullet_homing).at(0);
    rig.Step(10);
    EXPECT_EQ(rig.Num(homing, "hspeed"), -1.5);
    EXPECT_EQ(rig.Num(homing, "direct"), -1);
}

// A bullet comes out from behind its launcher's front tiles: drawn before anything at depth 9 up to
// step 11, after it from step 12 (its alarm armed in the Create). A marker at depth 9 (a bomb
// standing on the floor) shows the order.
TEST_F(BulletsTest, BulletIsDrawnBehindTheTilesForTwelveSteps) {
    Section(true);
    rig.Set(player, "x", 320);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    CInstance* marker = enemykit::Spawn(rig, R::obj_cannonbomb, 64, 176);
    rig.Set(marker, "depth", 9);
    CInstance* bullet = enemykit::Spawn(rig, R::obj_bullet, 100, 96);
    const int front = enemykit::AlarmStep(0, 12, enemykit::Armed::Later);
    ASSERT_EQ(front, 12);
    for (int step = 1; step <= 14; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::vector<std::string> draws = DrawsOfStep();
        int bulletAt = -1, markerAt = -1;
        for (size_t i = 0; i < draws.size(); ++i) {
            if (draws[i].find(" obj_bullet") != std::string::npos) bulletAt = static_cast<int>(i);
            if (draws[i].find(" obj_cannonbomb") != std::string::npos) markerAt = static_cast<int>(i);
        }
        ASSERT_GE(bulletAt, 0);
        ASSERT_GE(markerAt, 0);
        EXPECT_EQ(bulletAt > markerAt, step >= front);
        EXPECT_EQ(rig.Num(bullet, "depth"), step >= front ? 0 : 10);
    }
}

// The draw: horizontal shots at round(x) + 8 - 8 * direct mirrored by direct, the side bullet at
// round(y) + 8 - 8 * direct flipped by it, so either way a shot covers its own square.
TEST_F(BulletsTest, MirroredShotsAreDrawnOverTheirOwnSquare) {
    Section(true);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    struct Row {
        const char* what;
        int object;
        double direct;
        const char* args;  // x, y, xscale, yscale
    };
    const Row rows[] = {
        {"bullet facing right", R::obj_bullet, 1, ", 100, 96.75, 1, 1, 0,"},
        {"bullet facing left", R::obj_bullet, -1, ", 116, 96.75, -1, 1, 0,"},
        {"homing bullet facing left", R::obj_bullet_homing, -1, ", 116, 96.75, -1, 1, 0,"},
        {"large ball", R::obj_largeball, 1, ", 100, 96.75, 1, 1, 0,"},
        {"side bullet going up", R::obj_bullet_side, 1, ", 100.25, 97, 1, 1, 0,"},
        {"side bullet going down", R::obj_bullet_side, -1, ", 100.25, 113, 1, -1, 0,"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* shot = enemykit::Spawn(rig, row.object, row.object == R::obj_bullet_side ? 100.25 : 100.4, 96.75);
        rig.Set(shot, "direct", row.direct);
        const size_t from = rig.Log().size();
        enemykit::Perform(shot, shot, 8 /* draw */, 0);
        ASSERT_EQ(rig.Log().size(), from + 1);
        EXPECT_NE(rig.Log()[from].find(row.args), std::string::npos) << rig.Log()[from];
        Remove(shot);
    }
}

// The player passes behind a homing bullet flying right at full speed: the bullet faces it at once,
// slows by 0.05 a step, stands after 30 steps and reaches full speed the other way after 60, never
// beyond; x per step as the single-precision replay. A player at exactly its x changes nothing.
TEST_F(BulletsTest, HomingBulletTurnsTowardThePlayerAsItsReplay) {
    Section(true);
    rig.Set(player, "x", 300);
    CInstance* homing = enemykit::Spawn(rig, R::obj_bullet_homing, 200, 64);
    ASSERT_EQ(rig.Num(homing, "hspeed"), 1.5);
    rig.Set(player, "x", 100);
    gamerig::Float32Motion m;
    m.x = 200;
    m.SetH(1.5);
    for (int step = 1; step <= 70; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        m.AddH(-0.05);
        if (m.hspeed < -1.5 - 1e-5) m.SetH(-1.5);
        m.Move();
        rig.Step();
        ASSERT_EQ(rig.Num(homing, "direct"), -1);
        ASSERT_NEAR(rig.Num(homing, "hspeed"), m.hspeed, kEps);
        ASSERT_NEAR(homing->x, m.x, kEps);
        if (step == 30) {
            EXPECT_NEAR(rig.Num(homing, "hspeed"), 0, kEps);
        }
        if (step >= 60) {
            EXPECT_NEAR(rig.Num(homing, "hspeed"), -1.5, kEps);
        }
    }
    EXPECT_GE(rig.Num(homing, "hspeed"), -1.5 - kEps);
    // Level with the player: speed and facing stay as they are.
    rig.Set(homing, "hspeed", 0.5);
    rig.Set(homing, "direct", 1);
    for (int step = 0; step < 5; ++step) {
        rig.Set(player, "x", homing->x);
        rig.Step();
        EXPECT_EQ(rig.Num(homing, "hspeed"), 0.5);
        EXPECT_EQ(rig.Num(homing, "direct"), 1);
    }
}

// The creator's aim is the flight; a ball nobody aimed flies right.
TEST_F(BulletsTest, CannonballFliesAlongTheDirectionItsCreatorWrites) {
    Section(true);
    CInstance* aimed = enemykit::Spawn(rig, R::obj_cannonball, 200, 120, [&](CInstance* i) { rig.Set(i, "direction", 135); });
    CInstance* plain = enemykit::Spawn(rig, R::obj_cannonball, 100, 40);
    EXPECT_EQ(rig.Num(aimed, "hardness"), 1);
    EXPECT_EQ(rig.Num(aimed, "stomp"), 0);
    EXPECT_EQ(rig.Num(aimed, "image_speed"), 0);
    gamerig::Float32Motion m;
    m.x = 200;
    m.y = 120;
    m.SetSpeed(1.5);
    m.SetDirection(135);
    for (int step = 1; step <= 40; ++step) {
        m.Move();
        rig.Step();
        ASSERT_NEAR(aimed->x, m.x, kEps) << "step " << step;
        ASSERT_NEAR(aimed->y, m.y, kEps) << "step " << step;
    }
    EXPECT_EQ(plain->x, 100 + 1.5 * 40);
    EXPECT_EQ(plain->y, 40);
}

// Made wholly more than 16 px outside the view, every flying shot is gone in its first step; the
// bomb has no such test (it sleeps with the culled enemies instead).
TEST_F(BulletsTest, FlyingShotsEndInTheirFirstStepOffView) {
    Section(true, 60);
    enemykit::PlaceView(rig, 0, 0);
    const double edge = rig.Num(nullptr, "view_wview", 0) + 16;
    for (const int object : {R::obj_bullet, R::obj_bullet_side, R::obj_bullet_homing, R::obj_largeball, R::obj_cannonball}) {
        SCOPED_TRACE(object);
        const Ref far(enemykit::Spawn(rig, object, edge + 1, 96));
        // Its box's left edge on the limit itself: not yet beyond it.
        const Ref near(enemykit::Spawn(rig, object, edge, 96, [&](CInstance* i) {
            rig.Set(i, "hspeed", 0);
            rig.Set(i, "vspeed", 0);
        }));
        rig.Step();
        EXPECT_FALSE(Alive(far));
        EXPECT_TRUE(Alive(near));
        Remove(near);
    }
}

// As the bomb cannon fires it: it arcs, lands and walks; its fuse is lit at step 150 (standing,
// fizzing) and it blasts 49 steps later (the fuse's count says 50; armed in an earlier alarm, it
// loses a step), centred on its box.
TEST_F(BulletsTest, CannonBombArcsWalksThenBlasts) {
    Section(true, 30);
    rig.Set(player, "x", 440);
    const double cx = 300, cy = 176;
    CInstance* bomb = enemykit::Spawn(rig, R::obj_cannonbomb, cx + 8, cy - 17, [&](CInstance* i) {
        rig.Set(i, "vspeed", -4);
        rig.Set(i, "hspeed", -1);
    });
    const Ref ref(bomb);
    const int lit = enemykit::AlarmStep(0, 150, enemykit::Armed::Later);
    const int blast = enemykit::AlarmStep(lit, 50, enemykit::Armed::ThisStep);
    ASSERT_EQ(blast, 199);
    double top = cy - 17;
    for (int step = 1; step < lit; ++step) {
        rig.Step();
        top = std::min(top, static_cast<double>(bomb->y));
    }
    EXPECT_LT(top, cy - 17 - 20) << "it rose before falling";
    EXPECT_EQ(bomb->y, 176) << "it landed on the floor";
    EXPECT_EQ(rig.Num(bomb, "hspeed"), -1) << "and walks";
    EXPECT_LT(bomb->x, cx - 100);
    EXPECT_EQ(rig.Num(bomb, "direct"), -1);
    rig.Step();
    EXPECT_EQ(rig.Num(bomb, "hspeed"), 0);
    EXPECT_EQ(bomb->sprite_index, R::spr_cannonbomb2);
    EXPECT_EQ(rig.Num(bomb, "image_speed"), 0.5);
    const double x = bomb->x, y = bomb->y;
    rig.Step(blast - lit - 1);
    ASSERT_TRUE(Alive(ref));
    EXPECT_EQ(bomb->x, x);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    const std::vector<Made> blasts = enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion");
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0].x, x - 8);
    EXPECT_EQ(blasts[0].y, y);
}

// Lit in the air it stops going sideways but falls on until it lands, and blasts on time; stomped
// while lit it leaves its stomped body and never blasts.
TEST_F(BulletsTest, CannonBombLitInTheAirFallsAndAStompedOneNeverBlasts) {
    Section(true, 30);
    rig.Set(player, "x", 440);
    CInstance* high = enemykit::Spawn(rig, R::obj_cannonbomb, 200, 80, [&](CInstance* i) { rig.Set(i, "hspeed", 1); });
    rig.Set(high, "alarm", 3, 0);  // a fuse lit early, while it is still high up
    CInstance* stomped = enemykit::Spawn(rig, R::obj_cannonbomb, 100, 176);
    rig.Set(stomped, "alarm", 3, 0);
    const Ref highRef(high), stompedRef(stomped);
    rig.Step(3);
    const double x = high->x;
    EXPECT_NEAR(rig.Num(high, "hspeed"), 0, 1e-6);
    EXPECT_LT(high->y, 120);
    EXPECT_EQ(stomped->sprite_index, R::spr_cannonbomb2);
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(stomped, player, 1);
    EXPECT_FALSE(Alive(stompedRef));
    const std::vector<Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_stomped");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].sprite, R::spr_cannonbomb2);
    const int blast = enemykit::AlarmStep(3, 50, enemykit::Armed::ThisStep);
    rig.Step(blast - 4);
    ASSERT_TRUE(Alive(highRef));
    EXPECT_EQ(high->y, 176) << "it fell until it landed";
    EXPECT_NEAR(high->x, x, 1e-4);
    rig.Step();
    EXPECT_FALSE(Alive(highRef));
    const std::vector<Made> blasts = enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion");
    ASSERT_EQ(blasts.size(), 1u) << "the stomped bomb left no blast";
    EXPECT_NEAR(blasts[0].x, x - 8, 1e-4);
}

// Beyond 32 px outside the view a bomb sleeps, its fuse with it; back in view it goes on where it
// stopped.
TEST_F(BulletsTest, CannonBombFarOutOfViewStandsStillFuseIncluded) {
    Section(true, 60);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* bomb = enemykit::Spawn(rig, R::obj_cannonbomb, 600, 176, [&](CInstance* i) { rig.Set(i, "hspeed", -1); });
    const int mark = enemykit::Mark(rig);
    rig.Step(2);
    ASSERT_TRUE(rig.Instances(R::obj_cannonbomb).empty()) << "asleep";
    const double x = bomb->x;
    const double fuse = rig.Num(bomb, "alarm", 0);
    rig.Step(300);
    EXPECT_EQ(bomb->x, x);
    EXPECT_EQ(rig.Num(bomb, "alarm", 0), fuse);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion").empty());
    enemykit::PlaceView(rig, 480, 0);
    rig.Step(2);
    ASSERT_EQ(rig.Instances(R::obj_cannonbomb).size(), 1u) << "awake again";
    EXPECT_LT(rig.Num(bomb, "alarm", 0), fuse);
    EXPECT_GT(rig.Num(bomb, "alarm", 0), fuse - 3);
}

}  // namespace
