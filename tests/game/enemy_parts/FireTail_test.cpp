// The fire biter's tail, made as the biter makes it (its Create builds the chain, its Begin Step
// wakes culled flames, its Destroy removes them): the following rule checked step by step against
// the state before the step (start straight at the leader's x + 8, turn at most 8 degrees, rest on
// overlap or without a leader, copy the leader's facing only while following), the draw, and the
// tail with the level controller's culling.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kEps = 1e-3;

// The angle from a to b the short way round, in degrees (0 to 180).
double AngleBetween(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

double Aim(double x, double y, double tx, double ty) {
    double d = std::atan2(-(ty - y), tx - x) * 180 / 3.14159265358979323846;
    return d < 0 ? d + 360 : d;
}

class TailTest : public enemykit::SectionTest {
protected:
    // A flat section, the player at `playerColumn`, the view at the top left, and a biter held at
    // (x, y): its flight never starts.
    CInstance* Biter(double x, double y, int playerColumn = 20) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][playerColumn] = 'P';
        if (!Build(rows) || !player) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        CInstance* b = enemykit::Spawn(rig, R::obj_firemawgrit, x, y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 0); });
        for (int i = 0; i < 4; ++i) tail[i] = Ref(R::obj_firemawgrit_tail, static_cast<int>(rig.Num(b, "mytail", i)));
        biter = Ref(b);
        return b;
    }

    struct State {
        bool alive;
        double x, y, speed, direction, direct, l, t, r, b;
    };
    State Read(Ref ref) const {
        CInstance* i = Live(ref);
        if (!i) return {false, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        return {true, i->x, i->y, rig.Num(i, "speed"), rig.Num(i, "direction"), rig.Num(i, "direct"),
                rig.Num(i, "bbox_left"), rig.Num(i, "bbox_top"), rig.Num(i, "bbox_right"), rig.Num(i, "bbox_bottom")};
    }
    static bool Overlap(const State& a, const State& b) { return a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b; }
    Ref Leader(int i) const { return i == 0 ? biter : tail[i - 1]; }

    // One step, every segment checked against the rule on the state before it. How many segments
    // were following.
    int CheckedStep(const char* when) {
        State before[4], leaders[4];
        for (int i = 0; i < 4; ++i) {
            before[i] = Read(tail[i]);
            leaders[i] = Read(Leader(i));
        }
        rig.Step();
        int following = 0;
        for (int i = 0; i < 4; ++i) {
            const State& s = before[i];
            const State& lead = leaders[i];
            const State now = Read(tail[i]);
            if (!s.alive) continue;
            SCOPED_TRACE(std::string(when) + ", flame " + std::to_string(i) + ", step " + std::to_string(rig.StepNumber()));
            EXPECT_TRUE(now.alive);
            if (!lead.alive || Overlap(s, lead)) {
                EXPECT_EQ(now.speed, 0);
                EXPECT_EQ(now.x, s.x);
                EXPECT_EQ(now.y, s.y);
                EXPECT_EQ(now.direction, s.direction) << "the heading kept";
                EXPECT_EQ(now.direct, s.direct) << "the facing kept";
                continue;
            }
            ++following;
            const double aim = Aim(s.x, s.y, lead.x + 8, lead.y);
            EXPECT_EQ(now.speed, 1);
            EXPECT_NEAR(std::hypot(now.x - s.x, now.y - s.y), 1, kEps);
            EXPECT_NEAR(now.x - s.x, std::cos(now.direction * 3.14159265358979323846 / 180), kEps) << "moved along its heading";
            if (s.speed == 0) {
                EXPECT_LT(AngleBetween(now.direction, aim), kEps) << "set off straight at the leader";
            } else {
                EXPECT_LE(AngleBetween(now.direction, s.direction), 8 + kEps);
                EXPECT_LE(AngleBetween(now.direction, aim), AngleBetween(s.direction, aim) + kEps) << "turned toward the aim";
            }
            EXPECT_EQ(now.direct, Read(Leader(i)).direct) << "the leader's facing copied";
        }
        return following;
    }

    Ref biter, tail[4];
};

// Built on one spot, nothing moves while everything overlaps. Then the biter is moved 40 px right
// and held: the first flame sets off straight right and stops on it; each flame follows its own
// leader so, and the chain bunches up behind the still biter. Moved up and left, the chain swings
// round in turns of at most 8 degrees; the biter turning to face the player turns the following
// flames' facing only. A flame whose leader vanished rests where it is.
TEST_F(TailTest, EachFlameFollowsItsLeaderByTheRule) {
    CInstance* b = Biter(96, 96);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Alive(tail[i]));
    for (int k = 0; k < 10; ++k) EXPECT_EQ(CheckedStep("built"), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Live(tail[i])->x, 104);
        EXPECT_EQ(Live(tail[i])->y, 96);
        EXPECT_EQ(rig.Num(Live(tail[i]), "direct"), -1);
    }
    EXPECT_EQ(rig.Num(b, "direct"), 1) << "the biter faces the player";

    rig.Set(b, "x", 136);
    EXPECT_EQ(CheckedStep("moved right"), 1);
    EXPECT_EQ(rig.Num(Live(tail[0]), "direction"), 0);
    EXPECT_EQ(Live(tail[0])->x, 105);
    int k = 1, quiet = 0;
    for (; k < 200 && quiet < 10; ++k) quiet = CheckedStep("moved right") == 0 ? quiet + 1 : 0;
    ASSERT_EQ(quiet, 10) << "the chain came to rest";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.Num(Live(tail[i]), "direct"), 1) << "flame " << i;
        EXPECT_TRUE(Overlap(Read(tail[i]), Read(Leader(i)))) << "bunched up, flame " << i;
    }

    // Up and left, the player moved to the left half way: the chain swings round after it.
    rig.Set(b, "x", 40);
    rig.Set(b, "y", 40);
    int most = 0;
    for (int s = 0; s < 60; ++s) {
        if (s == 30) rig.Set(player, "x", 8);
        most = std::max(most, CheckedStep("moved up and left"));
    }
    EXPECT_EQ(most, 4) << "all four were under way";
    EXPECT_EQ(rig.Num(b, "direct"), -1);

    // The second flame gone (not by the biter): the third rests where it is from then on.
    Remove(tail[1]);
    const State rest = Read(tail[2]);
    for (int s = 0; s < 40; ++s) CheckedStep("second flame gone");
    EXPECT_EQ(Read(tail[2]).x, rest.x);
    EXPECT_EQ(Read(tail[2]).y, rest.y);
}

// A flame whose leader is an instance that has no facing of its own (a bare block here, made
// without any `direct`): it follows it all the same, faces right and is drawn so, and the game goes
// on. A leader whose facing is no number counts as facing right too.
TEST_F(TailTest, ALeaderWithoutAFacingCountsAsFacingRight) {
    ASSERT_NE(Biter(96, 96), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    CInstance* block = rig.Create(R::obj_solid, 200, 40);
    ASSERT_FALSE(kit::Get(block, V::direct).IsNumber()) << "made without a facing";
    CInstance* f = enemykit::Spawn(rig, R::obj_firemawgrit_tail, 160, 40, [&](CInstance* i) {
        rig.Set(i, "parent", kit::Value(static_cast<double>(block->id)));
    });
    const Ref flame(f);
    ASSERT_EQ(rig.Num(f, "direct"), -1) << "as made";
    const size_t line = rig.Log().size();
    for (int k = 0; k < 5; ++k) rig.Step();
    ASSERT_TRUE(Alive(flame));
    EXPECT_EQ(Logged(0, ": dialog "), 0u) << "the game went on";
    EXPECT_EQ(rig.Num(f, "speed"), 1) << "following";
    EXPECT_GT(f->x, 160) << "toward the block";
    EXPECT_EQ(rig.Num(f, "direct"), 1);
    size_t drawnRight = 0;
    const std::string own = "draw_sprite_ext(" + std::to_string(R::spr_fireball) + ", ";
    for (size_t i = line; i < rig.Log().size(); ++i)
        if (rig.Log()[i].find(own) != std::string::npos && rig.Log()[i].find(", 1, 1, 0, ") != std::string::npos) ++drawnRight;
    EXPECT_GE(drawnRight, 4u) << "drawn facing right";

    kit::Set(block, V::direct, kit::Value("left"));
    rig.Set(f, "direct", -1);
    rig.Step();
    EXPECT_EQ(Logged(0, ": dialog "), 0u);
    EXPECT_EQ(rig.Num(f, "direct"), 1) << "a facing that is no number";
    kit::Set(block, V::direct, kit::Value(-1.0));
    rig.Step();
    EXPECT_EQ(rig.Num(f, "direct"), -1) << "a leader's own facing is copied";
}

// Drawn as the fireball's frame at (round(x), y) mirrored by its facing.
TEST_F(TailTest, FlameIsDrawnAtItsRoundedXFacingItsWay) {
    ASSERT_NE(Biter(96, 96), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    CInstance* f = Live(tail[0]);
    for (const double direct : {-1.0, 1.0}) {
        rig.Set(f, "x", 100.6);
        rig.Set(f, "y", 50);
        rig.Set(f, "direct", direct);
        const size_t line = rig.Log().size();
        enemykit::Perform(f, f, 8 /* draw */, 0);
        ASSERT_GT(rig.Log().size(), line);
        char want[64];
        std::snprintf(want, sizeof want, ", 101, 50, %g, 1, 0, ", direct);
        EXPECT_NE(rig.Log().back().find(want), std::string::npos) << rig.Log().back();
        EXPECT_NE(rig.Log().back().find("draw_sprite_ext(" + std::to_string(R::spr_fireball) + ", "), std::string::npos)
            << rig.Log().back();
    }
}

// With the real controller: a biter in view whose last flame lies 200 px beyond the view's right
// edge. The flame sleeps after every end step, yet it takes its step every step (woken by the
// biter); it hurts a player it touches. The biter going in a step leaves no flame, asleep or awake.
TEST_F(TailTest, CulledFlameLivesAndDiesWithItsBiter) {
    CInstance* b = Biter(96, 96, 1);
    ASSERT_NE(b, nullptr);
    const double beyond = rig.Num(nullptr, "view_wview", 0) + 200;
    rig.Set(Live(tail[3]), "x", beyond);
    rig.LogCalls({"instance_exists"});
    char ask[80];
    std::snprintf(ask, sizeof ask, "call instance_exists(%d) obj_firemawgrit_tail", tail[2].id);
    for (int k = 0; k < 20; ++k) {
        const size_t from = rig.Log().size();
        rig.Step();
        EXPECT_FALSE(Alive(tail[3])) << "asleep after the end step " << k;
        EXPECT_EQ(Logged(from, ask), 1u) << "awake for its step " << k;
    }

    // A flame on the player hurts it.
    CInstance* f = Live(tail[0]);
    rig.Set(f, "x", player->x);
    rig.Set(f, "y", rig.Num(player, "bbox_bottom") - 12);
    rig.Set(player, "invincible", 1);
    rig.ClearUserEvents();
    rig.Step();
    EXPECT_GE(UserEvents("ue 0 " + PlayerTag() + " by obj_firemawgrit_tail"), 1u);

    // Blown up in its alarm, after the Begin Step woke the lagging flame.
    rig.Set(b, "alarm", 1, 3);
    rig.Step();
    ASSERT_FALSE(Alive(biter));
    for (const double x : {0.0, beyond - 100}) {
        enemykit::PlaceView(rig, x, 0);
        rig.Step();
        EXPECT_TRUE(rig.Instances(R::obj_firemawgrit_tail).empty()) << "view at " << x;
    }
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Alive(tail[i]));
}

}  // namespace
