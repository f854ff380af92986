// The pudro family on the offscreen OpenGL device, kept as a picture in the artefacts: a walking
// pudro, a round pudro standing and facing left, and a bubble pudro. Inside the round pudro's box
// the picture is its frame mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorShot.h"
#include "EnemyKit.h"
#include "GameArt.h"

namespace ZK_UNITY_ID {

TEST(PudroPictureTest, RoundPudroFacingLeftIsItsFrameMirrored) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows(13, std::string(24, '.'));
    rows[12] = std::string(24, '#');
    rows[11][4] = 'p';
    rows[11][12] = 'r';
    rows[5][15] = 'b';
    rows[11][22] = 'P';
    ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* walker = rig.Instances(R::obj_pudro).at(0);
    CInstance* round = rig.Instances(R::obj_roundpudro).at(0);
    ASSERT_EQ(rig.Instances(R::obj_bubblepudro).size(), 1u);
    rig.Step(20);
    // Standing still on its cell's middle, facing left, on its second frame.
    rig.Set(round, "x", 200);
    rig.Set(round, "hspeed", 0);
    rig.Set(round, "direct", -1);
    rig.Set(round, "image_speed", 0);
    rig.Set(round, "image_index", 1);
    rig.Step(2);
    EXPECT_NE(walker->x, 64) << "the pudro walks";
    ASSERT_EQ(round->x, 200);
    ASSERT_EQ(round->y, 176);
    const editortest::Shot shot = editortest::Take();
    ASSERT_EQ(shot.w, 384);
    editortest::Keep(shot, "pudros.png");

    const gameart::Art frame = gameart::SpriteArt(gameart::DataFile(), R::spr_roundpudro, 1);
    ASSERT_EQ(frame.width, 16);
    ASSERT_EQ(frame.height, 16);
    // The box runs from x − 8 to x + 7; mirrored, its column s shows the frame's column 207 − s.
    int compared = 0;
    for (int r = 0; r < 16; ++r)
        for (int s = 192; s <= 207; ++s) {
            const uint32_t art = frame.pixels[static_cast<size_t>(r) * 16 + (207 - s)];
            if (art >> 24 != 0xFF) continue;  // clear or blended: the ground behind shows
            ++compared;
            EXPECT_LE(gameart::Distance(shot.At(s, 176 + r), art), 2) << "at " << s << "," << 176 + r;
        }
    EXPECT_GT(compared, 128) << "most of the frame is opaque";
}

}  // namespace
