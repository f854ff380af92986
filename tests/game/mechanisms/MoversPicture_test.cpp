// Pictures for a person to judge, on the offscreen OpenGL device: a three-cell belt beside a lone
// cell, a shaking donut and a timed platform showing 5. Coarse check: inside each one's box the
// picture changes when it is hidden, and the donut's picture is one pixel aside from its box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

TEST(MoversPicture, BeltDonutAndTimedPlatform) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    rows[12].replace(2, 3, "}}}");
    rows[12][7] = '}';
    rows[8][12] = 'D';
    rows[7][12] = 'P';
    rows[6][16] = '5';
    const std::map<char, gamerig::Cell> cells = {{'}', {"RIGHT CONVEYOR BELT", "", "", ""}},
                                                  {'D', {"DONUT", "", "", ""}},
                                                  {'5', {"TIMED PLATFORM", "", "", "TEXT:5"}}};
    ASSERT_NE(enemykit::BuildSection(rig, rows, cells), nullptr);
    ASSERT_NE(enemykit::StillPlayer(rig), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    // The player stands on the donut from the start: it shakes but, never armed, does not fall.
    rig.Step(6);
    CInstance* donut = rig.Instances(R::obj_donut).at(0);
    CInstance* timed = rig.Instances(R::obj_platformtimed).at(0);
    ASSERT_EQ(rig.Num(donut, "shake"), 1);
    ASSERT_NE(rig.Num(donut, "offset"), 0);
    ASSERT_EQ(rig.Num(timed, "time"), 5);
    const double offset = rig.Num(donut, "offset");
    const gameshot::Shot shown = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "movers.png");
    ASSERT_FALSE(shown.px.empty());
    for (int o : {R::obj_conveyor_right, R::obj_donut, R::obj_platformtimed})
        for (CInstance* i : rig.Instances(o)) rig.Set(i, "visible", 0);
    rig.Step();
    const gameshot::Shot hidden = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "movers_hidden.png");
    ASSERT_EQ(hidden.px.size(), shown.px.size());

    pieces::ExpectDrawnAt(shown, hidden,
                          {{"belt's left end", 32 + 8, 192 + 8}, {"belt's middle", 48 + 8, 192 + 8},
                           {"belt's right end", 64 + 8, 192 + 8}, {"lone belt cell", 112 + 8, 192 + 8},
                           {"donut", 192 + 8, 128 + 8}, {"timed platform", 256 + 4, 96 + 12}, {"its digit", 256 + 16, 96 + 8}});
    // The shaken picture covers the column just outside the box on its side, not the one opposite.
    const double covered = offset > 0 ? 192 + 16 : 192 - 1, bare = offset > 0 ? 192 - 1 : 192 + 16;
    EXPECT_NE(pieces::At(shown, covered + 0.5, 128 + 8), pieces::At(hidden, covered + 0.5, 128 + 8));
    EXPECT_EQ(pieces::At(shown, bare + 0.5, 128 + 8), pieces::At(hidden, bare + 0.5, 128 + 8));
}

}  // namespace
