// The spell caster's spawner in sections built by the level controller: the first caster at 200 in
// the right part of the view with its row drawn before its column (against a replay from the same
// seed), the sides alternating every 400 steps whether or not a caster was made, no caster for a
// player on either end of the range, and the range a text and destination pair gives.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

constexpr int kAlarm = 2;
constexpr int kSeed = 4242;

// Seeded just before step 200, the caster made in it starts at (vx + 192 + d2, vy + d1), d1 and d2
// the first two draws of the seed (random(208), then random(88)). The next, at 600, is in the left
// part (8 to 96 px into the view); with no player nothing is made at 1000 and 1400 and the side
// flips all the same.
TEST_F(HazardTest, CasterComesEvery400AlternatingSides) {
    std::vector<std::string> rows = enemykit::Flat(60);
    rows[4][30] = '?';
    rows[11][20] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 37, 3);
    CInstance* spawner = At(R::obj_quazzel, 480, 64);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(rig.Num(spawner, "xmax"), 60 * 16);
    const double vx = rig.Num(nullptr, "view_xview", 0), vy = rig.Num(nullptr, "view_yview", 0);

    rig.Step(StepOf(199) - rig.StepNumber());
    EXPECT_TRUE(rig.Instances(R::obj_quazzel2).empty());
    rig.Seed(kSeed);
    const double d1 = kit::Call(B::random, player, player, 208).Real();
    const double d2 = kit::Call(B::random, player, player, 88).Real();
    rig.Seed(kSeed);
    int mark = enemykit::Mark(rig);
    rig.Step();
    std::vector<Made> made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_quazzel2");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(rig.Num(made[0].instance, "xstart"), static_cast<float>(vx + 100 + 92 + d2));
    EXPECT_EQ(rig.Num(made[0].instance, "ystart"), static_cast<float>(vy + d1));
    EXPECT_EQ(rig.Num(spawner, "ready"), -1);
    EXPECT_EQ(rig.Num(spawner, "alarm", 0), 400);

    // The side each later try takes, read from where its caster starts.
    const auto casterAt = [&](int step) -> double {
        rig.Step(StepOf(step - 1) - rig.StepNumber());
        const int m = enemykit::Mark(rig);
        rig.Step();
        const std::vector<Made> c = enemykit::Of(enemykit::Inventory(rig, m), "obj_quazzel2");
        return c.size() == 1 ? rig.Num(c[0].instance, "xstart") - vx : -1000;
    };
    const double left = casterAt(600);
    EXPECT_GE(left, 8);
    EXPECT_LT(left, 96);
    kit::Call(B::instance_destroy, player, player);
    EXPECT_EQ(casterAt(1000), -1000) << "no player, no caster";
    EXPECT_EQ(rig.Num(spawner, "ready"), -1) << "the side flipped all the same";
    EXPECT_EQ(casterAt(1400), -1000);
    EXPECT_EQ(rig.Num(spawner, "ready"), 1);
}

// Every spawner of a stretch of the level (the caster's and the three view-edge ones) works only for
// a player strictly inside its range: at either end nothing is made, a hair inside something is; the
// next try comes later either way.
TEST_F(HazardTest, SpawnersWorkOnlyStrictlyInsideTheirRange) {
    struct Kind {
        const char* what;
        char cell;
        int object;
        const char* made;
    };
    const Kind kinds[] = {
        {"caster", '?', R::obj_quazzel, "obj_quazzel2"},
        {"bullets", '%', R::obj_bulletgenerator, "obj_cannonball"},
        {"storm", '~', R::obj_stormgenerator, "obj_lightning"},
        {"fish", '@', R::obj_finbogenerator, "obj_generatorfinbo"},
    };
    const double room = 40 * 16;
    struct Row {
        double x;
        bool makes;
    };
    const Row table[] = {{0, false}, {0.5, true}, {room - 0.5, true}, {room, false}};
    for (const Kind& k : kinds) {
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[4][10] = k.cell;
        rows[11][20] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        ASSERT_NE(player, nullptr);
        CInstance* spawner = At(k.object, 160, 64);
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(rig.Num(spawner, "xmin"), 0);
        EXPECT_EQ(rig.Num(spawner, "xmax"), room);
        for (const Row& r : table) {
            SCOPED_TRACE(std::string(k.what) + " x " + std::to_string(r.x));
            rig.Set(player, "x", r.x);
            const int mark = enemykit::Mark(rig);
            enemykit::Perform(spawner, spawner, kAlarm, 0);
            EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), k.made).empty(), !r.makes);
            EXPECT_GE(rig.Num(spawner, "alarm", 0), 10);
        }
    }
}

// A text modifier on the spawner's cell naming a destination elsewhere sets the range between the two
// x positions, whichever side the destination is on; one naming nothing leaves the whole room. The
// text modifier is gone after the first steps.
TEST_F(HazardTest, SpawnerRangeFromATextAndItsDestination) {
    struct Kind {
        const char* name;
        int object;
    };
    const Kind kinds[] = {{"QUAZZEL", R::obj_quazzel},
                          {"BULLET GENERATOR", R::obj_bulletgenerator},
                          {"STORM GENERATOR", R::obj_stormgenerator},
                          {"FINBO FINBO GENERATOR", R::obj_finbogenerator}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[4][30] = '1';  // at 480, naming the destination at 160
        rows[4][10] = '2';  // at 160, naming the one at 480
        rows[6][10] = 'a';
        rows[6][30] = 'b';
        rows[8][20] = '3';  // naming nothing
        rows[11][2] = 'P';
        const std::map<char, gamerig::Cell> more = {{'1', {k.name, "", "", "TEXT:A"}},
                                                    {'2', {k.name, "", "", "TEXT:B"}},
                                                    {'3', {k.name, "", "", "TEXT:C"}},
                                                    {'a', {"", "", "", "DESTINATION:A"}},
                                                    {'b', {"", "", "", "DESTINATION:B"}}};
        ASSERT_NE(BuildHazards(rows, more), nullptr);
        rig.Step(3);
        EXPECT_TRUE(rig.Instances(R::obj_cc_text).empty());
        struct Want {
            double x, y, xmin, xmax;
        } const wants[] = {{480, 64, 160, 480}, {160, 64, 160, 480}, {320, 128, 0, 640}};
        for (const Want& w : wants) {
            CInstance* s = At(k.object, w.x, w.y);
            ASSERT_NE(s, nullptr) << w.x;
            EXPECT_EQ(rig.Num(s, "xmin"), w.xmin) << w.x;
            EXPECT_EQ(rig.Num(s, "xmax"), w.xmax) << w.x;
        }
    }
}

}  // namespace
