// The fire snake's tail, made and armed as its head does: four segments at the head's place, then
// at a hop each one snapped onto the head's take-off point (a pixel up), given the head's way and
// its delay of 5, 10, 15 and 20 steps.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Untouched.h"

namespace ZK_UNITY_ID {

class FireSnakePartTest : public partskit::UntouchedTest {
protected:
    void Section(std::vector<std::string> rows = enemykit::Flat(30)) {
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // The head's Create at (x, 176), then its hop with `direct`.
    std::vector<CInstance*> Tail(double x, double direct) {
        std::vector<CInstance*> parts;
        for (int i = 0; i < 4; ++i) parts.push_back(enemykit::Spawn(rig, R::obj_firesnake_part, x, 176));
        for (int i = 0; i < 4; ++i) {
            rig.Set(parts[i], "x", x);
            rig.Set(parts[i], "y", 175);
            rig.Set(parts[i], "direct", direct);
            rig.Set(parts[i], "alarm", 5 * (i + 1), 0);
        }
        return parts;
    }
};

// Each segment waits for its delay, then hops 1 px a step the head's way under gravity 0.15 (about
// 49 px up) and stops dead where it lands on the floor: the same hop, shifted by its delay.
TEST_F(FireSnakePartTest, EachSegmentRepeatsTheHopAfterItsDelay) {
    Section();
    const int from = rig.StepNumber();
    const std::vector<CInstance*> parts = Tail(100, 1);
    EXPECT_EQ(rig.Num(parts[0], "hardness"), 100);
    EXPECT_EQ(rig.Num(parts[0], "stomp"), -1);
    enemykit::Trace trace{parts, {"x", "y", "hspeed", "vspeed", "gravity"}};
    std::vector<int> hop(4, -1), land(4, -1);
    std::vector<double> top(4, 176);
    for (int step = from + 1; step <= from + 120; ++step) {
        std::vector<double> v(4);
        for (int i = 0; i < 4; ++i) v[i] = rig.Num(parts[i], "vspeed");
        trace.Step(rig);
        for (int i = 0; i < 4; ++i) {
            CInstance* p = parts[i];
            top[i] = std::min(top[i], static_cast<double>(p->y));
            // Gravity leaves a trace of sideways speed; the hop's is a whole pixel a step.
            if (hop[i] < 0 && std::abs(rig.Num(p, "hspeed")) > 0.5) {
                hop[i] = step;
                ASSERT_NEAR(rig.Num(p, "vspeed"), -3.85 + 0.15, 1e-6) << trace.Table();
            } else if (hop[i] > 0 && land[i] < 0) {
                if (rig.Num(p, "gravity") == 0) {
                    land[i] = step;
                    ASSERT_EQ(rig.Num(p, "hspeed"), 0) << trace.Table();
                } else {
                    ASSERT_EQ(static_cast<float>(rig.Num(p, "gravity")), 0.15f) << trace.Table();
                    if (v[i] < 4) {
                        ASSERT_NEAR(rig.Num(p, "vspeed") - v[i], 0.15, 1e-5) << trace.Table();
                    }
                }
            }
            if (hop[i] < 0) {
                ASSERT_NEAR(p->x, 100, 1e-6) << "waits for its delay" << trace.Table();
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hop[i], enemykit::AlarmStep(from, 5 * (i + 1), enemykit::Armed::Later)) << trace.Table();
        ASSERT_GT(land[i], hop[i]) << trace.Table();
        EXPECT_EQ(parts[i]->y, 176) << "on the floor";
        EXPECT_NEAR(top[i], 175 - 3.85 * 3.85 / 0.3, 3) << trace.Table();
        EXPECT_EQ(land[i] - hop[i], land[0] - hop[0]) << "the same hop";
        EXPECT_EQ(parts[i]->x, parts[0]->x) << "lands where the others do";
        EXPECT_NEAR(parts[i]->x, 100 + (land[i] - hop[i]) + 1, 1) << trace.Table();
    }
}

// A wall in the way turns a segment back: it lands behind its take-off point.
TEST_F(FireSnakePartTest, AWallTurnsASegmentBack) {
    std::vector<std::string> rows = enemykit::Flat(30);
    for (int r = 0; r < 12; ++r) rows[r][8] = '#';  // face at x 128
    Section(rows);
    const std::vector<CInstance*> parts = Tail(100, 1);
    enemykit::Trace trace{{parts[0]}, {"x", "y", "hspeed", "gravity"}};
    bool reversed = false;
    for (int s = 0; s < 80; ++s) {
        trace.Step(rig);
        reversed |= rig.Num(parts[0], "hspeed") < 0;
    }
    EXPECT_TRUE(reversed) << trace.Table();
    EXPECT_LT(parts[0]->x, 100) << trace.Table();
    EXPECT_EQ(parts[0]->y, 176) << trace.Table();
    EXPECT_LE(rig.Num(parts[0], "bbox_right"), 127);
}

// The player walking into a segment is neither hurt nor hurts it, whichever way they meet.
TEST_F(FireSnakePartTest, ContactDoesNothing) {
    Section();
    ExpectContactDoesNothing(Tail(200, -1)[3], 208);
}

}  // namespace
