// A picture for a person to judge, on the offscreen OpenGL device: a POW's squash puff and the
// shards of a brick broken at a wall, in flight. Coarse check: inside each one's box the picture
// changes when it is hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameArt.h"
#include "StagePieces.h"

namespace ZK_UNITY_ID {

TEST(ThrowablesPicture, SquashPuffAndBrickShards) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    for (int r = 9; r <= 11; ++r) rows[r][18] = '#';
    rows[11][2] = 'P';
    ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
    ASSERT_NE(enemykit::StillPlayer(rig), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    // A red brick three steps from the wall, and a POW going off over the ground.
    enemykit::Spawn(rig, R::obj_thrownbrick, 288 - 16 - 6, 176, [&](CInstance* b) {
        rig.Set(b, "sprite_index", R::spr_redbrick_th);
        rig.Set(b, "hspeed", 3);
    });
    CInstance* pow = rig.Create(R::obj_pow, 120, 150);
    enemykit::PerformUser(pow, pow, 15);
    rig.Step(5);
    const std::vector<CInstance*> shards = rig.Instances(R::obj_shard);
    const std::vector<CInstance*> puffs = rig.Instances(R::obj_smoke);
    ASSERT_EQ(shards.size(), 4u);
    CInstance* puff = nullptr;
    for (CInstance* p : puffs)
        if (p->sprite_index == R::spr_powsquish) puff = p;
    ASSERT_NE(puff, nullptr);
    std::vector<pieces::Spot> spots;
    const char* names[] = {"shard 45", "shard 60", "shard 120", "shard 135"};
    for (size_t k = 0; k < 4; ++k)
        spots.push_back({names[k], rig.Num(shards[k], "bbox_left") + 4, rig.Num(shards[k], "bbox_top") + 4});
    // The puff's picture: 42 x 20 with its origin at (14, 4), its current frame as the builder packed it.
    const gameart::Art squash = gameart::SpriteArt(gameart::DataFile(), R::spr_powsquish, static_cast<int>(rig.Num(puff, "image_index")));
    ASSERT_GT(squash.width, 0);
    const double puffX = rig.Num(puff, "x") - 14, puffY = rig.Num(puff, "y") - 4;
    const gameshot::Shot shown = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "throwables.png");
    ASSERT_FALSE(shown.px.empty());
    for (CInstance* i : shards) rig.Set(i, "visible", 0);
    rig.Set(puff, "visible", 0);
    // Hidden without moving on: the same frame drawn again.
    for (CInstance* i : shards) rig.Set(i, "speed", 0), rig.Set(i, "gravity", 0);
    rig.Set(puff, "image_speed", 0);
    const std::vector<double> before = {rig.Num(shards[0], "x"), rig.Num(shards[0], "y")};
    rig.Step();
    ASSERT_EQ((std::vector<double>{rig.Num(shards[0], "x"), rig.Num(shards[0], "y")}), before);
    const gameshot::Shot hidden = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "throwables_hidden.png");
    ASSERT_EQ(hidden.px.size(), shown.px.size());
    pieces::ExpectDrawnAt(shown, hidden, spots);
    // Most of the puff's inked pixels change the picture where it stands (it may fade at its rim).
    int inked = 0, drawn = 0;
    for (int r = 0; r < squash.height; ++r)
        for (int c = 0; c < squash.width; ++c) {
            if (gameart::At(squash, c, r) >> 24 != 0xFF) continue;
            ++inked;
            drawn += pieces::At(shown, puffX + c + 0.5, puffY + r + 0.5) != pieces::At(hidden, puffX + c + 0.5, puffY + r + 0.5);
        }
    ASSERT_GT(inked, 0) << "the puff's frame holds ink";
    EXPECT_GT(drawn, inked / 2) << "the squash puff (" << drawn << " of " << inked << ")";
}

}  // namespace
