// The four pipe plants half out of their pipes on the offscreen OpenGL device, kept as a picture in
// the artefacts: inside a pipe the front tiles cover the plant, just outside its mouth the plant shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorShot.h"
#include "EnemyKit.h"
#include "GameArt.h"

namespace ZK_UNITY_ID {

TEST(PlantPictureTest, FrontTilesHideThePlantInsideItsPipe) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    // Pipes of ground tiles: up (columns 4-5, rows 9-10), down from above (10-11, 2-3), right and
    // left (14-15 and 20-21, rows 6-7).
    std::vector<std::string> rows(13, std::string(24, '.'));
    rows[12] = std::string(24, '#');
    for (int r : {9, 10}) rows[r].replace(4, 2, "##");
    for (int r : {2, 3}) rows[r].replace(10, 2, "##");
    for (int r : {6, 7}) {
        rows[r].replace(14, 2, "##");
        rows[r].replace(20, 2, "##");
    }
    rows[11][22] = 'P';
    ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);

    struct Row {
        const char* what;
        int object;
        double x, y;     // the hidden point
        double ox, oy;   // half out
        int inX, inY;    // a point inside the pipe, over the plant
        int outX, outY;  // a point just outside the mouth, on the plant
    };
    const Row table[] = {
        {"up", R::obj_morvashplant, 80, 144, 80, 128, 84, 152, 84, 136},
        {"down", R::obj_morvashplant_down, 176, 32, 176, 48, 180, 56, 180, 72},
        {"right", R::obj_morvashplant_right, 224, 112, 240, 112, 244, 104, 260, 110},
        {"left", R::obj_morvashplant_left, 320, 112, 304, 112, 324, 104, 308, 110},
    };
    std::vector<CInstance*> plants;
    for (const Row& row : table) {
        CInstance* p = enemykit::Spawn(rig, row.object, row.x, row.y);
        rig.Set(p, "x", row.ox);
        rig.Set(p, "y", row.oy);
        rig.Set(p, "alarm", -1, 1);  // held half out
        plants.push_back(p);
    }
    rig.Step(2);
    const editortest::Shot with = editortest::Take();
    ASSERT_EQ(with.w, 384);
    editortest::Keep(with, "plants_half_out.png");
    for (CInstance* p : plants) kit::Call(B::instance_destroy, p, p);
    rig.Step(2);
    const editortest::Shot without = editortest::Take();

    static const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    ASSERT_GT(sheet.width, 16 * 8 + 4);
    const uint32_t ground = sheet.pixels[static_cast<size_t>(16 * 1 + 8) * sheet.width + 16 * 8 + 4] | 0xFF000000u;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(with.At(row.inX, row.inY), ground) << "the pipe's tile over the plant";
        EXPECT_NE(with.At(row.outX, row.outY), without.At(row.outX, row.outY)) << "the plant out of the mouth";
    }
}

}  // namespace
