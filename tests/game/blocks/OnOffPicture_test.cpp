// Two on/off blocks and three platforms on the offscreen OpenGL device, before and after a flip, kept
// as pictures for a person to judge: outside the blocks' and platforms' boxes nothing changes, inside
// each platform's box the picture does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRig.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

TEST(OnOffPicture, AFlipChangesThePlatformsAndNothingOutsideTheBlocksAndPlatforms) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    s.rows = {"", "", "", "", "", "", "      o     o", "", "", "   p     p      p", "", "", std::string(24, '#'),
              std::string(24, '#')};
    s.legend = {{'#', "TILES=8,1"}, {'o', "OBJECTS=ON OFF BLOCK"}, {'p', "OBJECTS=ON OFF PLATFORM"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(100);   // past the intro card
    // Nobody moves in the picture: the player goes, and the view stays where it is.
    for (CInstance* p : rig.Instances(R::obj_vorlo)) {
        CInstance* self = p;
        CInstance* other = p;
        kit::Call(B::instance_destroy, self, other);
    }
    rig.Step(2);
    const gameshot::Shot before = gameshot::Keep(ZK_BLOCKS_ARTEFACTS, "onoff_before_flip.png");
    ASSERT_FALSE(before.px.empty());
    rig.Create(R::obj_blockbumper, 96 + 8, 96 + 4);
    rig.Step(8);
    ASSERT_EQ(kit::GetGlobal(V::onoffblock).Real(), 1);
    const gameshot::Shot after = gameshot::Keep(ZK_BLOCKS_ARTEFACTS, "onoff_after_flip.png");
    ASSERT_EQ(after.w, before.w);
    ASSERT_EQ(after.h, before.h);

    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double sx = before.w / 384.0, sy = before.h / 216.0;
    std::vector<std::vector<double>> boxes;   // room boxes of the blocks and platforms
    for (int object : {R::obj_onoffblock, R::obj_onoffplatform})
        for (CInstance* i : rig.Instances(object))
            boxes.push_back({rig.Get(i, "x").Real(), rig.Get(i, "y").Real(), rig.Get(i, "x").Real() + 16,
                             rig.Get(i, "y").Real() + 16});
    ASSERT_EQ(boxes.size(), 5u);
    const auto inBox = [&](double rx, double ry, const std::vector<double>& b) {
        return rx >= b[0] && rx < b[2] && ry >= b[1] && ry < b[3];
    };
    // The HUD's strip at the top (its clock runs) is left out.
    size_t changedOutside = 0;
    std::vector<size_t> changedInPlatform(3, 0);
    for (int y = static_cast<int>(32 * sy); y < before.h; ++y)
        for (int x = 0; x < before.w; ++x) {
            const size_t k = static_cast<size_t>(y) * before.w + x;
            const double rx = vx + x / sx, ry = vy + y / sy;
            bool inside = false;
            for (size_t b = 0; b < boxes.size(); ++b) {
                if (!inBox(rx, ry, boxes[b])) continue;
                inside = true;
                if (b >= 2 && before.px[k] != after.px[k]) ++changedInPlatform[b - 2];
            }
            if (!inside && before.px[k] != after.px[k]) ++changedOutside;
        }
    EXPECT_EQ(changedOutside, 0u);
    for (size_t p = 0; p < 3; ++p) EXPECT_GT(changedInPlatform[p], 0u) << "platform " << p;
}

}  // namespace
