// The marker protocols, the riding contract and the moving platform, on scenes from cell maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CellMap.h"
#include "GameRig.h"
#include "Run/Run_Commands.h"
#include "TestCreator.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

using gamerig::Cell;
using gamerig::CellMap;
using gamerig::Float32Motion;

constexpr int kEvStep = 3, kEvEndStep = 2, kEvOther = 7, kEvRoomStart = 4;

class MechanismsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Start()); }

    // A map with 'm' the moving platform alone and the suite's own cells.
    static CellMap Map(std::vector<std::string> rows) {
        CellMap m;
        m.rows = std::move(rows);
        m.legend['m'] = Cell{"MOVING PLATFORM", "", "", ""};
        m.legend['r'] = Cell{"MOVING PLATFORM", "RIGHT", "", ""};
        m.legend['d'] = Cell{"MOVING PLATFORM", "DOWN", "", ""};
        m.legend['c'] = Cell{"MOVING PLATFORM", "CLOCKWISE", "", ""};
        m.legend['b'] = Cell{"MOVING PLATFORM", "CLOCKWISE BOTTOM", "", ""};
        return m;
    }
    void Direct(const CellMap& map) {
        ctrl = gamerig::PlaceDirect(rig, map);
        ASSERT_NE(ctrl, nullptr);
    }
    CInstance* Platform(size_t n = 0) const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_platform_moving);
        return n < all.size() ? all[n] : nullptr;
    }
    CInstance* Player() const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_vorlo);
        return all.empty() ? nullptr : all[0];
    }
    void Set(CInstance* i, const char* name, double v, int index = ARRAY_INDEX_NONE) { rig.Set(i, name, kit::Value(v), index); }
    static void EndStep(CInstance* i) { kit::EventPerform(i, i, kEvStep, kEvEndStep); }
    static void Collide(CInstance* self, CInstance* other, int object) { kit::EventPerform(self, other, 4, object); }
    bool ConsoleQuiet(size_t from) const {
        for (size_t k = from; k < rig.ConsoleLines().size(); ++k) ADD_FAILURE() << rig.ConsoleLines()[k];
        return rig.ConsoleLines().size() == from;
    }

    gamerig::GameRig rig{gamerig::Options{CompiledModule_Describe}};
    CInstance* ctrl = nullptr;
};

// ---- The riding contract ----

// A platform at rest with its top row at t and a player whose box ends at t + d, in each state: the
// band is five rows above to four below the top row, and only a player on the ground is carried.
TEST_F(MechanismsTest, RidingTestBandAndStates) {
    Direct(Map({"", "", "", "", "", "", "", "", "   m", "", "", ""}));
    CInstance* p = Platform();
    ASSERT_NE(p, nullptr);
    const double t = rig.Num(p, "bbox_top");
    ASSERT_EQ(t, 128);
    CInstance* player = rig.Create(R::obj_vorlo, rig.Num(p, "x") + 24, 0);
    ASSERT_NE(player, nullptr);
    struct Row {
        double d;
        bool carried;
    };
    const Row rows[] = {{-6, false}, {-5, true}, {-1, true}, {4, true}, {5, false}};
    for (const Row& r : rows)
        for (int state : {0, 1, 2}) {
            SCOPED_TRACE("bbox_bottom t" + std::to_string(static_cast<int>(r.d)) + " state " + std::to_string(state));
            const double y = t + r.d - 31;
            Set(player, "y", y);
            Set(player, "x", 72);
            Set(player, "state", state);
            Set(player, "hspeed", 0.5);
            Set(player, "vspeed", 2);
            ASSERT_EQ(rig.Num(player, "bbox_bottom"), t + r.d);
            EndStep(p);
            const bool carried = r.carried && state < 2;
            EXPECT_EQ(rig.Num(player, "y"), carried ? t - 32 : y);
            EXPECT_EQ(rig.Num(player, "x"), 72);
            // The contract never touches the player's own motion or state.
            EXPECT_FLOAT_EQ(rig.Num(player, "hspeed"), 0.5);
            EXPECT_FLOAT_EQ(rig.Num(player, "vspeed"), 2);
            EXPECT_EQ(rig.Num(player, "state"), state);
        }
    // Without a player the end step runs and nothing is reported.
    Instance_Destroy(player);
    ASSERT_EQ(Player(), nullptr);
    const size_t mark = rig.ConsoleLines().size();
    EndStep(p);
    rig.Step(3);
    EXPECT_TRUE(ConsoleQuiet(mark));
}

// The platform moved by h a step (as the engine moves it before the end step), a rider on it, with
// and without a solid column at the rider's leading edge.
TEST_F(MechanismsTest, HorizontalCarryAndWallColumn) {
    Direct(Map({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
    CInstance* p = rig.Create(R::obj_platform_moving, 160, 128);
    CInstance* player = rig.Create(R::obj_vorlo, 184, 96);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(player, nullptr);
    for (double h : {1.0, -1.0})
        for (bool wall : {false, true}) {
            SCOPED_TRACE(std::string("h ") + (h > 0 ? "1" : "-1") + (wall ? " wall" : ""));
            Set(p, "x", 160);
            Set(p, "y", 128);
            Set(p, "hspeed", h);
            Set(player, "x", 184);
            Set(player, "y", 96);
            Set(player, "state", 0);
            std::vector<CInstance*> solids;
            if (wall) {
                // A column beside the rider whose near side is one pixel beyond its leading edge.
                const double edge = h > 0 ? rig.Num(player, "bbox_right") + 1 : rig.Num(player, "bbox_left") - 16;
                solids = {rig.Create(R::obj_solid, edge, 96), rig.Create(R::obj_solid, edge, 112)};
            }
            int steps = 0;
            for (; steps < 40; ++steps) {
                const double before = rig.Num(player, "x");
                Set(p, "x", rig.Num(p, "x") + h);
                Set(p, "y", 128);
                EndStep(p);
                if (!wall) {
                    EXPECT_EQ(rig.Num(player, "x"), before + h);
                    EXPECT_EQ(rig.Num(player, "y"), 96);
                    continue;
                }
                EXPECT_EQ(rig.Num(player, "x"), 184) << "step " << steps;
                // Held at the platform's height while the band still holds under it.
                const bool under = rig.Num(player, "bbox_right") >= rig.Num(p, "bbox_left") &&
                                   rig.Num(player, "bbox_left") <= rig.Num(p, "bbox_right");
                if (under) {
                    Set(player, "y", 100);
                    EndStep(p);
                    EXPECT_EQ(rig.Num(player, "y"), 96) << "step " << steps;
                    EXPECT_EQ(rig.Num(player, "x"), 184);
                } else {
                    Set(player, "y", 100);
                    EndStep(p);
                    EXPECT_EQ(rig.Num(player, "y"), 100) << "dropped once the platform has left, step " << steps;
                    break;
                }
            }
            if (wall) { EXPECT_LT(steps, 40) << "the platform never left the rider"; }
            for (CInstance* solid : solids) Instance_Destroy(solid);
        }
    // A turning platform turns before it carries: the rider goes with the turned hspeed.
    Set(p, "x", 160);
    Set(p, "y", 128);
    Set(p, "type", 1);
    Set(p, "speed", 1);
    Set(p, "direction", 0);
    ASSERT_EQ(rig.Num(p, "hspeed"), 1);
    Set(player, "x", 184);
    Set(player, "y", 96);
    EndStep(p);
    const double turned = rig.Num(p, "hspeed");
    EXPECT_LT(turned, 1);
    EXPECT_EQ(static_cast<float>(rig.Num(player, "x")), static_cast<float>(184 + turned));
}

// ---- Drift ----

// Replays a platform starting at x 0 over markers in its first cell: the collision phase adds the
// drift for every step whose box still overlaps the cell, after the move, marker object by marker
// object (obj_left before obj_right) and each in single precision.
float ReplayDriftX(int steps, int rights, int lefts, float* hspeed) {
    Float32Motion m;
    for (int s = 0; s < steps; ++s) {
        m.Move();
        if (std::nearbyint(m.x) > 15) continue;
        for (int k = 0; k < lefts; ++k) m.AddH(-0.0324);
        for (int k = 0; k < rights; ++k) m.AddH(0.0324);
    }
    *hspeed = m.hspeed;
    return m.x;
}

TEST_F(MechanismsTest, DriftAccumulatesPerMarkerAndPerStepOfOverlap) {
    struct Case {
        const char* name;
        int rights, lefts;
    };
    const Case cases[] = {{"no marker", 0, 0}, {"one right", 1, 0}, {"two rights", 2, 0}, {"right and left", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct(Map({"", "m", "", "", "", "", "", "", "", "", "", "", "", ""}));
        CInstance* p = Platform();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(rig.Num(p, "x"), 0);
        ASSERT_EQ(rig.Num(p, "y"), 16);
        for (int k = 0; k < c.rights; ++k) rig.Create(R::obj_right, 0, 16);
        for (int k = 0; k < c.lefts; ++k) rig.Create(R::obj_left, 0, 16);
        rig.Step(100);
        float h = 0;
        const float x = ReplayDriftX(100, c.rights, c.lefts, &h);
        EXPECT_EQ(static_cast<float>(rig.Num(p, "hspeed")), h);
        EXPECT_EQ(static_cast<float>(rig.Num(p, "x")), x);
        EXPECT_EQ(rig.Num(p, "y"), 16);
        EXPECT_EQ(rig.Num(p, "vspeed"), 0);
        // Opposite markers cancel to within single precision's rounding of the two additions: at
        // rest for all that can be seen.
        if (c.lefts) { EXPECT_LT(std::fabs(rig.Num(p, "x")), 1e-6); }
        if (c.rights == 1 && !c.lefts) {
            // 31 steps of overlap: the float32 sum of 31 drifts, not 31 × 0.0324.
            EXPECT_FLOAT_EQ(rig.Num(p, "hspeed"), 1.0044003f);
            EXPECT_NE(static_cast<float>(rig.Num(p, "hspeed")), static_cast<float>(31 * 0.0324));
        }
    }
}

// ---- Turning ----

TEST_F(MechanismsTest, TurningPlatformsCircleAndIgnoreDirectionMarkers) {
    // Clockwise from the top: right, then curving down; back after 402 steps.
    Direct(Map({"", "c", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
    CInstance* p = Platform();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rig.Num(p, "type"), 1);
    EXPECT_EQ(rig.Num(p, "hspeed"), 1);
    EXPECT_EQ(rig.Num(p, "vspeed"), 0);
    const double x0 = rig.Num(p, "x"), y0 = rig.Num(p, "y");
    double lo = y0, hi = y0;
    for (int s = 0; s < 402; ++s) {
        rig.Step();
        if (s == 20) {
            EXPECT_GT(rig.Num(p, "x"), x0);
            EXPECT_GT(rig.Num(p, "y"), y0);
        }
        lo = std::min(lo, rig.Num(p, "y"));
        hi = std::max(hi, rig.Num(p, "y"));
    }
    EXPECT_NEAR(rig.Num(p, "x") - x0, 0.33, 0.02);
    EXPECT_NEAR(rig.Num(p, "y"), y0, 0.01);
    EXPECT_NEAR(hi - lo, 127.86, 0.01);

    // The replay of the turn (direction -= 0.89625 each end step, then the move) lands on the same
    // single-precision place as the engine after the whole circle.
    {
        Float32Motion m;
        m.x = static_cast<float>(x0);
        m.y = static_cast<float>(y0);
        m.SetSpeed(1);
        m.SetDirection(0);
        for (int s = 0; s < 402; ++s) {
            m.Step();
            m.SetDirection(static_cast<double>(m.direction) - 0.89625);
        }
        EXPECT_EQ(m.x, static_cast<float>(rig.Num(p, "x")));
        EXPECT_EQ(m.y, static_cast<float>(rig.Num(p, "y")));
    }

    // Clockwise from the bottom: left, curving up.
    Direct(Map({"", "", "", "", "", "", "", "", "", "", "b", "", "", "", "", ""}));
    p = Platform();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rig.Num(p, "type"), 1);
    EXPECT_EQ(rig.Num(p, "hspeed"), -1);
    const double bx = rig.Num(p, "x"), by = rig.Num(p, "y");
    rig.Step(20);
    EXPECT_LT(rig.Num(p, "x"), bx);
    EXPECT_LT(rig.Num(p, "y"), by);

    // A turning marker and an obj_right in one cell: the turning marker wins, the right one is
    // ignored for ever after (the path is the same circle as without it).
    CellMap both = Map({"", "c", "", "", "", "", "", "", "", "", "", "", "", "", "", ""});
    Direct(both);
    rig.Create(R::obj_right, 0, 16);
    rig.Create(R::obj_right, 16, 16);
    p = Platform();
    ASSERT_NE(p, nullptr);
    rig.Step(402);
    EXPECT_NEAR(rig.Num(p, "x") - x0, 0.33, 0.02);
    EXPECT_NEAR(rig.Num(p, "y"), y0, 0.01);
    EXPECT_EQ(rig.Num(p, "type"), 1);
}

// ---- Wrap ----

TEST_F(MechanismsTest, SinkingPlatformWrapsToTheTopWithItsSpeedAndDropsItsRider) {
    Direct(Map({"", "d", "", "", "", "", "", "", "", ""}));
    CInstance* p = Platform();
    ASSERT_NE(p, nullptr);
    const double H = rig.Num(ctrl, "room_height");
    ASSERT_EQ(H, 160);
    // Drift down until it passes the bottom margin; it comes back just above the top, once, with
    // the speed it had (the step's collision phase found no marker any more).
    const std::vector<gamerig::TraceRow> trace = gamerig::StepTraced(rig, {p}, 260)[0];
    int wraps = 0;
    for (size_t s = 1; s < trace.size(); ++s) {
        if (trace[s].y >= trace[s - 1].y) {
            EXPECT_LE(trace[s].y, H + 16) << "step " << trace[s].step;
            continue;
        }
        ++wraps;
        const float moved = static_cast<float>(static_cast<float>(trace[s - 1].y) + static_cast<float>(trace[s].vspeed));
        ASSERT_GT(moved, H + 16);
        EXPECT_EQ(static_cast<float>(trace[s].y), static_cast<float>(moved - H - 32));
        EXPECT_LT(trace[s].y, -15);  // just above the top: its bottom edge at the room's top edge
        EXPECT_EQ(trace[s].vspeed, trace[s - 1].vspeed);
        EXPECT_EQ(trace[s].hspeed, 0);
    }
    EXPECT_EQ(wraps, 1);

    // The rider stands on the platform's position before the wrap: the carry runs after the wrap,
    // against the new place, so a wrapping platform leaves it; a platform just short of the margin
    // carries it.
    CInstance* player = rig.Create(R::obj_vorlo, 32, 0);
    for (double y : {H + 16 - 0.5, H + 16.5}) {
        SCOPED_TRACE(y);
        Set(p, "x", 8);
        Set(p, "y", y);
        Set(p, "vspeed", 0);
        // Two rows into the platform's top, where a carry would lift it back on top.
        const double riderY = std::ceil(rig.Num(p, "bbox_top") - 32);
        Set(player, "x", 32);
        Set(player, "y", riderY + 2);
        Set(player, "state", 0);
        EndStep(p);
        const bool wraps = y > H + 16;
        EXPECT_EQ(rig.Num(p, "y"), wraps ? y - H - 32 : y);
        EXPECT_EQ(rig.Num(player, "y"), wraps ? riderY + 2 : riderY);
        if (wraps) {
            // Nothing dragged the rider to the top.
            EXPECT_GT(rig.Num(player, "y"), rig.Num(p, "y"));
        }
    }
}

// ---- The touch-started protocol, on the touch-started platform ----

TEST_F(MechanismsTest, TouchStartedRoomStartAndReactions) {
    Direct(Map({"", "", "", "", "", "", "", "", "", "", "", ""}));
    struct Start {
        int marker;  // -1 none
        double type;
    };
    const Start starts[] = {{R::obj_up, 1}, {R::obj_down, 2}, {R::obj_left, 3}, {R::obj_right, 0}, {-1, 0}};
    double x = 0;
    for (const Start& s : starts) {
        SCOPED_TRACE(s.marker);
        CInstance* mover = rig.Create(R::obj_platform_touch, x, 32);
        if (s.marker >= 0) rig.Create(s.marker, x, 32);
        kit::EventPerform(mover, mover, kEvOther, kEvRoomStart);
        EXPECT_EQ(rig.Num(mover, "type"), s.type);
        x += 64;
    }

    // Marker reactions, one collision each, as the collision phase runs it.
    CInstance* m = rig.Create(R::obj_platform_touch, 0, 96);
    struct Turn {
        int marker;
        double direction;
    };
    const Turn turns[] = {{R::obj_up, 90}, {R::obj_down, 270}, {R::obj_left, 180}, {R::obj_right, 0}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.marker);
        CInstance* mk = rig.Create(t.marker, 200, 200);
        Set(m, "speed", 0);
        Set(m, "direction", 45);
        Collide(m, mk, t.marker);
        EXPECT_EQ(rig.Num(m, "direction"), 45) << "a resting mover keeps its heading";
        EXPECT_EQ(rig.Num(m, "speed"), 0);
        Set(m, "direction", 45);
        Set(m, "speed", 2.5);
        Collide(m, mk, t.marker);
        EXPECT_EQ(rig.Num(m, "direction"), t.direction);
        EXPECT_FLOAT_EQ(rig.Num(m, "speed"), 2.5);
    }

    // The speed marker: 1 from its Create; with setspeed 3 a resting mover starts at once heading right.
    CInstance* sm = rig.Create(R::obj_speedmarker, 200, 200);
    EXPECT_EQ(rig.Num(sm, "setspeed"), 1);
    Set(sm, "setspeed", 3);
    Set(m, "direction", 0);
    Set(m, "speed", 0);
    Collide(m, sm, R::obj_speedmarker);
    EXPECT_EQ(rig.Num(m, "speed"), 3);
    EXPECT_EQ(rig.Num(m, "hspeed"), 3);
    EXPECT_EQ(rig.Num(m, "direction"), 0);

    // The end marker stops it once: type 4, speed 0, alarm 0 = 60; a second changes nothing.
    CInstance* end = rig.Create(R::obj_endmarker, 200, 200);
    Set(m, "type", 2);
    Collide(m, end, R::obj_endmarker);
    EXPECT_EQ(rig.Num(m, "type"), 4);
    EXPECT_EQ(rig.Num(m, "speed"), 0);
    EXPECT_EQ(rig.Num(m, "alarm", 0), 60);
    Set(m, "alarm", 12, 0);
    Set(m, "speed", 1);
    Collide(m, end, R::obj_endmarker);
    EXPECT_EQ(rig.Num(m, "type"), 4);
    EXPECT_EQ(rig.Num(m, "speed"), 1);
    EXPECT_EQ(rig.Num(m, "alarm", 0), 12);
}

// In real steps, on the test mover (the protocol alone, which no room edge ends): a mover resting on
// a speed marker starts at once; at the largest speed a level text can give it runs 1,000 steps
// without a fault or a non-finite position.
TEST_F(MechanismsTest, TouchMoverOnASpeedMarkerInRealSteps) {
    CellMap map = Map({"", "", "S", "", "", "", "", ""});
    Direct(map);
    const std::vector<CInstance*> markers = rig.Instances(R::obj_speedmarker);
    ASSERT_EQ(markers.size(), 1u);
    CInstance* m = rig.Create(R::obj_test_touchmover, 0, 32);
    Set(markers[0], "setspeed", 3);
    rig.Step();
    EXPECT_EQ(rig.Num(m, "speed"), 3);
    EXPECT_EQ(rig.Num(m, "direction"), 0);
    rig.Step();
    EXPECT_EQ(rig.Num(m, "x"), 3) << "moving at 3 px a step after the first collision phase";

    Set(m, "x", 0);
    Set(m, "speed", 0);
    Set(markers[0], "setspeed", 65535);
    const size_t mark = rig.ConsoleLines().size();
    rig.Step(1000);
    EXPECT_TRUE(std::isfinite(rig.Num(m, "x")));
    EXPECT_GT(rig.Num(m, "x"), 65535.0 * 900);
    EXPECT_TRUE(ConsoleQuiet(mark));
}

// ---- Both routes ----

TEST_F(MechanismsTest, DirectAndLevelRoutesAgreeOnTheDrift) {
    const CellMap map = Map({"..........", "r.........", "..........", "##########"});
    gamerig::PlaceLevel(rig, map);
    CInstance* p = Platform();
    ASSERT_NE(p, nullptr);
    rig.Step(60);
    const double lx = rig.Num(p, "x"), ly = rig.Num(p, "y"), lh = rig.Num(p, "hspeed");
    EXPECT_GT(lh, 0);

    Direct(map);
    p = Platform();
    ASSERT_NE(p, nullptr);
    rig.Step(60);
    EXPECT_EQ(rig.Num(p, "x"), lx);
    EXPECT_EQ(rig.Num(p, "y"), ly);
    EXPECT_EQ(rig.Num(p, "hspeed"), lh);
}

// ---- The replay of built-in motion ----

// Friction and gravity on a platform, against the replay: every value stored in single precision.
TEST_F(MechanismsTest, Float32ReplayFollowsFrictionGravityAndTheMove) {
    Direct(Map({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
    struct Case {
        double friction, gravity, gravityDirection, hspeed, vspeed;
    };
    const Case cases[] = {{0.1, 0, 270, 3, 0}, {0, 0.25, 270, 0.7, -3}, {0.05, 0.3, 200, -1.3, 0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friction + c.gravity);
        CInstance* p = rig.Create(R::obj_platform_moving, 100.5, 40.25);
        Set(p, "friction", c.friction);
        Set(p, "gravity", c.gravity);
        Set(p, "gravity_direction", c.gravityDirection);
        Set(p, "hspeed", c.hspeed);
        Set(p, "vspeed", c.vspeed);
        Float32Motion m;
        m.x = 100.5f;
        m.y = 40.25f;
        m.friction = static_cast<float>(c.friction);
        m.gravity = static_cast<float>(c.gravity);
        m.gravity_direction = static_cast<float>(c.gravityDirection);
        m.SetH(c.hspeed);
        m.SetV(c.vspeed);
        for (int s = 0; s < 30; ++s) {
            rig.Step();
            m.Step();
            ASSERT_EQ(static_cast<float>(rig.Num(p, "x")), m.x) << "step " << s;
            ASSERT_EQ(static_cast<float>(rig.Num(p, "y")), m.y) << "step " << s;
            ASSERT_EQ(static_cast<float>(rig.Num(p, "hspeed")), m.hspeed) << "step " << s;
            ASSERT_EQ(static_cast<float>(rig.Num(p, "vspeed")), m.vspeed) << "step " << s;
        }
        Instance_Destroy(p);
    }
}

// ---- The test creator ----

// Made in the creator's alarm and set right after its Create, a platform moves by what was set in the
// frame of its making.
TEST_F(MechanismsTest, CreatorMakesAndSetsInItsAlarm) {
    Direct(Map({"", "", "", "", "", ""}));
    CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
    testcreator::Arm(creator, {R::obj_platform_moving, 64, 32, [&](CInstance* i) { Set(i, "hspeed", 2); }});
    Set(creator, "alarm", 2, 0);
    rig.Step();
    EXPECT_EQ(testcreator::Made(creator), nullptr);
    rig.Step();
    CInstance* made = testcreator::Made(creator);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rig.Instances(R::obj_platform_moving).size(), 1u);
    EXPECT_EQ(rig.Num(made, "x"), 66) << "moved by its speed in the frame of its making";
    EXPECT_EQ(rig.Num(made, "hspeed"), 2);
}

// The test room holds nothing of its own: a scene there has only what the test makes.
TEST_F(MechanismsTest, FixtureRoomIsEmpty) {
    rig.GoTo(R::rm_fixture);
    rig.Step();
    EXPECT_EQ(rig.Num(rig.Create(R::obj_right, 0, 0), "room"), R::rm_fixture);
    EXPECT_TRUE(rig.Instances(R::obj_levelmanager).empty());
    EXPECT_TRUE(rig.Instances(R::obj_vorlo).empty());
    EXPECT_EQ(rig.Num(Platform() ? Platform() : rig.Create(R::obj_platform_moving, 0, 0), "room_width"), 384);
}

// ---- Marker records ----

TEST_F(MechanismsTest, MarkerRecords) {
    Direct(Map({"", ""}));
    struct Rec {
        int object;
        int sprite;
    };
    const Rec recs[] = {{R::obj_up, R::spr_up},           {R::obj_down, R::spr_down},
                        {R::obj_left, R::spr_left},       {R::obj_right, R::spr_right},
                        {R::obj_endmarker, R::spr_endmarker}, {R::obj_speedmarker, R::spr_speedmarker},
                        {R::obj_clockwise, R::spr_right}, {R::obj_cclockwise, R::spr_left},
                        {R::obj_clockwiseb, R::spr_left}, {R::obj_cclockwiseb, R::spr_right}};
    for (const Rec& r : recs) {
        SCOPED_TRACE(r.object);
        CInstance* i = rig.Create(r.object, 48, 16);
        EXPECT_EQ(rig.Num(i, "sprite_index"), r.sprite);
        EXPECT_EQ(rig.Num(i, "mask_index"), R::spr_square);
        EXPECT_EQ(rig.Num(i, "depth"), -1);
        EXPECT_EQ(rig.Num(i, "visible"), 0);
        EXPECT_EQ(rig.Num(i, "solid"), 0);
        EXPECT_EQ(rig.Num(i, "persistent"), 0);
        EXPECT_EQ(kit::Call(B::object_get_parent, ctrl, ctrl, r.object).Real(), -100) << "no parent";
        // The box is exactly its cell.
        EXPECT_EQ(rig.Num(i, "bbox_left"), 48);
        EXPECT_EQ(rig.Num(i, "bbox_right"), 63);
        EXPECT_EQ(rig.Num(i, "bbox_top"), 16);
        EXPECT_EQ(rig.Num(i, "bbox_bottom"), 31);
    }
    // The platform itself: its box is 48 × 16 from its corner, under the top-solid terrain.
    CInstance* p = rig.Create(R::obj_platform_moving, 32, 16);
    EXPECT_EQ(rig.Num(p, "bbox_right"), 79);
    EXPECT_EQ(rig.Num(p, "bbox_bottom"), 31);
    EXPECT_EQ(rig.Num(p, "depth"), 1);
    EXPECT_EQ(kit::Call(B::object_get_parent, ctrl, ctrl, R::obj_platform_moving).Real(), R::obj_solidtop);
}

}  // namespace
