// The view-edge generators in sections built by the level controller: nothing without a player, a
// spawn within 10 steps of a player entering the range; the bullet volley from the view's corners
// wherever the generator stands; the storm's and the fish's columns on the 16-px grid inside the
// view, the first against a replay from the same seed; a still player hurt only where a view moved
// away from it takes it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

// Three empty rows over the map, so that the room is taller than the view and the fish, made 4 px
// above the view's bottom, start inside the room.
void Heighten(std::vector<std::string>& rows) { rows.insert(rows.begin(), 3, std::string(rows[0].size(), '.')); }

// A range of 160 to 480 (a text on the generator naming a destination). With the player outside it
// (or gone) the generators look every 10 steps from 80 on and make nothing; a player stepping into
// the range after step 125 gets a spawn at 130, the first look after it.
TEST_F(HazardTest, GeneratorsWaitForThePlayerInRange) {
    struct Row {
        const char* what;
        bool player;
        std::vector<int> spawns;  // steps up to 140
    };
    const Row table[] = {{"player enters at 125", true, {130}}, {"no player", false, {}}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[4][30] = '1';
        rows[5][30] = '2';
        rows[6][30] = '3';
        rows[4][10] = rows[5][10] = rows[6][10] = 'a';
        rows[11][4] = 'P';  // at x 64, left of the range
        const std::map<char, gamerig::Cell> more = {{'1', {"BULLET GENERATOR", "", "", "TEXT:A"}},
                                                    {'2', {"STORM GENERATOR", "", "", "TEXT:A"}},
                                                    {'3', {"FINBO FINBO GENERATOR", "", "", "TEXT:A"}},
                                                    {'a', {"", "", "", "DESTINATION:A"}}};
        Heighten(rows);
        ASSERT_NE(BuildHazards(rows, more), nullptr);
        ASSERT_NE(player, nullptr);
        if (!r.player) kit::Call(B::instance_destroy, player, player);
        enemykit::PlaceView(rig, 0, 0);
        std::map<std::string, std::vector<int>> made;
        for (int k = 1; k <= 140; ++k) {
            if (k == 126 && r.player) rig.Set(player, "x", 300);
            const int mark = enemykit::Mark(rig);
            rig.Step();
            for (const Made& m : enemykit::Inventory(rig, mark))
                if (made[m.object].empty() || made[m.object].back() != k)
                    made[m.object].push_back(k);
        }
        EXPECT_EQ(made["obj_cannonball"], r.spawns);
        EXPECT_EQ(made["obj_lightning"], r.spawns);
        EXPECT_EQ(made["obj_generatorfinbo"], r.spawns);
        for (int object : {R::obj_bulletgenerator, R::obj_stormgenerator, R::obj_finbogenerator}) {
            CInstance* g = rig.Instances(object).at(0);
            EXPECT_EQ(rig.Num(g, "alarm", 0), r.player ? (object == R::obj_finbogenerator ? 90 : 190) : 10);
        }
    }
}

// A bullet generator far right of the view sends one volley at 80 and the next at 280: one
// snd_krumpf each, and four diagonal bullets from the view's corners in the order bottom left,
// bottom right, top right, top left, with frames 0, 3, 2, 1 and ways 45, 135, 225, 315.
TEST_F(HazardTest, BulletVolleyFromTheViewsCorners) {
    std::vector<std::string> rows = enemykit::Flat(120);
    rows[4][110] = '%';
    rows[11][10] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 40, 0);
    const double vx = 40, vy = rig.Num(nullptr, "view_yview", 0);
    const double vw = rig.Num(nullptr, "view_wview", 0), vh = rig.Num(nullptr, "view_hview", 0);
    const size_t from = rig.Log().size();
    rig.Step(StepOf(79) - rig.StepNumber());
    const int mark = enemykit::Mark(rig);
    rig.Step();
    const std::vector<Made> balls = enemykit::Of(enemykit::Inventory(rig, mark), "obj_cannonball");
    struct Want {
        double x, y, frame, direction;
    };
    const Want wants[] = {{vx - 6, vy + vh - 10, 0, 45},
                          {vx + vw - 10, vy + vh - 10, 3, 135},
                          {vx + vw - 10, vy - 6, 2, 225},
                          {vx - 6, vy - 6, 1, 315}};
    ASSERT_EQ(balls.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        CInstance* b = balls[k].instance;
        EXPECT_EQ(rig.Num(b, "xstart"), wants[k].x);
        EXPECT_EQ(rig.Num(b, "ystart"), wants[k].y);
        EXPECT_EQ(rig.Num(b, "sprite_index"), R::spr_bulletkrabbo_diagonal);
        EXPECT_EQ(rig.Num(b, "image_index"), wants[k].frame);
        EXPECT_EQ(rig.Num(b, "direction"), wants[k].direction);
        EXPECT_EQ(rig.Num(b, "speed"), 1.5);
    }
    rig.Step(StepOf(300) - rig.StepNumber());
    EXPECT_EQ(HeardSince("snd_krumpf", from), (std::vector<int>{80, 280}));
}

// Seeded, with the view at odd offsets: every bolt starts 14 px above the view's top and every fish 4
// px above its bottom, at an x on the 16-px grid between the view's edges rounded to it. The first
// bolt's column is round((vx + d) / 16) × 16, d the seed's first draw random(vw).
TEST_F(HazardTest, StormAndFishColumnsOnTheGrid) {
    struct Row {
        const char* what;
        char cell;
        const char* made;
        double top;  // the start's y from the view's top (h: its height)
        bool fromBottom;
    };
    const Row table[] = {{"storm", '~', "obj_lightning", -14, false}, {"fish", '@', "obj_generatorfinbo", -4, true}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(80);
        rows[4][2] = r.cell;
        rows[11][75] = 'P';  // well right of every view, out of the bolts' and the fish's way
        Heighten(rows);
        ASSERT_NE(BuildHazards(rows), nullptr);
        enemykit::PlaceView(rig, 203, 0);
        const double vy = rig.Num(nullptr, "view_yview", 0);
        const double vw = rig.Num(nullptr, "view_wview", 0), vh = rig.Num(nullptr, "view_hview", 0);
        rig.Step(StepOf(79) - rig.StepNumber());
        rig.Seed(77);
        const double d = kit::Call(B::random, player, player, vw).Real();
        rig.Seed(77);
        std::vector<Made> made;
        for (int k = 0; k < 8; ++k) {
            const double vx = 203 + 37 * k;
            enemykit::PlaceView(rig, vx, 0);
            const int mark = enemykit::Mark(rig);
            rig.Step(k == 0 ? 1 : 200);
            const std::vector<Made> now = enemykit::Of(enemykit::Inventory(rig, mark), r.made);
            ASSERT_FALSE(now.empty()) << k;
            CInstance* m = now[0].instance;
            const double x = rig.Num(m, "xstart");
            if (k == 0) {
                EXPECT_EQ(x, std::nearbyint((vx + d) / 16) * 16);
            }
            EXPECT_EQ(std::fmod(x, 16), 0) << k;
            EXPECT_GE(x, std::nearbyint(vx / 16) * 16) << k;
            EXPECT_LE(x, std::nearbyint((vx + vw) / 16) * 16) << k;
            EXPECT_EQ(rig.Num(m, "ystart"), vy + (r.fromBottom ? vh : 0) + r.top) << k;
        }
    }
}


// A still player hurt with nothing near is a scene that moved the view away from it: the level holds
// the player within 5 px of the view's sides, so the player goes along to the view, where the
// generators keep up their storm. Left where the view follows it, a still player alone in a built
// level is never hurt.
TEST_F(HazardTest, AStillPlayerIsHurtOnlyWhereTheViewTakesIt) {
    constexpr int kColumns = 203;
    std::vector<std::string> rows = enemykit::Flat(kColumns);
    rows[11][3] = 'P';
    const std::map<char, gamerig::Cell> generators = {{'%', {"BULLET GENERATOR", "", "", ""}},
                                                      {'~', {"STORM GENERATOR", "", "", ""}},
                                                      {'@', {"FINBO FINBO GENERATOR", "", "", ""}}};
    for (const bool storm : {false, true}) {
        SCOPED_TRACE(storm ? "the generators, the view put far right" : "alone, the view following");
        std::vector<std::string> map = rows;
        if (storm) map[2][10] = '%', map[2][11] = '~', map[2][12] = '@';
        ASSERT_NE(BuildHazards(map, generators), nullptr);
        ASSERT_NE(player, nullptr);
        const double x0 = player->x;
        const double viewX = 16.0 * kColumns - 800;
        if (storm) enemykit::PlaceView(rig, viewX, 0);
        rig.ClearUserEvents();
        // Each hit on the player, with where the player was in that step.
        std::vector<std::string> hurts;
        std::vector<double> hurtAt;
        int moved = -1;  // the step the player was first held at the view's left margin
        for (int k = 1; k <= 2500; ++k) {
            rig.Step();
            if (moved < 0 && player->x == viewX + 5) moved = k;
            for (const std::string& l : rig.UserEvents())
                if (l.find("ue 0 " + PlayerTag()) != std::string::npos) {
                    hurts.push_back(l);
                    hurtAt.push_back(player->x);
                }
            rig.ClearUserEvents();
            rig.Set(player, "health", 3);
        }
        EXPECT_EQ(player->x, storm ? viewX + 5 : x0);
        if (!storm) {
            EXPECT_TRUE(hurts.empty()) << ::testing::PrintToString(hurts);
            continue;
        }
        // Held at the margin once the section's opening freeze is over, and hurt only there, by
        // what the generators made inside the view.
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, 100);
        ASSERT_FALSE(hurts.empty());
        for (size_t i = 0; i < hurts.size(); ++i) {
            const std::string& h = hurts[i];
            EXPECT_EQ(hurtAt[i], viewX + 5) << h;
            EXPECT_TRUE(h.find("by obj_lightning#") != std::string::npos || h.find("by obj_generatorfinbo#") != std::string::npos ||
                        h.find("by obj_cannonball#") != std::string::npos || h.find("by obj_sumoflame#") != std::string::npos)
                << h;
        }
    }
}

}  // namespace
