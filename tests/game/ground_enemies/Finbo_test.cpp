// The finbos in a pool the level controller built: the swim on their line and the turn at a slope,
// the bob that moves only the picture, the leap at a player passing above (its conditions, its arc
// against the single-precision replay, the new line under the surface it lands in), the hops on dry
// ground, and what the green and the spiked kinds change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "GroundSection.h"

namespace ZK_UNITY_ID {

// The fish in water ('f', 'g' green, 'x' spiked) and on dry ground ('h').
const std::map<char, gamerig::Cell> kCells = {
    {'f', {"FINBO FINBO", "", "30,14", ""}},
    {'g', {"GREEN FINBO FINBO", "", "30,14", ""}},
    {'x', {"SPIKED FINBO FINBO", "", "30,14", ""}},
    {'h', {"FINBO FINBO", "", "", ""}},
    {'~', {"", "", "30,14", ""}},  // water
    {'y', {"", "", "0,0", ""}},    // a slope rising to the right, two cells wide
};

constexpr double kLine = 144;  // the top row of the pool

// A pool eight cells wide (columns 4 to 11) and three deep (rows 9 to 11, top at y 144) in the floor,
// a wall on its left and a slope at its right end on the water line; the player far to the right.
std::vector<std::string> Pool() {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 9; r <= 11; ++r) {
        rows[r].replace(3, 11, "#~~~~~~~~##");
    }
    rows[9][12] = 'y';
    rows[9][13] = '.';
    rows[11][20] = 'P';
    return rows;
}

class FinboTest : public groundtest::Section {
protected:
    FinboTest() : Section(kCells) {}
    // A fish as the level makes it, still until the test moves it.
    CInstance* Fish(double x, double y) {
        return enemykit::Spawn(rig, R::obj_finbofinbo, x, y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
    }
};

// Placed in the water it swims at 0.5 toward the player on its line (the box never leaves it),
// turns where the slope starts ahead at its bottom edge, and is bobbed in the picture only: every 10
// steps the next of 1, 0, -1, -2, -1, 0, 1, 2.
TEST_F(FinboTest, SwimsItsLineTurnsAtTheSlopeAndBobsInThePictureOnly) {
    auto rows = Pool();
    rows[9][9] = 'f';
    Build(rows);
    CInstance* fish = One(R::obj_finbofinbo);
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->y, kLine);
    enemykit::Trace trace{{fish}, {"x", "y", "hspeed", "offset", "offsetnext", "hopnow"}};
    const double bob[8] = {1, 0, -1, -2, -1, 0, 1, 2};
    int turnedAt = -1;
    double rightmost = 0;
    for (int step = 1; step <= 160; ++step) {
        trace.Step(rig);
        ASSERT_EQ(fish->y, kLine) << "step " << step << trace.Table();
        ASSERT_FALSE(kit::Cond(kit::Call(B::place_meeting, fish, fish, fish->x, fish->y, R::obj_slopeparent)))
            << "never in the slope, step " << step;
        rightmost = std::max(rightmost, rig.Num(fish, "bbox_right"));
        if (turnedAt < 0 && rig.Num(fish, "hspeed") < 0) turnedAt = step;
        if (step >= 10 && step % 10 == 0) {
            const int k = step / 10 - 1;
            EXPECT_EQ(rig.Num(fish, "offset"), bob[k % 8]) << "step " << step;
            EXPECT_EQ(rig.Num(fish, "offsetnext"), (k + 1) % 8) << "step " << step;
        }
    }
    ASSERT_GT(turnedAt, 2) << trace.Table();
    EXPECT_EQ(rig.Num(fish, "hspeed"), -0.5);
    // The slope starts at x 192: the probe a pixel past the right edge meets it there.
    EXPECT_NEAR(rightmost, 191.5, 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(fish, "hopnow"), 0);

    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    rig.Set(fish, "offset", -2);
    const size_t from = rig.Log().size();
    enemykit::Perform(fish, fish, 8 /* draw */, 0);
    ASSERT_EQ(Logged(from, "call draw_sprite_ext("), 1u);
    EXPECT_EQ(Logged(from, "call draw_sprite_ext(" + std::to_string(R::spr_finbofinbo) + ", "), 1u);
    EXPECT_EQ(Logged(from, ", 142, -1, 1, 0,"), 1u) << "drawn 2 px up, mirrored: " << rig.Log().back();
}

// The leap conditions, each row the fish's own Step performed once with the player put at an offset:
// strictly within 56 px sideways and more than 32 px above, with no water and no block 40 px above.
TEST_F(FinboTest, LeapsOnlyAtAPlayerCloseAboveWithOpenAirOverIt) {
    Build(Pool());
    ASSERT_NE(player, nullptr);
    struct Row {
        const char* what;
        double fishY, dx, dy;  // the player at (x + dx, y - dy)
        bool block;            // a solid cell 40 px above the fish
        bool leaps;
    };
    const Row table[] = {
        {"55 right, 33 above", kLine, 55, 33, false, true},
        {"55 left", kLine, -55, 33, false, true},
        {"56 right", kLine, 56, 33, false, false},
        {"56 left", kLine, -56, 33, false, false},
        {"32 above", kLine, 0, 32, false, false},
        {"level x, 33 above", kLine, 0, 33, false, true},
        {"deep in the water", kLine + 32, 0, 60, false, false},
        {"a block above", kLine, 0, 33, true, false},
    };
    const double x = 104;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* fish = Fish(x, row.fishY);
        rig.Set(fish, "hspeed", 0);
        rig.Set(player, "x", x + row.dx);
        rig.Set(player, "y", row.fishY - row.dy);
        CInstance* block = row.block ? rig.Create(R::obj_solid, 96, row.fishY - 48) : nullptr;
        enemykit::Perform(fish, fish, 3 /* step */, 0);
        EXPECT_EQ(rig.Num(fish, "vspeed"), row.leaps ? -5 : 0);
        EXPECT_EQ(rig.Num(fish, "hopnow"), row.leaps ? 1 : 0);
        EXPECT_EQ(rig.Num(fish, "hspeed"), row.leaps ? (row.dx < 0 ? -0.5 : 0.5) : 0);
        if (block) kit::Call(B::instance_destroy, block, block);
        kit::Call(B::instance_destroy, fish, fish);
    }
}

// The whole leap: off at -5 toward the player, the arc step by step as the single-precision replay
// gives it (no pull in the take-off step, 0.125 after, falls held at 4), about 100 px up over 40
// steps; back in the water it takes the row under the surface cell it fell into as its line, sinks
// to it and from then on swims a pixel below it, never bobbing again.
TEST_F(FinboTest, TheLeapsArcAndTheNewLineUnderTheSurface) {
    auto rows = Pool();
    rows[9][6] = 'f';
    Build(rows);
    ASSERT_NE(player, nullptr);
    CInstance* fish = One(R::obj_finbofinbo);
    ASSERT_NE(fish, nullptr);
    // The player high up 48 px to the right for the take-off, then back out of reach.
    const double px = rig.Num(player, "x"), py = rig.Num(player, "y");
    rig.Set(player, "x", fish->x + 48);
    rig.Set(player, "y", 40);
    enemykit::Trace trace{{fish}, {"x", "y", "vspeed", "gravity", "hopnow", "swimspot"}};
    trace.Step(rig);
    ASSERT_EQ(rig.Num(fish, "hopnow"), 1) << trace.Table();
    EXPECT_EQ(rig.Num(fish, "hspeed"), 0.5);
    rig.Set(player, "x", px);
    rig.Set(player, "y", py);

    gamerig::Float32Motion m;
    m.y = static_cast<float>(kLine);
    m.vspeed = -5;
    m.Step();
    ASSERT_EQ(fish->y, m.y) << trace.Table();
    m.gravity = 0.125f;
    int top = 0;
    float highest = m.y;
    for (int step = 2; rig.Num(fish, "hopnow") != 0 && step < 200; ++step) {
        if (m.vspeed > 4) m.SetV(4);
        m.Step();
        trace.Step(rig);
        if (rig.Num(fish, "hopnow") == 0) break;  // the step it fell back in
        ASSERT_EQ(fish->y, m.y) << "step " << step << trace.Table();
        if (m.y < highest) {
            highest = m.y;
            top = step;
        }
    }
    EXPECT_NEAR(top, 41, 1) << trace.Table();
    EXPECT_NEAR(kLine - highest, 100, 3) << "about 100 px";
    EXPECT_EQ(rig.Num(fish, "swimspot"), kLine + 16) << "under the surface cell" << trace.Table();
    trace.Step(rig, 40);
    EXPECT_EQ(fish->y, kLine + 17) << trace.Table();
    EXPECT_EQ(rig.Num(fish, "vspeed"), 1);
    for (int k = 0; k < 4; ++k) {
        trace.Step(rig, 10);
        EXPECT_EQ(rig.Num(fish, "offset"), 0) << trace.Table();
    }
}

// Made on dry ground it jumps off at 4 px a step at once, then hops at 3 px a step at each landing;
// the hops stay alike.
TEST_F(FinboTest, OnDryGroundItHops) {
    auto rows = enemykit::Flat(24);
    rows[11][6] = 'h';
    rows[11][20] = 'P';
    Build(rows);
    CInstance* fish = One(R::obj_finbofinbo);
    ASSERT_NE(fish, nullptr);
    enemykit::Trace trace{{fish}, {"x", "y", "vspeed", "gravity", "hopnow"}};
    trace.Step(rig);
    EXPECT_EQ(rig.Num(fish, "vspeed"), -4) << trace.Table();
    EXPECT_EQ(rig.Num(fish, "hopnow"), 2);
    std::vector<double> peaks;
    double low = fish->y;
    bool rising = true;
    for (int step = 2; step < 400 && peaks.size() < 4; ++step) {
        const double before = fish->y;
        trace.Step(rig);
        if (rising && fish->y > before) {
            peaks.push_back(before);
            rising = false;
        }
        if (!rising && fish->y < before) rising = true;
        low = std::max(low, static_cast<double>(fish->y));
    }
    ASSERT_EQ(peaks.size(), 4u) << trace.Table();
    EXPECT_EQ(low, 176) << "lands on the floor";
    // The jump off: 4 px with no pull in its first step, then less 0.125 a step, 66 px in all; each
    // hop from a landing rises 3 px less the pull in its first step already, 34.5 px.
    EXPECT_EQ(176 - peaks[0], 66) << trace.Table();
    for (size_t k = 1; k < peaks.size(); ++k) {
        EXPECT_EQ(176 - peaks[k], 34.5) << trace.Table();
        EXPECT_EQ(peaks[k], peaks[1]);
    }
}

// "GREEN FINBO FINBO" is a finbo in the green picture; the spiked kind hurts a player landing on it,
// where a plain finbo is stomped.
TEST_F(FinboTest, TheGreenLooksDifferentTheSpikedHurtsFromAbove) {
    auto rows = Pool();
    rows[9][5] = 'g';
    rows[9][7] = 'x';
    Build(rows);
    CInstance* green = One(R::obj_finbofinbo);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->sprite_index, R::spr_greenfinbo);
    CInstance* spiked = One(R::obj_spikedfinbo);
    ASSERT_NE(spiked, nullptr);
    EXPECT_EQ(rig.Num(spiked, "stomp"), 1);
    EXPECT_EQ(rig.Num(spiked, "hardness"), 0);
    EXPECT_EQ(rig.Num(spiked, "alarm", 0), 10) << "the finbo's own start ran first";
    kit::Call(B::instance_destroy, green, green);
    kit::Call(B::instance_destroy, spiked, spiked);

    struct Row {
        int object;
        bool hurts;
    };
    // The player coming down onto a fish on the floor (which jumps off at once).
    for (const Row row : {Row{R::obj_finbofinbo, false}, Row{R::obj_spikedfinbo, true}}) {
        SCOPED_TRACE(row.object);
        CInstance* fish = enemykit::Spawn(rig, row.object, 296, 176, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        const enemykit::Ref ref(fish);
        PlayerAbove(296, 176);
        rig.ClearUserEvents();
        const std::string tag = PlayerTag();
        for (int k = 0; k < 30 && UserEvents("ue 0 " + tag) + UserEvents("ue 1 " + tag) == 0; ++k) rig.Step();
        EXPECT_EQ(UserEvents("ue 0 " + tag), row.hurts ? 1u : 0u) << "hurt";
        EXPECT_EQ(UserEvents("ue 1 " + tag), row.hurts ? 0u : 1u) << "bounced";
        EXPECT_EQ(Alive(ref), row.hurts);
        Remove(ref);
        rig.Set(player, "invincible", 0);
    }
}

}  // namespace
