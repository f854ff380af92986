// The all-cells room on the offscreen OpenGL device: every sheet cell at its own room cell, kept as
// a picture for a person to judge; the solid cells in view show the sheet's own pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameArt.h"
#include "GameRig.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "level/Level_CollisionMap.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

TEST(LevelPicture, TheAllCellsRoomShowsTheSheetsOwnPixelsInItsSolidCells) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    rig.LevelGlobals();
    rig.GoTo(R::rm_template);
    CInstance* self = rig.Instances(R::obj_levelmanager).at(0);
    for (int r = 0; r < level::kSheetRows; ++r)
        for (int c = 0; c < level::kSheetColumns; ++c) {
            const std::string cell = std::to_string(c) + "," + std::to_string(r);
            kit::CallScript(qvl_Script_scr_gen_tile, self, self, cell.c_str(), cell.c_str(), 9);
        }
    // Tiles from past the sheet's edges over solid cells, in front: they must leave those cells alone.
    for (const char* value : {"51,0", "0,32", "-1,0", "1048575,0"})
        kit::CallScript(qvl_Script_scr_gen_tile, self, self, "8,1", value, 8);
    rig.Step(2);

    const gameshot::Shot picture = gameshot::Keep(ZK_LEVEL_ARTEFACTS, "all_cells_view_0_0.png");
    ASSERT_FALSE(picture.px.empty());
    const int w = picture.w, h = picture.h;
    const std::vector<uint32_t>& shot = picture.px;

    // The view at (0, 0), scaled to the window.
    const double vw = rig.Get(self, "view_wview", 0).Real(), vh = rig.Get(self, "view_hview", 0).Real();
    const bool views = vw > 0 && vh > 0 && rig.Get(self, "view_enabled").Real() != 0;
    const double shownW = views ? vw : rig.Get(self, "room_width").Real();
    const double shownH = views ? vh : rig.Get(self, "room_height").Real();
    ASSERT_GT(shownW, 0);
    const double sx = w / shownW, sy = h / shownH;
    const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    ASSERT_EQ(sheet.width, 816);
    ASSERT_EQ(sheet.height, 512);
    int checked = 0;
    for (int r = 0; r < level::kSheetRows; ++r)
        for (int c = 0; c < level::kSheetColumns; ++c) {
            if (level::kCollisionMap[r * level::kSheetColumns + c] != 'B') continue;
            const int cx = c * 16 + 8, cy = r * 16 + 8;
            if (cx >= shownW || cy >= shownH) continue;
            const int px = static_cast<int>(cx * sx), py = static_cast<int>(cy * sy);
            const uint32_t want = sheet.pixels[static_cast<size_t>(cy) * sheet.width + cx] | 0xFF000000u;
            EXPECT_EQ(shot[static_cast<size_t>(py) * w + px], want) << "cell " << c << "," << r;
            ++checked;
        }
    EXPECT_GT(checked, 50) << "solid cells in view";
}

}  // namespace
