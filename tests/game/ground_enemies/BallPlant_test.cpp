// The ball-blowing plants and their ball: the ball's 100-step turns and the owner's look, the
// splorbo's walk with its ball in tow (legs, walls, a ledge), what the attacks do to the ball, the
// two puffs when a plant dies, and a ball above the culling band that still turns and still goes
// with its plant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {
    {'B', {"BALL MORVASH PLANT", "", "", ""}},
    {'S', {"SPLORBO", "", "", ""}},
};

class BallPlantTest : public enemykit::SectionTest {
protected:
    // The flat section with the player at column 20 and `place` writing the rest; the view held at
    // the left end.
    void BuildWith(const std::function<void(std::vector<std::string>&)>& place) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][20] = 'P';
        place(rows);
        ASSERT_NE(Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* One(int object) {
        const auto all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    CInstance* BallOf(CInstance* plant) { return Live({R::obj_plantball, static_cast<int>(rig.Num(plant, "myball"))}); }
    // Instances of an object, awake or asleep.
    int Anywhere(int object) const {
        int n = 0;
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* i = list->first; i; i = i->next) n += i->object_index == object && !i->marked;
        return n;
    }
};

// The steps in which a ball turned (its vspeed changed sign), and its height range, over `steps`.
struct Turns {
    std::vector<int> at;
    double top = 1e9, bottom = -1e9;
};

// The ball plant on the floor (x 128, y 160): its ball from (120, 144) goes up and down 1 px a step
// and turns every 100 steps; the plant shows frame 1 while the ball comes down, 0 while it goes up,
// changing only at a turn.
TEST_F(BallPlantTest, BallTurnsEveryHundredStepsAndThePlantsFrameFollows) {
    BuildWith([](std::vector<std::string>& rows) { rows[10][8] = 'B'; });
    CInstance* plant = One(R::obj_ballmorvash);
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(rig.Num(plant, "hardness"), 0);
    EXPECT_EQ(rig.Num(plant, "stomp"), 1);
    CInstance* ball = BallOf(plant);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->x, 120);
    EXPECT_EQ(ball->y, 144);
    EXPECT_EQ(rig.Num(ball, "parent"), plant->id);
    EXPECT_EQ(rig.Num(ball, "hardness"), 99);
    EXPECT_EQ(rig.Num(ball, "stomp"), 2);
    enemykit::Trace trace{{plant, ball}, {"image_index", "y", "vspeed", "alarm"}};
    Turns turns;
    double v = rig.Num(ball, "vspeed");
    for (int k = 1; k <= 1000; ++k) {
        trace.Step(rig);
        if (trace.rows.size() > 300) trace.rows.erase(trace.rows.begin(), trace.rows.begin() + 100);
        const double now = rig.Num(ball, "vspeed");
        if (now != v) turns.at.push_back(k);
        v = now;
        turns.top = std::min<double>(turns.top, ball->y);
        turns.bottom = std::max<double>(turns.bottom, ball->y);
        ASSERT_EQ(ball->x, 120) << trace.Table();
        ASSERT_EQ(rig.Num(plant, "image_index"), now > 0 ? 1 : 0) << k << trace.Table();
        ASSERT_EQ(plant->y, 160);
    }
    EXPECT_EQ(turns.at, (std::vector<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
    // Up 99 px in the 99 steps before its first turn, then 100 down and 100 up between turns: a
    // pixel below its start at the bottom.
    EXPECT_EQ(turns.top, 144 - 99) << trace.Table();
    EXPECT_EQ(turns.bottom, 144 + 1) << trace.Table();
}

// Killing either plant leaves two puffs in the same step, one at the plant's point and one where
// the ball is, and no ball.
TEST_F(BallPlantTest, KilledPlantTakesItsBallWithTwoPuffs) {
    BuildWith([](std::vector<std::string>& rows) {
        rows[10][6] = 'B';
        rows[10][12] = 'S';
    });
    rig.Step(37);
    struct Row {
        int object;
        double dx, dy;  // the plant's puff from its point
    };
    for (const Row& row : {Row{R::obj_ballmorvash, -8, 0}, Row{R::obj_splorbo, 0, 8}}) {
        SCOPED_TRACE(row.object == R::obj_splorbo ? "splorbo" : "ball plant");
        CInstance* plant = One(row.object);
        ASSERT_NE(plant, nullptr);
        CInstance* ball = BallOf(plant);
        ASSERT_NE(ball, nullptr);
        const double px = plant->x, py = plant->y, bx = ball->x, by = ball->y;
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(plant, player, 0);
        std::vector<std::pair<double, double>> puffs;
        for (const Made& m : enemykit::Inventory(rig, mark)) {
            EXPECT_EQ(m.object, "obj_smoke");
            puffs.emplace_back(m.x, m.y);
        }
        EXPECT_EQ(puffs, (std::vector<std::pair<double, double>>{{px + row.dx, py + row.dy}, {bx, by}}));
        rig.Step();
        EXPECT_EQ(rig.Instances(row.object).size(), 0u);
    }
    EXPECT_EQ(Anywhere(R::obj_plantball), 0);
}

// The splorbo walks right at 0.5 from its creation and turns every 150 steps; its ball takes its x
// before it moves (0.5 behind while it walks) and keeps its own turns every 100 steps; the sprite
// swaps at every turn of the ball, the box with it.
TEST_F(BallPlantTest, SplorboWalksItsLegsWithTheBallInTow) {
    BuildWith([](std::vector<std::string>& rows) { rows[10][6] = 'S'; });
    CInstance* walker = One(R::obj_splorbo);
    ASSERT_NE(walker, nullptr);
    CInstance* ball = BallOf(walker);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->x, 96);
    EXPECT_EQ(ball->y, 160 - 7);
    EXPECT_EQ(rig.Num(walker, "bbox_top"), 167);
    enemykit::Trace trace{{walker, ball}, {"x", "y", "hspeed", "vspeed", "sprite_index"}};
    float x = walker->x;
    double h = 0.5;
    for (int k = 1; k <= 620; ++k) {
        const float before = walker->x;
        trace.Step(rig);
        if (trace.rows.size() > 300) trace.rows.erase(trace.rows.begin(), trace.rows.begin() + 100);
        SCOPED_TRACE(k);
        if (k % 150 == 0) h = -h;
        x = static_cast<float>(x + h);
        ASSERT_EQ(walker->x, x) << trace.Table();
        ASSERT_EQ(walker->y, 160) << trace.Table();
        ASSERT_EQ(ball->x, before) << trace.Table();
        const bool second = (k / 100) % 2 == 1;
        ASSERT_EQ(walker->sprite_index, second ? R::spr_walkmorvash2 : R::spr_walkmorvash) << trace.Table();
        ASSERT_EQ(rig.Num(walker, "bbox_top"), second ? 166 : 167);
    }
}

// A wall turns the splorbo at once; its own timer runs on and turns it back at step 150 as before.
TEST_F(BallPlantTest, SplorboTurnsAtAWallAndItsTimerRunsOn) {
    BuildWith([](std::vector<std::string>& rows) {
        rows[10][4] = 'S';
        for (int r : {8, 9, 10, 11}) rows[r][7] = '#';
    });
    CInstance* walker = One(R::obj_splorbo);
    ASSERT_NE(walker, nullptr);
    std::vector<std::pair<int, double>> turns;
    double h = rig.Num(walker, "hspeed");
    for (int k = 1; k <= 320; ++k) {
        rig.Step();
        const double now = rig.Num(walker, "hspeed");
        if (now != h) turns.emplace_back(k, walker->x);
        h = now;
        ASSERT_LE(rig.Num(walker, "bbox_right"), 111) << k;
    }
    ASSERT_GE(turns.size(), 4u);
    // Turned by the wall in the step its box's edge reached the wall's strip (x 95.5, back to 95 at
    // once), then by its timer at 150 and 300, and by the wall again between them.
    EXPECT_LT(turns[0].first, 150);
    EXPECT_EQ(turns[0].second, 95);
    EXPECT_EQ(turns[1].first, 150);
    EXPECT_GT(turns[2].first, 150);
    EXPECT_LT(turns[2].first, 300);
    EXPECT_EQ(turns[3].first, 300);
}

// Off a ledge the splorbo falls, gaining 0.25 a step up to 4, and lands on the floor; the ball keeps
// its own rhythm meanwhile, only following sideways.
TEST_F(BallPlantTest, SplorboFallsOffALedgeWhileTheBallKeepsItsRhythm) {
    BuildWith([](std::vector<std::string>& rows) {
        rows[4][3] = 'S';
        for (int c = 1; c <= 5; ++c) rows[6][c] = '#';
    });
    CInstance* walker = One(R::obj_splorbo);
    ASSERT_NE(walker, nullptr);
    CInstance* ball = BallOf(walker);
    ASSERT_NE(ball, nullptr);
    enemykit::Trace trace{{walker, ball}, {"x", "y", "vspeed", "gravity"}};
    enemykit::EnemyFall fall;
    bool falling = false, landed = false;
    std::vector<int> turns;
    double bv = rig.Num(ball, "vspeed");
    for (int k = 1; k <= 260; ++k) {
        const float x = walker->x, y = walker->y;
        const double v = rig.Num(walker, "vspeed");
        trace.Step(rig);
        SCOPED_TRACE(k);
        ASSERT_EQ(ball->x, x) << trace.Table();
        if (rig.Num(ball, "vspeed") != bv) turns.push_back(k);
        bv = rig.Num(ball, "vspeed");
        if (!falling && rig.Num(walker, "gravity") == 0.25) {
            falling = true;
            fall.m.y = y;
            fall.m.vspeed = static_cast<float>(v);
        }
        if (falling && !landed) {
            if (rig.Num(walker, "gravity") == 0) {
                landed = true;
                EXPECT_EQ(walker->y, 160) << trace.Table();
                continue;
            }
            ASSERT_LE(rig.Num(walker, "vspeed"), 4.25) << trace.Table();
            // In free fall until its box reaches the floor; the landing is the shared physics'.
            if (fall.m.y + 32 + 4.25 >= 192) continue;
            fall.Step();
            ASSERT_EQ(walker->y, fall.m.y) << trace.Table();
        }
    }
    EXPECT_TRUE(falling);
    EXPECT_TRUE(landed);
    EXPECT_EQ(turns, (std::vector<int>{100, 200}));
}

// The ball is out of reach of every attack: a block bumped under it, a fireball and a kicked shell
// leave it where it is with no event of its own.
TEST_F(BallPlantTest, NoAttackRemovesTheBall) {
    BuildWith([](std::vector<std::string>& rows) { rows[10][8] = 'B'; });
    CInstance* plant = One(R::obj_ballmorvash);
    ASSERT_NE(plant, nullptr);
    CInstance* ball = BallOf(plant);
    ASSERT_NE(ball, nullptr);
    const enemykit::Ref ref(ball);
    const std::string tag = "obj_plantball#" + std::to_string(ball->id);
    rig.ClearUserEvents();

    CInstance* block = rig.Create(R::obj_blockparent, ball->x, ball->y + 14);
    rig.Set(block, "vspeed", -2);
    enemykit::PerformCollision(ball, block);
    kit::Call(B::instance_destroy, block, block);

    CInstance* fire = enemykit::Spawn(rig, R::obj_fireball, ball->x + 8, ball->y, [&](CInstance* i) { rig.Set(i, "hspeed", -3); });
    enemykit::PerformCollision(fire, ball);

    CInstance* shell = enemykit::Spawn(rig, R::obj_shell, ball->x + 10, ball->y);
    rig.Set(shell, "hardness", 0);
    rig.Set(shell, "hspeed", -3);
    enemykit::PerformCollision(shell, ball);

    EXPECT_TRUE(Alive(ref));
    EXPECT_EQ(UserEvents(tag + " by"), 0u) << ::testing::PrintToString(rig.UserEvents());
    EXPECT_EQ(rig.Num(ball, "vspeed"), -1);
    EXPECT_EQ(ball->y, 144);
}

// A ball whose owner is gone still turns on time; only the owner's answer is missing.
TEST_F(BallPlantTest, BallWithItsOwnerGoneStillTurns) {
    BuildWith([](std::vector<std::string>&) {});
    CInstance* ball = enemykit::Spawn(rig, R::obj_plantball, 160, 100, [&](CInstance* i) { rig.Set(i, "parent", 100999); });
    rig.ClearUserEvents();
    rig.Step(100);
    EXPECT_EQ(rig.Num(ball, "vspeed"), 1);
    EXPECT_EQ(rig.Num(ball, "alarm", 0), 100);
    EXPECT_EQ(ball->y, 100 - 99 + 1);  // 99 up, then the turn's first step down
    EXPECT_EQ(UserEvents("ue 15"), 0u);
}

// A ball gone without its plant (a sweep of every awake enemy may take it while the plant sleeps)
// leaves the plant going on alone: each plant keeps stepping as before, and a later kill leaves only
// the plant's own puff.
TEST_F(BallPlantTest, APlantWhoseBallIsGoneGoesOnAlone) {
    BuildWith([](std::vector<std::string>& rows) {
        rows[10][6] = 'B';
        rows[10][12] = 'S';
    });
    rig.Step(5);
    for (int object : {R::obj_ballmorvash, R::obj_splorbo}) {
        SCOPED_TRACE(object == R::obj_splorbo ? "splorbo" : "ball plant");
        CInstance* plant = One(object);
        ASSERT_NE(plant, nullptr);
        CInstance* ball = BallOf(plant);
        ASSERT_NE(ball, nullptr);
        kit::Call(B::instance_destroy, ball, ball);
        const float x = plant->x;
        rig.Step(20);
        ASSERT_EQ(One(object), plant);
        EXPECT_EQ(plant->x, object == R::obj_splorbo ? x + 10 : x) << "the splorbo walks on";
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(plant, player, 0);
        EXPECT_EQ(enemykit::Inventory(rig, mark).size(), 1u) << "the plant's puff alone";
        rig.Step();
        EXPECT_EQ(Anywhere(object), 0);
    }
    EXPECT_EQ(Anywhere(R::obj_plantball), 0);
    EXPECT_FALSE(g_ErrorOccurred);
}

// Plants and balls taken apart in every order, over a long run: the view wanders (putting plants
// and balls to sleep and waking them by turns), single balls are destroyed, plants are killed awake
// and destroyed asleep (some in the very step a sweep took their ball), new plants come, and now
// and then every awake enemy is swept away as the goal figure does it. Nothing stops the game; every
// ball still there has its plant; a splorbo still there walks at its pace with or without its ball,
// its ball (when it has one and both stepped) no more than a step's walk behind; and a restart of
// the room gives every plant a ball again.
TEST_F(BallPlantTest, PlantsAndBallsTakenApartInAnyOrderNeverStopTheGame) {
    std::vector<std::string> rows = enemykit::Flat(96);
    rows[11][20] = 'P';
    for (int c = 4; c < 92; c += 7) rows[10][c] = c % 2 ? 'S' : 'B';
    ASSERT_NE(Build(rows, kCells), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const double roomWidth = rig.Num(nullptr, "room_width"), viewWidth = rig.Num(nullptr, "view_wview", 0);
    // Every plant, awake or asleep.
    const auto plants = [&] {
        std::vector<CInstance*> out;
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* i = list->first; i; i = i->next)
                if (!i->marked && (i->object_index == R::obj_splorbo || i->object_index == R::obj_ballmorvash)) out.push_back(i);
        return out;
    };
    const auto live = [](int id) {
        CInstance* i = Instance_FindById(id);
        return i && !i->marked ? i : nullptr;
    };
    const auto sweep = [&] {
        CInstance* s = player;
        CInstance* o = player;
        kit::With(s, o, R::obj_enemyparent, [&] { kit::Call(B::instance_destroy, s, o); });
    };
    std::mt19937 random(20261217);
    const auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
    const auto pick = [&](const std::vector<CInstance*>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    int sweeps = 0, ballsTaken = 0, alone = 0, killedAwake = 0, destroyedAsleep = 0;
    std::map<int, float> awakeBefore;   // splorbo id -> its x, for those that will step
    for (int k = 1; k <= 4000; ++k) {
        SCOPED_TRACE(k);
        if (chance(40)) enemykit::PlaceView(rig, std::uniform_real_distribution<double>(0, roomWidth - viewWidth)(random), 0);
        if (chance(25)) {   // a ball destroyed alone
            std::vector<CInstance*> with;
            for (CInstance* p : plants())
                if (live(static_cast<int>(rig.Num(p, "myball")))) with.push_back(p);
            if (!with.empty()) {
                CInstance* ball = live(static_cast<int>(rig.Num(pick(with), "myball")));
                kit::Call(B::instance_destroy, ball, ball);
                ++ballsTaken;
            }
        }
        if (chance(150)) {   // the goal's sweep, and perhaps a sleeping plant destroyed right after
            sweep();
            ++sweeps;
            std::vector<CInstance*> asleep;
            for (CInstance* p : plants())
                if (p->deactivated) asleep.push_back(p);
            if (!asleep.empty() && chance(2)) {
                CInstance* p = pick(asleep);
                kit::Call(B::instance_destroy, p, p);
                ++destroyedAsleep;
            }
        }
        std::vector<CInstance*> awake;
        for (CInstance* p : plants())
            if (!p->deactivated) awake.push_back(p);
        if (!awake.empty() && chance(120)) {   // a kill, awake, by the plant's own kill event
            enemykit::PerformUser(pick(awake), player, 0);
            ++killedAwake;
        }
        if (chance(60)) {   // a new plant somewhere on the floor
            const double x = 16 * std::uniform_int_distribution<int>(2, static_cast<int>(roomWidth / 16) - 3)(random);
            rig.Create(chance(2) ? R::obj_splorbo : R::obj_ballmorvash, x, 160);
        }
        awakeBefore.clear();
        for (CInstance* p : plants())
            if (p->object_index == R::obj_splorbo && !p->deactivated) awakeBefore[p->id] = p->x;
        rig.Step();
        ASSERT_FALSE(g_ErrorOccurred);
        for (const InstanceList* list : {&g_RunRoom->activeInstances, &g_RunRoom->deactivatedInstances})
            for (CInstance* b = list->first; b; b = b->next) {
                if (b->marked || b->object_index != R::obj_plantball) continue;
                CInstance* owner = live(static_cast<int>(rig.Num(b, "parent")));
                ASSERT_NE(owner, nullptr) << "ball " << b->id << " outlived its plant";
                ASSERT_EQ(rig.Num(owner, "myball"), b->id);
            }
        for (CInstance* p : plants()) {
            if (p->object_index != R::obj_splorbo) continue;
            ASSERT_EQ(std::fabs(rig.Num(p, "hspeed")), 0.5) << "splorbo " << p->id;
            CInstance* ball = live(static_cast<int>(rig.Num(p, "myball")));
            if (!ball) {
                alone += awakeBefore.count(p->id) && p->x != awakeBefore[p->id];
                continue;
            }
            if (awakeBefore.count(p->id) && !ball->deactivated) {
                ASSERT_LE(std::fabs(ball->x - p->x), 0.5) << "splorbo " << p->id << " and its ball " << ball->id;
            }
        }
    }
    // The run went through what it is for.
    EXPECT_GE(sweeps, 10);
    EXPECT_GE(ballsTaken, 100);
    EXPECT_GE(killedAwake, 10);
    EXPECT_GE(destroyedAsleep, 3);
    EXPECT_GE(alone, 100) << "steps a splorbo walked without its ball";

    kit::Call(B::room_restart, player, player);
    rig.Step(3);
    ASSERT_FALSE(g_ErrorOccurred);
    const std::vector<CInstance*> again = plants();
    EXPECT_EQ(again.size(), 13u);
    for (CInstance* p : again) EXPECT_NE(live(static_cast<int>(rig.Num(p, "myball"))), nullptr) << p->id;
}

// A ball plant 40 px below the top of a still view: its ball rises beyond the culling band above
// the view. It still turns every 100 steps and stays on its 100-px track; killed while its ball
// sleeps up there, the plant still takes the ball with it.
TEST_F(BallPlantTest, BallAboveTheCullingBandStillTurnsAndGoesWithItsPlant) {
    BuildWith([](std::vector<std::string>&) {});
    CInstance* plant = enemykit::Spawn(rig, R::obj_ballmorvash, 160, 40);
    CInstance* ball = BallOf(plant);
    ASSERT_NE(ball, nullptr);
    const double y0 = ball->y;
    enemykit::Trace trace{{plant, ball}, {"y", "vspeed", "alarm"}};
    double v = -1, top = y0, bottom = y0;
    std::vector<int> turns;
    bool slept = false;
    for (int k = 1; k <= 2000; ++k) {
        trace.Step(rig);
        if (trace.rows.size() > 300) trace.rows.erase(trace.rows.begin(), trace.rows.begin() + 100);
        slept = slept || ball->deactivated;
        const double now = rig.Num(ball, "vspeed");
        if (now != v) turns.push_back(k);
        v = now;
        top = std::min<double>(top, ball->y);
        bottom = std::max<double>(bottom, ball->y);
        ASSERT_GE(ball->y, y0 - 99) << k << trace.Table();
        ASSERT_LE(ball->y, y0 + 1) << k << trace.Table();
    }
    EXPECT_TRUE(slept) << "the ball went beyond the band";
    ASSERT_EQ(turns.size(), 20u);
    for (size_t t = 0; t < turns.size(); ++t) EXPECT_EQ(turns[t], 100 * static_cast<int>(t + 1));

    // Up where it sleeps between steps: the kill wakes it and takes it along.
    for (int k = 0; k < 200 && !ball->deactivated; ++k) rig.Step();
    ASSERT_TRUE(ball->deactivated);
    enemykit::PerformUser(plant, player, 0);
    rig.Step();
    EXPECT_EQ(Anywhere(R::obj_ballmorvash), 0);
    EXPECT_EQ(Anywhere(R::obj_plantball), 0);
}

}  // namespace
