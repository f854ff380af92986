// The pelmunk on a column of vines against its single-precision replay (the turns read the engine's
// box, whose edges round a fractional y as the engine does), off any column, and drawn upside down
// on its way down; the red zibbit's hop rhythm and arcs against the kit's fall replay, its air frame
// and its facing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'u', {"PURPLE PELMUNK", "", "", ""}}, {'d', {"RED ZIBBIT", "", "", ""}}};

class ClimbersTest : public enemykit::SectionTest {
protected:
    CInstance* One(int object) const {
        const auto all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // The flat section with `c` at column 10 of `row`, the player at column `playerAt` and `more`
    // writing the rest; the view at the left end. The one `object` there, or null.
    CInstance* Place(char c, size_t row, size_t playerAt, int object,
                     const std::function<void(std::vector<std::string>&)>& more = nullptr) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[row][10] = c;
        rows[11][playerAt] = 'P';
        if (more) more(rows);
        if (Build(rows, kCells) == nullptr) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        return One(object);
    }
};

// A column of four vine cells (y 112 to 175) with the pelmunk placed in the lowest: it climbs at
// 0.75, turns down in the step whose row just above its box leaves the column, runs down at 1.5,
// turns up when the row just below leaves it. The replay takes the box the engine reports before
// each step.
TEST_F(ClimbersTest, PelmunkPatrolsItsColumnAsTheReplay) {
    CInstance* p = Place('u', 10, 2, R::obj_pelmunk, [](std::vector<std::string>& rows) {
        for (size_t r = 7; r < 10; ++r) rows[r][10] = '|';
    });
    ASSERT_NE(p, nullptr);
    rig.Create(R::obj_vine, 160, 160);
    ASSERT_EQ(p->x, 160);
    enemykit::Trace trace{{p}, {"y", "vspeed", "direct", "bbox_top", "bbox_bottom"}};
    float y = p->y;
    double speed = rig.Num(p, "vspeed");
    ASSERT_EQ(speed, -0.75);
    int ups = 0, downs = 0;
    for (int k = 1; k <= 300; ++k) {
        SCOPED_TRACE(k);
        const double top = rig.Num(p, "bbox_top"), bottom = rig.Num(p, "bbox_bottom");
        trace.Step(rig);
        if (trace.rows.size() > 40) trace.rows.erase(trace.rows.begin());
        const double row = speed < 0 ? top - 1 : bottom + 1;
        if (row < 112 || row > 175) {
            speed < 0 ? ++downs : ++ups;
            speed = speed < 0 ? 1.5 : -0.75;
        }
        y = static_cast<float>(y + speed);
        ASSERT_EQ(rig.Num(p, "vspeed"), speed) << trace.Table();
        ASSERT_EQ(rig.Num(p, "direct"), speed < 0 ? 1 : -1) << trace.Table();
        ASSERT_EQ(p->y, y) << trace.Table();
        ASSERT_EQ(p->x, 160);
        ASSERT_GE(rig.Num(p, "bbox_top"), 112 - 1.5) << trace.Table();
        ASSERT_LE(rig.Num(p, "bbox_bottom"), 175 + 1.5) << trace.Table();
    }
    EXPECT_GE(downs, 3);
    EXPECT_GE(ups, 3);
}

// With nothing climbable around it turns every step, down then up, never both in one step, and
// drifts down 0.75 px every two steps through the ground.
TEST_F(ClimbersTest, PelmunkOffAnyColumnDriftsDown) {
    CInstance* p = Place('u', 11, 2, R::obj_pelmunk);
    ASSERT_NE(p, nullptr);
    float y = p->y;
    for (int k = 1; k <= 60; ++k) {
        SCOPED_TRACE(k);
        rig.Step();
        const double speed = k % 2 ? 1.5 : -0.75;
        y = static_cast<float>(y + speed);
        ASSERT_EQ(rig.Num(p, "vspeed"), speed);
        ASSERT_EQ(rig.Num(p, "direct"), k % 2 ? -1 : 1);
        ASSERT_EQ(p->y, y);
    }
    EXPECT_EQ(p->y, 176 + 30 * 0.75f) << "into the floor";
}

// Drawn at x as it is and at round(y) + 8 − 8 × direct with y scale `direct`: upright over its cell
// while climbing, flipped over the same cell going down.
TEST_F(ClimbersTest, PelmunkDrawsUpsideDownOverTheSameCell) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][2] = 'P';
    ASSERT_NE(Build(rows, kCells), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    CInstance* p = enemykit::Spawn(rig, R::obj_pelmunk, 160.5, 100);
    rig.Set(p, "image_index", 1);
    const double cases[][3] = {{100.5, 1, 100}, {100.5, -1, 116}, {101.5, 1, 102}, {101.25, -1, 117}, {99.75, 1, 100}};
    for (const auto& [y, direct, drawn] : cases) {
        SCOPED_TRACE(y * direct);
        rig.Set(p, "y", y);
        rig.Set(p, "direct", direct);
        const size_t from = rig.Log().size();
        enemykit::Perform(p, p, 8 /* draw */, 0);
        const auto draws = enemykit::DrawCalls(rig, from);
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].size(), 9u);
        EXPECT_EQ(draws[0][0], R::spr_pelmunk);
        EXPECT_EQ(draws[0][1], 1);
        EXPECT_EQ(draws[0][2], 160.5) << "x not rounded";
        EXPECT_EQ(draws[0][3], drawn);
        EXPECT_EQ(draws[0][4], 1);
        EXPECT_EQ(draws[0][5], direct);
        EXPECT_EQ(draws[0][6], 0);
    }
}

// The hops from the build: steps 50, 150, 250, 350, 450 at −3, −3, −3, −5, −3, each lifted a pixel
// first so the step's own move finds it airborne: frame 1 from the hop's step for as long as it is
// in the air, frame 0 once it stands. Each arc follows the kit's fall replay and lands on the floor.
TEST_F(ClimbersTest, ZibbitHopsThreeLowAndOneHigh) {
    CInstance* z = Place('d', 11, 20, R::obj_zibbit_red);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->x, 168);
    ASSERT_EQ(z->y, 176);
    enemykit::Trace trace{{z}, {"y", "vspeed", "gravity", "image_index", "hopcount", "alarm"}};
    std::vector<int> hops;
    std::vector<double> heights;
    enemykit::EnemyFall fall;
    bool inAir = false;
    for (int step = 1; step <= 460; ++step) {
        SCOPED_TRACE(step);
        const double before = z->y;
        trace.Step(rig);
        if (trace.rows.size() > 40) trace.rows.erase(trace.rows.begin());
        if (rig.Num(z, "alarm", 0) == 100) {
            hops.push_back(step);
            const double v = rig.Num(z, "vspeed") - 0.25;
            heights.push_back(v);
            fall = {};
            fall.m.y = static_cast<float>(before - 1);
            fall.m.SetV(v);
            fall.Step();
            inAir = true;
        } else if (inAir) {
            fall.Step();
        }
        const bool airborne = rig.Num(z, "gravity") != 0;
        ASSERT_EQ(rig.Num(z, "image_index"), airborne ? 1 : 0) << trace.Table();
        if (inAir && airborne) {
            ASSERT_EQ(z->y, fall.m.y) << trace.Table();
        }
        if (inAir && !airborne) {
            ASSERT_EQ(z->y, 176) << "landed\n" << trace.Table();
            inAir = false;
        }
        ASSERT_NEAR(rig.Num(z, "hspeed"), 0, 1e-6) << "only the motion's rounding of the arc";
        ASSERT_EQ(z->x, 168);
    }
    EXPECT_EQ(hops, (std::vector<int>{50, 150, 250, 350, 450}));
    EXPECT_EQ(heights, (std::vector<double>{-3, -3, -3, -5, -3}));
}

// Every step it faces the player: right only when the player is strictly right of it.
TEST_F(ClimbersTest, ZibbitFacesThePlayer) {
    CInstance* z = Place('d', 11, 20, R::obj_zibbit_red);
    ASSERT_NE(z, nullptr);
    const std::pair<double, double> cases[] = {{169, 1}, {168, -1}, {167, -1}, {20, -1}, {168.5, 1}, {300, 1}};
    for (const auto& [px, direct] : cases) {
        SCOPED_TRACE(px);
        rig.Set(player, "x", px);
        rig.Step();
        EXPECT_EQ(rig.Num(z, "direct"), direct);
    }
    Remove(player);
    rig.Step(5);
    EXPECT_EQ(rig.Num(z, "direct"), 1) << "keeps its last facing";
}

}  // namespace
