// The four fire-spitting plants half out of their pipes, each with a fireball just spat, and a ball plant
// with its ball, on the offscreen OpenGL device, kept as a picture in the artefacts. Inside a pipe
// the front tiles cover the plant; at the mouth the plant shows. A fireball younger than 8 steps
// is drawn behind the front tiles, an older one in front of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorShot.h"
#include "EnemyKit.h"
#include "GameArt.h"

namespace ZK_UNITY_ID {

constexpr int kAlarm = 2;

TEST(FirePlantPictureTest, PlantsOutSpittingAndTheBallPlant) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    // Pipes of ground tiles: up (columns 4-5, rows 9-10), down from above (10-11, 2-3), right and
    // left (14-15 and 20-21, rows 6-7); the floor's tiles on row 12.
    std::vector<std::string> rows(13, std::string(24, '.'));
    rows[12] = std::string(24, '#');
    for (int r : {9, 10}) rows[r].replace(4, 2, "##");
    for (int r : {2, 3}) rows[r].replace(10, 2, "##");
    for (int r : {6, 7}) {
        rows[r].replace(14, 2, "##");
        rows[r].replace(20, 2, "##");
    }
    rows[11][1] = 'P';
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
        {"up", R::obj_firemorvash, 80, 144, 80, 128, 84, 152, 84, 136},
        {"down", R::obj_firemorvash_down, 176, 32, 176, 48, 180, 56, 180, 72},
        {"right", R::obj_firemorvash_right, 224, 112, 240, 112, 244, 104, 260, 110},
        {"left", R::obj_firemorvash_left, 320, 112, 304, 112, 324, 104, 308, 110},
    };
    std::vector<CInstance*> made;
    for (const Row& row : table) {
        CInstance* p = enemykit::Spawn(rig, row.object, row.x, row.y);
        rig.Set(p, "x", row.ox);
        rig.Set(p, "y", row.oy);
        rig.Set(p, "alarm", -1, 1);  // held half out
        enemykit::Perform(p, p, kAlarm, 4);
        rig.Set(p, "alarm", -1, 5);
        made.push_back(p);
    }
    CInstance* plant = enemykit::Spawn(rig, R::obj_ballmorvash, 360, 160);
    made.push_back(plant);
    // Two fireballs held over the floor's tiles, one young, one past its 8 steps.
    const struct {
        double x, y;
        bool old;
    } balls[] = {{40, 188, false}, {56, 188, true}};
    std::vector<CInstance*> fire;
    for (const auto& b : balls) {
        CInstance* f = enemykit::Spawn(rig, R::obj_plantfire, b.x, b.y, [&](CInstance* i) { rig.Set(i, "speed", 0); });
        if (b.old) enemykit::Perform(f, f, kAlarm, 0);
        rig.Set(f, "alarm", -1, 0);
        fire.push_back(f);
    }
    rig.Step(2);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(table[k].what);
        EXPECT_EQ(static_cast<int>(rig.Num(made[k], "image_index")) % 2, 1) << "spitting";
    }
    const editortest::Shot with = editortest::Take();
    ASSERT_EQ(with.w, 384);
    editortest::Keep(with, "fire_plants_spitting.png");
    for (CInstance* i : rig.Instances(R::obj_plantfire)) kit::Call(B::instance_destroy, i, i);
    for (CInstance* i : made) kit::Call(B::instance_destroy, i, i);
    rig.Step(2);
    const editortest::Shot without = editortest::Take();

    static const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    ASSERT_GT(sheet.width, 16 * 8 + 4);
    // The ground tile's (cell (8, 1) of the sheet) own pixel at a point of the view, which starts at
    // the room's corner, so tiles lie on the 16-pixel grid.
    const auto ground = [&](int x, int y) {
        return sheet.pixels[static_cast<size_t>(16 * 1 + y % 16) * sheet.width + 16 * 8 + x % 16] | 0xFF000000u;
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(with.At(row.inX, row.inY), ground(row.inX, row.inY)) << "the pipe's tile over the plant";
        EXPECT_NE(with.At(row.outX, row.outY), without.At(row.outX, row.outY)) << "the plant out of the mouth";
    }
    EXPECT_NE(with.At(360, 176), without.At(360, 176)) << "the ball plant";
    EXPECT_NE(with.At(360, 150), without.At(360, 150)) << "its ball";
    EXPECT_EQ(with.At(40, 196), ground(40, 196)) << "the young fireball behind the floor's tiles";
    EXPECT_NE(with.At(56, 196), ground(56, 196)) << "the old one in front of them";
}

}  // namespace
