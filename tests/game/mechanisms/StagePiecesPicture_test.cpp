// Pictures for a person to judge, on the offscreen OpenGL device: an unfolded two-axis expanding
// platform, a spinning platform in mid-turn, and flipper gates in each of their four frames. Coarse
// check: inside each piece's box the picture changes when the piece is hidden, and the gates' frames
// look different from one another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

TEST(StagePiecesPicture, ExpandedSpinningAndGatesInEachFrame) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    rows[5][4] = 'Y';
    rows[6][11] = 'O';
    rows[10][0] = 't';
    rows[10][5] = 't';
    rows[10][10] = 't';
    rows[10][15] = 'u';
    rows[9][17] = 'P';
    const std::map<char, gamerig::Cell> cells = {{'Y', {"HV EXPAND PLATFORM", "", "", ""}},
                                                  {'O', {"SPINNING PLATFORM", "", "", ""}},
                                                  {'t', {"TOP FLIPPERS", "", "", ""}},
                                                  {'u', {"BOTTOM FLIPPERS", "", "", ""}}};
    ASSERT_NE(enemykit::BuildSection(rig, rows, cells), nullptr);
    ASSERT_NE(enemykit::StillPlayer(rig), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    std::vector<CInstance*> gates = rig.Instances(R::obj_flippers_top);
    ASSERT_EQ(gates.size(), 3u);
    for (int k = 0; k < 3; ++k) rig.Set(gates[static_cast<size_t>(k)], "image_index", k);
    // Unfolded sideways from step 91 to 150; spinning from step 100, on frame 3 after 6 advances.
    rig.Step(106);
    CInstance* spin = rig.Instances(R::obj_platformspin).at(0);
    ASSERT_EQ(rig.Num(spin, "image_index"), 3);
    CInstance* bottom = rig.Instances(R::obj_flippers_bottom).at(0);
    ASSERT_EQ(rig.Num(bottom, "image_index"), 3) << "pressed by the player standing on it";
    for (int k = 0; k < 3; ++k) ASSERT_EQ(rig.Num(gates[static_cast<size_t>(k)], "image_index"), k);
    const gameshot::Shot shown = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "stage_pieces.png");
    ASSERT_FALSE(shown.px.empty());
    for (int o : {R::obj_expandplatform_hv, R::obj_expandplatblock, R::obj_platformspin, R::obj_flippers_top, R::obj_flippers_bottom})
        for (CInstance* i : rig.Instances(o)) rig.Set(i, "visible", 0);
    rig.Step();
    const gameshot::Shot hidden = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "stage_pieces_hidden.png");
    ASSERT_EQ(hidden.px.size(), shown.px.size());

    pieces::ExpectDrawnAt(shown, hidden,
                          {
                              {"left fast block", 64 - 32 + 12, 80 + 12}, {"left slow block", 64 - 16 + 12, 80 + 12},
                              {"platform", 64 + 12, 80 + 12},             {"right slow block", 64 + 16 + 12, 80 + 12},
                              {"right fast block", 64 + 32 + 12, 80 + 12}, {"spinning platform", 176 + 24, 96 + 12},
                              {"gate in frame 0", 0 + 56, 160 + 16},      {"gate in frame 1", 80 + 56, 160 + 16},
                              {"gate in frame 2", 160 + 56, 160 + 16},    {"pressed bottom gate", 240 + 56, 160 - 16 + 16},
                          });
    // The three top gates' pictures differ pairwise somewhere in their boxes (the frame shows).
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            int differ = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x) differ += pieces::At(shown, 80 * a + x, 160 + y) != pieces::At(shown, 80 * b + x, 160 + y);
            EXPECT_GT(differ, 0) << "frames " << a << " and " << b;
        }
}

}  // namespace
