// The world enemies on the offscreen OpenGL device, kept as a picture for a person to judge: every
// kind facing right on the floor and facing left on a shelf above, each with its head platform, the
// beetle upside down on the shelf as on its way down. Coarse check: inside each kind's box the
// picture shows its own placeholder art, mirrored for the left-facing row and flipped for the
// beetle going down.
#include <cmath>
#include <cstdlib>

#include "GameArt.h"
#include "GameShot.h"
#include "WorldEnemies.h"

namespace ZK_UNITY_ID {

TEST(WorldEnemiesPicture, EveryKindFacingBothWaysWithItsPlatform) {
    gamerig::Options options = enemykit::RigOptions();
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    rows[6] = std::string(24, '#');
    const std::pair<int, char> kinds[] = {{1, 'a'}, {2, 'A'},  {4, 'c'},  {6, 'C'},  {7, 'n'},  {8, 'N'}, {9, 'G'},
                                          {10, 'B'}, {11, 'Z'}, {12, 'F'}, {13, 'R'}, {14, 'I'}, {15, 'Q'}};
    for (auto [c, ch] : kinds) rows[11][static_cast<size_t>(c)] = rows[5][static_cast<size_t>(c)] = ch;
    ASSERT_NE(enemykit::BuildSection(rig, rows, worldtest::Cells()), nullptr);
    enemykit::PlaceView(rig, 0, 0);

    // Held still on frame 0, the floor's row facing right, the shelf's left.
    const int objects[] = {R::obj_hushloguy, R::obj_hushloguy_b, R::obj_hushloguybig, R::obj_hushloguybig_b,
                           R::obj_puffnik,   R::obj_puffnik_b,   R::obj_puffnik_g,    R::obj_bombguy,
                           R::obj_zibbit,    R::obj_flitzo,      R::obj_redpelmunk,   R::obj_glazzo,
                           R::obj_quillop};
    std::vector<CInstance*> all;
    for (int object : objects) {
        const std::vector<CInstance*> two = rig.Instances(object);
        ASSERT_EQ(two.size(), 2u) << object;
        for (CInstance* e : two) {
            rig.Set(e, "hspeed", 0);
            rig.Set(e, "vspeed", 0);
            for (int a = 0; a < 12; ++a) rig.Set(e, "alarm", -1, a);
            rig.Set(e, "image_speed", 0);
            rig.Set(e, "image_index", 0);
            rig.Set(e, "direct", e->y > 120 ? 1 : -1);
            all.push_back(e);
        }
    }
    rig.Step(2);
    const gameshot::Shot picture = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "world_enemies.png");
    ASSERT_FALSE(picture.px.empty());
    const double sx = picture.w / 384.0, sy = picture.h / 216.0;
    const auto at = [&](double rx, double ry) {
        return picture.px[static_cast<size_t>((ry + 0.5) * sy) * picture.w + static_cast<size_t>((rx + 0.5) * sx)];
    };

    const std::vector<uint8_t> data = gameart::DataFile();
    for (CInstance* e : all) {
        const double direct = rig.Num(e, "direct");
        SCOPED_TRACE(std::to_string(e->object_index) + (direct > 0 ? " right" : " left"));
        ASSERT_EQ(rig.Num(e, "hspeed"), 0);
        const gameart::Art art = gameart::SpriteArt(data, e->sprite_index, 0);
        ASSERT_GT(art.width, 0);
        const int ox = art.width / 2;
        const bool beetle = e->object_index == R::obj_redpelmunk;
        const double x = std::nearbyint(e->x), y = e->y;
        int compared = 0, off = 0;
        for (int r = 0; r < art.height; ++r)
            for (int c = 0; c < art.width; ++c) {
                const uint32_t want = art.pixels[static_cast<size_t>(r) * art.width + c];
                if (want >> 24 != 0xFF) continue;
                const double px = direct > 0 || beetle ? x - ox + c : x + ox - 1 - c;
                const double py = beetle && direct < 0 ? y + art.height - 1 - r : y + r;
                ++compared;
                if (gameart::Distance(at(px, py), want) > 2) ++off;
            }
        EXPECT_GT(compared, art.width * art.height / 2);
        EXPECT_LE(off, compared / 10) << "of " << compared;
    }
}

}  // namespace
