// The castle enemies on the offscreen OpenGL device, kept as a picture for a person to judge: a net
// climber behind its net (depth 10, between the net tiles at 9 and the background at 12), a large
// crusher just landed between its two puffs of smoke, and a little spark held still on each side of
// a block. Coarse check: wherever a net tile's art is opaque over the climber, the picture shows the
// tile, not the climber.
#include <cmath>

#include "Castle.h"
#include "GameArt.h"
#include "GameShot.h"

namespace ZK_UNITY_ID {

TEST(CastlePicture, ClimberBehindTheNetCrusherLandedSparksAroundABlock) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    castletest::Fill(rows, 2, 3, 5, 5, 'N');
    rows[6][12] = 'U';
    rows[11][15] = 'P';
    castletest::Fill(rows, 19, 5, 2, 2, '#');
    ASSERT_NE(enemykit::BuildSection(rig, rows, castletest::Cells()), nullptr);
    ASSERT_NE(enemykit::StillPlayer(rig), nullptr);
    enemykit::PlaceView(rig, 0, 0);

    CInstance* climber = enemykit::Spawn(rig, R::obj_netkrenno, 64, 80, [&](CInstance* i) {
        rig.Set(i, "depth", 10);
        rig.Set(i, "sprite_index", R::spr_netkrenno2);
        rig.Set(i, "hardness", 100);
        rig.Set(i, "stomp", -1);
    });
    // The sparks' start held off: they stay where the nudge put them.
    for (const auto& [x, y] : {std::pair{304.0, 64.0}, std::pair{336.0, 80.0}, std::pair{304.0, 112.0}, std::pair{288.0, 80.0}})
        enemykit::Spawn(rig, R::obj_littlespark, x, y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
    CInstance* crusher = rig.Instances(R::obj_krumpf).at(0);
    for (int k = 0; k < 60 && rig.Num(crusher, "ready") != 2; ++k) rig.Step();
    ASSERT_EQ(rig.Num(crusher, "ready"), 2);
    rig.Step(2);
    ASSERT_EQ(rig.Instances(R::obj_smoke).size(), 2u);
    ASSERT_EQ(climber->x, 64);
    ASSERT_EQ(climber->y, 80);

    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "castle_enemies.png");
    ASSERT_FALSE(shot.px.empty());
    const double sx = shot.w / 384.0, sy = shot.h / 216.0;
    const auto at = [&](double rx, double ry) {
        return shot.px[static_cast<size_t>((ry + 0.5) * sy) * shot.w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    const std::vector<uint8_t> data = gameart::DataFile();
    const gameart::Art sheet = gameart::BackgroundArt(data, R::bg_tiles);
    ASSERT_GT(sheet.width, 34 * 16);
    const gameart::Art art = gameart::SpriteArt(data, R::spr_netkrenno2, static_cast<int>(rig.Num(climber, "image_index")));
    ASSERT_GT(art.width, 0);
    // The crusher's landing shakes the view off the room's corner: the picture shows the view.
    const double vx = rig.Num(nullptr, "view_xview", 0), vy = rig.Num(nullptr, "view_yview", 0);
    int covered = 0, shown = 0;
    for (int r = 0; r < art.height; ++r)
        for (int c = 0; c < art.width; ++c) {
            if (art.pixels[static_cast<size_t>(r) * art.width + c] >> 24 != 0xFF) continue;
            const int px = 64 + c, py = 80 - 16 + r;  // the sprite's origin is (0, 16)
            const uint32_t tile = sheet.pixels[static_cast<size_t>(27 * 16 + py % 16) * sheet.width + 34 * 16 + px % 16];
            if (tile >> 24 != 0xFF) continue;
            ++covered;
            if (gameart::Distance(at(px - vx, py - vy), tile) <= 2) ++shown;
        }
    EXPECT_GT(covered, 0) << "the net's art crosses the climber";
    EXPECT_GE(shown, covered * 9 / 10) << "of " << covered;
}

}  // namespace
