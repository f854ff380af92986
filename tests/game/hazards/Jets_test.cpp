// The engine jets in sections built by the level controller: a flame of the jet's own kind at its
// corner at 100, 300 and 500, one at a time and none left between; all jets of one build in phase;
// the cycle paused while the culling keeps a jet asleep; and the culling judging a jet by its
// flame's box, not its cell.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

const int kFlames[] = {R::obj_engines, R::obj_engines2, R::obj_vengines, R::obj_vengines2};

// The four jets in one build, each lighting its own flame at its own corner in the same steps: 100,
// 300 and 500. No jet ever has two flames at once, and none burns just before the next is lit.
TEST_F(HazardTest, JetsFlareEvery200InPhase) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[5][6] = '6';
    rows[5][10] = '7';
    rows[8][14] = '8';
    rows[2][18] = '9';
    rows[11][1] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    struct Jet {
        int object, flame;
        double x, y;
    };
    const Jet jets[] = {{R::obj_engine, R::obj_engines, 96, 80},
                        {R::obj_engine2, R::obj_engines2, 160, 80},
                        {R::obj_vengine, R::obj_vengines, 224, 128},
                        {R::obj_vengine2, R::obj_vengines2, 288, 32}};
    for (const Jet& j : jets) ASSERT_NE(At(j.object, j.x, j.y), nullptr) << j.object;
    std::map<int, std::vector<int>> lit;  // flame object -> steps a flame of it was made in
    for (int k = 1; k <= 520; ++k) {
        const int mark = enemykit::Mark(rig);
        rig.Step();
        for (const Jet& j : jets) {
            for (CInstance* f : rig.Instances(j.flame)) {
                if (f->id <= mark) continue;
                lit[j.flame].push_back(k);
                EXPECT_EQ(rig.Num(f, "xstart"), j.x);
                EXPECT_EQ(rig.Num(f, "ystart"), j.y);
            }
            ASSERT_LE(rig.Instances(j.flame).size(), 1u) << "step " << k;
            if (k == 299 || k == 499) {
                EXPECT_TRUE(rig.Instances(j.flame).empty()) << "step " << k;
            }
        }
    }
    for (int flame : kFlames) EXPECT_EQ(lit[flame], (std::vector<int>{100, 300, 500})) << flame;
}

// A jet kept asleep by the culling for 50 steps (its box far from the view from step 150 on) lights
// its next flame at 350, not 300.
TEST_F(HazardTest, JetCyclePausesWhileAsleep) {
    std::vector<std::string> rows = enemykit::Flat(100);
    rows[5][10] = '6';
    rows[11][40] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(StepOf(150) - rig.StepNumber());
    enemykit::PlaceView(rig, 800, 0);
    rig.Step(50);
    enemykit::PlaceView(rig, 0, 0);
    std::vector<int> lit;
    for (int k = Now() + 1; k <= 360; ++k) {
        const int mark = enemykit::Mark(rig);
        rig.Step();
        for (CInstance* f : rig.Instances(R::obj_engines))
            if (f->id > mark) lit.push_back(k);
    }
    EXPECT_EQ(lit, std::vector<int>{350});
}

// The culling wakes a left jet by its flame's box, the 48 px left of its cell: a jet whose cell lies
// beyond the band right of the view but whose box reaches into it counts down; one whose cell lies
// in the band left of the view but whose box is beyond it sleeps.
TEST_F(HazardTest, LeftJetIsCulledByItsFlameBox) {
    std::vector<std::string> rows = enemykit::Flat(80);
    rows[5][60] = '6';  // cell 960..975, box 912..959
    rows[11][40] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    const double w = rig.Num(nullptr, "view_wview", 0);
    CInstance* jet = At(R::obj_engine, 960, 80);
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(rig.Num(jet, "bbox_left"), 912);
    EXPECT_EQ(rig.Num(jet, "bbox_right"), 959);
    struct Row {
        const char* what;
        double viewX;
        bool awake;
    };
    const Row table[] = {
        {"cell 40 px right of the view, box 8 px into it", 960 - 40 - w, true},
        {"cell 24 px left of the view, box 40 px beyond it", 976 + 24, false},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        enemykit::PlaceView(rig, r.viewX, 0);
        rig.Step(2);
        const double before = rig.Num(jet, "alarm", 0);
        rig.Step(10);
        EXPECT_EQ(rig.Num(jet, "alarm", 0), r.awake ? before - 10 : before);
    }
}

}  // namespace
