// The throwers' weapons, made as the throwers make them: the hammer's arc against the replay and its
// end below the view only, the fire's hops, walls, ice coins and the player, and the boomerang's
// timetable in the runner's alarm counts, made in a creator's alarm as its thrower makes it.
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "mechanisms/TestCreator.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kEps = 1e-4;

class WeaponsTest : public enemykit::SectionTest {
protected:
    void Start(std::vector<std::string> rows) {
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    static bool Overlap(CInstance* a, CInstance* b, const gamerig::GameRig& rig) {
        return rig.Num(a, "bbox_left") <= rig.Num(b, "bbox_right") && rig.Num(b, "bbox_left") <= rig.Num(a, "bbox_right") &&
               rig.Num(a, "bbox_top") <= rig.Num(b, "bbox_bottom") && rig.Num(b, "bbox_top") <= rig.Num(a, "bbox_bottom");
    }
    // Steps (at most `limit`) while the shot lives, the player kept able to take hits; the steps on
    // which the two overlapped after the move.
    int OverlapSteps(Ref shot, int limit) {
        int overlaps = 0;
        for (int k = 0; k < limit && Alive(shot); ++k) {
            rig.Set(player, "invincible", 1);
            rig.Step();
            if (Alive(shot) && Overlap(Live(shot), player, rig)) ++overlaps;
        }
        return overlaps;
    }
    size_t Played(size_t from, const std::string& sound) {
        size_t n = 0;
        for (const std::string& s : rig.PlayedSince(from)) n += s == sound;
        return n;
    }
    std::string Hurt(const char* by) const { return "ue 0 " + PlayerTag() + " by " + by; }
};

// Thrown either way from a thrower at (x + 8, y): the arc of the replay for 40 steps, mirrored from
// its first step when thrown left. It flies on out of the view sideways and above it, and goes in
// the first step that starts with its y below the view's bottom.
TEST_F(WeaponsTest, HammerArcsAndEndsOnlyBelowTheView) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][12] = 'P';
    Start(rows);
    const double bottom = rig.Num(nullptr, "view_hview", 0), width = rig.Num(nullptr, "view_wview", 0);
    for (const double way : {-1.0, 1.0}) {
        SCOPED_TRACE(way < 0 ? "left" : "right");
        const double x0 = way < 0 ? 40 : 344, y0 = 10;
        CInstance* hammer = enemykit::Spawn(rig, R::obj_zenkhammer, x0, y0, [&](CInstance* h) { rig.Set(h, "hspeed", 1.5 * way); });
        const Ref ref(hammer);
        EXPECT_EQ(hammer->image_xscale, 1);
        gamerig::Float32Motion m;
        m.x = static_cast<float>(x0);
        m.y = static_cast<float>(y0);
        m.SetH(1.5 * way);
        m.SetV(-4.5);
        m.gravity = 0.2f;
        bool leftSideways = false, leftUpward = false;
        int step = 0;
        for (; step < 200 && Alive(ref); ++step) {
            const float before = m.y;
            m.Step();
            rig.Step();
            if (before > bottom) break;
            ASSERT_TRUE(Alive(ref)) << "step " << step + 1;
            EXPECT_EQ(hammer->image_xscale, way < 0 ? -1 : 1) << "step " << step + 1;
            if (step < 40) {
                EXPECT_NEAR(hammer->x, m.x, kEps) << "step " << step + 1;
                EXPECT_NEAR(hammer->y, m.y, kEps) << "step " << step + 1;
            }
            leftSideways |= rig.Num(hammer, "bbox_right") < -16 || rig.Num(hammer, "bbox_left") > width + 16;
            leftUpward |= rig.Num(hammer, "bbox_bottom") < -16;
        }
        EXPECT_FALSE(Alive(ref)) << "gone in the step that started below the view";
        EXPECT_TRUE(leftSideways) << "it flew on out of the view's side before";
        EXPECT_TRUE(leftUpward) << "it flew on out of the view's top before";
    }

    // Passing up and down through the player it hurts on every step of overlap and flies on.
    const Ref through(enemykit::Spawn(rig, R::obj_zenkhammer, player->x, rig.Num(player, "bbox_bottom") + 4,
                                      [&](CInstance* h) { rig.Set(h, "hspeed", 0); }));
    rig.ClearUserEvents();
    const int overlaps = OverlapSteps(through, 60);
    EXPECT_GE(overlaps, 4);
    EXPECT_EQ(UserEvents(Hurt("obj_zenkhammer")), static_cast<size_t>(overlaps));
}

// The fire as the fire thrower writes it (hspeed ±3, the mirror): it hops at every landing and never
// rests; against a wall it goes out at once in a puff 8 px left of it with the bump; in reach of two
// ice coins one melts and the fire vanishes quietly; against a coin as a wall both happen in one
// step; on the player it hurts once and goes out; out of view it vanishes quietly.
TEST_F(WeaponsTest, FireHopsGoesOutAndMeltsOneCoin) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    for (int r = 6; r <= 11; ++r) rows[r][20] = '#';  // a wall at x 320
    Start(rows);
    const auto fire = [&](double x, double y, double way) {
        return enemykit::Spawn(rig, R::obj_zenkfire, x, y, [&](CInstance* f) {
            rig.Set(f, "hspeed", 3 * way);
            rig.Set(f, "image_xscale", way);
        });
    };

    {
        SCOPED_TRACE("hopping on the floor");
        CInstance* f = fire(40, 150, 1);
        const Ref ref(f);
        EXPECT_EQ(rig.Num(f, "bbox_right") - rig.Num(f, "bbox_left"), 7) << "the inner 8 x 8";
        int landings = 0;
        for (int k = 0; k < 80; ++k) {
            rig.Step();
            ASSERT_TRUE(Alive(ref)) << k;
            if (rig.Num(f, "gravity") == 0) {
                ++landings;
                EXPECT_EQ(rig.Num(f, "vspeed"), -2.5) << "relaunched, never at rest: step " << k;
            }
        }
        EXPECT_GE(landings, 3);
        Remove(ref);
    }
    struct Case {
        const char* name;
        double x, y, way;
        int coins;           // ice coins standing 10 px ahead (or right against it with `againstCoin`)
        bool againstCoin;
        int steps;           // the step it is gone in (0: whenever it leaves)
        bool smoke, melts;
    };
    const Case cases[] = {
        {"right against the wall", 320 - 4, 120, 1, 0, false, 1, true, false},
        {"two coins 10 px ahead", 200, 120, 1, 2, false, 3, false, true},
        {"right against a coin", 200, 120, 1, 1, true, 1, true, true},
        {"leaving the view", 370, 60, 1, 0, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double coinX = c.againstCoin ? c.x + 4 : c.x + 4 + 10;
        std::vector<Ref> coins;
        for (int i = 0; i < c.coins; ++i) coins.emplace_back(enemykit::Spawn(rig, R::obj_icecoin, coinX, c.y - 8 + 16 * i));
        const size_t log = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        CInstance* f = fire(c.x, c.y, c.way);
        const double x0 = f->x, y0 = f->y;
        const Ref ref(f);
        for (int k = 1; k < (c.steps ? c.steps : 20); ++k) {
            if (c.steps == 0 && rig.Num(f, "bbox_left") > rig.Num(nullptr, "view_wview", 0) + 16) break;
            rig.Step();
        }
        ASSERT_TRUE(Alive(ref));
        const double x = f->x, y = f->y;
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        const auto made = enemykit::Inventory(rig, mark);
        // The fire's puff, 8 px left of where it went out (a melting coin leaves its own).
        size_t puffs = 0;
        for (const auto& s : enemykit::Of(made, "obj_smoke"))
            puffs += rig.Num(s.instance, "xstart") == x - 8 && rig.Num(s.instance, "ystart") == y;
        EXPECT_EQ(puffs, c.smoke ? 1u : 0u);
        EXPECT_EQ(Played(log, "snd_bump"), c.smoke ? 1u : 0u);
        if (c.steps == 1) {
            EXPECT_TRUE(x == x0 && y == y0);
        }
        size_t melted = 0;
        for (const Ref& coin : coins) melted += !Alive(coin);
        EXPECT_EQ(melted, c.melts ? 1u : 0u);
        for (const Ref& coin : coins) Remove(coin);
    }

    {
        SCOPED_TRACE("on the player");
        const Ref ref(fire(player->x, rig.Num(player, "bbox_bottom") - 12, -1));
        rig.ClearUserEvents();
        rig.Set(player, "invincible", 1);
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        rig.Step(5);
        EXPECT_EQ(UserEvents(Hurt("obj_zenkfire")), 1u);
    }
}

class BoomerangTest : public WeaponsTest {
protected:
    // Made in the test creator's alarm 1, its thrower's phase; the creation step.
    CInstance* Throw(double x, double y, double hspeed, int* madeIn) {
        CInstance* creator = rig.Create(R::obj_test_creator, -100, -100);
        testcreator::Arm(creator, {R::obj_boomerang, x, y, [this, hspeed](CInstance* b) { rig.Set(b, "hspeed", hspeed); }});
        rig.Set(creator, "alarm", kit::Value(1), 1);
        rig.Step();
        *madeIn = rig.StepNumber();
        return testcreator::Made(creator);
    }
};

// The loop in the runner's counts: climbing until step 31, level from 32, sinking from 71, turned in
// step 86 at its farthest (129 px out), put back at its throwing height in step 101 and flying back
// level. Shifted out of the view it is gone in the next step; on the player it hurts at every step
// of overlap and flies on unchanged.
TEST_F(BoomerangTest, LoopsOnTheRunnersAlarmCounts) {
    std::vector<std::string> rows = enemykit::Flat(32);
    rows[11][1] = 'P';
    Start(rows);
    int c = 0;
    CInstance* b = Throw(100, 120, 1.5, &c);
    ASSERT_NE(b, nullptr);
    const Ref ref(b);
    EXPECT_EQ(b->x, 101.5) << "it moved in its creation step";
    EXPECT_EQ(b->image_xscale, 1);
    enemykit::Trace trace{{b}, {"x", "y", "hspeed", "vspeed"}};
    for (int k = 1; k <= 120; ++k) {
        trace.Step(rig);
        ASSERT_TRUE(Alive(ref)) << k << trace.Table();
        ASSERT_EQ(rig.StepNumber() - c, k);
        const double v = rig.Num(b, "vspeed");
        if (k <= 31) EXPECT_EQ(v, -1) << k;
        else if (k <= 70) EXPECT_EQ(v, 0) << k;
        else if (k <= 100) EXPECT_EQ(v, 1) << k;
        else EXPECT_EQ(v, 0) << k;
        EXPECT_EQ(rig.Num(b, "hspeed"), k < 86 ? 1.5 : -1.5) << k;
        if (k == 85) {
            EXPECT_EQ(b->x, 100 + 129) << "its farthest";
        }
        if (k == 100) {
            EXPECT_EQ(b->y, 120 - 2) << trace.Table();
        }
        if (k >= 101) {
            EXPECT_EQ(b->y, 120) << k;
            EXPECT_EQ(b->x, 100 + 129 - 1.5 * (k - 85)) << k;
        }
    }
    Remove(ref);

    // Left behind by the view at step 40.
    const Ref left(Throw(100, 120, 1.5, &c));
    while (rig.StepNumber() < c + 40) rig.Step();
    ASSERT_TRUE(Alive(left));
    enemykit::PlaceView(rig, 200, 0);
    rig.Step();
    EXPECT_FALSE(Alive(left));
    enemykit::PlaceView(rig, 0, 0);

    // Through the player.
    const Ref through(Throw(player->x - 40, rig.Num(player, "bbox_top") + 10, 1.5, &c));
    ASSERT_TRUE(Alive(through));
    rig.ClearUserEvents();
    const int overlaps = OverlapSteps(through, 30);
    ASSERT_TRUE(Alive(through));
    EXPECT_GE(overlaps, 3);
    EXPECT_EQ(UserEvents(Hurt("obj_boomerang")), static_cast<size_t>(overlaps));
    EXPECT_EQ(rig.Num(Live(through), "hspeed"), 1.5);
    EXPECT_EQ(rig.Num(Live(through), "vspeed"), -1);
}

}  // namespace
