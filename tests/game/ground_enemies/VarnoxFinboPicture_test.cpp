// A varnox on each face of a block, a gulmor's eyes peeking out of the lava and a finbo in mid-leap,
// on the offscreen OpenGL device, kept as a picture in the artefacts. Each varnox's picture, turned
// to its face, lies (coarsely: what its hiding changes around it) inside its own box against that
// face.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EditorShot.h"
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

TEST(FacesPictureTest, VarnoxesOnEachFaceEyesAndALeapingFinbo) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows(13, std::string(24, '.'));
    for (int r = 10; r <= 12; ++r) rows[r] = std::string(24, '#');
    rows[4].replace(9, 3, "###");  // the block, x 144 to 191, y 64 to 95
    rows[5].replace(9, 3, "###");
    for (int r = 10; r <= 12; ++r) rows[r].replace(1, 5, "LLLLL");
    for (int r = 10; r <= 11; ++r) rows[r].replace(14, 8, "~~~~~~~~");
    rows[10][2] = 'G';
    rows[10][17] = 'f';
    rows[9][12] = 'P';
    const std::map<char, gamerig::Cell> cells = {
        {'G', {"GULMOR", "", "", ""}},
        {'f', {"FINBO FINBO", "", "30,14", ""}},
        {'~', {"", "", "30,14", ""}},
    };
    ASSERT_NE(enemykit::BuildSection(rig, rows, cells), nullptr);
    std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    ASSERT_EQ(players.size(), 1u);
    CInstance* player = players[0];
    rig.Set(player, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);
    struct Face {
        double x, y, dir;
    };
    const Face faces[] = {{168, 48, 0}, {200, 72, 3}, {168, 96, 2}, {136, 72, 1}};
    std::vector<CInstance*> varnoxes;
    for (const Face& f : faces) {
        varnoxes.push_back(enemykit::Spawn(rig, R::obj_varnox, f.x, f.y, [&](CInstance* i) {
            rig.Set(i, "alarm", -1, 10);
            rig.Set(i, "dir", f.dir);
            rig.Set(i, "direct", 1);
            rig.Set(i, "image_speed", 0);
        }));
    }
    CInstance* fish = rig.Instances(R::obj_finbofinbo).at(0);
    CInstance* eyes = rig.Instances(R::obj_gulmor).at(0);
    rig.Step(60);
    // The player high over the fish for one step: it leaps.
    const double px = rig.Num(player, "x"), py = rig.Num(player, "y");
    rig.Set(player, "x", fish->x + 40);
    rig.Set(player, "y", 20);
    rig.Step();
    rig.Set(player, "x", px);
    rig.Set(player, "y", py);
    ASSERT_EQ(rig.Num(fish, "hopnow"), 1);
    rig.Step(24);
    ASSERT_EQ(eyes->y, 164) << "peeking";
    ASSERT_LT(fish->y, 100) << "in mid-leap";
    for (size_t k = 0; k < varnoxes.size(); ++k) {
        ASSERT_EQ(varnoxes[k]->x, faces[k].x);
        ASSERT_EQ(varnoxes[k]->y, faces[k].y);
        ASSERT_EQ(varnoxes[k]->sprite_index, R::spr_varnox) << "clinging, not turning";
    }
    const editortest::Shot with = editortest::Take();
    editortest::Keep(with, "varnox_gulmor_finbo.png");
    for (CInstance* v : varnoxes) rig.Set(v, "visible", 0);
    rig.Step();
    const editortest::Shot without = editortest::Take();
    for (size_t k = 0; k < varnoxes.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "face " << faces[k].dir);
        const int x = static_cast<int>(faces[k].x), y = static_cast<int>(faces[k].y);
        int inside = 0, outside = 0;
        for (int sy = y - 16; sy < y + 32; ++sy)
            for (int sx = x - 24; sx < x + 24; ++sx) {
                if (with.At(sx, sy) == without.At(sx, sy)) continue;
                // The box, and a pixel round it: turned half a turn the picture sits a pixel right.
                const bool in = sx >= x - 9 && sx <= x + 8 && sy >= y - 1 && sy <= y + 16;
                (in ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 40) << "its picture shows";
        EXPECT_GT(inside, 10 * outside) << "and nearly all of it on its face";
    }
}

}  // namespace
