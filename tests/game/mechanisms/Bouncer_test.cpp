// The bouncer in built sections: the strict band a falling player must be in, the launch (the
// player's own bounce, then -5.2), the mirrored pad beside a wall, and the bounce animation that a
// second launch does not restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'B', {"BOUNCER", "", "", ""}}};

class Bouncer : public enemykit::SectionTest {
protected:
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        std::vector<CInstance*> all = rig.Instances(R::obj_bouncer);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    // One pad on the floor at column 10 (x 160, y 176), or null.
    CInstance* OnePad() {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][10] = 'B';
        const std::vector<CInstance*> bs = Section(rows);
        return bs.size() == 1 ? bs[0] : nullptr;
    }
};

// Falling (vspeed > 0) with its y strictly between the pad's y - 25 and y - 20, the player is
// launched: its user event 1, then vspeed -5.2, snd_spring, and the pad's animation; at the band's
// ends, or not falling, nothing happens.
TEST_F(Bouncer, LaunchesOnlyAFallingPlayerInsideTheStrictBand) {
    CInstance* b = OnePad();
    ASSERT_NE(b, nullptr);
    const double y = rig.Num(b, "y");
    struct Row {
        double dy, vspeed;
        bool launches;
    };
    const Row table[] = {{-25, 1, false}, {-24, 1, true}, {-21, 1, true},  {-20, 1, false},
                         {-22, 0, false}, {-22, -2, false}, {-22, 0.0001, true}, {-22.5, 6, true}};
    for (const Row& r : table) {
        SCOPED_TRACE("y - " + std::to_string(-r.dy) + ", vspeed " + std::to_string(r.vspeed));
        rig.Set(b, "image_speed", 0);
        rig.Set(b, "image_index", 0);
        pieces::PlaceAt(rig, player, rig.Num(b, "x"), y + r.dy);
        rig.Set(player, "vspeed", r.vspeed);
        rig.Set(player, "state", 2);
        rig.ClearUserEvents();
        const size_t from = rig.Log().size();
        enemykit::PerformCollision(b, player);
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), r.launches ? 1u : 0u);
        EXPECT_FLOAT_EQ(rig.Num(player, "vspeed"), r.launches ? -5.2 : r.vspeed);
        EXPECT_EQ(rig.Num(player, "y"), r.launches ? y + r.dy - 1 : y + r.dy) << "the bounce lifts it a pixel";
        EXPECT_EQ(rig.Num(b, "image_speed"), r.launches ? 0.5 : 0);
        EXPECT_EQ(pieces::EffectsSince(rig, from), r.launches ? std::vector<std::string>{"snd_spring"} : std::vector<std::string>{});
    }
}

// In real steps: a player dropped onto the pad is launched once and goes up; one rising through it
// from below is left alone.
TEST_F(Bouncer, FallingOntoItLaunchesRisingThroughDoesNot) {
    CInstance* b = OnePad();
    ASSERT_NE(b, nullptr);
    const double y = rig.Num(b, "y");
    pieces::PlaceAt(rig, player, rig.Num(b, "x"), y - 60);
    rig.Set(player, "state", 2);
    size_t from = rig.Log().size();
    enemykit::Trace trace{{player, b}, {"y", "vspeed", "image_speed"}};
    int k = 0;
    while (pieces::EffectsSince(rig, from).empty() && k++ < 60) trace.Step(rig);
    ASSERT_EQ(pieces::EffectsSince(rig, from), std::vector<std::string>{"snd_spring"}) << trace.Table();
    EXPECT_FLOAT_EQ(rig.Num(player, "vspeed"), -5.2) << trace.Table();
    trace.Step(rig, 5);
    EXPECT_LT(rig.Num(player, "y"), y - 30) << trace.Table();
    EXPECT_EQ(pieces::EffectsSince(rig, from).size(), 1u);

    rig.Step(40);
    from = rig.Log().size();
    pieces::PlaceAt(rig, player, rig.Num(b, "x"), y - 19);
    rig.Set(player, "vspeed", -3);
    rig.Set(player, "state", 2);
    rig.Step(4);
    ASSERT_LT(rig.Num(player, "y"), y - 25) << "it rose through the band";
    EXPECT_TRUE(pieces::EffectsSince(rig, from).empty());
}

// A solid covering (x - 25, y + 4) at creation mirrors the pad: its box, x - 24 .. x + 15 unmirrored,
// turns about the origin (the runner puts the mirrored 40 columns at x - 16 .. x + 23).
TEST_F(Bouncer, MirroredBesideASolid) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][4] = 'B';
    rows[11][10] = 'B';
    rows[11][8] = '#';
    const std::vector<CInstance*> bs = Section(rows);
    ASSERT_EQ(bs.size(), 2u);
    struct Row {
        CInstance* pad;
        double xscale, left, right;
    };
    const Row table[] = {{bs[0], 1, -24, 15}, {bs[1], -1, -16, 23}};
    for (const Row& r : table) {
        const double x = rig.Num(r.pad, "x");
        SCOPED_TRACE(x);
        EXPECT_EQ(rig.Num(r.pad, "image_xscale"), r.xscale);
        EXPECT_EQ(rig.Num(r.pad, "bbox_left"), x + r.left);
        EXPECT_EQ(rig.Num(r.pad, "bbox_right"), x + r.right);
    }
}

// The bounce plays 16 advances of half a frame and rests on frame 0; a second launch 6 steps in
// keeps the frame it shows, so the pad still rests 16 advances after the first, and each launch
// plays snd_spring.
TEST_F(Bouncer, ASecondLaunchKeepsTheAnimationGoing) {
    CInstance* b = OnePad();
    ASSERT_NE(b, nullptr);
    const double y = rig.Num(b, "y");
    const auto launch = [&] {
        pieces::PlaceAt(rig, player, 24, 160);
        rig.Set(player, "y", y - 22);
        rig.Set(player, "x", rig.Num(b, "x"));
        rig.Set(player, "vspeed", 1);
        enemykit::PerformCollision(b, player);
        pieces::PlaceAt(rig, player, 24, 160);
    };
    const size_t from = rig.Log().size();
    launch();
    for (int k = 1; k <= 6; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(b, "image_index"), 0.5 * k);
    }
    launch();
    EXPECT_EQ(rig.Num(b, "image_index"), 3);
    for (int k = 7; k < 16; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(b, "image_index"), 0.5 * k);
        ASSERT_EQ(rig.Num(b, "image_speed"), 0.5);
    }
    rig.Step();
    EXPECT_EQ(rig.Num(b, "image_index"), 0);
    EXPECT_EQ(rig.Num(b, "image_speed"), 0);
    EXPECT_EQ(pieces::EffectsSince(rig, from), (std::vector<std::string>{"snd_spring", "snd_spring"}));
}

}  // namespace
