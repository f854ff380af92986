// The wheel's parts, each made as its creator makes it: the platforms set off along their tangents
// with a rider 32 px above each, the rider's fire (and the fire-biter's, slower, in its own look).
// The orbit against a single-precision replay of the engine's motion, the carry and the shove, the
// bump and the rider it knocks off, the rider's shots and facing, and the fire's flight.
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kOrbit = 0.75 / (0.89625 * M_PI / 180);  // the circle a platform traces, about 47.95 px
constexpr double kTurn = 0.89625;

class WheelPartsTest : public enemykit::SectionTest {
protected:
    // The section with the player standing in column `playerAt` (none when negative), the view at
    // the top left.
    void Section(int playerAt, int width = 32, std::vector<std::string> rows = {}) {
        if (rows.empty()) rows = enemykit::Flat(width);
        if (playerAt >= 0) rows[11][playerAt] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // A platform as the wheel makes one: the direction written after its Create (0 is its own).
    CInstance* Platform(double x, double y, double direction) {
        return enemykit::Spawn(rig, R::obj_malgrix_platform, x, y, [&](CInstance* i) {
            if (direction != 0) rig.Set(i, "direction", direction);
        });
    }
    CInstance* Rider(double x, double y) { return enemykit::Spawn(rig, R::obj_malgrix_enemy, x, y); }
    // The wheel's formation around (cx, cy): the four platforms first, then a rider above each.
    struct Wheel {
        std::vector<CInstance*> platforms, riders;
    };
    Wheel MakeWheel(double cx, double cy) {
        struct Seat {
            double dx, dy, direction;
        };
        static constexpr Seat kSeats[] = {{0, -48, 0}, {-48, 0, 90}, {48, 0, 270}, {0, 48, 180}};
        Wheel w;
        for (const Seat& s : kSeats) w.platforms.push_back(Platform(cx + s.dx, cy + s.dy, s.direction));
        for (const Seat& s : kSeats) w.riders.push_back(Rider(cx + s.dx, cy + s.dy - 32));
        return w;
    }
    // The player's feet on the platform's top, in the middle, on the ground.
    void StandOn(CInstance* platform) {
        rig.Set(player, "x", platform->x);
        rig.Set(player, "y", std::ceil(rig.Num(platform, "bbox_top") - 32));
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "state", 0);
    }
    bool Overlap(CInstance* a, CInstance* b) const {
        return rig.Num(a, "bbox_left") <= rig.Num(b, "bbox_right") && rig.Num(b, "bbox_left") <= rig.Num(a, "bbox_right") &&
               rig.Num(a, "bbox_top") <= rig.Num(b, "bbox_bottom") && rig.Num(b, "bbox_top") <= rig.Num(a, "bbox_bottom");
    }
    // The fires made since `mark`.
    std::vector<enemykit::Made> Fires(int mark) { return enemykit::Of(enemykit::Inventory(rig, mark), "obj_malgrix_fire"); }
};

// ---- The platforms ----

// Each platform moves by its speed along a direction that turns 0.89625 degrees a step: the engine's
// motion, replayed in single precision, lays it on the 47.95-px circle round the hub, back at its
// start after a lap of 402 steps; every rider stands on its platform's true place throughout.
TEST_F(WheelPartsTest, PlatformsCircleTheHubCarryingTheirRiders) {
    Section(1, 48);
    const double cx = 480, cy = 96;  // out of view: no shots
    const Wheel w = MakeWheel(cx, cy);
    ASSERT_EQ(w.platforms.size(), 4u);
    std::vector<gamerig::Float32Motion> replay(4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.Num(w.riders[i], "myplatform"), w.platforms[i]->id);
        EXPECT_NEAR(rig.Num(w.platforms[i], "speed"), 0.75, 1e-6);
        replay[i].x = static_cast<float>(w.platforms[i]->x);
        replay[i].y = static_cast<float>(w.platforms[i]->y);
        replay[i].SetSpeed(0.75);
        replay[i].SetDirection(rig.Num(w.platforms[i], "direction"));
    }
    for (int step = 1; step <= 402; ++step) {
        rig.Step();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("platform " + std::to_string(i) + " step " + std::to_string(step));
            gamerig::Float32Motion& m = replay[i];
            m.SetDirection(static_cast<double>(m.direction) - kTurn);
            m.Step();
            CInstance* p = w.platforms[i];
            ASSERT_NEAR(p->x, m.x, 1e-3);
            ASSERT_NEAR(p->y, m.y, 1e-3);
            ASSERT_EQ(w.riders[i]->x, p->x);
            ASSERT_EQ(w.riders[i]->y, p->y - 32);
            if (step == 100 || step == 402) {
                EXPECT_NEAR(std::hypot(p->x - cx, p->y - cy), kOrbit, 1.0);
            }
        }
    }
    for (CInstance* p : w.platforms)
        EXPECT_LE(std::hypot(p->x - rig.Num(p, "xstart"), p->y - rig.Num(p, "ystart")), 1.5) << "a lap";
}

// A player standing on a platform has its feet kept on the platform's top row and goes along with
// its hspeed, unless a wall stands just ahead of its leading edge: then it stays as the platform
// moves on under it.
TEST_F(WheelPartsTest, CarriesThePlayerStandingOnItUnlessAWallIsAhead) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "a wall ahead" : "open");
        std::vector<std::string> rows = enemykit::Flat(24);
        if (wall)
            for (int r = 0; r < 8; ++r) rows[r][12] = '#';  // x 192 to 207, down to y 127
        Section(2, 24, rows);
        // Moving right (its start direction), its top at 128; against the wall, the player's right
        // edge on the column before it.
        CInstance* platform = Platform(wall ? 180 : 100, 128, 0);
        StandOn(platform);
        if (wall) rig.Set(player, "x", player->x + 191 - rig.Num(player, "bbox_right"));
        const double px0 = platform->x;
        for (int step = 1; step <= 12; ++step) {
            SCOPED_TRACE(step);
            const double x = player->x;
            rig.Step();
            const double h = rig.Num(platform, "hspeed");
            ASSERT_GT(h, 0.5);
            ASSERT_EQ(player->y, std::ceil(rig.Num(platform, "bbox_top") - 32)) << "feet on the top row";
            // Against the wall the first step's carry still falls short of it (the leading column
            // 191.75 is clear); from then on the column one step ahead is the wall's.
            if (wall && step > 1) {
                ASSERT_EQ(player->x, x) << "held by the wall";
            } else {
                ASSERT_NEAR(player->x, x + h, 1e-4) << "carried";
            }
        }
        EXPECT_GT(platform->x - px0, 8) << "the platform went on";
    }
}

// A platform's leading side running into a player who is not on it shoves the player by its
// hspeed, wall behind the player or not.
TEST_F(WheelPartsTest, ItsLeadingSideShovesThePlayerEvenIntoAWall) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "against a wall" : "open");
        std::vector<std::string> rows = enemykit::Flat(24);
        if (wall) rows[11][11] = rows[10][11] = '#';
        Section(10, 24, rows);
        // Level with the player's middle, its right edge 1 px short of the player's left one.
        const double left = rig.Num(player, "bbox_left");
        CInstance* platform = Platform(left - 1 - 15, player->y + 8, 0);
        ASSERT_EQ(rig.Num(platform, "bbox_right"), left - 1);
        bool shoved = false;
        for (int step = 1; step <= 6 && !shoved; ++step) {
            const double x = player->x;
            rig.Step();
            if (player->x != x) {
                EXPECT_NEAR(player->x, x + rig.Num(platform, "hspeed"), 1e-4);
                shoved = true;
            }
        }
        EXPECT_TRUE(shoved);
    }
}

// A jump against the underside starts one bump: seven ticks, one a step, drawing the platform 2, 4,
// 6, 8, 6, 4 px up and then back at rest, its box never moving; contacts meanwhile start nothing.
// The rider on it falls in the step after the contact, with the kick, leaving its body; a platform
// without a rider just bumps.
TEST_F(WheelPartsTest, AJumpFromBelowBumpsItAndKnocksItsRiderOff) {
    for (const bool withRider : {true, false}) {
        SCOPED_TRACE(withRider ? "ridden" : "empty");
        Section(2);
        CInstance* platform = Platform(200, 96, 0);
        CInstance* twin = Platform(300, 96, 0);  // never bumped: the box the bumped one must keep
        const Ref rider = withRider ? Ref(Rider(200, 64)) : Ref();
        // The player just under the platform, rising.
        auto launch = [&] {
            rig.Set(player, "x", platform->x);
            const double below = rig.Num(platform, "bbox_bottom") + 4;  // the player's top row
            rig.Set(player, "y", player->y + below - rig.Num(player, "bbox_top"));
            rig.Set(player, "vspeed", -3);
            rig.Set(player, "state", 2);
            rig.Set(player, "invincible", 1);
        };
        launch();
        const int mark = enemykit::Mark(rig);
        int hit = -1;
        for (int step = 1; step <= 6 && hit < 0; ++step) {
            rig.Step();
            if (rig.Num(platform, "alarm", 0) == 1) hit = rig.StepNumber();
        }
        ASSERT_GT(hit, 0) << "the contact is seen";
        EXPECT_EQ(rig.Num(platform, "offset"), 0) << "drawn at rest in the contact's step";
        const size_t log = rig.Log().size();
        const double riderX = withRider ? Live(rider)->x : 0, riderY = withRider ? Live(rider)->y : 0;
        const double offsets[] = {2, 4, 6, 8, 6, 4, 0};
        for (double expected : offsets) {
            launch();  // every step of the bump meets the underside again
            rig.Step();
            SCOPED_TRACE(rig.StepNumber() - hit);
            EXPECT_EQ(rig.Num(platform, "offset"), expected);
            EXPECT_EQ(platform->y, twin->y);
            EXPECT_EQ(rig.Num(platform, "bbox_top"), rig.Num(twin, "bbox_top")) << "the box stays";
            EXPECT_EQ(rig.Num(twin, "offset"), 0);
            if (withRider) {
                EXPECT_FALSE(Alive(rider)) << "gone in the first tick";
            }
        }
        const std::vector<std::string> played = rig.PlayedSince(log);
        const auto kicks = std::count(played.begin(), played.end(), "snd_kick");
        const std::vector<enemykit::Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
        if (withRider) {
            EXPECT_EQ(kicks, 1);
            ASSERT_EQ(bodies.size(), 1u);
            EXPECT_EQ(rig.Num(bodies[0].instance, "xstart"), std::round(riderX));
            EXPECT_EQ(rig.Num(bodies[0].instance, "ystart"), std::round(riderY + 16));
            EXPECT_EQ(bodies[0].sprite, R::spr_malgrix);
        } else {
            EXPECT_EQ(kicks, 0);
            EXPECT_TRUE(bodies.empty());
        }
    }
}

// ---- The rider ----

// Seeded: the first shot at the step its start drew, then every 60 to 99 steps, each a fire at the
// rider's place in the rider's look, the shooting frame for 7 steps and the spit's sound.
TEST_F(WheelPartsTest, RiderShootsAtTheDrawnStepsShowingItsShootingFrame) {
    Section(2);
    rig.Seed(11);
    CInstance* platform = Platform(240, 128, 0);
    (void)platform;
    CInstance* rider = Rider(240, 96);
    const int made = rig.StepNumber();
    rig.Step(2);
    EXPECT_EQ(rig.Num(rider, "image_index"), 1) << "started";
    int next = made + 2 + static_cast<int>(rig.Num(rider, "alarm", 0));
    std::vector<int> gaps;
    int last = -1;
    size_t log = rig.Log().size();
    while (rig.StepNumber() < made + 400) {
        rig.Set(player, "invincible", 1);
        const int before = enemykit::Mark(rig);
        const double rx = rider->x, ry = rider->y;  // where the alarm pass finds it
        rig.Step();
        const int step = rig.StepNumber();
        const std::vector<enemykit::Made> fires = Fires(before);
        SCOPED_TRACE(step);
        if (step == next) {
            ASSERT_EQ(fires.size(), 1u) << "a shot";
            EXPECT_EQ(rig.Num(fires.back().instance, "xstart"), rx);
            EXPECT_EQ(rig.Num(fires.back().instance, "ystart"), ry);
            EXPECT_EQ(fires.back().sprite, R::spr_malgrix_fire);
            EXPECT_EQ(rig.Num(rider, "image_index"), 2);
            const std::vector<std::string> played = rig.PlayedSince(log);
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magmo"), 1);
            const int wait = static_cast<int>(rig.Num(rider, "alarm", 0));
            EXPECT_GE(wait, 60);
            EXPECT_LE(wait, 99);
            if (last >= 0) gaps.push_back(step - last);
            last = step;
            next = step + wait;
        } else {
            ASSERT_TRUE(fires.empty()) << "no shot";
            EXPECT_EQ(rig.Num(rider, "image_index"), last >= 0 && step - last < 7 ? 2 : 1);
        }
        log = rig.Log().size();
    }
    ASSERT_GE(gaps.size(), 3u);
    for (int g : gaps) {
        EXPECT_GE(g, 60);
        EXPECT_LE(g, 99);
    }
    EXPECT_NE(*std::min_element(gaps.begin(), gaps.end()), *std::max_element(gaps.begin(), gaps.end()))
        << "drawn afresh each time";
}

// Out of view it never shoots, but its timer keeps going round.
TEST_F(WheelPartsTest, RiderOutOfViewHoldsItsFireButKeepsItsTimer) {
    Section(2, 48);
    rig.Seed(11);
    Platform(640, 128, 0);
    CInstance* rider = Rider(640, 96);
    const int mark = enemykit::Mark(rig);
    rig.Step(2);
    int rearmed = 0;
    double previous = rig.Num(rider, "alarm", 0);
    for (int step = 0; step < 300; ++step) {
        rig.Step();
        const double a = rig.Num(rider, "alarm", 0);
        ASSERT_GE(a, 0) << "never left unarmed";
        if (a > previous) ++rearmed;
        previous = a;
    }
    EXPECT_GE(rearmed, 3);
    EXPECT_TRUE(Fires(mark).empty());
    EXPECT_EQ(rig.Num(rider, "image_index"), 1);
}

// It faces the player from its second step on, when its start is over (the same x faces left); in
// its first it keeps its start facing.
TEST_F(WheelPartsTest, RiderFacesThePlayerAfterItsStart) {
    struct Case {
        double dx;  // the player's x from the rider's
        double facing;
    } const cases[] = {{-40, -1}, {40, 1}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Section(2);
        Platform(200, 96, 0);
        CInstance* rider = Rider(200, 64);
        rig.Set(player, "x", rider->x - 40);
        rig.Step();
        EXPECT_EQ(rig.Num(rider, "direct"), 1) << "the start keeps its facing";
        EXPECT_EQ(rig.Num(rider, "image_index"), 0);
        rig.Set(player, "x", rider->x + c.dx);
        rig.Step();
        EXPECT_EQ(rig.Num(rider, "image_index"), 1);
        EXPECT_EQ(rig.Num(rider, "direct"), c.facing);
    }
}

// A start that would store a wait of 0 steps (which never goes off) shoots in the next step, and
// from then on every 60 to 99 steps. The seed's first draw of random(40) is below 0.5.
TEST_F(WheelPartsTest, RiderWhoseStartDrawRoundsToNothingStillShoots) {
    constexpr int kSeed = 34;  // its first random(40) is 0.17
    Section(2);
    rig.Seed(kSeed);
    ASSERT_LT(kit::Call(B::random, player, player, 40).Real(), 0.5);
    rig.Seed(kSeed);
    Platform(240, 128, 0);
    CInstance* rider = Rider(240, 96);
    const int made = rig.StepNumber(), mark = enemykit::Mark(rig);
    rig.Step(2);
    EXPECT_EQ(rig.Num(rider, "alarm", 0), 1);
    rig.Set(player, "invincible", 1);
    rig.Step();
    ASSERT_EQ(Fires(mark).size(), 1u) << "shot in the step after its start";
    EXPECT_EQ(rig.StepNumber(), made + 3);
    const int wait = static_cast<int>(rig.Num(rider, "alarm", 0));
    EXPECT_GE(wait, 60);
    EXPECT_LE(wait, 99);
    for (int i = 0; i < wait; ++i) {
        rig.Set(player, "invincible", 1);
        rig.Step();
    }
    EXPECT_EQ(Fires(mark).size(), 2u);
}

// Made where no platform lies 40 px below, it stays where it was made, is never knocked off, and
// faces and shoots like any other.
TEST_F(WheelPartsTest, RiderWithoutAPlatformStaysAndShoots) {
    Section(2);
    rig.Seed(11);
    CInstance* rider = Rider(240, 80);
    const Ref ref(rider);
    EXPECT_LT(rig.Num(rider, "myplatform"), 0);
    const int mark = enemykit::Mark(rig);
    for (int step = 0; step < 200; ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
        ASSERT_TRUE(Alive(ref));
        ASSERT_EQ(rider->x, 240);
        ASSERT_EQ(rider->y, 80);
    }
    EXPECT_GE(Fires(mark).size(), 1u);
    EXPECT_EQ(rig.Num(rider, "direct"), -1) << "faces the player on its left";
}

// ---- The fire ----

// Aimed at the player's place at 2 px a step, mirrored when it flies right; from the fire-biter
// (speed 1 written after the Create) it keeps that aim and its own two-frame look.
TEST_F(WheelPartsTest, FireFliesStraightAtThePlayer) {
    struct Case {
        double x, y;
        bool biter;
    } const cases[] = {{300, 60, false}, {20, 100, false}, {300, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + (c.biter ? 1000 : 0));
        Section(8);
        const double px = player->x, py = player->y;
        CInstance* fire = enemykit::Spawn(rig, R::obj_malgrix_fire, c.x, c.y, [&](CInstance* i) {
            if (c.biter)
                rig.Set(i, "speed", 1);
            else
                rig.Set(i, "sprite_index", R::spr_malgrix_fire);
        });
        const double aim = std::fmod(std::atan2(-(py - c.y), px - c.x) * 180 / M_PI + 360, 360);
        EXPECT_NEAR(rig.Num(fire, "direction"), aim, 1e-3);
        EXPECT_NEAR(rig.Num(fire, "speed"), c.biter ? 1 : 2, 1e-6);
        EXPECT_EQ(rig.Num(fire, "image_xscale"), px > c.x ? -1 : 1);
        EXPECT_NEAR(rig.Num(fire, "image_speed"), 0.15, 1e-6);
        EXPECT_EQ(fire->sprite_index, c.biter ? R::spr_firemawgrit_fire : R::spr_malgrix_fire);
        if (c.biter) {
            EXPECT_EQ(rig.Num(fire, "image_number"), 2);
        }
        const double x0 = fire->x, y0 = fire->y, h = rig.Num(fire, "hspeed"), v = rig.Num(fire, "vspeed");
        rig.Step(5);
        EXPECT_NEAR(fire->x, x0 + 5 * h, 1e-3);
        EXPECT_NEAR(fire->y, y0 + 5 * v, 1e-3);
    }
}

// Through walls on a straight line, hurting on each step it overlaps the player and flying on, until
// its box is outside the view.
TEST_F(WheelPartsTest, FireHurtsOnEveryStepOfOverlapAndFliesOnThroughWalls) {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 0; r < 12; ++r) rows[r][6] = '#';
    Section(3, 24, rows);
    // From the right, level with the player's middle: the wall between them.
    const Ref fire(enemykit::Spawn(rig, R::obj_malgrix_fire, 200, player->y));
    CInstance* f = Live(fire);
    const double h = rig.Num(f, "hspeed");
    ASSERT_LT(h, -1.9);
    rig.ClearUserEvents();
    size_t overlaps = 0;
    int steps = 0;
    while (Alive(fire) && steps < 400) {
        const double x = f->x;
        rig.Set(player, "invincible", 1);
        rig.Step();
        ++steps;
        if (!Alive(fire)) break;
        ASSERT_NEAR(f->x, x + h, 1e-3) << "straight on";
        if (Overlap(f, player)) ++overlaps;
    }
    EXPECT_FALSE(Alive(fire)) << "gone off view";
    EXPECT_GE(overlaps, 3u);
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_malgrix_fire"), overlaps);
}

// With no player its direction is the seeded generator's random(360).
TEST_F(WheelPartsTest, FireWithoutAPlayerTakesASeededDirection) {
    Section(2);
    Remove(Ref(player));
    ASSERT_TRUE(rig.Instances(R::obj_vorlo).empty());
    std::vector<double> directions;
    for (const int seed : {3, 3, 4}) {
        rig.Seed(seed);
        directions.push_back(rig.Num(enemykit::Spawn(rig, R::obj_malgrix_fire, 160, 80), "direction"));
    }
    EXPECT_EQ(directions[0], directions[1]);
    EXPECT_NE(directions[0], directions[2]);
    for (double d : directions) {
        EXPECT_GE(d, 0);
        EXPECT_LT(d, 360);
    }
}

}  // namespace
