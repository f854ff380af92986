// The swimmers: the fish's wake rectangle (touching wakes it, one pixel off does not, and leaving
// puts it back to sleep), the push off the floor, the pursuit's ties and its hold, the rebound at full speed
// for the fish and the puffer, the puffer's fixed height, the slope turn of the puffer and the fish
// skeleton, and their drawing.
#include "Drifters.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using SwimmerTest = drifttest::DriftTest;

// 24 × 20 cells, ground on row 19, the player standing on a 4-cell shelf in the middle of the air.
std::vector<std::string> Shelf() {
    std::vector<std::string> rows(20, std::string(24, '.'));
    rows[19] = std::string(24, '#');
    for (int c = 10; c < 14; ++c) rows[10][static_cast<size_t>(c)] = '#';
    rows[9][11] = 'P';
    return rows;
}

CInstance* Fish(gamerig::GameRig& rig, double x, double y, bool awake) {
    return enemykit::Spawn(rig, R::obj_ripglornfish, x, y, [&](CInstance* i) {
        if (!awake) return;
        rig.Set(i, "chase", 1);
        rig.Set(i, "sprite_index", R::spr_ripglornfish);
    });
}

// The player's box just touching each edge of the wake rectangle (x - 88, y - 80)-(x + 88, y + 96)
// wakes a sleeping fish and keeps an awake one awake; one pixel outside, a sleeping one sleeps on
// and an awake one falls asleep at the end of its step: sleep sprite, 0.15, still, sinking again,
// its vertical speed kept.
TEST_F(SwimmerTest, TheWakeRectangleReachesExactlyToItsEdges) {
    ASSERT_NE(Build(Shelf()), nullptr);
    ASSERT_NE(player, nullptr);
    const double l = rig.Num(player, "bbox_left"), t = rig.Num(player, "bbox_top");
    const double r = rig.Num(player, "bbox_right"), b = rig.Num(player, "bbox_bottom");
    const double px = player->x, py = player->y;
    struct Row {
        const char* what;
        double x, y;
        bool touches;
    } const rows[] = {
        {"player at the left edge", r + 88, py, true},   {"one pixel left of it", r + 89, py, false},
        {"player at the right edge", l - 88, py, true},  {"one pixel right of it", l - 89, py, false},
        {"player at the top edge", px, b + 80, true},    {"one pixel above it", px, b + 81, false},
        {"player at the bottom edge", px, t - 96, true}, {"one pixel below it", px, t - 97, false},
    };
    for (bool awake : {false, true}) {
        std::vector<CInstance*> fish;
        for (const Row& row : rows) {
            fish.push_back(Fish(rig, row.x, row.y, awake));
            rig.Set(fish.back(), "vspeed", 0.5);
        }
        rig.Step();
        for (size_t k = 0; k < fish.size(); ++k) {
            SCOPED_TRACE(std::string(rows[k].what) + (awake ? ", awake" : ", asleep"));
            CInstance* f = fish[k];
            const bool wakes = rows[k].touches;
            EXPECT_EQ(rig.Num(f, "chase"), wakes ? 1 : 0);
            EXPECT_EQ(rig.Num(f, "sprite_index"), wakes ? R::spr_ripglornfish : R::spr_ripglornfish_sleep);
            if (awake && !wakes) {
                EXPECT_NEAR(rig.Num(f, "hspeed"), 0, 1e-6);  // the sink's vector leaves a trace
                EXPECT_EQ(rig.Num(f, "gravity"), 0.25);
                EXPECT_NEAR(rig.Num(f, "image_speed"), 0.15, 1e-6);
                // Its push toward the player stays (0.05 down or up) and the sink is added after.
                EXPECT_NEAR(std::fabs(rig.Num(f, "vspeed") - 0.25 - 0.5), 0.05, 1e-6);
            }
        }
        for (CInstance* f : fish) Remove(f);
    }
}

// The pursuit's ties and the floor: level with the player (equal x, equal y) the fish steers left
// and up and faces left; standing on the floor it pushes off at -1 before its steer. The puffer
// level with the player keeps its speed and facing. Each fish flaps at its speed / 4.
TEST_F(SwimmerTest, PursuitTiesGoLeftAndUpForTheFishAndNowhereForThePuffer) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const double px = player->x, py = player->y;
    struct Row {
        const char* what;
        int object;
        double x, y;
        double h, v, direct;  // after the step handler (the fish's vspeed before gravity, none awake)
    } const rows[] = {
        {"fish level with the player", R::obj_ripglornfish, px, py, -0.05, -0.05, -1},
        {"fish left of and above the player", R::obj_ripglornfish, px - 1, py - 1, 0.05, 0.05, 1},
        {"fish on the floor", R::obj_ripglornfish, px + 30, 176, -0.05, -1.05, -1},
        {"puffer level with the player", R::obj_tazhlipuffer, px, 0, 0.5, 0, 1},
        {"puffer right of the player", R::obj_tazhlipuffer, px + 1, 40, 0.45, 0, -1},
        {"puffer left of the player", R::obj_tazhlipuffer, px - 1, 80, 0.55, 0, 1},
    };
    std::vector<CInstance*> made;
    for (const Row& r : rows) {
        made.push_back(enemykit::Spawn(rig, r.object, r.x, r.y, [&](CInstance* i) {
            if (r.object == R::obj_ripglornfish) {
                rig.Set(i, "chase", 1);
                rig.Set(i, "sprite_index", R::spr_ripglornfish);
            } else {
                rig.Set(i, "hspeed", 0.5);
                rig.Set(i, "direct", 1);
            }
        }));
    }
    rig.Step();
    for (size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(rows[k].what);
        CInstance* i = made[k];
        EXPECT_NEAR(rig.Num(i, "hspeed"), rows[k].h, 1e-6);
        EXPECT_NEAR(rig.Num(i, "vspeed"), rows[k].v, 1e-6);
        EXPECT_EQ(rig.Num(i, "gravity"), 0);
        EXPECT_EQ(rig.Num(i, "direct"), rows[k].direct);
        if (rows[k].object == R::obj_ripglornfish) {
            EXPECT_NEAR(rig.Num(i, "image_speed"), std::hypot(rows[k].h, rows[k].v) / 4, 1e-6);
        }
    }
}

// The pursuit's hold: a fish already at 1.5 either way toward the player stays at 1.5 (the pull
// does not take it past), one at 1.5 away from it slows by the pull, and a vertical speed past 1.5
// comes back to it. Its speed (the flap) and direction are those of the speeds it ends with.
TEST_F(SwimmerTest, PursuitHoldsTheFishWithinFullSpeed) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const double px = player->x, py = player->y;
    struct Row {
        const char* what;
        double dx, dy, h0, v0;
        double h, v;  // after the step handler
    } const rows[] = {
        {"left of the player, going right", -40, -60, 1.5, 0.5, 1.5, 0.55},
        {"right of the player, going left", 40, -60, -1.5, 0.5, -1.5, 0.55},
        {"right of the player, going right", 70, -60, 1.5, -0.5, 1.45, -0.45},
        {"above the player, sinking fast", -70, -60, 1.5, 1.5, 1.5, 1.5},
    };
    std::vector<CInstance*> made;
    for (const Row& r : rows) {
        made.push_back(Fish(rig, px + r.dx, py + r.dy, true));
        rig.Set(made.back(), "hspeed", r.h0);
        rig.Set(made.back(), "vspeed", r.v0);
        rig.Set(made.back(), "gravity", 0.25);  // in the water: no push off the floor
    }
    rig.Step();
    for (size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(rows[k].what);
        CInstance* i = made[k];
        const double h = rig.Num(i, "hspeed"), v = rig.Num(i, "vspeed");
        EXPECT_NEAR(h, rows[k].h, 1e-6);
        EXPECT_NEAR(v, rows[k].v, 1e-6);
        EXPECT_NEAR(rig.Num(i, "speed"), std::hypot(rows[k].h, rows[k].v), 1e-6);
        EXPECT_NEAR(rig.Num(i, "image_speed"), std::hypot(rows[k].h, rows[k].v) / 4, 1e-6);
        const double deg = std::atan2(-rows[k].v, rows[k].h) * 180 / M_PI;
        EXPECT_NEAR(rig.Num(i, "direction"), deg < 0 ? deg + 360 : deg, 1e-3);
    }
}

// Turned by a wall at 0.3, the awake fish and the puffer come away at 1.5 (the pull toward the
// player, on the wall's side, cannot take them past it); a puffer whose lower front corner meets a
// slope turns and comes away at 1.5 too. The fish skeleton turns at a slope and keeps 0.5.
TEST_F(SwimmerTest, TurnedSwimmersComeAwayAtFullSpeedAndTheSkeletonKeepsItsPace) {
    std::vector<std::string> rows = worldtest::Floor({{16, 'P'}});
    for (int r = 0; r < 12; ++r) rows[static_cast<size_t>(r)][20] = '#';  // a wall from x 320
    ASSERT_NE(Build(rows), nullptr);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    // At the wall: the boxes end one pixel short of it.
    CInstance* fish = Fish(rig, 320 - 8, 100, true);
    rig.Set(fish, "hspeed", 0.3);
    CInstance* puffer = enemykit::Spawn(rig, R::obj_tazhlipuffer, 320 - 16, 20);
    rig.Set(puffer, "hspeed", 0.3);
    // At a slope: the lower front corner inside the slope's full bottom row; the slope is no wall
    // for the side move.
    struct Slope {
        int object;
        double hspeed, after;
    } const slopes[] = {{R::obj_tazhlipuffer, 0.3, -1.5}, {R::obj_tazhlipuffer, -0.3, 1.5},
                        {R::obj_bonefinbo, 0.5, -0.5},    {R::obj_bonefinbo, -0.5, 0.5}};
    std::vector<CInstance*> turning;
    double x = 100;
    for (const Slope& s : slopes) {
        CInstance* i = enemykit::Spawn(rig, s.object, x, 40, [&](CInstance* j) {
            rig.Set(j, "hspeed", s.hspeed);
            rig.Set(j, "alarm", -1, 10);
        });
        const double corner = s.hspeed > 0 ? rig.Num(i, "bbox_right") : rig.Num(i, "bbox_left");
        rig.Create(R::obj_slope_r, corner - 16, rig.Num(i, "bbox_bottom") - 15);
        turning.push_back(i);
        x += 50;
    }
    rig.Step();
    EXPECT_NEAR(rig.Num(fish, "hspeed"), -1.5, 1e-6);
    EXPECT_NEAR(rig.Num(puffer, "hspeed"), -1.5, 1e-6);
    for (size_t k = 0; k < turning.size(); ++k) {
        SCOPED_TRACE(std::to_string(slopes[k].object) + " at " + std::to_string(slopes[k].hspeed));
        // The puffer steers toward the player after its rebound; the skeleton never steers and
        // faces its way.
        const bool puffer = slopes[k].object == R::obj_tazhlipuffer;
        const double steer = puffer ? (player->x > 100 + 50.0 * k ? 0.05 : -0.05) : 0;
        const double want = std::clamp(slopes[k].after + steer, -1.5, 1.5);
        EXPECT_NEAR(rig.Num(turning[k], "hspeed"), want, 1e-6);
        if (!puffer) {
            EXPECT_EQ(rig.Num(turning[k], "direct"), want > 0 ? 1 : -1);
        }
    }
    // The skeleton away from the slope keeps 0.5 and never moves up or down.
    for (int k = 0; k < 20; ++k) {
        rig.Step();
        for (size_t s : {size_t{2}, size_t{3}}) {
            ASSERT_NEAR(std::fabs(rig.Num(turning[s], "hspeed")), 0.5, 1e-6) << k;
            ASSERT_EQ(rig.Num(turning[s], "y"), 40) << k;
        }
    }
}

// The puffer chasing the player for 300 steps never leaves its height, never exceeds 1.5 and
// always faces the player's side when they differ.
TEST_F(SwimmerTest, ThePufferKeepsItsHeightWhileItChases) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* puffer = enemykit::Spawn(rig, R::obj_tazhlipuffer, 100, 70);
    enemykit::Trace trace{{puffer}, {"x", "y", "hspeed", "vspeed", "direct"}};
    int crossings = 0;
    double side = 1;
    for (int k = 0; k < 300; ++k) {
        const double x = puffer->x;
        trace.Step(rig);
        ASSERT_EQ(rig.Num(puffer, "y"), 70) << trace.Table();
        ASSERT_EQ(rig.Num(puffer, "vspeed"), 0) << trace.Table();
        ASSERT_LE(std::fabs(rig.Num(puffer, "hspeed")), 1.5) << trace.Table();
        if (player->x != x) {
            ASSERT_EQ(rig.Num(puffer, "direct"), player->x > x ? 1 : -1) << trace.Table();
        }
        const double now = player->x > puffer->x ? 1 : -1;
        if (now != side) ++crossings;
        side = now;
    }
    EXPECT_GE(crossings, 2) << "it swings past the player and back";
}

// Drawn at the whole pixel nearest x (a half to the even one), mirrored by its facing: the fish at
// y, the puffer and the skeleton at y plus their bob; the box stays at y. The sleeping fish keep
// their x exactly for the draw (no player near); the others are read as they are drawn.
TEST_F(SwimmerTest, DrawnAtTheRoundedXWithTheBob) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    struct Row {
        int object;
        double x, y, offset, direct;
    } const rows[] = {{R::obj_ripglornfish, 40.5, 60.25, 0, -1},
                      {R::obj_ripglornfish, 81.5, 100.75, 0, 1},
                      {R::obj_tazhlipuffer, 140.5, 30.5, -2, 1},
                      {R::obj_bonefinbo, 220.5, 50.25, 2, -1}};
    std::vector<CInstance*> made;
    for (const Row& r : rows) {
        CInstance* i = enemykit::Spawn(rig, r.object, r.x, r.y);
        Quiet(i);
        rig.Set(i, "direct", r.direct);
        rig.Set(i, "offset", r.offset);
        made.push_back(i);
    }
    rig.LogCalls({"draw_sprite_ext"});
    const size_t line = rig.Log().size();
    rig.Step();
    const auto draws = Draws(line);
    EXPECT_EQ(rig.Num(made[0], "x"), 40.5);
    EXPECT_EQ(rig.Num(made[1], "x"), 81.5);
    const double whole[] = {40, 82, std::nearbyint(rig.Num(made[2], "x")), std::nearbyint(rig.Num(made[3], "x"))};
    for (size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(made[k]->object_index);
        const double y = rig.Num(made[k], "y");
        const auto d = std::find_if(draws.begin(), draws.end(), [&](const std::vector<double>& a) {
            return a.size() == 9 && a[0] == made[k]->sprite_index && std::fabs(a[3] - y - rows[k].offset) < 1e-4;
        });
        ASSERT_NE(d, draws.end());
        EXPECT_EQ((*d)[2], whole[k]);
        EXPECT_EQ((*d)[4], rig.Num(made[k], "direct"));
        EXPECT_EQ((*d)[5], 1);
        EXPECT_EQ((*d)[6], 0);
        EXPECT_LE(std::fabs(rig.Num(made[k], "bbox_top") - y), 1) << "the bob is only drawn";
    }
}

}  // namespace
