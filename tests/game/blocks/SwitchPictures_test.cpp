// Pictures on the offscreen OpenGL device, kept in artefacts/ for a person to judge: a row of bricks
// and coins before and after a P-switch swaps them, and the title's first scene with the roulette
// block cycling and the four spring kinds caught mid-bounce.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameRig.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

// The back buffer, opaque, kept under `name`.
gameshot::Shot Shot(const std::string& name) { return gameshot::Keep(ZK_BLOCKS_ARTEFACTS, name); }

gamerig::Options Gl() {
    gamerig::Options o{CompiledModule_Describe};
    o.opengl = true;
    return o;
}

// Cells 2-4 bricks, 6-8 coins on row 8; every one of them changes, the rest of the row stays.
TEST(BlocksPicture, APSwitchChangesEverySwappedCellAndNothingElseOnTheRow) {
    gamerig::GameRig rig(Gl());
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    s.rows = {"", "", "", "", "", "", "", "", "  bbb ccc # ", "", "", "  V", "########################",
              "########################"};
    s.legend = {{'#', "TILES=8,1"}, {'b', "OBJECTS=BRICK"}, {'c', "OBJECTS=COIN"}, {'V', "OBJECTS=VORLO"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(100);   // past the intro card
    for (CInstance* c : rig.Instances(R::obj_coin)) {
        rig.Set(c, "image_speed", kit::Value(0));
        rig.Set(c, "image_index", kit::Value(0));
    }
    CInstance* sw = rig.Create(R::obj_pswitch, 256, 176);
    kit::EventUser(sw, sw, 1);
    rig.Step(3);
    const gameshot::Shot before = Shot("pswitch_before_swap.png");
    ASSERT_FALSE(before.px.empty());
    rig.Step();
    ASSERT_EQ(kit::GetOf(R::obj_levelmanager, V::switchon).Real(), 1);
    for (CInstance* c : rig.Instances(R::obj_coin)) rig.Set(c, "image_speed", kit::Value(0));
    rig.Step();
    const gameshot::Shot after = Shot("pswitch_after_swap.png");
    ASSERT_EQ(after.px.size(), before.px.size());

    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double sx = before.w / 384.0, sy = before.h / 216.0;
    // Pixels of room cell (col, 8) that differ between the pictures.
    auto changed = [&](int col) {
        int n = 0;
        for (int y = 8 * 16; y < 9 * 16; ++y)
            for (int x = col * 16; x < col * 16 + 16; ++x) {
                const size_t at = static_cast<size_t>((y - vy) * sy) * before.w + static_cast<size_t>((x - vx) * sx);
                n += before.px[at] != after.px[at];
            }
        return n;
    };
    for (int col : {2, 3, 4, 6, 7, 8}) EXPECT_GT(changed(col), 0) << "cell " << col;
    for (int col : {0, 1, 5, 9, 10, 11, 12, 13}) EXPECT_EQ(changed(col), 0) << "cell " << col;
}

// For a person: the title with the roulette block a few pictures on, and a spring of each kind and
// the propeller block on their third picture.
TEST(BlocksPicture, TheTitleShowsTheRouletteCyclingBesideTheSprings) {
    gamerig::Options o = Gl();
    o.controller = true;   // the title runs under the game controller
    gamerig::GameRig rig(o);
    ASSERT_TRUE(rig.Start());
    rig.GoTo(R::rm_title);
    for (int k = 0; k < 10 && rig.Instances(R::obj_block_view).empty(); ++k) rig.Step();
    const std::vector<CInstance*> roulette = rig.Instances(R::obj_block_view);
    ASSERT_EQ(roulette.size(), 1u);
    // The title picks one of its scenes at random; this picture is of the first.
    CInstance* title = rig.Instances(R::obj_titlescreen).at(0);
    rig.Set(title, "view_xview", kit::Value(0), 0);
    const std::vector<int> kinds = {R::obj_spring, R::obj_spring_super, R::obj_spring_timed, R::obj_propellerblock};
    int k = 0;
    for (int object : kinds) rig.Create(object, 264 + 24 * k++, 168);
    for (int n = 0; n < 100 && rig.Get(roulette[0], "image_index").Real() < 3; ++n) rig.Step();
    for (int object : kinds)
        for (CInstance* i : rig.Instances(object)) rig.Set(i, "image_index", kit::Value(2));
    rig.Step();
    ASSERT_EQ(rig.Get(title, "view_xview", 0).Real(), 0);
    EXPECT_FALSE(Shot("title_roulette_and_springs.png").px.empty());
    EXPECT_EQ(std::floor(rig.Get(roulette[0], "image_index").Real()), 3) << "the block cycles";
}

}  // namespace
