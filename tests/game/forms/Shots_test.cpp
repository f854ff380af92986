// The bouncing balls on their own: the flight against a single-precision replay, bursts at walls,
// leaving play, ice coins, the freeze's block and the pyre ball's combo.
#include <algorithm>
#include <cmath>

#include "CellMap.h"
#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

// A ball over a flat floor whose top is at 192, as the physics parent and the ball's step move it:
// a fall onto the floor snaps to it, falls are capped at 4, a ball whose box stands on the floor has
// no gravity and is relaunched at -2.5 from 1 px higher; then the engine's motion.
struct BallReplay {
    gamerig::Float32Motion m;
    int boxTop = 4, boxHeight = 8;   // the box's rows below y
    float yAtWall = 0;               // y when the step tests for a wall (after the landing)

    int Bottom() const { return static_cast<int>(std::nearbyint(static_cast<float>(boxTop) + m.y)) + boxHeight - 1; }
    void Step() {
        if (m.vspeed > 0) {
            const int b = Bottom();
            if (static_cast<float>(b + static_cast<double>(m.vspeed)) >= 192)
                m.y = static_cast<float>(192 + std::floor(static_cast<double>(m.y) - b - 0.9));
        }
        if (m.vspeed > 4) m.SetV(4);
        const int b = Bottom();
        const bool stands = b + 1 >= 192 && b - 4 < 192;
        m.gravity = stands ? 0.f : 0.25f;
        if (stands && m.vspeed > 0) m.SetV(0);
        yAtWall = m.y;
        if (stands) {
            m.SetV(-2.5);
            m.y = static_cast<float>(static_cast<double>(m.y) - 1);
        }
        m.Step();
    }
};

BallReplay ReplayOf(const Shot& shot, double x, double y, double hspeed) {
    BallReplay r;
    if (shot.object == R::obj_pyreball) r.boxTop = 0, r.boxHeight = 16;
    r.m.x = static_cast<float>(x);
    r.m.y = static_cast<float>(y);
    r.m.SetH(hspeed);
    return r;
}

using ShotsFlightTest = ShotsTest;

// Thrown from the air, a ball falls (at most 4 px a step), then bounces along at 3 px a step,
// each bounce rising from the floor at 2.5 px a step from 1 px higher.
TEST_F(ShotsFlightTest, BallsBounceAlongTheFloorAsTheReplay) {
    for (const Shot& shot : kBalls) {
        SCOPED_TRACE(shot.name);
        Clean();
        CInstance* ball = Throw(shot.object, 40, 100, 3);
        ASSERT_NE(ball, nullptr);
        BallReplay replay = ReplayOf(shot, 40, 100, 3);
        double highest = 1e9, fastest = 0;
        for (int step = 1; step <= 60; ++step) {
            replay.Step();
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_TRUE(Alive(ball, shot.object));
            ASSERT_EQ(rig.Num(ball, "x"), replay.m.x);
            ASSERT_EQ(rig.Num(ball, "y"), replay.m.y);
            ASSERT_EQ(rig.Num(ball, "vspeed"), replay.m.vspeed);
            if (step > 30) highest = std::min(highest, rig.Num(ball, "y"));
            fastest = std::max(fastest, rig.Num(ball, "vspeed"));
            if (step < 60) rig.Step();
        }
        EXPECT_EQ(fastest, 4.25) << "capped at 4 before gravity's pull of the step";
        EXPECT_EQ(shot.rest - highest, 14.75) << "a bounce's rise";
    }
}

// A block bumped upward under a ball throws it up at 4 px a step, as it throws whatever stands on it.
TEST_F(ShotsFlightTest, ABlockRisingUnderABallThrowsItUp) {
    for (const Shot& shot : kBalls) {
        SCOPED_TRACE(shot.name);
        Clean();
        CInstance* ball = Throw(shot.object, 100, shot.rest, 0);
        CInstance* block = Make(R::obj_test_block, 92, 176);
        for (double vspeed : {0.0, -2.0}) {
            Set(block, "vspeed", vspeed);
            Set(ball, "vspeed", -2.5);
            Collide(ball, block, R::obj_blockparent);
            EXPECT_EQ(rig.Num(ball, "vspeed"), vspeed < 0 ? -4 : -2.5);
        }
        Kill(block);
    }
}

class ShotsWallTest : public ShotsTest {
protected:
    // Walls 3 cells high standing on the floor at x 48..63 and 320..335.
    void SetUp() override {
        ParentsTest::SetUp();
        if (HasFailure()) return;
        std::vector<std::string> rows(9, "");
        std::string wall(24, ' ');
        wall[3] = wall[20] = '#';
        for (int k = 0; k < 3; ++k) rows.push_back(wall);
        rows.push_back(std::string(24, '#'));
        rows.push_back(std::string(24, '#'));
        Level(rows);
    }
};

// Rolling into a wall on either side, a ball bursts in the step it touches it: the bump, a puff at
// its (x - 8, y) and the ball gone.
TEST_F(ShotsWallTest, ABallBurstsAtAWallOnEitherSide) {
    for (const Shot& shot : kBalls) {
        const int half = shot.object == R::obj_pyreball ? 8 : 4;
        for (double way : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(shot.name) + (way > 0 ? " rightward" : " leftward"));
            Clean();
            // The first x at which the box's leading edge is next to the wall's face.
            const double contact = way > 0 ? 320 - half : 64 + half;
            const double start = contact - way * 24;
            const size_t log = rig.Log().size();
            const int mark = Mark();
            CInstance* ball = Throw(shot.object, start, shot.rest, 3 * way);
            BallReplay replay = ReplayOf(shot, start, shot.rest, 3 * way);
            int steps = 1;
            double x = start;
            for (;;) {
                x = replay.m.x;
                replay.Step();
                if (!Alive(ball, shot.object) || steps > 20) break;
                rig.Step();
                ++steps;
            }
            EXPECT_EQ(steps, 9) << "the ninth step starts at the contact";
            EXPECT_EQ(x, contact);
            EXPECT_FALSE(Alive(ball, shot.object));
            EXPECT_EQ(CountLog("play snd_bump", rig.StepNumber() - 1), 1);
            EXPECT_EQ(CountLog("play snd_bump"), static_cast<int>(std::count_if(rig.Log().begin(), rig.Log().begin() + log,
                [](const std::string& l) { return l.find("play snd_bump") != std::string::npos; })) + 1);
            const std::vector<CInstance*> puffs = Since(R::obj_smoke, mark);
            ASSERT_EQ(puffs.size(), 1u);
            EXPECT_EQ(rig.Num(puffs[0], "x"), contact - 8);
            EXPECT_EQ(rig.Num(puffs[0], "y"), replay.yAtWall);
        }
    }
}

// Ice coins within 6 px beside the ball's box: the fireball melts the coin and vanishes without a
// sound, the pyre ball melts it and flies on, the ice ball leaves it alone. At 7 px nothing happens.
TEST_F(ShotsTest, BallsAndIceCoinsBesideThem) {
    struct Row {
        int ball;
        double gap;          // coin's left edge minus the ball's right edge
        bool melts, ballStays;
    };
    const Row rows[] = {
        {R::obj_fireball, 6, true, false}, {R::obj_fireball, 7, false, true},
        {R::obj_pyreball, 6, true, true},  {R::obj_pyreball, 7, false, true},
        {R::obj_iceball, 6, false, true},
    };
    Make(R::obj_coin, 16, 16);   // the coin the melted ones turn in step with
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.ball) + " gap " + std::to_string(static_cast<int>(row.gap)));
        Clean();
        const double rest = row.ball == R::obj_pyreball ? 176 : 180;
        const double right = 100 + (row.ball == R::obj_pyreball ? 7 : 3);
        const double cx = right + row.gap, cy = 176;
        CInstance* coin = Make(R::obj_icecoin, cx, cy);
        const int mark = Mark();
        const size_t log = rig.Log().size();
        CInstance* ball = Throw(row.ball, 100, rest, 0);
        rig.Step(row.melts ? 0 : 20);
        EXPECT_EQ(Alive(coin, R::obj_icecoin), !row.melts);
        EXPECT_EQ(Alive(ball, row.ball), row.ballStays);
        const std::vector<CInstance*> coins = Since(R::obj_coin, mark), puffs = Since(R::obj_smoke, mark);
        EXPECT_EQ(coins.size(), row.melts ? 1u : 0u);
        EXPECT_EQ(puffs.size(), row.melts ? 1u : 0u);
        if (row.melts && coins.size() == 1 && puffs.size() == 1) {
            EXPECT_EQ(rig.Num(coins[0], "x"), cx);
            EXPECT_EQ(rig.Num(coins[0], "y"), cy);
            EXPECT_EQ(rig.Num(puffs[0], "x"), cx);
            EXPECT_EQ(rig.Num(puffs[0], "y"), cy);
        }
        for (const std::string& s : rig.PlayedSince(log)) EXPECT_NE(s, "snd_bump");
    }
}

// Rolling at an ice coin, the fireball melts it before the coin can be a wall to it; the ice ball
// bursts against it as at any wall.
TEST_F(ShotsTest, RollingAtAnIceCoin) {
    Make(R::obj_coin, 16, 16);
    for (const Shot& shot : {kBalls[0], kBalls[1]}) {
        SCOPED_TRACE(shot.name);
        Clean();
        CInstance* coin = Make(R::obj_icecoin, 200, 176);
        const size_t log = rig.Log().size();
        const int mark = Mark();
        CInstance* ball = Throw(shot.object, 150, shot.rest, 3);
        for (int k = 0; k < 30 && Alive(ball, shot.object); ++k) rig.Step();
        EXPECT_FALSE(Alive(ball, shot.object));
        const bool fire = shot.object == R::obj_fireball;
        EXPECT_EQ(Alive(coin, R::obj_icecoin), !fire);
        EXPECT_EQ(Since(R::obj_coin, mark).size(), fire ? 1u : 0u);
        const std::vector<std::string> played = rig.PlayedSince(log);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_bump"), fire ? 0 : 1);
    }
}

// View 0's right edge is 16 px short of where a ball vanishes silently; the room's bottom is where
// one falling out of the room does, even when the view shows what is below.
TEST_F(ShotsTest, LeavingPlay) {
    std::vector<std::string> rows(12, "");
    rows.push_back(std::string(48, '#'));
    rows.push_back(std::string(8, '#'));   // the floor's second row stops: a hole below x 128
    Level(rows);
    rig.Set(nullptr, "view_object", -1, 0);
    rig.Set(nullptr, "view_xview", 0, 0);
    rig.Set(nullptr, "view_yview", 0, 0);
    const double edge = rig.Num(nullptr, "view_wview", 0);
    for (double beyond : {17.0, 16.0}) {
        SCOPED_TRACE("left edge " + std::to_string(static_cast<int>(beyond)) + " px beyond the view");
        Clean();
        const size_t log = rig.Log().size();
        const int mark = Mark();
        CInstance* ball = Throw(R::obj_fireball, edge + beyond + 4, 180, 0);
        EXPECT_EQ(Alive(ball, R::obj_fireball), beyond == 16);
        const std::vector<std::string> played = rig.PlayedSince(log);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_bump"), 0);
        EXPECT_TRUE(Since(R::obj_smoke, mark).empty());
    }
    Clean();
    // Below the room: the view is moved down so it does not decide.
    rig.Set(nullptr, "view_yview", 200, 0);
    const double room = rig.Num(nullptr, "room_height");
    rows.back() = std::string(48, '#');
    CInstance* ball = Throw(R::obj_fireball, 200, room - 30, 0);
    Set(ball, "vspeed", 4);
    Set(ball, "y", room - 12);     // the box's top 8 px above the bottom, falling at 4
    // The box's top at the start of each step the ball was alive in.
    std::vector<double> tops;
    while (Alive(ball, R::obj_fireball) && tops.size() < 10) {
        tops.push_back(rig.Num(ball, "bbox_top"));
        rig.Step();
    }
    EXPECT_FALSE(Alive(ball, R::obj_fireball));
    ASSERT_GE(tops.size(), 2u);
    EXPECT_GT(tops.back(), room) << "gone in the first step it starts below the room";
    EXPECT_LE(tops[tops.size() - 2], room);
}

// The block of a frozen enemy covers the enemy's picture as drawn, mirrored or not, and is shaped
// after it is made: the ice of the enemy's size (a fireball-sized enemy gives the smallest).
TEST_F(ShotsTest, TheFrozenBlockCoversTheEnemysPicture) {
    for (double xscale : {1.0, -1.0}) {
        SCOPED_TRACE(xscale > 0 ? "facing right" : "mirrored");
        Clean();
        CInstance* enemy = Enemy(100, kStand, 0);
        Set(enemy, "sprite_index", R::spr_fireball);
        Set(enemy, "image_xscale", xscale);
        const int mark = Mark();
        Throw(R::obj_iceball, 100, 180, 0);
        const std::vector<CInstance*> blocks = Since(R::obj_enemy_frozen, mark);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(rig.Num(blocks[0], "x"), 92);
        EXPECT_EQ(rig.Num(blocks[0], "y"), kStand);
        EXPECT_EQ(rig.Num(blocks[0], "sprite_index"), R::spr_frozenenemy);
        EXPECT_EQ(rig.Num(blocks[0], "hardness"), 2);
        const std::string shaped = ": ue 15 obj_enemy_frozen#" + std::to_string(blocks[0]->id) + " ";
        EXPECT_EQ(std::count_if(rig.UserEvents().begin(), rig.UserEvents().end(),
                                [&](const std::string& l) { return l.find(shaped) != std::string::npos; }),
                  1);
    }
}

// A pyre ball's kills climb its own ladder (100, 200, 400 with rising notes); the next pyre ball
// starts again at the bottom. A frozen block shatters under it with a popup; an ice ball bursts on
// the block and leaves it.
TEST_F(ShotsTest, ThePyreBallsComboAndFrozenBlocks) {
    for (int ballNo = 0; ballNo < 2; ++ballNo) {
        SCOPED_TRACE("pyre ball " + std::to_string(ballNo + 1));
        Clean();
        for (double x : {160, 192, 224}) Enemy(x, kStand, 1);
        const double score = Score();
        const size_t log = rig.Log().size();
        const int mark = Mark();
        CInstance* ball = Throw(R::obj_pyreball, 130, 176, 3);
        rig.Step(40);
        EXPECT_TRUE(Alive(ball, R::obj_pyreball));
        EXPECT_EQ(Count(R::obj_test_enemy), 0u);
        std::vector<std::string> kicks;
        for (const std::string& s : rig.PlayedSince(log))
            if (s.rfind("snd_kick", 0) == 0) kicks.push_back(s);
        EXPECT_EQ(kicks, (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3"}));
        EXPECT_EQ(Score(), score + 700);
        EXPECT_EQ(Since(R::obj_score, mark).size(), 3u);
    }
    for (const Shot& shot : {kBalls[2], kBalls[1]}) {
        SCOPED_TRACE(std::string(shot.name) + " at a frozen block");
        Clean();
        CInstance* block = Make(R::obj_enemy_frozen, 160, kStand);
        Set(block, "sprite_index", R::spr_square);
        const size_t log = rig.Log().size();
        const int mark = Mark();
        CInstance* ball = Throw(shot.object, 168, shot.rest, 0);
        const bool pyre = shot.object == R::obj_pyreball;
        EXPECT_EQ(Alive(block, R::obj_enemy_frozen), !pyre);
        EXPECT_EQ(Alive(ball, shot.object), pyre);
        const std::vector<std::string> played = rig.PlayedSince(log);
        const std::vector<std::string> want = pyre ? std::vector<std::string>{"snd_fireball", "snd_kick", "snd_bump", "snd_shatter"}
                                                   : std::vector<std::string>{"snd_fireball", "snd_bump"};
        EXPECT_EQ(played, want);
        EXPECT_EQ(Since(R::obj_score, mark).size(), pyre ? 1u : 0u);
    }
}

}  // namespace
}  // namespace shotstest
