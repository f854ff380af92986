// The fire-spitting plants and their fireball: the cycle and the two shots by the runner's alarm
// counts in every direction, the aim and the frame per kind, the player changing sides between the
// shots, a kill between them, and the fireball's flight, depth, hit and end outside the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

constexpr int kStep = 3;

// This family's letters: the four fire plants, each in a cell of ground (the pipe's tiles stay), and
// the red upward kind.
const std::map<char, gamerig::Cell> kCells = {
    {'u', {"FIRE MORVASH PLANT", "", "8,1", ""}},      {'d', {"DOWN FIRE MORVASH PLANT", "", "8,1", ""}},
    {'>', {"RIGHT FIRE MORVASH PLANT", "", "8,1", ""}}, {'<', {"LEFT FIRE MORVASH PLANT", "", "8,1", ""}},
    {'U', {"RED FIRE MORVASH PLANT", "", "8,1", ""}},
};

// The four kinds in the order of the frame table's columns, with their row of the plant table.
struct Kind {
    const char* what;
    int object, red;  // the plain kind and its red kind
    bool sideways;
    double out;             // the sign of the way out
    double spawnX, spawnY;  // the fireball's start from the plant's point
    int frame[4];           // the resting frame for 45, 135, 225, 315
};
const Kind kKinds[] = {
    {"up", R::obj_firemorvash, R::obj_firemorvash_red, false, -1, 0, -1, {0, 2, 4, 6}},
    {"down", R::obj_firemorvash_down, R::obj_firemorvash_down_red, false, 1, 0, 17, {6, 4, 2, 0}},
    {"right", R::obj_firemorvash_right, R::obj_firemorvash_right_red, true, 1, 25, -8, {2, 4, 6, 0}},
    {"left", R::obj_firemorvash_left, R::obj_firemorvash_left_red, true, -1, 7, -8, {4, 2, 0, 6}},
};

// How far out a plant created in the build is after step k: hidden until its check in step 140,
// 0.75 a step for 42 steps (the rise's alarm ticks in its own step), out at 31.5 until step 311, 43
// steps back to 0.75 inside, put back on its point in step 354, checking again in step 493.
double Offset(int k) {
    const int p = k - 140;
    if (p < 0) return 0;
    if (p <= 41) return (p + 1) * 0.75;
    if (p <= 170) return 31.5;
    if (p <= 213) return 31.5 - (p - 170) * 0.75;
    if (k < 493) return 0;
    return Offset(k - 353);
}

class FirePlantTest : public enemykit::SectionTest {
protected:
    // A floor two cells deep (top at y 192) and the player standing at (360, 160), 200 px right of
    // the upward plant's pipe (column 10); `place` writes the plants. The view held at the left end.
    void BuildWith(const std::function<void(std::vector<std::string>&)>& place) {
        std::vector<std::string> rows = enemykit::Flat();
        rows.push_back(std::string(24, '#'));
        rows[11][22] = 'P';
        place(rows);
        ASSERT_NE(Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
        rig.Set(player, "x", 360);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* One(int object) {
        const auto all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // The player at (x, y), at rest.
    void PlayerAt(double x, double y) {
        rig.Set(player, "x", x);
        rig.Set(player, "y", y);
        rig.Set(player, "vspeed", 0);
    }
};

// Every direction through 500 steps: the position each step, hardness and stomp while out, the two
// fireballs in steps 241 and 300 at the spawn point of the out position (and none else), each along
// the heading toward the player, and the plants' own depth behind the front tiles.
TEST_F(FirePlantTest, CycleAndShotsByTheRunnersAlarmCounts) {
    struct Placed {
        const Kind* kind;
        int col, row;
        double direction;  // toward the player at (360, 160) from the out position
        CInstance* plant = nullptr;
    };
    Placed placed[] = {
        {&kKinds[0], 10, 12, 45},  // (160, 192)
        {&kKinds[1], 4, 1, 315},   // (64, 16)
        {&kKinds[2], 1, 8, 315},   // (16, 128)
        {&kKinds[3], 19, 3, 315},  // (304, 48)
    };
    const char letters[] = {'u', 'd', '>', '<'};
    BuildWith([&](std::vector<std::string>& rows) {
        for (size_t k = 0; k < 4; ++k) rows[placed[k].row][placed[k].col] = letters[k];
    });
    std::vector<CInstance*> plants;
    for (Placed& p : placed) {
        p.plant = One(p.kind->object);
        ASSERT_NE(p.plant, nullptr) << p.kind->what;
        EXPECT_EQ(p.plant->x, 16 * p.col);
        EXPECT_EQ(p.plant->y, 16 * p.row);
        EXPECT_EQ(rig.Num(p.plant, "depth"), 10);
        plants.push_back(p.plant);
    }
    enemykit::Trace trace{plants, {"x", "y", "hardness", "alarm"}};
    int mark = enemykit::Mark(rig);
    for (int k = 1; k <= 500; ++k) {
        trace.Step(rig);
        if (trace.rows.size() > 300) trace.rows.erase(trace.rows.begin(), trace.rows.begin() + 100);
        SCOPED_TRACE(k);
        const double offset = Offset(k);
        const bool out = k >= 140 && (k < 354 || k >= 493);
        std::vector<std::tuple<double, double, double>> want, shots;
        for (const Placed& p : placed) {
            SCOPED_TRACE(p.kind->what);
            const double x0 = 16 * p.col, y0 = 16 * p.row;
            const double x = p.kind->sideways ? x0 + p.kind->out * offset : x0;
            const double y = p.kind->sideways ? y0 : y0 + p.kind->out * offset;
            ASSERT_EQ(p.plant->x, x) << trace.Table();
            ASSERT_EQ(p.plant->y, y) << trace.Table();
            ASSERT_EQ(rig.Num(p.plant, "hardness"), out ? 0 : 100) << trace.Table();
            ASSERT_EQ(rig.Num(p.plant, "stomp"), out ? 1 : -1) << trace.Table();
            if (k == 241 || k == 300) want.emplace_back(x + p.kind->spawnX, y + p.kind->spawnY, p.direction);
        }
        for (const Made& m : enemykit::Of(enemykit::Inventory(rig, mark), "obj_plantfire"))
            shots.emplace_back(rig.Num(m.instance, "xstart"), rig.Num(m.instance, "ystart"), rig.Num(m.instance, "direction"));
        std::sort(want.begin(), want.end());
        std::sort(shots.begin(), shots.end());
        ASSERT_EQ(shots, want) << trace.Table();
        mark = enemykit::Mark(rig);
    }
}

// The aim, by the Step on each kind with the player around it: right is strictly right, below
// strictly below, by the runner's comparison (a millionth counts as level); each kind shows its
// resting frame for the heading. With no player the heading stays.
TEST_F(FirePlantTest, AimTableAndFramePerKind) {
    BuildWith([](std::vector<std::string>&) {});
    struct Row {
        double dx, dy;
        int heading;  // index into 45, 135, 225, 315
    };
    const Row rows[] = {
        {40, -40, 0}, {40, 40, 3}, {40, 0, 0},    {-40, -40, 1}, {-40, 40, 2}, {-40, 0, 1},
        {0, -40, 1},  {0, 40, 2},  {0, 0, 1},     {1e-6, 1e-6, 1}, {0.01, 0.01, 3},
    };
    const double headings[] = {45, 135, 225, 315};
    // Each kind, then its red kind, which aims and shows its frames the same way.
    std::vector<CInstance*> plants;
    for (size_t k = 0; k < 8; ++k)
        plants.push_back(enemykit::Spawn(rig, k < 4 ? kKinds[k].object : kKinds[k - 4].red, 48 + 40 * k, 96));
    for (const Row& row : rows)
        for (size_t k = 0; k < 8; ++k) {
            SCOPED_TRACE(kKinds[k % 4].what);
            SCOPED_TRACE(k < 4 ? "plain" : "red");
            SCOPED_TRACE(::testing::Message() << "player at +" << row.dx << ", +" << row.dy);
            CInstance* plant = plants[k];
            PlayerAt(plant->x + row.dx, plant->y + row.dy);
            rig.Set(plant, "direct", 999);
            enemykit::Perform(plant, plant, kStep, 0);
            EXPECT_EQ(rig.Num(plant, "direct"), headings[row.heading]);
            EXPECT_EQ(rig.Num(plant, "image_index"), kKinds[k % 4].frame[row.heading]);
        }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    for (size_t k = 0; k < 8; ++k)
        for (int h = 0; h < 4; ++h) {
            SCOPED_TRACE(kKinds[k % 4].what);
            rig.Set(plants[k], "direct", headings[h]);
            enemykit::Perform(plants[k], plants[k], kStep, 0);
            EXPECT_EQ(rig.Num(plants[k], "direct"), headings[h]);
            EXPECT_EQ(rig.Num(plants[k], "image_index"), kKinds[k % 4].frame[h]);
        }
}

// No player: a plain plant and a red one of each sort stay hidden, check every step and never shoot.
TEST_F(FirePlantTest, WithoutAPlayerNoneComesOut) {
    BuildWith([](std::vector<std::string>& rows) {
        rows[12][6] = 'u';
        rows[12][14] = 'U';
    });
    const std::vector<CInstance*> plants = {One(R::obj_firemorvash), One(R::obj_firemorvash_red)};
    ASSERT_NE(plants[0], nullptr);
    ASSERT_NE(plants[1], nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    const int mark = enemykit::Mark(rig);
    for (int k = 1; k <= 400; ++k) {
        rig.Step();
        for (CInstance* p : plants) {
            ASSERT_EQ(p->y, 192) << k;
            ASSERT_EQ(rig.Num(p, "hardness"), 100) << k;
            if (k >= 140) {
                ASSERT_EQ(rig.Num(p, "alarm", 1), 1) << k;
            }
        }
    }
    EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
}

// In every direction the red kind comes out with the player in the plain kind's nearness rectangle
// (just beyond the pipe's mouth), at its direction's rise; the plain one stays in and checks again.
TEST_F(FirePlantTest, RedKindComesOutWhoeverIsNear) {
    BuildWith([](std::vector<std::string>&) {});
    // Where the player stands from the plant's point: inside the rectangle, clear of the plant.
    struct Near {
        double dx, dy;
    } const near[] = {{0, -60}, {0, 70}, {70, -16}, {-60, -16}};
    for (size_t k = 0; k < 4; ++k)
        for (const bool red : {false, true}) {
            const Kind& kind = kKinds[k];
            SCOPED_TRACE(kind.what);
            SCOPED_TRACE(red ? "red" : "plain");
            CInstance* p = enemykit::Spawn(rig, red ? kind.red : kind.object, 160, 96);
            PlayerAt(p->x + near[k].dx, p->y + near[k].dy);
            const char* moving = kind.sideways ? "hspeed" : "vspeed";
            enemykit::Perform(p, p, 2 /* alarm */, 1);
            EXPECT_EQ(rig.Num(p, moving), red ? 0.75 * kind.out : 0);
            EXPECT_EQ(rig.Num(p, "alarm", 2), red ? 43 : -1);
            EXPECT_EQ(rig.Num(p, "hardness"), red ? 0 : 100);
            EXPECT_EQ(rig.Num(p, "stomp"), red ? 1 : -1);
            if (!red) {
                EXPECT_EQ(rig.Num(p, "alarm", 1), 1) << "checks again next step";
            }
            kit::Call(B::instance_destroy, p, p);
        }
}

// The player crosses from right to left between the shots: the first fireball flies up-right, the
// second up-left, each on its own diagonal to the end. The spitting frame shows exactly while the
// last fireball's box still meets the plant's.
TEST_F(FirePlantTest, ShotsFollowThePlayerAndTheMouthOpensWhileTheFireOverlaps) {
    BuildWith([](std::vector<std::string>& rows) { rows[12][10] = 'u'; });
    CInstance* plant = One(R::obj_firemorvash);
    ASSERT_NE(plant, nullptr);
    rig.Step(240);
    EXPECT_EQ(rig.Num(plant, "fire"), -4) << "no shot yet";
    EXPECT_EQ(rig.Num(plant, "image_index"), 0);
    const auto boxesMeet = [&](CInstance* a, CInstance* b) {
        return rig.Num(a, "bbox_right") >= rig.Num(b, "bbox_left") && rig.Num(a, "bbox_left") <= rig.Num(b, "bbox_right") &&
               rig.Num(a, "bbox_bottom") >= rig.Num(b, "bbox_top") && rig.Num(a, "bbox_top") <= rig.Num(b, "bbox_bottom");
    };
    std::vector<enemykit::Ref> shots;
    int mouthSteps = 0;
    for (int k = 241; k <= 330; ++k) {
        SCOPED_TRACE(k);
        if (k == 270) PlayerAt(40, 160);
        // The Step sees the last fireball where the last step's motion left it, or one spat in this
        // step's alarms at its start in the mouth.
        CInstance* last = shots.empty() ? nullptr : Live(shots.back());
        bool meets = last && boxesMeet(last, plant);
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const auto spat = enemykit::Of(enemykit::Inventory(rig, mark), "obj_plantfire");
        ASSERT_EQ(spat.size(), k == 241 || k == 300 ? 1u : 0u);
        if (!spat.empty()) {
            shots.emplace_back(spat[0].instance);
            meets = true;
        }
        if (!shots.empty()) {
            ASSERT_EQ(rig.Num(plant, "fire"), shots.back().id);
        }
        const int resting = k < 270 ? 0 : 2;  // up-right, then up-left
        ASSERT_EQ(rig.Num(plant, "image_index"), resting + (meets ? 1 : 0));
        mouthSteps += meets;
    }
    EXPECT_GT(mouthSteps, 10);
    EXPECT_LT(mouthSteps, 60);
    ASSERT_EQ(shots.size(), 2u);
    CInstance* first = Live(shots[0]);
    CInstance* second = Live(shots[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rig.Num(first, "direction"), 45);
    EXPECT_EQ(rig.Num(second, "direction"), 135);
    EXPECT_GT(rig.Num(first, "hspeed"), 0);
    EXPECT_LT(rig.Num(second, "hspeed"), 0);
    EXPECT_LT(rig.Num(first, "vspeed"), 0);
    EXPECT_LT(rig.Num(second, "vspeed"), 0);
}

// Killed between its shots, in step 260: one puff over its head where it stood out, no second
// fireball; the first flies on.
TEST_F(FirePlantTest, KilledBetweenShotsSpitsNoMore) {
    BuildWith([](std::vector<std::string>& rows) { rows[12][10] = 'u'; });
    CInstance* plant = One(R::obj_firemorvash);
    ASSERT_NE(plant, nullptr);
    const int mark = enemykit::Mark(rig);
    rig.Step(259);
    const auto firstShot = enemykit::Of(enemykit::Inventory(rig, mark), "obj_plantfire");
    ASSERT_EQ(firstShot.size(), 1u);
    const enemykit::Ref first(firstShot[0].instance);
    const int kill = enemykit::Mark(rig);
    rig.Step();
    enemykit::PerformUser(plant, player, 0);
    const auto made = enemykit::Inventory(rig, kill);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].object, "obj_smoke");
    EXPECT_EQ(made[0].x, 152);
    EXPECT_EQ(made[0].y, 160.5);
    const float y = Live(first)->y;
    rig.Step(60);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, kill), "obj_plantfire").empty());
    ASSERT_TRUE(Alive(first));
    EXPECT_LT(Live(first)->y, y - 40);
}

// The fireball made as a plant makes it (its Create, then the heading): its path on each diagonal
// in single precision, through the ground; depth 11 until its alarm in its 8th step, then 0.
TEST_F(FirePlantTest, FireballFliesItsDiagonalThroughTheGround) {
    BuildWith([](std::vector<std::string>&) {});
    const double headings[] = {45, 135, 225, 315};
    std::vector<CInstance*> balls;
    std::vector<gamerig::Float32Motion> replays;
    for (double d : headings) {
        balls.push_back(enemykit::Spawn(rig, R::obj_plantfire, 192, 150, [&](CInstance* i) { rig.Set(i, "direction", d); }));
        gamerig::Float32Motion m;
        m.x = 192;
        m.y = 150;
        m.SetSpeed(1);
        m.SetDirection(d);
        replays.push_back(m);
    }
    EXPECT_NEAR(replays[0].hspeed, std::sqrt(0.5), 1e-6);
    for (int k = 1; k <= 40; ++k) {
        SCOPED_TRACE(k);
        rig.Step();
        for (size_t b = 0; b < balls.size(); ++b) {
            SCOPED_TRACE(headings[b]);
            replays[b].Step();
            ASSERT_EQ(balls[b]->x, replays[b].x);
            ASSERT_EQ(balls[b]->y, replays[b].y);
            ASSERT_EQ(rig.Num(balls[b], "depth"), k < 8 ? 11 : 0);
        }
    }
}

// Touching the player, young or old: the player's damage once, the ball gone; a second ball in
// the next step hurts again through the player's own rules.
TEST_F(FirePlantTest, FireballHurtsThePlayerAndIsUsedUp) {
    BuildWith([](std::vector<std::string>&) {});
    const double cx = (rig.Num(player, "bbox_left") + rig.Num(player, "bbox_right")) / 2;
    const double cy = (rig.Num(player, "bbox_top") + rig.Num(player, "bbox_bottom")) / 2;
    rig.ClearUserEvents();
    CInstance* ball = enemykit::Spawn(rig, R::obj_plantfire, cx, cy - 8, [&](CInstance* i) { rig.Set(i, "direction", 225); });
    const enemykit::Ref ref(ball);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_plantfire"), 1u) << ::testing::PrintToString(rig.UserEvents());
    CInstance* again = enemykit::Spawn(rig, R::obj_plantfire, cx, cy - 8, [&](CInstance* i) { rig.Set(i, "direction", 315); });
    const enemykit::Ref second(again);
    rig.Step();
    EXPECT_FALSE(Alive(second));
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_plantfire"), 2u);
}

// Outside the view widened by 16 px on a side, a ball is gone in its first step; on the edge of
// that band it stays.
TEST_F(FirePlantTest, FireballBornOutsideTheViewIsGone) {
    BuildWith([](std::vector<std::string>&) {});
    const double vw = rig.Num(nullptr, "view_wview", 0), vh = rig.Num(nullptr, "view_hview", 0);
    struct Row {
        const char* what;
        double x, y;  // the box is x - 4 .. x + 3, y + 4 .. y + 11
        bool gone;
    };
    const Row rows[] = {
        {"right, 17 beyond", vw + 16 + 5, 96, true},  {"right, on the band", vw + 16 + 4, 96, false},
        {"left, 17 beyond", -16 - 4, 96, true},       {"left, on the band", -16 - 3, 96, false},
        {"above, 17 beyond", 96, -16 - 12, true},     {"above, on the band", 96, -16 - 11, false},
        {"below, 17 beyond", 96, vh + 16 - 3, true},  {"below, on the band", 96, vh + 16 - 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* ball = enemykit::Spawn(rig, R::obj_plantfire, row.x, row.y, [&](CInstance* i) { rig.Set(i, "direction", 45); });
        const enemykit::Ref ref(ball);
        rig.Set(ball, "speed", 0);  // held where it was born
        rig.Step();
        EXPECT_EQ(Alive(ref), !row.gone);
        Remove(ref);
    }
}

}  // namespace
