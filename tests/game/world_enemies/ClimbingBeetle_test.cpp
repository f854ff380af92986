// The climbing beetle on a vine: up at 0.75, down at 1.5, turning in the first step whose probe line
// (just above its box going up, just below going down) leaves the vine, with the new speed already
// moving it in that step; off anything climbable it turns every step; a rider under a low ceiling
// turns it down; drawn upside down on its way down.
#include "WorldEnemies.h"

#include <algorithm>
#include <cmath>

namespace ZK_UNITY_ID {

using BeetleTest = worldtest::WorldTest;

// What a step saw before it ran and what it left.
struct Seen {
    double top, bottom;       // the beetle's box before the step
    double riderTop;          // the player's box top before the step
    double y, vspeed, direct;  // after the step
};

// A vine in column 10 from row `from` down to row 10, the beetle at its foot, the floor a row below;
// `rider` puts the player on the beetle, `ceiling` a solid cell over the vine's top. The cells the
// beetle and the player take (the player is placed a row above its character) get their vine
// afterwards.
class BeetleOnVine : public BeetleTest {
protected:
    CInstance* beetle = nullptr;
    double vineTop = 0, vineBottom = 0;

    void Make(int from, bool rider, bool ceiling) {
        std::vector<std::string> map = enemykit::Flat();
        for (int r = from; r < 10; ++r) map[static_cast<size_t>(r)][10] = '|';
        map[10][10] = 'R';
        if (rider) map[9][10] = 'P';
        else map[11][2] = 'P';
        if (ceiling) map[static_cast<size_t>(from - 1)][10] = '#';
        ASSERT_NE(Build(map), nullptr);
        rig.Create(R::obj_vine, 160, 160);
        if (rider)
            for (double y : {144, 128}) rig.Create(R::obj_vine, 160, y);
        beetle = One(R::obj_redpelmunk);
        ASSERT_NE(beetle, nullptr);
        vineTop = 16.0 * from;
        vineBottom = 16.0 * 11 - 1;
    }
    std::vector<Seen> Run(int steps, enemykit::Trace* trace) {
        std::vector<Seen> out;
        for (int k = 0; k < steps; ++k) {
            Seen s{rig.Num(beetle, "bbox_top"), rig.Num(beetle, "bbox_bottom"), player ? rig.Num(player, "bbox_top") : NAN, 0, 0, 0};
            trace->Step(rig);
            s.y = beetle->y;
            s.vspeed = rig.Num(beetle, "vspeed");
            s.direct = rig.Num(beetle, "direct");
            out.push_back(s);
        }
        return out;
    }
};

// Up the five cells of vine and down again, turning at each end as the probe line leaves it.
TEST_F(BeetleOnVine, ClimbsUpSlowlyAndDownFastTurningAtTheEnds) {
    Make(6, false, false);
    const float y0 = beetle->y;
    enemykit::Trace trace{{beetle}, {"y", "vspeed", "direct", "bbox_top", "bbox_bottom"}};
    const std::vector<Seen> seen = Run(260, &trace);
    float y = y0, lowest = y0;
    int turns = 0;
    double speed = -0.75;
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const Seen& s = seen[k];
        // The probe line of this step: above the box going up, below it going down.
        const double line = speed < 0 ? s.top - 1 : s.bottom + 1;
        const bool onVine = line >= vineTop && line <= vineBottom;
        if (!onVine) {
            speed = speed < 0 ? 1.5 : -0.75;
            ++turns;
        }
        y = static_cast<float>(y + speed);
        ASSERT_EQ(s.vspeed, speed) << trace.Table();
        ASSERT_EQ(s.direct, speed < 0 ? 1 : -1) << trace.Table();
        ASSERT_EQ(s.y, y) << "the new speed moves it in the step it turns" << trace.Table();
        lowest = std::max(lowest, y);
    }
    EXPECT_GE(turns, 4) << trace.Table();
    EXPECT_LT(lowest, y0 + 1.5) << "it turns back up at the vine's foot";
}

// A rider under a ceiling turns it down in the step the line over the rider's head meets the solid,
// well before the vine ends; with open sky over the rider it climbs to the vine's top.
TEST_F(BeetleOnVine, ARiderUnderACeilingTurnsItDown) {
    for (bool ceiling : {true, false}) {
        SCOPED_TRACE(ceiling ? "ceiling" : "open sky");
        Make(2, true, ceiling);
        ASSERT_NE(player, nullptr);
        enemykit::Trace trace{{beetle, player}, {"y", "vspeed", "bbox_top", "bbox_bottom"}};
        const std::vector<Seen> seen = Run(220, &trace);
        size_t turn = 0;
        while (turn < seen.size() && seen[turn].vspeed < 0) ++turn;
        ASSERT_LT(turn, seen.size()) << trace.Table();
        ASSERT_GT(turn, 10u) << "it climbed first" << trace.Table();
        const double ceilingBottom = vineTop - 1;
        if (ceiling) {
            EXPECT_LE(seen[turn].riderTop - 1, ceilingBottom) << trace.Table();
            EXPECT_GT(seen[turn - 1].riderTop - 1, ceilingBottom) << trace.Table();
            EXPECT_GE(seen[turn].top - 1, vineTop) << "the vine goes on above it" << trace.Table();
        } else {
            EXPECT_LT(seen[turn].top - 1, vineTop) << trace.Table();
            EXPECT_GE(seen[turn - 1].top - 1, vineTop) << trace.Table();
        }
        EXPECT_EQ(seen[turn].vspeed, 1.5);
        EXPECT_EQ(seen[turn].direct, -1);
    }
}

// Off anything climbable it turns every step, creeping down 0.75 px every two steps, never falling
// and never ending; walls and other enemies do not stop it.
TEST_F(BeetleTest, OffAnyClimbableItTurnsEveryStep) {
    std::vector<std::string> map = enemykit::Flat();
    map[11][2] = 'P';
    ASSERT_NE(Build(map), nullptr);
    CInstance* beetle = enemykit::Spawn(rig, R::obj_redpelmunk, 300, 100);
    enemykit::Spawn(rig, R::obj_hushloguy, 300, 104);  // another enemy right in it
    rig.Create(R::obj_solid, 300, 80);                 // and a solid
    float y = beetle->y;
    for (int k = 1; k <= 40; ++k) {
        SCOPED_TRACE(k);
        rig.Step();
        const double speed = k % 2 ? 1.5 : -0.75;
        y = static_cast<float>(y + speed);
        ASSERT_EQ(beetle->y, y);
        ASSERT_EQ(beetle->x, 300);
        ASSERT_EQ(rig.Num(beetle, "vspeed"), speed);
        ASSERT_EQ(rig.Num(beetle, "direct"), k % 2 ? -1 : 1);
    }
    EXPECT_EQ(y, 100 + 20 * 0.75f);
}

// Drawn at x as it is and at round(y) + 8 - 8 × direct, upside down on its way down, never mirrored.
TEST_F(BeetleTest, DrawnUpsideDownOnItsWayDown) {
    ASSERT_NE(Build(worldtest::Floor({{2, 'P'}})), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    CInstance* beetle = enemykit::Spawn(rig, R::obj_redpelmunk, 168.5, 100);
    rig.Set(beetle, "image_index", 1);
    const double cases[][3] = {{100.5, 1, 100}, {100.5, -1, 116}, {101.5, 1, 102}, {101.5, -1, 118}, {101.25, -1, 117}};
    for (const auto& [y, direct, drawn] : cases) {
        SCOPED_TRACE(y * direct);
        rig.Set(beetle, "y", y);
        rig.Set(beetle, "direct", direct);
        const size_t from = rig.Log().size();
        enemykit::Perform(beetle, beetle, 8 /* draw */, 0);
        EXPECT_EQ(DrawnOnce(from), (std::vector<double>{R::spr_redpelmunk, 1, 168.5, drawn, 1, direct, 0, 0xFFFFFF, 1}));
    }
}

}  // namespace
