// The airship cannons in sections built by the level controller: the facing each takes from the
// grid, the markers and the ceiling at Room Start, and what one shot makes (ball or bomb, smoke,
// sound); the held fire of the terrain cannons out of sight; the four-way cannon's volleys and
// turns on the runner's counts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

constexpr int kAlarm = 2, kOther = 7, kRoomStart = 4;

// One cannon on a 24 x 13 section, the player standing on the floor at its left, the view over all.
// What one shot (the cannon's Alarm 0, performed once after the build) makes: the direction (or the
// bomb's speeds) and the places of the shot and its smoke.
TEST_F(HazardTest, CannonFacingAndShot) {
    struct Row {
        const char* what;
        char cell;
        int col, row;
        std::vector<std::pair<int, int>> solids;  // '#' cells
        std::vector<std::pair<int, int>> oneWays;  // '=' cells
        std::vector<std::pair<int, int>> above;    // another diagonal cannon
        bool addRight;     // a RIGHT marker joins the cell's LEFT one, Room Start again
        double playerDx;   // the player's x from the cannon's (side cannon only)
        double direction;  // the ball's; for the bomb its hspeed
        double shotDx, shotDy, smokeDx, smokeDy;
    };
    const Row table[] = {
        {"diagonal, even column", 'd', 20, 8, {}, {}, {}, false, 0, 135, 0, 0, 0, 0},
        {"diagonal, odd column", 'd', 21, 8, {}, {}, {}, false, 0, 45, 0, 0, 0, 0},
        {"diagonal on RIGHT, even", ']', 20, 8, {}, {}, {}, false, 0, 45, 0, 0, 0, 0},
        {"diagonal on RIGHT, odd", ']', 21, 8, {}, {}, {}, false, 0, 45, 0, 0, 0, 0},
        {"diagonal on LEFT, odd", '[', 21, 8, {}, {}, {}, false, 0, 135, 0, 0, 0, 0},
        {"diagonal on both markers", '[', 21, 8, {}, {}, {}, true, 0, 45, 0, 0, 0, 0},
        {"diagonal under a solid, even", 'd', 20, 8, {{20, 7}}, {}, {}, false, 0, 225, 0, 0, 0, 0},
        {"diagonal under a solid, odd", 'd', 21, 8, {{21, 7}}, {}, {}, false, 0, 315, 0, 0, 0, 0},
        {"diagonal under a cannon", 'd', 21, 8, {}, {}, {{21, 7}}, false, 0, 315, 0, 0, 0, 0},
        {"diagonal under a one-way top", 'd', 20, 8, {}, {{20, 7}}, {}, false, 0, 135, 0, 0, 0, 0},
        {"bomb cannon, even column", 'e', 20, 8, {}, {}, {}, false, 0, -1, 8, -17, 0, 0},
        {"bomb cannon, odd column", 'e', 21, 8, {}, {}, {}, false, 0, 1, 8, -17, 0, 0},
        {"bomb cannon under a solid", 'e', 20, 8, {{20, 7}}, {}, {}, false, 0, -1, 8, -17, 0, 0},
        {"side cannon 0, player level", 'I', 16, 8, {}, {}, {}, false, 0, 45, 16, 0, 16, 0},
        {"side cannon 0, player 1 px left", 'I', 16, 8, {}, {}, {}, false, -1, 225, 0, 16, 0, 16},
        {"side cannon 1, player level", 'I', 17, 8, {}, {}, {}, false, 0, 315, 16, 16, 16, 16},
        {"side cannon 1, player 1 px left", 'I', 17, 8, {}, {}, {}, false, -1, 135, 0, 0, 0, 0},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(24);
        rows[r.row][r.col] = r.cell;
        for (auto [c, w] : r.solids) rows[w][c] = '#';
        for (auto [c, w] : r.oneWays) rows[w][c] = '=';
        for (auto [c, w] : r.above) rows[w][c] = 'd';
        rows[11][2] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        ASSERT_NE(player, nullptr);
        const int object = r.cell == 'e' ? R::obj_bombcannon : r.cell == 'I' ? R::obj_sidecannon : R::obj_diacannon;
        CInstance* cannon = At(object, 16 * r.col, 16 * r.row);
        ASSERT_NE(cannon, nullptr);
        if (r.addRight) {
            rig.Create(R::obj_right, cannon->x, cannon->y);
            enemykit::Perform(cannon, cannon, kOther, kRoomStart);
        }
        rig.Set(player, "x", cannon->x + r.playerDx);
        // The rows' shots are made between steps, so none of the earlier ones has ended: free the
        // voices they hold.
        kit::Call(B::audio_stop_sound, player, player, R::snd_krumpf);
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        enemykit::Perform(cannon, cannon, kAlarm, 0);

        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const char* shot = object == R::obj_bombcannon ? "obj_cannonbomb" : "obj_cannonball";
        const auto shots = enemykit::Of(made, shot), smokes = enemykit::Of(made, "obj_smoke");
        ASSERT_EQ(shots.size(), 1u);
        ASSERT_EQ(smokes.size(), 1u);
        EXPECT_EQ(made.size(), 2u);
        EXPECT_EQ(rig.PlayedSince(from), std::vector<std::string>{"snd_krumpf"});
        EXPECT_EQ(shots[0].x, cannon->x + r.shotDx);
        EXPECT_EQ(shots[0].y, cannon->y + r.shotDy);
        EXPECT_EQ(smokes[0].x, cannon->x + r.smokeDx);
        EXPECT_EQ(smokes[0].y, cannon->y + r.smokeDy);
        if (object == R::obj_bombcannon) {
            EXPECT_EQ(shots[0].hspeed, r.direction);
            EXPECT_EQ(shots[0].vspeed, -4);
        } else {
            EXPECT_EQ(rig.Num(shots[0].instance, "direction"), r.direction);
            EXPECT_NEAR(rig.Num(shots[0].instance, "speed"), 1.5, 1e-6) << "the ball's own speed";
        }
    }
}

// The side cannon without a player fires to its left-hand barrel, whichever frame it shows.
TEST_F(HazardTest, SideCannonWithoutAPlayerFiresLeft) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[4][16] = rows[8][17] = 'I';
    rows[11][2] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    for (auto [x, y, frame, direction] : {std::tuple{256, 64, 0, 225}, std::tuple{272, 128, 1, 135}}) {
        CInstance* cannon = At(R::obj_sidecannon, x, y);
        ASSERT_NE(cannon, nullptr);
        EXPECT_EQ(cannon->image_index, frame);
        const int mark = enemykit::Mark(rig);
        enemykit::Perform(cannon, cannon, kAlarm, 0);
        const auto balls = enemykit::Of(enemykit::Inventory(rig, mark), "obj_cannonball");
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(rig.Num(balls[0].instance, "direction"), direction);
    }
}

// Far outside the view the terrain cannons hold their fire and look again every 10 steps: moved to
// 17 px outside the view they still hold, at 16 px they fire at their next look, then 180 later.
TEST_F(HazardTest, TerrainCannonsFireOnlyNearTheView) {
    for (char cell : {'d', 'e'}) {
        SCOPED_TRACE(cell);
        std::vector<std::string> rows = enemykit::Flat(80);
        rows[11][60] = cell;
        rows[11][2] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
        const size_t from = rig.Log().size();
        rig.Step(81);
        EXPECT_TRUE(PlaySteps("snd_krumpf", from).empty());
        // The cannon's box starts at 960: the view's right edge 16 px short of it is near.
        enemykit::PlaceView(rig, 960 - 384 - 17, 0);
        while (Now() < 103) rig.Step();
        EXPECT_TRUE(PlaySteps("snd_krumpf", from).empty());
        enemykit::PlaceView(rig, 960 - 384 - 16, 0);
        while (Now() < 300) rig.Step();
        EXPECT_EQ(HeardSince("snd_krumpf", from), (std::vector<int>{110, 290}));
    }
}

// Volleys at 100 (diagonal), 200 (straight) and 300 (diagonal): four balls from the quarters or
// halves facing their ways, a smoke on each, one sound. The turn armed by the volley's alarm goes
// off a step early (149, 249); the second turn's frame 2 is wrapped to 0 by the next step's
// animation, which is what makes the third volley diagonal again.
TEST_F(HazardTest, FourWayCannonAlternatesItsVolleys) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][10] = '4';
    rows[11][2] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    CInstance* cannon = At(R::obj_quadcannon, 160, 96);
    ASSERT_NE(cannon, nullptr);
    // Its own 32 x 32 block, never merged into the terrain.
    int bodies = 0;
    for (CInstance* s : rig.Instances(R::obj_solid))
        if (s->object_index == R::obj_solid && s->x == 160 && s->y == 96) {
            ++bodies;
            EXPECT_EQ(rig.Num(s, "bbox_right"), 191);
            EXPECT_EQ(rig.Num(s, "bbox_bottom"), 127);
        }
    EXPECT_EQ(bodies, 1);

    struct Volley {
        int step;
        std::multiset<std::tuple<double, double, double>> balls;  // (xstart, ystart, direction)
    };
    const std::multiset<std::tuple<double, double, double>> diagonal = {
        {176, 96, 45}, {160, 96, 135}, {160, 112, 225}, {176, 112, 315}};
    const std::multiset<std::tuple<double, double, double>> straight = {
        {176, 104, 0}, {168, 96, 90}, {160, 104, 180}, {168, 112, 270}};
    const std::vector<Volley> expected = {{100, diagonal}, {200, straight}, {300, diagonal}};

    std::vector<Volley> seen;
    std::vector<std::pair<int, double>> frames;  // (step, frame) at each change
    double frame = cannon->image_index;
    const size_t from = rig.Log().size();
    int smokes = 0;
    while (Now() < 310) {
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const auto balls = enemykit::Of(made, "obj_cannonball");
        smokes += static_cast<int>(enemykit::Of(made, "obj_smoke").size());
        if (!balls.empty()) {
            Volley v{Now(), {}};
            for (const Made& b : balls)
                v.balls.insert({rig.Num(b.instance, "xstart"), rig.Num(b.instance, "ystart"), rig.Num(b.instance, "direction")});
            seen.push_back(v);
        }
        if (cannon->image_index != frame) frames.push_back({Now(), frame = cannon->image_index});
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].step, expected[k].step);
        EXPECT_EQ(seen[k].balls, expected[k].balls) << "volley at " << seen[k].step;
    }
    EXPECT_EQ(smokes, 12);
    EXPECT_EQ(HeardSince("snd_krumpf", from), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(frames, (std::vector<std::pair<int, double>>{{149, 1}, {249, 2}, {250, 0}}));
}

}  // namespace
