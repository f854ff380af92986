// The urchin on its marker paths in sections built by the level controller: the shuttle between an
// up and a down marker with terrain at both ends, diagonals, the end marker, no marker, one-way tops,
// leaving the room; and what touching it does.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {
    {'u', {"URCHIN", "", "", ""}},
    {'U', {"URCHIN", "UP", "", ""}},
    {'R', {"URCHIN", "RIGHT", "", ""}},
    {'N', {"URCHIN", "END", "", ""}},
};

class UrchinTest : public enemykit::SectionTest {
protected:
    void Build(const std::vector<std::string>& rows) {
        ASSERT_NE(SectionTest::Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
    }
    CInstance* At(double x, double y) {
        for (CInstance* i : rig.Instances(R::obj_urchin))
            if (i->x == x && i->y == y) return i;
        return nullptr;
    }
};

// Several urchins in one section, watched for 400 steps:
// - shuttle: an UP marker under it, a ceiling above and a DOWN marker where it stops under it, the
//   floor below: 0.5 px a step, stopped and snapped to the grid at each end, 60 steps of pause, back;
// - an UP and a LEFT marker under it together: diagonally up and left;
// - an END marker (with an UP one) under it: never moves, its alarm 0 set to 60 again every step;
// - no marker: never moves;
// - one-way top above it: passes up through it, stops on it on the way down.
TEST_F(UrchinTest, MarkerPaths) {
    std::vector<std::string> rows(13, std::string(40, '.'));
    rows[12] = std::string(40, '#');
    // Shuttle in columns 2-3: ceiling row 3, DOWN at row 4, urchin rows 8-9 on an UP, floor row 10.
    rows[3].replace(1, 4, "####");
    rows[4][2] = 'v';
    rows[8][2] = 'U';
    rows[10].replace(1, 4, "####");
    // Diagonal in columns 8-9: UP under the urchin and LEFT under its right half; it runs into the
    // shuttle's ceiling and stays.
    rows[8][8] = 'U';
    rows[9][9] = '<';
    // End in columns 14-15.
    rows[8][14] = 'N';
    rows[9][15] = '^';
    // Nothing under it, columns 18-19.
    rows[8][18] = 'u';
    // One-way in columns 24-25: one-way row 6, ceiling row 1, DOWN at row 2.
    rows[1].replace(23, 4, "####");
    rows[2][24] = 'v';
    rows[6].replace(23, 4, "====");
    rows[8][24] = 'U';
    rows[10].replace(23, 4, "####");
    rows[11][36] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* shuttle = At(32, 128);
    CInstance* diagonal = At(128, 128);
    CInstance* ended = At(224, 128);
    CInstance* still = At(288, 128);
    CInstance* oneWay = At(384, 128);
    for (CInstance* u : {shuttle, diagonal, ended, still, oneWay}) ASSERT_NE(u, nullptr);
    EXPECT_EQ(rig.Num(shuttle, "hardness"), 2);
    EXPECT_EQ(rig.Num(shuttle, "stomp"), 2);
    EXPECT_FLOAT_EQ(rig.Num(shuttle, "image_speed"), 0.15);
    EXPECT_EQ(rig.Num(shuttle, "bbox_right") - rig.Num(shuttle, "bbox_left"), 31);
    EXPECT_EQ(rig.Num(shuttle, "bbox_bottom") - rig.Num(shuttle, "bbox_top"), 31);

    enemykit::Trace trace{{shuttle, diagonal, ended, oneWay}, {"x", "y", "hspeed", "vspeed", "alarm"}};
    // A stop is the step whose vertical speed drops to 0: it is then on the grid. The pause runs
    // until the step it moves again.
    struct Watch {
        CInstance* u;
        double vspeed = 0;
        int stoppedAt = -1;
        std::vector<double> stopY = {};
        std::vector<int> stopStep = {};
        std::vector<int> pauses = {};
    };
    Watch watches[] = {{shuttle}, {oneWay}};
    int diagonalSteps = 0;
    for (int k = 1; k <= 400; ++k) {
        const float dx0 = diagonal->x, dy0 = diagonal->y;
        const float sy0 = shuttle->y;
        trace.Step(rig);
        SCOPED_TRACE(k);
        for (Watch& w : watches) {
            const double v = rig.Num(w.u, "vspeed");
            if (v == 0 && w.vspeed != 0) {
                ASSERT_EQ(std::fmod(w.u->y, 16), 0) << "snapped to the grid\n" << trace.Table();
                w.stopY.push_back(w.u->y);
                w.stopStep.push_back(k);
                w.stoppedAt = k;
            } else if (v != 0 && w.stoppedAt > 0) {
                w.pauses.push_back(k - w.stoppedAt);
                w.stoppedAt = -1;
            }
            w.vspeed = v;
        }
        // Moving, the shuttle goes 0.5 px a step.
        if (rig.Num(shuttle, "vspeed") != 0) {
            ASSERT_EQ(std::fabs(shuttle->y - sy0), 0.5) << trace.Table();
        }
        // The end marker re-arms the pause every step; nothing ever moves it or the bare one.
        ASSERT_EQ(ended->x, 224);
        ASSERT_EQ(ended->y, 128);
        ASSERT_EQ(rig.Num(ended, "alarm", 0), 60) << trace.Table();
        ASSERT_EQ(still->x, 288);
        ASSERT_EQ(still->y, 128);
        if (rig.Num(diagonal, "hspeed") != 0 && diagonal->x != dx0) {
            ++diagonalSteps;
            ASSERT_EQ(diagonal->x - dx0, -0.5) << trace.Table();
            ASSERT_EQ(diagonal->y - dy0, -0.5) << trace.Table();
        }
    }
    // Up from 128 to the ceiling (stopped at 64), the pause, down to the floor (stopped at 128), the
    // pause, up again.
    const Watch& sh = watches[0];
    ASSERT_GE(sh.stopY.size(), 2u) << trace.Table();
    EXPECT_EQ(sh.stopY[0], 64);
    EXPECT_EQ(sh.stopY[1], 128);
    ASSERT_GE(sh.pauses.size(), 2u) << trace.Table();
    for (size_t i = 0; i < sh.pauses.size(); ++i) {
        EXPECT_EQ(sh.pauses[i], enemykit::AlarmStep(sh.stopStep[i], 60, enemykit::Armed::Later) - sh.stopStep[i]);
        EXPECT_EQ(sh.pauses[i], 60);
    }
    EXPECT_GE(sh.stopStep[1] - sh.stopStep[0], 60 + 128) << "the pause, then 64 px at 0.5";
    EXPECT_LE(sh.stopStep[1] - sh.stopStep[0], 60 + 130);
    EXPECT_GT(diagonalSteps, 60);
    EXPECT_EQ(rig.Num(diagonal, "hspeed"), 0) << "stopped by the shuttle's ceiling";
    // The one-way top is passed going up and stops it coming down, above it.
    const Watch& ow = watches[1];
    ASSERT_GE(ow.stopY.size(), 2u) << trace.Table();
    EXPECT_EQ(ow.stopY[0], 32) << "under the ceiling";
    EXPECT_EQ(ow.stopY[1], 64) << "on the one-way top";
}

// An urchin rolling right out of the room is gone, never culled on the way (it is off the view the
// whole time); touching it hurts the player, a spin bounces off, a fireball bursts on it.
TEST_F(UrchinTest, LeavesTheRoomAndCannotBeBeaten) {
    std::vector<std::string> rows(13, std::string(40, '.'));
    rows[12] = std::string(40, '#');
    rows[8][36] = 'R';
    rows[11][2] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* rolling = At(576, 128);
    ASSERT_NE(rolling, nullptr);
    const enemykit::Ref ref(rolling);
    const int mark = enemykit::Mark(rig);
    double rightmost = 0;
    for (int k = 0; k < 200 && Alive(ref); ++k) {
        enemykit::PlaceView(rig, 0, 0);
        rig.Step();
        if (CInstance* u = Live(ref)) rightmost = u->x;
    }
    EXPECT_FALSE(Alive(ref));
    EXPECT_GT(rightmost + 32, 640) << "its box was past the room's edge";
    for (const Made& m : enemykit::Inventory(rig, mark)) ADD_FAILURE() << "left behind: " << m.object;

    CInstance* u = enemykit::Spawn(rig, R::obj_urchin, 160, 160);
    const enemykit::Ref urchin(u);
    struct Row {
        const char* what;
        double py;        // the player's y
        int spin;
        int playerEvent;  // 0 hurt, 1 bounced
    };
    const Row table[] = {{"from the side", 150, 0, 0}, {"spin from above", 124, 1, 1}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        rig.Set(player, "x", 176);
        rig.Set(player, "y", row.py);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", row.spin);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "health", 3);
        rig.ClearUserEvents();
        enemykit::PerformCollision(u, player);
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), row.playerEvent == 0 ? 1u : 0u);
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), row.playerEvent == 1 ? 1u : 0u);
        EXPECT_TRUE(Alive(urchin));
    }
    CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, 150, 170, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
    const enemykit::Ref ballRef(ball);
    enemykit::PerformCollision(ball, u);
    EXPECT_TRUE(Alive(urchin));
    EXPECT_FALSE(Alive(ballRef)) << "the ball bursts";
}

}  // namespace
