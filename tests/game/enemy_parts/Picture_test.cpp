// The remains on the offscreen OpenGL device, kept as a picture for a person to judge: a killed
// pudro's body, a stomped body, a flattened pudro and a shell's flash at a wall. Coarse check: the
// killed body shows the pudro's own art upside down.
#include <cstdlib>

#include "EnemyKit.h"
#include "game/GameShot.h"
#include "gamedata/Art.h"

namespace {




TEST(EnemyPartsPicture, RemainsAndAWallFlashShowWhereTheyAre) {
    gamerig::Options options = enemykit::RigOptions();
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    for (int r = 8; r < 12; ++r) rows[r][20] = '#';
    ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);

    // A killed pudro's body and a stomped body, held still in the air for the picture.
    CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, 96, 176);
    rig.Set(pudro, "image_index", 0);
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(pudro, pudro, 0);
    const auto dead = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(dead.size(), 1u);
    CInstance* body = dead[0].instance;
    CInstance* stomped = enemykit::Spawn(rig, R::obj_enemy_stomped, 144, 150, [&](CInstance* i) { rig.Set(i, "sprite_index", R::spr_pudro); });
    for (CInstance* b : {body, stomped}) {
        rig.Set(b, "gravity", 0);
        rig.Set(b, "vspeed", 0);
    }
    rig.Set(body, "y", 150);
    enemykit::Spawn(rig, R::obj_stomped, 192, 176);
    // A shell sliding into the wall: the picture is taken in the step after the bounce.
    CInstance* shell = enemykit::Spawn(rig, R::obj_shell, 272, 176, [&](CInstance* i) {
        rig.Set(i, "hspeed", 3);
        enemykit::PerformUser(i, i, 15);
    });
    for (int k = 0; k < 30 && rig.Get(shell, "hspeed").Real() > 0; ++k) rig.Step();
    ASSERT_LT(rig.Get(shell, "hspeed").Real(), 0);
    rig.Step();
    ASSERT_FALSE(rig.Instances(R::obj_smoke).empty());

    const gameshot::Shot picture = gameshot::Keep(ZK_PARTS_ARTEFACTS, "remains_and_wall_flash.png");
    ASSERT_FALSE(picture.px.empty());
    const int w = picture.w, h = picture.h;
    const std::vector<uint32_t>& shot = picture.px;

    // The pudro's placeholder art as the builder paints it; the body shows its frame 0 flipped
    // about y: sprite row r on room row y - 1 - r.
    gamedata::SpriteRec rec;
    rec.name = "spr_pudro";
    rec.frames = 2;
    const gamedata::SpriteArt art = gamedata::PaintSprite(rec, "");
    const double sx = w / 384.0, sy = h / 216.0;
    const auto at = [&](double rx, double ry) {
        return shot[static_cast<size_t>((ry + 0.5) * sy) * w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    const int bx = static_cast<int>(body->x), by = static_cast<int>(body->y);
    int compared = 0, off = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint32_t want = art.frames[0].At(c, r);
            if ((want >> 24) != 0xFF) continue;
            const uint32_t got = at(bx + c, by - 1 - r);
            ++compared;
            for (int ch = 0; ch < 24; ch += 8)
                if (std::abs(static_cast<int>((got >> ch) & 0xFF) - static_cast<int>((want >> ch) & 0xFF)) > 2) {
                    ++off;
                    break;
                }
        }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(off, 0) << "of " << compared << " pixels";
}

}  // namespace
