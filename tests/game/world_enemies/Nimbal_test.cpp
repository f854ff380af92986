// The cloud riders: the chase and the leave around the zone's ends, the speed limit, the parking
// beside the room and the hang below the view's top; the entry side; the wait for a text modifier;
// the throw decision, the throw itself for both kinds; a stomp and a spin jump through the steps;
// and the ticker a beaten rider leaves.
#include <cmath>

#include "Drifters.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;
using RiderTest = drifttest::DriftTest;

// A rider past its start-up (ready and shown) at (x, y), throwing and entering no more.
CInstance* ReadyRider(gamerig::GameRig& rig, int object, double x, double y, double xmin, double xmax) {
    return enemykit::Spawn(rig, object, x, y, [&](CInstance* i) {
        rig.Set(i, "ready", 1);
        rig.Set(i, "visible", 1);
        rig.Set(i, "xmin", xmin);
        rig.Set(i, "xmax", xmax);
        for (int a : {0, 2, 10}) rig.Set(i, "alarm", -1, a);
    });
}

// The focus (the level controller's x) at the zone's ends and one pixel inside them, and at the
// rider's own x: strictly inside it chases (0.05 toward the focus, nothing when level with it),
// at an end it leaves (0.05 away from the zone's middle); either way never beyond 1.5. The motion
// then adds the new speed.
TEST_F(RiderTest, ChasesStrictlyInsideItsZoneAndLeavesAtTheEnds) {
    CInstance* ctrl = Build(worldtest::Floor({{12, 'P'}}));
    ASSERT_NE(ctrl, nullptr);
    CInstance* rider = ReadyRider(rig, R::obj_nimbal, 200, 16, 100, 300);  // the middle is 200
    struct Row {
        const char* what;
        double focus, before, after;
    } const rows[] = {
        {"at xmin: leaves rightward", 100, 0.5, 0.55},     {"xmin + 1: chases left", 101, 0.5, 0.45},
        {"xmax - 1: chases right", 299, 0.5, 0.55},        {"at xmax: leaves leftward", 300, 0.5, 0.45},
        {"level with the rider: no change", 200, 0.5, 0.5}, {"chasing at the limit", 299, 1.48, 1.5},
        {"leaving at the limit", 300, -1.48, -1.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        rig.Set(rider, "x", 200);
        rig.Set(rider, "hspeed", r.before);
        rig.Set(ctrl, "x", r.focus);
        rig.Step();
        EXPECT_NEAR(rig.Num(rider, "hspeed"), r.after, 1e-6);
        EXPECT_NEAR(rig.Num(rider, "x"), 200 + r.after, 1e-4);
        EXPECT_EQ(rig.Num(rider, "follow"), R::obj_levelmanager);
    }
}

// With the view jumped away the rider left behind parks 32 px left of the room, one ahead of it
// beside the room's right edge (the motion adds its speed after); chasing it is held at the view
// instead (15 px out on the left, the last column on the right). It always hangs 16 px below the
// view's top plus its bob.
TEST_F(RiderTest, ParksBesideTheRoomAndHangsBelowTheViewTop) {
    std::vector<std::string> rows = worldtest::Floor({{30, 'P'}}, 80);
    rows.insert(rows.begin(), 4, std::string(80, '.'));  // a taller room, so the view can move down
    CInstance* ctrl = Build(rows);
    ASSERT_NE(ctrl, nullptr);
    const double roomWidth = 80 * 16;
    struct Row {
        const char* what;
        double view, x, xmin, xmax, after;  // after: the rider's x before the motion
    } const rows2[] = {
        {"left behind, leaving", 600, 500, 0, 100, -32},
        {"ahead, leaving", 100, 600, 0, 100, roomWidth + 16},
        {"left behind, chasing", 600, 500, 0, roomWidth, 600 - 15},
        {"ahead, chasing", 100, 600, 0, roomWidth, 100 + 384 - 1},
    };
    for (const Row& r : rows2) {
        SCOPED_TRACE(r.what);
        CInstance* rider = ReadyRider(rig, R::obj_nimbal, r.x, 16, r.xmin, r.xmax);
        const Ref ref(rider);
        rig.Set(rider, "offset", -2);
        enemykit::PlaceView(rig, r.view, 40);
        rig.Set(ctrl, "x", 700);
        rig.Step();
        ASSERT_EQ(ViewX(), r.view);
        const double h = rig.Num(rider, "hspeed");
        EXPECT_NEAR(rig.Num(rider, "x"), r.after + h, 1e-4);
        EXPECT_EQ(rig.Num(rider, "y"), ViewY() + 16 - 2);
        EXPECT_LE(std::fabs(h), 1.5);
        Remove(ref);
    }
}

// Its first step checks for a modifier, its second enters: beyond the view's right edge while the
// focus is at or left of the zone's middle, else beyond the left edge; shown from then on. The
// entry is the alarm's own doing, so it is performed outside the frame loop here and its place
// read before any step moves the rider.
TEST_F(RiderTest, EntersFromTheSideAwayFromTheFocus) {
    CInstance* ctrl = Build(worldtest::Floor({{8, 'P'}}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step();  // the controller's first End Step puts it on the player
    const double focus = rig.Num(ctrl, "x");
    ASSERT_EQ(focus, player->x);
    struct Row {
        const char* what;
        double xmin, xmax;
        bool fromRight;
    } const rows[] = {{"focus below the middle", focus - 10, focus + 30, true},
                      {"focus at the middle", focus - 20, focus + 20, true},
                      {"focus above the middle", focus - 30, focus + 10, false}};
    std::vector<CInstance*> riders;
    for (const Row& r : rows) {
        riders.push_back(enemykit::Spawn(rig, R::obj_nimbal, 100, 0, [&](CInstance* i) {
            rig.Set(i, "xmin", r.xmin);
            rig.Set(i, "xmax", r.xmax);
        }));
        EXPECT_EQ(rig.Num(riders.back(), "visible"), 0);
    }
    rig.Step();
    for (CInstance* rider : riders) {
        EXPECT_EQ(rig.Num(rider, "ready"), 1);
        EXPECT_EQ(rig.Num(rider, "visible"), 0);
    }
    for (size_t k = 0; k < riders.size(); ++k) {
        SCOPED_TRACE(rows[k].what);
        enemykit::Perform(riders[k], riders[k], 2 /* alarm */, 10);
        EXPECT_EQ(rig.Num(riders[k], "x"), rows[k].fromRight ? ViewX() + ViewW() + 64 : ViewX() - 64);
        EXPECT_EQ(rig.Num(riders[k], "visible"), 1);
    }
    // Left to the frame loop, a fresh rider (the whole room its zone, the focus left of its middle)
    // is shown in its second step, held at the view's last column. Ready from its first step, it
    // already chased the focus from where it was placed (0.05 right), and turns back in the second.
    ASSERT_LT(focus, 192);
    CInstance* late = enemykit::Spawn(rig, R::obj_nimbal, 100, 0);
    rig.Step();
    EXPECT_EQ(rig.Num(late, "visible"), 0);
    EXPECT_NEAR(rig.Num(late, "hspeed"), 0.05, 1e-6);
    rig.Step();
    EXPECT_EQ(rig.Num(late, "visible"), 1);
    EXPECT_NEAR(rig.Num(late, "hspeed"), 0, 1e-6);
    EXPECT_NEAR(rig.Num(late, "x"), ViewX() + ViewW() - 1, 1e-6);
}

// A text modifier kept on the rider for its first 3 steps holds it back: ready and entering in the
// 4th step; until then it is unseen and does not move.
TEST_F(RiderTest, WaitsWhileATextModifierLiesOnIt) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    CInstance* rider = enemykit::Spawn(rig, R::obj_nimbal, 100, 32);
    for (int k = 1; k <= 3; ++k) {
        rig.Create(R::obj_cc_text, 100, 32);  // it goes again on touching the rider
        rig.Step();
        ASSERT_EQ(rig.Num(rider, "ready"), 0) << k;
        ASSERT_EQ(rig.Num(rider, "visible"), 0) << k;
        ASSERT_EQ(rig.Num(rider, "x"), 100) << k;
        ASSERT_TRUE(rig.Instances(R::obj_cc_text).empty()) << k;
    }
    rig.Step();
    EXPECT_EQ(rig.Num(rider, "ready"), 1);
    EXPECT_EQ(rig.Num(rider, "visible"), 1);
    EXPECT_NE(rig.Num(rider, "x"), 100);
}

// Without a level controller the focus reads as no number, so the rider enters from the left, the
// same every time, and follows the player.
TEST_F(RiderTest, WithoutALevelControllerItEntersFromTheLeft) {
    std::vector<std::string> rows = worldtest::Floor({{12, 'P'}});
    rows[2][3] = 'u';
    enemykit::Bare bare = enemykit::BuildBare(rig, rows, drifttest::Cells());
    ASSERT_NE(bare.anchor, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    ASSERT_TRUE(rig.Instances(R::obj_levelmanager).empty());
    CInstance* rider = One(R::obj_nimbal);
    ASSERT_NE(rider, nullptr);
    rig.Step();
    ASSERT_EQ(rig.Num(rider, "ready"), 1);
    enemykit::Perform(rider, rider, 2 /* alarm */, 10);
    EXPECT_EQ(rig.Num(rider, "x"), ViewX() - 64);
    // In the loop: held 15 px out on the left, chasing the player to the right (from its first
    // step, so twice by now).
    CInstance* other = enemykit::Spawn(rig, R::obj_nimbal, 100, 0);
    rig.Step(2);
    EXPECT_EQ(rig.Num(other, "visible"), 1);
    EXPECT_EQ(rig.Num(other, "follow"), R::obj_vorlo);
    EXPECT_NEAR(rig.Num(other, "hspeed"), 0.1, 1e-6);
    EXPECT_NEAR(rig.Num(other, "x"), ViewX() - 15 + rig.Num(other, "hspeed"), 1e-6);
}

// The decision: the throw pose with the player strictly inside the zone and at most 5 spiked
// walkers about (the ceiling kind counted); with 6, or the player outside the zone, none.
TEST_F(RiderTest, ThrowsOnlyAtAPlayerInItsZoneWithFewWalkersAbout) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    const double px = player->x;
    struct Row {
        const char* what;
        int walkers;
        double xmin, xmax;
        bool throws;
    } const rows[] = {{"5 walkers", 5, 0, 384, true},
                      {"6 walkers, one on the ceiling", 6, 0, 384, false},
                      {"player at xmax", 0, 0, px, false},
                      {"player at xmin", 0, px, 384, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<Ref> walkers;
        for (int k = 0; k < r.walkers; ++k)
            walkers.emplace_back(rig.Create(k == 5 ? R::obj_quenek_ceiling : R::obj_quenek, 40 + 20 * k, 176));
        CInstance* rider = ReadyRider(rig, R::obj_nimbal, 150, 16, r.xmin, r.xmax);
        const Ref ref(rider);
        rig.Set(rider, "image_speed", 0);
        rig.Set(rider, "alarm", 1, 0);
        rig.Step();
        EXPECT_EQ(rig.Num(rider, "sprite_index"), r.throws ? R::spr_nimbal_throw : R::spr_nimbal);
        EXPECT_EQ(rig.Num(rider, "alarm", 0), 150);
        Remove(ref);
        for (const Ref& w : walkers) Remove(w);
    }
}

// The throw, performed on the pose's animation end: the idle sprite back, one egg at the rider's
// corner and one hammer sound. The plain kind's egg takes the rider's speed; the ball kind's ball
// goes right at 1 only while the rider drifts right (standing still, left). Without the pose the
// animation end does nothing.
TEST_F(RiderTest, ThrowsOneEggOrBallAtTheEndOfThePose) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    struct Row {
        int object;
        double hspeed;
        bool posing;
        int sprite;      // the thrown one's
        double thrown;   // its hspeed
    } const rows[] = {{R::obj_nimbal, 0.3, true, R::spr_nimbal_egg, 0.3},
                      {R::obj_nimbal, -1.5, true, R::spr_nimbal_egg, -1.5},
                      {R::obj_nimbal_ball, 0, true, R::spr_nimbal_ball, -1},
                      {R::obj_nimbal_ball, 0.05, true, R::spr_nimbal_ball, 1},
                      {R::obj_nimbal_ball, -0.4, true, R::spr_nimbal_ball, -1},
                      {R::obj_nimbal, 0.3, false, 0, 0},
                      {R::obj_nimbal_ball, 0.3, false, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.object) + " at " + std::to_string(r.hspeed));
        CInstance* rider = ReadyRider(rig, r.object, 150.5, 20, 0, 384);
        const Ref ref(rider);
        rig.Set(rider, "hspeed", r.hspeed);
        if (r.posing) rig.Set(rider, "sprite_index", R::spr_nimbal_throw);
        const int mark = enemykit::Mark(rig);
        const size_t line = rig.Log().size();
        enemykit::Perform(rider, rider, 7 /* other */, 7 /* animation end */);
        const auto made = enemykit::Inventory(rig, mark);
        const std::vector<std::string> sounds = rig.PlayedSince(line);
        EXPECT_EQ(rig.Num(rider, "sprite_index"), R::spr_nimbal);
        if (!r.posing) {
            EXPECT_TRUE(made.empty());
            EXPECT_TRUE(sounds.empty());
        } else {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0].object, "obj_nimbal_egg");
            EXPECT_EQ(made[0].x, 150.5);
            EXPECT_EQ(made[0].y, 20);
            EXPECT_EQ(made[0].sprite, r.sprite);
            EXPECT_NEAR(made[0].hspeed, r.thrown, 1e-6);
            EXPECT_EQ(made[0].vspeed, -4);
            EXPECT_EQ(sounds, std::vector<std::string>{"snd_hammer"});
        }
        Remove(ref);
        for (const auto& m : made) Remove(m.instance);
    }
}

// In the frame loop: every 150 steps the pose, and the throw at its next animation end, at most 27
// steps later; one egg and one sound per throw, and nothing else thrown in between.
TEST_F(RiderTest, InPlayEachDecisionGivesOneThrow) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    CInstance* rider = enemykit::Spawn(rig, R::obj_nimbal, 100, 0);
    const int start = rig.StepNumber();
    const size_t line = rig.Log().size();
    std::vector<int> decisions, throws;
    for (int decision = AlarmStep(start, 150, Armed::Later); decision < start + 330;
         decision = AlarmStep(decision, 150, Armed::Later))
        decisions.push_back(decision);
    ASSERT_EQ(decisions.size(), 2u);
    int eggs = 0;
    double before = rig.Num(rider, "sprite_index");
    for (int k = 0; k < 330; ++k) {
        const int eggsBefore = static_cast<int>(rig.Instances(R::obj_nimbal_egg).size());
        rig.Step();
        const double now = rig.Num(rider, "sprite_index");
        const int step = rig.StepNumber();
        const int made = static_cast<int>(rig.Instances(R::obj_nimbal_egg).size()) - eggsBefore;
        if (now == R::spr_nimbal_throw && before == R::spr_nimbal) {
            ASSERT_NE(std::find(decisions.begin(), decisions.end(), step), decisions.end()) << step;
        }
        if (made > 0) {
            eggs += made;
            throws.push_back(step);
            ASSERT_EQ(now, R::spr_nimbal) << step;
        }
        before = now;
    }
    ASSERT_EQ(throws.size(), 2u);
    EXPECT_EQ(eggs, 2);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_GE(throws[k], decisions[k]);
        EXPECT_LE(throws[k], decisions[k] + 27);
    }
    const std::vector<std::string> sounds = rig.PlayedSince(line);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "snd_hammer"), 2);
}

// The player falling onto a rider through the steps: a plain stomp bounces the player, scores and
// leaves the squashed rider; a spin jump sends the rider off in a puff with no score. Either way
// the rider leaves its ticker with its kind and zone.
TEST_F(RiderTest, StompedOrSpunOnThroughTheSteps) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    struct Row {
        const char* what;
        int object;
        bool spin;
        const char* left;
        size_t bounced;
        double score;
    } const rows[] = {
        {"cloud rider stomped", R::obj_nimbal, false, "obj_enemy_stomped", 1, 100},
        {"ball rider stomped", R::obj_nimbal_ball, false, "obj_enemy_stomped", 1, 100},
        {"cloud rider spun on", R::obj_nimbal, true, "obj_spinsmoke", 0, 0},
        {"ball rider spun on", R::obj_nimbal_ball, true, "obj_spinsmoke", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* rider = ReadyRider(rig, row.object, 200, 60, 10, 300);
        rig.Set(rider, "ready", 0);  // held where it is
        const Ref ref(rider);
        const double rx = rider->x, ry = rider->y, height = rig.Num(rider, "sprite_height");
        rig.Set(player, "x", (rig.Num(rider, "bbox_left") + rig.Num(rider, "bbox_right")) / 2);
        rig.Set(player, "y", rig.Num(rider, "bbox_top") - 40);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", row.spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "hitpoint", 0);
        rig.ClearUserEvents();
        const double score = rig.Get(nullptr, "score").Real();
        const int mark = enemykit::Mark(rig);
        for (int k = 0; k < 40 && Alive(ref); ++k) rig.Step();
        ASSERT_FALSE(Alive(ref)) << "the player never came down on it";
        const auto made = enemykit::Inventory(rig, mark);
        const auto left = enemykit::Of(made, row.left);
        ASSERT_EQ(left.size(), 1u);
        if (!row.spin) {
            EXPECT_EQ(left[0].x, std::round(rx));
            EXPECT_EQ(left[0].y, std::round(ry + height));
            EXPECT_EQ(left[0].sprite, R::spr_nimbal);
        }
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), row.bounced) << "the stomp's bounce";
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt";
        EXPECT_EQ(rig.Get(nullptr, "score").Real() - score, row.score);
        const auto tickers = enemykit::Of(made, "obj_nimbalticker");
        ASSERT_EQ(tickers.size(), 1u);
        EXPECT_EQ(rig.Num(tickers[0].instance, "mynimbal"), row.object);
        EXPECT_EQ(rig.Num(tickers[0].instance, "xmin"), 10);
        EXPECT_EQ(rig.Num(tickers[0].instance, "xmax"), 300);
        for (const enemykit::Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
        rig.Set(player, "stompstyle", 0);
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "y", 160);
        rig.Step();
    }
}

// Beaten, stomped or frozen by an ice ball, each rider leaves one ticker with its kind and zone;
// 1000 steps later a new rider of that kind stands there, unseen, with the zone, and enters again
// two steps on. After the level has stopped its music the ticker brings none.
TEST_F(RiderTest, ABeatenRiderComesBack1000StepsLater) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    CInstance* stomped = ReadyRider(rig, R::obj_nimbal_ball, 60, 40, 10, 300);
    CInstance* frozen = ReadyRider(rig, R::obj_nimbal, 200, 40, 20, 320);
    const Ref stompedRef(stomped), frozenRef(frozen);
    rig.Set(frozen, "ready", 0);  // holds it where it is for the ice ball's step
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(stomped, player, 1);
    rig.Create(R::obj_iceball, frozen->x + 4, frozen->y + 8);
    rig.Step();
    const int beaten = rig.StepNumber();
    ASSERT_FALSE(Alive(stompedRef));
    ASSERT_FALSE(Alive(frozenRef));
    const auto made = enemykit::Inventory(rig, mark);
    EXPECT_EQ(enemykit::Of(made, "obj_enemy_stomped").size(), 1u);
    EXPECT_EQ(enemykit::Of(made, "obj_enemy_frozen").size(), 1u);
    const auto tickers = enemykit::Of(made, "obj_nimbalticker");
    ASSERT_EQ(tickers.size(), 2u);
    struct Want {
        int object;
        double x, xmin, xmax;
    } const wants[] = {{R::obj_nimbal_ball, 60, 10, 300}, {R::obj_nimbal, 200, 20, 320}};
    for (const Want& w : wants) {
        const auto t = std::find_if(tickers.begin(), tickers.end(), [&](const enemykit::Made& m) { return m.x == w.x; });
        ASSERT_NE(t, tickers.end()) << w.object;
        EXPECT_EQ(rig.Num(t->instance, "mynimbal"), w.object);
        EXPECT_EQ(rig.Num(t->instance, "xmin"), w.xmin);
        EXPECT_EQ(rig.Num(t->instance, "xmax"), w.xmax);
    }
    // The stomp ran between steps, the ice ball's hit in the next step: the tickers go off a step
    // apart.
    const int backStomped = AlarmStep(beaten - 1, 1000, Armed::Later), backFrozen = AlarmStep(beaten, 1000, Armed::Later);
    ASSERT_EQ(backFrozen, backStomped + 1);
    rig.Step(backStomped - 1 - rig.StepNumber());
    EXPECT_TRUE(rig.Instances(R::obj_nimbal).empty());
    EXPECT_TRUE(rig.Instances(R::obj_nimbal_ball).empty());
    // Made in the alarm pass, a new rider's own alarms already tick in that pass: it is ready at
    // once (it moves off its spot in that step) and enters in the next.
    for (const Want& w : wants) {
        SCOPED_TRACE(w.object);
        rig.Step();
        CInstance* again = One(w.object);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(rig.Num(again, "xmin"), w.xmin);
        EXPECT_EQ(rig.Num(again, "xmax"), w.xmax);
        EXPECT_EQ(rig.Num(again, "visible"), 0);
        EXPECT_EQ(rig.Num(again, "ready"), 1);
        EXPECT_EQ(rig.Num(again, "sprite_index"), R::spr_nimbal);
        if (w.object == R::obj_nimbal_ball) {
            EXPECT_TRUE(rig.Instances(R::obj_nimbal).empty());
        }
    }
    rig.Step();
    for (const Want& w : wants) {
        ASSERT_NE(One(w.object), nullptr);
        EXPECT_EQ(rig.Num(One(w.object), "visible"), 1) << w.object;
    }

    // The level's music stopped: the ticker left by the next rider beaten brings nothing.
    CInstance* ctrl = rig.Instances(R::obj_levelmanager)[0];
    rig.Set(ctrl, "musicdisabled", 1);
    const int mark2 = enemykit::Mark(rig);
    enemykit::PerformUser(One(R::obj_nimbal), player, 1);
    const auto late = enemykit::Of(enemykit::Inventory(rig, mark2), "obj_nimbalticker");
    ASSERT_EQ(late.size(), 1u);
    rig.Set(late[0].instance, "alarm", 1, 0);
    rig.Step(2);
    EXPECT_TRUE(rig.Instances(R::obj_nimbal).empty());
}

}  // namespace
