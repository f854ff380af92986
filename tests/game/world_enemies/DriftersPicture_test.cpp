// The drifters on the offscreen OpenGL device, kept as a short sequence for a person to judge: a
// cloud rider bobbing below the view's top while the view scrolls, the scorch sun at its spot, a
// lava bubble falling upside down above the pool and another half hidden behind the lava. Coarse
// check: where the falling bubble is drawn the picture shows its frame turned upside down.
#include <cmath>
#include <cstdlib>

#include "Drifters.h"
#include "GameArt.h"
#include "GameShot.h"

namespace ZK_UNITY_ID {


TEST(DriftersPictureTest, RiderSunAndBubbleWhileTheViewScrolls) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat(60);
    for (int c = 5; c < 15; ++c) rows[11][static_cast<size_t>(c)] = 'L';
    rows[11][20] = 'P';
    rows[6][4] = 'H';
    ASSERT_NE(enemykit::BuildSection(rig, rows, drifttest::Cells()), nullptr);
    ASSERT_NE(enemykit::StillPlayer(rig), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();  // the sun shows

    CInstance* rider = enemykit::Spawn(rig, R::obj_nimbal, 200, 0, [&](CInstance* i) {
        rig.Set(i, "ready", 1);
        rig.Set(i, "visible", 1);
        for (int a : {0, 2, 10}) rig.Set(i, "alarm", -1, a);
    });
    // Held in place: one falling upside down above the pool, one resting half in the lava.
    const auto bubble = [&](double x, double y, double vspeed) {
        return enemykit::Spawn(rig, R::obj_magmo, x, y, [&](CInstance* i) {
            rig.Set(i, "gravity", 0);
            rig.Set(i, "vspeed", vspeed);
            rig.Set(i, "ready", 1);
            rig.Set(i, "ystart", 0);
            rig.Set(i, "image_speed", 0);
            rig.Set(i, "image_index", 1);
        });
    };
    CInstance* falling = bubble(120, 100.4, 0.5);
    bubble(184, 168, 0);

    const std::vector<uint8_t> data = gameart::DataFile();
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        enemykit::PlaceView(rig, 24.0 * (shot - 1), 0);
        rig.Set(falling, "y", 100.4);
        rig.Step(shot == 1 ? 1 : 20);  // the bob moves on between the pictures
        ASSERT_EQ(rig.Num(rider, "visible"), 1);
        const gameshot::Shot picture = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "drifters_" + std::to_string(shot) + ".png");
        ASSERT_FALSE(picture.px.empty());
        if (shot != 1) continue;
        const double sx = picture.w / 384.0, sy = picture.h / 216.0;
        const double vx = rig.Num(nullptr, "view_xview", 0), vy = rig.Num(nullptr, "view_yview", 0);
        const auto at = [&](double rx, double ry) {
            return picture.px[static_cast<size_t>((ry - vy + 0.5) * sy) * picture.w + static_cast<size_t>((rx - vx + 0.5) * sx)];
        };
        ASSERT_GT(rig.Num(falling, "vspeed"), 0);
        const gameart::Art art = gameart::SpriteArt(data, R::spr_magmo, 1);
        ASSERT_GT(art.width, 0);
        const double x = falling->x, bottom = std::nearbyint(falling->y) + 16;
        int compared = 0, off = 0;
        for (int r = 0; r < art.height; ++r)
            for (int c = 0; c < art.width; ++c) {
                const uint32_t want = art.pixels[static_cast<size_t>(r) * art.width + c];
                if (want >> 24 != 0xFF) continue;
                ++compared;
                if (gameart::Distance(at(x + c, bottom - 1 - r), want) > 2) ++off;
            }
        EXPECT_GT(compared, art.width * art.height / 2);
        EXPECT_LE(off, compared / 10) << "of " << compared;
    }
}

}  // namespace
