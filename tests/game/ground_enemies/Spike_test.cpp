// The spike's throwing cycle in sections built by the level controller: the first attempt 100 steps
// after the build, the ball on the box's corner with its way set before it moves, the walk on in the
// old way 51 steps after the throw and the next attempt 200 steps later; the player's distance and
// standing decide a throw, a miss retries in the next step; a culled spike's cycle waits. The ball:
// its rise, hang and flight through walls, gone off the view, and the enemy parent's contact rules
// for a spiky enemy.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {{'i', {"SPIKE", "", "", ""}}};

class SpikeTest : public enemykit::SectionTest {
protected:
    // The flat section (`width` cells) with the player at column `playerAt` and a spike at `spikeAt`,
    // the view held at the left end. The spike, or null.
    CInstance* BuildWith(int spikeAt, int playerAt, int width = 24) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[11][static_cast<size_t>(spikeAt)] = 'i';
        rows[11][static_cast<size_t>(playerAt)] = 'P';
        if (Build(rows, kCells) == nullptr || player == nullptr) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        const auto all = rig.Instances(R::obj_spike);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // A spike at x, not walking, that tries to throw in the next step: standing on the floor, or
    // falling from higher up.
    CInstance* Ready(double x, double y = 176) {
        CInstance* s = enemykit::Spawn(rig, R::obj_spike, x, y);
        rig.Set(s, "alarm", -1, 10);
        rig.Set(s, "alarm", 1, 0);
        if (y < 176) rig.Set(s, "gravity", 0.25);
        return s;
    }
    bool Throwing(CInstance* s) const { return s->sprite_index == R::spr_spike_throw; }
};

// From the build: walking right toward the player, the first throw at step 100, the ball on the
// box's top-left corner (x rounded) with `dir` 1 before its first step. The player crossing to the
// other side during the pose does not turn it: it walks on right at 0.5 in step 151 (51 steps after
// the throw, the pose's third frame never reached), and throws right again 200 steps later.
TEST_F(SpikeTest, ThrowsEvery200StepsTheWayItWalks) {
    CInstance* spike = BuildWith(4, 20);
    ASSERT_NE(spike, nullptr);
    EXPECT_EQ(spike->x, 72);
    EXPECT_EQ(spike->y, 176);
    EXPECT_EQ(rig.Num(spike, "alarm", 0), 100);
    enemykit::Trace trace{{spike}, {"x", "hspeed", "direct", "sprite_index", "image_index", "alarm"}};
    std::vector<int> throws;
    std::vector<Made> balls;
    double walkOn = -1;
    for (int step = 1; step <= 360; ++step) {
        const double before = spike->x;
        const int mark = enemykit::Mark(rig);
        const bool wasThrowing = Throwing(spike);
        trace.Step(rig);
        if (trace.rows.size() > 40) trace.rows.erase(trace.rows.begin());
        for (const Made& m : enemykit::Of(enemykit::Inventory(rig, mark), "obj_spikeball")) {
            SCOPED_TRACE(step);
            throws.push_back(step);
            balls.push_back(m);
            EXPECT_EQ(m.x, std::round(before - 8)) << trace.Table();
            EXPECT_EQ(m.y, 176 - 0.5) << "it rises in the step it is thrown";
            EXPECT_EQ(rig.Num(m.instance, "dir"), 1);
            EXPECT_EQ(m.hspeed, 0);
            EXPECT_TRUE(Throwing(spike));
            EXPECT_EQ(rig.Num(spike, "hspeed"), 0);
            EXPECT_EQ(spike->x, before) << "it stops in the throw's step";
        }
        if (step == 120) rig.Set(player, "x", 16);  // the player now behind it
        if (wasThrowing && !Throwing(spike) && walkOn < 0) {
            walkOn = step;
            EXPECT_EQ(rig.Num(spike, "hspeed"), 0.5) << trace.Table();
            EXPECT_EQ(rig.Num(spike, "direct"), 1) << trace.Table();
            EXPECT_FLOAT_EQ(rig.Num(spike, "image_speed"), 0.15);
        }
        if (Throwing(spike)) {
            ASSERT_EQ(rig.Num(spike, "direct"), 1) << "the pose keeps the facing\n" << trace.Table();
            ASSERT_LT(rig.Num(spike, "image_index"), 3) << trace.Table();
        }
    }
    ASSERT_EQ(throws, (std::vector<int>{100, 351})) << trace.Table();
    EXPECT_EQ(walkOn, 151);
    EXPECT_EQ(rig.Num(balls[1].instance, "dir"), 1) << "thrown the way it walks, away from the player";
}

// A throw needs the player more than 32 px away sideways, either side, and the spike standing; a
// miss tries again in the next step. Rows run one after another in one section.
TEST_F(SpikeTest, ThrowsOnlyStandingWithThePlayerFarEnough) {
    CInstance* built = BuildWith(2, 20);
    ASSERT_NE(built, nullptr);
    Remove(built);
    struct Row {
        const char* what;
        double apart;  // player x − spike x
        bool throws;
    };
    const Row table[] = {
        {"32 right", 32, false}, {"32 left", -32, false}, {"33 right", 33, true},
        {"33 left", -33, true},  {"far left", -150, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* s = Ready(200);
        rig.Set(player, "x", 200 + row.apart);
        rig.Step();
        EXPECT_EQ(Throwing(s), row.throws);
        EXPECT_EQ(rig.Instances(R::obj_spikeball).size(), row.throws ? 1u : 0u);
        EXPECT_EQ(rig.Num(s, "alarm", 0), row.throws ? 0 : 1) << "a miss tries again next step";
        if (!row.throws) {
            rig.Set(player, "x", 200 + (row.apart < 0 ? -40 : 40));
            rig.Step();
            EXPECT_TRUE(Throwing(s)) << "the retry throws once the player is far";
        }
        for (CInstance* b : rig.Instances(R::obj_spikeball)) Remove(b);
        Remove(s);
    }

    // Falling: it retries every step and throws in the first step after the one that landed it.
    CInstance* s = Ready(200, 100);
    rig.Set(player, "x", 20);
    enemykit::Trace trace{{s}, {"y", "gravity", "vspeed", "alarm"}};
    int thrown = -1, landed = -1;
    for (int k = 1; k <= 40 && thrown < 0; ++k) {
        const bool standing = rig.Num(s, "gravity") == 0;
        trace.Step(rig);
        if (Throwing(s)) {
            thrown = k;
        } else {
            ASSERT_EQ(rig.Num(s, "alarm", 0), 1) << trace.Table();
        }
        if (landed < 0 && rig.Num(s, "gravity") == 0) landed = k;
        if (thrown == k) {
            EXPECT_TRUE(standing) << trace.Table();
        }
    }
    ASSERT_GT(landed, 1) << trace.Table();
    EXPECT_EQ(thrown, landed + 1) << trace.Table();
    EXPECT_EQ(s->y, 176) << trace.Table();
    Remove(s);
    for (CInstance* b : rig.Instances(R::obj_spikeball)) Remove(b);

    // With no player it never throws.
    Remove(player);
    s = Ready(200);
    rig.Step(30);
    EXPECT_FALSE(Throwing(s));
    EXPECT_EQ(rig.Num(s, "alarm", 0), 1);
    EXPECT_TRUE(rig.Instances(R::obj_spikeball).empty());
}

// A spike beyond the view's culling band keeps its alarm where it was; back in the band, its first
// throw comes exactly that many steps later.
TEST_F(SpikeTest, CulledSpikeWaits) {
    CInstance* spike = BuildWith(50, 2, 60);
    ASSERT_NE(spike, nullptr);
    const enemykit::Ref ref(spike);
    rig.Step(2);
    ASSERT_FALSE(Alive(ref)) << "asleep beyond the band";
    const double left = rig.Num(spike, "alarm", 0);
    ASSERT_GT(left, 90);
    rig.Step(150);
    EXPECT_EQ(rig.Num(spike, "alarm", 0), left) << "no count while asleep";
    enemykit::PlaceView(rig, 600, 0);
    int woke = -1, thrown = -1;
    for (int k = 1; k <= 200 && thrown < 0; ++k) {
        rig.Step();
        if (woke < 0 && Alive(ref)) woke = k;
        if (Throwing(spike)) thrown = k;
    }
    ASSERT_GT(woke, 0);
    EXPECT_EQ(thrown - woke, left) << "woke in step " << woke;
}

// The ball from a real throw: 16 px up at 0.5 a step counting the throw's step, 3 steps still, then
// `dir` px a step sideways through a wall, until its box is more than 16 px off the view.
TEST_F(SpikeTest, BallRisesHangsAndFliesThroughWalls) {
    CInstance* built = BuildWith(2, 20);
    ASSERT_NE(built, nullptr);
    Remove(built);
    rig.Set(player, "x", 20);
    rig.Create(R::obj_solid, 120, 128)->SetImageYScale(4);  // a wall over the ball's way
    CInstance* s = Ready(200);
    rig.Set(s, "direct", -1);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    const auto made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_spikeball");
    ASSERT_EQ(made.size(), 1u);
    CInstance* ball = made[0].instance;
    const enemykit::Ref ref(ball);
    EXPECT_EQ(ball->x, 192);
    EXPECT_EQ(rig.Num(ball, "dir"), -1);
    enemykit::Trace trace{{ball}, {"x", "y", "hspeed", "vspeed", "alarm"}};
    std::vector<double> ys{ball->y};
    int flying = -1;
    double lastX = ball->x;
    for (int k = 2; k <= 300 && Alive(ref); ++k) {
        trace.Step(rig);
        if (trace.rows.size() > 40) trace.rows.erase(trace.rows.begin());
        if (!Alive(ref)) break;
        ys.push_back(ball->y);
        lastX = ball->x;
        if (flying < 0 && ball->x != 192) flying = k;
    }
    // Step 1 is the throw's: moves in steps 1..32, still in 33..35, flying from 36.
    for (size_t k = 0; k < 32; ++k) ASSERT_EQ(ys[k], 176 - 0.5 * (k + 1)) << k + 1 << "\n" << trace.Table();
    EXPECT_EQ(ys[32], 160);
    EXPECT_EQ(ys[33], 160);
    EXPECT_EQ(ys[34], 160);
    EXPECT_EQ(flying, 36) << trace.Table();
    EXPECT_FALSE(Alive(ref)) << "gone off the view";
    // The view starts at x 0: the box (1..14) still 16 px off it at x −30 is kept; the step's check
    // comes before its move, so the ball is last seen at −31.
    EXPECT_EQ(lastX, -31) << trace.Table();
}

// Thrown from the culling band just right of the view, more than 16 px off it: gone in its first
// step. The spike's death leaves a thrown ball flying.
TEST_F(SpikeTest, BallOffTheViewGoesAtOnceAndOutlivesItsThrower) {
    CInstance* built = BuildWith(2, 4, 40);
    ASSERT_NE(built, nullptr);
    Remove(built);
    const double right = rig.Get(nullptr, "view_wview", 0).Real();
    rig.Set(player, "x", 20);
    CInstance* far = Ready(right + 30);
    rig.LogCalls({"instance_create", "instance_destroy"});
    const size_t from = rig.Log().size();
    rig.Step();
    rig.LogCalls({});
    EXPECT_TRUE(Throwing(far)) << "the thrower is awake in the band";
    EXPECT_EQ(Logged(from, "call instance_create(406, 176, " + std::to_string(R::obj_spikeball) + ")"), 1u)
        << ::testing::PrintToString(std::vector<std::string>(rig.Log().begin() + static_cast<long>(from), rig.Log().end()));
    EXPECT_EQ(Logged(from, "call instance_destroy("), 1u);
    EXPECT_TRUE(rig.Instances(R::obj_spikeball).empty()) << "gone in the step it was made";

    CInstance* near = Ready(200);
    rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_spikeball).size(), 1u);
    CInstance* ball = rig.Instances(R::obj_spikeball)[0];
    enemykit::PerformUser(near, player, 0);
    rig.Step(40);
    EXPECT_TRUE(Alive(ball)) << "flies on without its thrower";
    EXPECT_LT(ball->x, 192);
}

// The enemy parent's rules for a spiky enemy of hardness 0: touching it hurts, a spin jump onto it
// bounces off it unharmed, a fireball kills it into the falling body.
TEST_F(SpikeTest, BallHurtsBouncesASpinAndBurns) {
    CInstance* built = BuildWith(2, 20);
    ASSERT_NE(built, nullptr);
    Remove(built);
    enum Kind { kLand, kSpin, kFire };
    struct Row {
        const char* what;
        Kind kind;
        bool hurts, bounces, dies;
    };
    const Row table[] = {
        {"touched from the side", kLand, true, false, false},
        {"spin jump", kSpin, false, true, false},
        {"fireball", kFire, false, false, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* ball = enemykit::Spawn(rig, R::obj_spikeball, 160, 120, [&](CInstance* i) { rig.Set(i, "dir", 1); });
        const enemykit::Ref ref(ball);
        // From above the ball's stomp line for the spin, level with the ball otherwise.
        rig.Set(player, "x", 168);
        rig.Set(player, "y", 100);
        const double bottom = rig.Num(ball, "bbox_top") + (row.kind == kSpin ? -8 : 8);
        rig.Set(player, "y", 100 + bottom - rig.Num(player, "bbox_bottom"));
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", row.kind == kSpin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        if (row.kind == kFire) {
            CInstance* fire = enemykit::Spawn(rig, R::obj_fireball, 150, 124, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
            enemykit::PerformCollision(fire, ball);
        } else {
            enemykit::PerformCollision(ball, player);
        }
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), row.hurts ? 1u : 0u);
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), row.bounces ? 1u : 0u);
        EXPECT_EQ(Logged(from, "play snd_stomp"), row.bounces ? 1u : 0u);
        EXPECT_EQ(Alive(ref), !row.dies);
        const auto bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
        EXPECT_EQ(bodies.size(), row.dies ? 1u : 0u);
        if (row.dies && !bodies.empty()) {
            EXPECT_EQ(bodies[0].sprite, R::spr_spikeball);
        }
        for (const Made& m : enemykit::Inventory(rig, mark)) Remove(m.instance);
        Remove(ref);
    }
}

}  // namespace
