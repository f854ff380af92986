// The spinning platform in built sections: its rest and its ten turns, the fling of a player it
// touches while it spins (and only then), and its clock standing still while it is culled.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {{'O', {"SPINNING PLATFORM", "", "", ""}}};

class PlatformSpin : public enemykit::SectionTest {
protected:
    // A wide flat section with the platform in the air at column `column` (its y 128) and the player
    // on the floor at column 2.
    CInstance* Section(int column, int width = 24) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[8][column] = 'O';
        rows[11][2] = 'P';
        if (!Build(rows, kCells)) return nullptr;
        base = rig.StepNumber();
        const std::vector<CInstance*> all = rig.Instances(R::obj_platformspin);
        return all.size() == 1 ? all[0] : nullptr;
    }
    int Now() const { return rig.StepNumber() - base; }
    void RunTo(int k, enemykit::Trace& trace) {
        while (Now() < k) trace.Step(rig);
    }
    // The standing strip the platform keeps while it rests, or null.
    CInstance* Strip(CInstance* platform) { return pieces::Kept(rig, platform, "myspin", R::obj_solidtop); }
    // The player at rest with the top of its figure at (x, y).
    void Hold(double x, double y) { pieces::PlaceAt(rig, player, x, y); }
    int base = 0;
};

// Rest on the flat frame with the strip until alarm 0, then 120 advances of half a frame (ten turns
// of 12), the turns counted down at every animation end, and rest again with a new strip; the next
// rest counts from the animation end, which the same step's alarm pass already ticks.
TEST_F(PlatformSpin, RestsThenSpinsTenTurnsAndRestsAgain) {
    CInstance* p = Section(10);
    ASSERT_NE(p, nullptr);
    CInstance* strip = Strip(p);
    ASSERT_NE(strip, nullptr);
    // Told apart by its id: a new instance may take the memory of one destroyed before it.
    const int32_t stripId = strip->id;
    // The strip: 56 × 8 along the middle row, from x − 4.
    EXPECT_EQ(rig.Num(strip, "bbox_left"), 156);
    EXPECT_EQ(rig.Num(strip, "bbox_right"), 211);
    EXPECT_EQ(rig.Num(strip, "bbox_top"), 128);
    EXPECT_EQ(rig.Num(strip, "bbox_bottom"), 135);
    const int spin = AlarmStep(0, 100, Armed::Later);
    enemykit::Trace trace{{p}, {"image_index", "image_speed", "spintimes"}};
    while (Now() < spin - 1) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "image_speed"), 0) << trace.Table();
        ASSERT_EQ(rig.Num(p, "image_index"), 0) << trace.Table();
        ASSERT_NE(Strip(p), nullptr) << trace.Table();
    }
    trace.Step(rig);
    EXPECT_EQ(rig.Num(p, "image_speed"), 0.5);
    EXPECT_EQ(rig.Num(p, "image_index"), 0);
    EXPECT_EQ(Strip(p), nullptr) << "the strip goes as the spin starts";
    for (int advance = 1; advance < 120; ++advance) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "image_index"), (advance % 12) * 0.5) << trace.Table();
        ASSERT_EQ(rig.Num(p, "spintimes"), 9 - advance / 12) << trace.Table();
        ASSERT_EQ(Strip(p), nullptr);
    }
    trace.Step(rig);
    const int rest = Now();
    EXPECT_EQ(rest, spin + 120);
    EXPECT_EQ(rig.Num(p, "image_speed"), 0) << trace.Table();
    EXPECT_EQ(rig.Num(p, "image_index"), 0);
    EXPECT_EQ(rig.Num(p, "spintimes"), 9);
    CInstance* again = Strip(p);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->id, stripId);
    EXPECT_EQ(rig.Num(again, "bbox_left"), 156);
    EXPECT_EQ(rig.Num(again, "bbox_top"), 128);
    const int next = AlarmStep(rest, 100, Armed::ThisStep);
    RunTo(next - 1, trace);
    EXPECT_EQ(rig.Num(p, "image_speed"), 0) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(p, "image_speed"), 0.5) << trace.Table();
}

// Who is flung how: a player standing on the strip stays up through the rest and is flung up and
// away from the centre in the first spin step, with its rise over; one touching the spinning
// platform below its middle row is flung down; none is flung while it rests.
TEST_F(PlatformSpin, FlingsOnlyWhileSpinningAwayFromTheCentre) {
    CInstance* p = Section(10);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(player, nullptr);
    const int spin = AlarmStep(0, 100, Armed::Later);
    // On the strip, right of the centre column (x + 24 = 184).
    rig.Set(player, "x", 190);
    rig.Set(player, "y", 96);
    enemykit::Trace trace{{player, p}, {"x", "y", "hspeed", "vspeed"}};
    while (Now() < spin - 1) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "y"), 96) << trace.Table();
        ASSERT_EQ(rig.Num(player, "hspeed"), 0) << trace.Table();
        ASSERT_EQ(rig.Num(player, "vspeed"), 0) << trace.Table();
    }
    trace.Step(rig);
    EXPECT_EQ(rig.Num(player, "hspeed"), 3) << trace.Table();
    EXPECT_EQ(rig.Num(player, "vspeed"), -3) << trace.Table();
    EXPECT_EQ(rig.Num(player, "jumpnow"), 2) << trace.Table();
    trace.Step(rig, 3);
    EXPECT_LT(rig.Num(player, "y"), 96 - 3) << "flung up\n" << trace.Table();

    // Touching the spinning platform's box below its middle row (flung down) or above it.
    struct Row {
        const char* what;
        double x, y, h, v;
    };
    const Row rows[] = {{"below, left of the centre", 170, 140, -3, 3},
                        {"below, right of the centre", 200, 135, 3, 3},
                        {"above, on the centre column", 184, 110, -3, -3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Hold(r.x, r.y);
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "image_speed"), 0.5);
        EXPECT_EQ(rig.Num(player, "hspeed"), r.h) << trace.Table();
        EXPECT_EQ(rig.Num(player, "vspeed"), r.v) << trace.Table();
    }
    // Touching it from the side and from below while it rests again: nothing.
    RunTo(spin + 120, trace);
    ASSERT_EQ(rig.Num(p, "image_speed"), 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("resting, ") + r.what);
        Hold(r.x, r.y);
        trace.Step(rig);
        EXPECT_NEAR(rig.Num(player, "hspeed"), 0, 1e-6) << trace.Table();
        EXPECT_LT(std::abs(rig.Num(player, "vspeed")), 3) << trace.Table();
    }
}

// Scrolled far off, the platform is culled: its alarm and its animation stand still and go on where
// they stopped once it is back in view, while its strip (a plain top-solid) stays all along.
TEST_F(PlatformSpin, CulledItsClockStandsStillAndResumes) {
    CInstance* p = Section(4, 80);
    ASSERT_NE(p, nullptr);
    CInstance* strip = Strip(p);
    ASSERT_NE(strip, nullptr);
    const int32_t stripId = strip->id;
    enemykit::Trace trace{{p}, {"image_index", "image_speed", "spintimes"}};
    enemykit::PlaceView(rig, 0, 0);
    RunTo(30, trace);
    // Away: the view's left edge far beyond the platform's box and the 32 px margin.
    enemykit::PlaceView(rig, 800, 0);
    trace.Step(rig);
    ASSERT_TRUE(p->deactivated) << "culled in the end step of the step the view moved";
    const int culled = Now();
    trace.Step(rig, 150);
    EXPECT_EQ(rig.Get(p, "alarm", 0).Real(), 100 - culled) << "the alarm stood still";
    // The same instance, by its id too: one made again could take the memory of the first.
    CInstance* kept = Strip(p);
    ASSERT_EQ(kept, strip) << "the strip is no child of the culled parents";
    EXPECT_EQ(kept->id, stripId);
    enemykit::PlaceView(rig, 0, 0);
    trace.Step(rig);
    ASSERT_FALSE(p->deactivated);
    const int lost = Now() - culled;
    const int spin = AlarmStep(0, 100, Armed::Later) + lost;
    RunTo(spin - 1, trace);
    EXPECT_EQ(rig.Num(p, "image_speed"), 0) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(p, "image_speed"), 0.5) << trace.Table();

    // Culled mid-spin, on frame 2.5 with 8 turns to go: it comes back on the same frame.
    RunTo(spin + 17, trace);
    ASSERT_EQ(rig.Num(p, "image_index"), 2.5) << trace.Table();
    enemykit::PlaceView(rig, 800, 0);
    trace.Step(rig);
    ASSERT_TRUE(p->deactivated);
    const double frame = rig.Num(p, "image_index"), turns = rig.Num(p, "spintimes");
    trace.Step(rig, 40);
    EXPECT_EQ(rig.Num(p, "image_index"), frame);
    enemykit::PlaceView(rig, 0, 0);
    trace.Step(rig);
    ASSERT_FALSE(p->deactivated);
    trace.Step(rig);
    EXPECT_EQ(rig.Num(p, "image_index"), frame + 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(p, "spintimes"), turns);
}

}  // namespace
