// A circling fluvrek, a tolvic beetle clinging under a ceiling and an urchin between its markers, on
// the offscreen OpenGL device, kept as a picture in the artefacts. The clinging beetle is its frame
// turned upside down (feet up) and mirrored, inside the cell under the ceiling row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EditorShot.h"
#include "EnemyKit.h"
#include "GameArt.h"

namespace ZK_UNITY_ID {

TEST(MarkerEnemiesPictureTest, CirclingClingingAndRolling) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows(13, std::string(24, '.'));
    rows[12] = std::string(24, '#');
    rows[3].replace(2, 6, "######");  // the ceiling, the beetle under it at column 4
    rows[4][4] = 'T';
    rows[2][13] = 'c';                // the fluvrek's circle, centre four cells below
    rows[3][19] = 'v';                // the urchin shuttles between row 4 and the floor
    rows[9][19] = 'u';
    rows[11][1] = 'P';
    const std::map<char, gamerig::Cell> cells = {
        {'T', {"CEILING TOLVIC BEETLE", "", "", ""}},
        {'c', {"FLUVREK", "CLOCKWISE", "", ""}},
        {'u', {"URCHIN", "UP", "", ""}},
    };
    ASSERT_NE(enemykit::BuildSection(rig, rows, cells), nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);
    ASSERT_EQ(rig.Instances(R::obj_tolvic_ceiling).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_fluvrek).size(), 1u);
    ASSERT_EQ(rig.Instances(R::obj_urchin).size(), 1u);
    CInstance* beetle = rig.Instances(R::obj_tolvic_ceiling)[0];
    ASSERT_EQ(beetle->x, 72);
    ASSERT_EQ(beetle->y, 64);
    // Kept on its spot, facing left, on its first frame.
    rig.Set(beetle, "alarm", -1, 10);
    rig.Set(beetle, "image_speed", 0);
    rig.Set(beetle, "image_index", 0);
    rig.Step(60);
    ASSERT_EQ(rig.Num(beetle, "ready"), 0);
    ASSERT_EQ(beetle->x, 72);
    ASSERT_NE(rig.Instances(R::obj_fluvrek)[0]->x, 216) << "the fluvrek flies";
    ASSERT_LT(rig.Instances(R::obj_urchin)[0]->y, 144) << "the urchin rolls up";
    const editortest::Shot shot = editortest::Take();
    ASSERT_EQ(shot.w, 384);
    gameshot::KeepPicture(ZK_FAMILY_ARTEFACTS, "marker_enemies.png", shot.px, shot.w, shot.h);

    const gameart::Art frame = gameart::SpriteArt(gameart::DataFile(), R::spr_tolvicbeetle, 0);
    ASSERT_EQ(frame.width, 16);
    ASSERT_EQ(frame.height, 16);
    // The box runs from x 64 to 79 and y 64 to 79; mirrored and upside down, the pixel at (s, 64 + r)
    // shows the frame's column 79 - s of row 15 - r. The frame read the right way up would not fit.
    int compared = 0, fits = 0, uprightFits = 0;
    for (int r = 0; r < 16; ++r)
        for (int s = 64; s <= 79; ++s) {
            const uint32_t art = frame.pixels[static_cast<size_t>(15 - r) * 16 + (79 - s)];
            const uint32_t upright = frame.pixels[static_cast<size_t>(r) * 16 + (79 - s)];
            if (art >> 24 != 0xFF || upright >> 24 != 0xFF) continue;
            ++compared;
            fits += gameart::Distance(shot.At(s, 64 + r), art) <= 2;
            uprightFits += gameart::Distance(shot.At(s, 64 + r), upright) <= 2;
        }
    EXPECT_GT(compared, 64) << "most of the frame is opaque";
    EXPECT_EQ(fits, compared) << "feet up inside the cell under the ceiling";
    EXPECT_LT(uprightFits, compared) << "the frame is not the same upside down";
}

}  // namespace
