// Entries no file the game writes holds: numbers that are not finite or too large for the integer
// conversions, and tiles whose sheet cell lies outside the tile sheet.
#include <cmath>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Host/Gpu/GpuRecording.h"
#include "LevelBuild.h"

using leveltest::Placed;

namespace ZK_UNITY_ID {

using MendsTest = leveltest::BuildTest;

TEST_F(MendsTest, KeysAndCellsBeyondTheReadersAreSkippedAndTheRestBuilt) {
    struct Builder {
        const char* what;
        CompiledScriptFn script;
        const char* value;
        Placed good;   // what the good key "2,3" makes
    };
    const Builder builders[] = {{"tiles", qvl_Script_scr_gen_tile, "8,1", {R::obj_solid, 32, 48}},
                                {"objects", qvl_Script_scr_gen_object_level, "COIN", {R::obj_coin, 32, 48}},
                                {"modifiers", qvl_Script_scr_gen_modifier_level, "MUSHROOM", {R::obj_cc_modifier, 32, 48}},
                                {"markers", qvl_Script_scr_gen_marker_level, "UP", {R::obj_up, 32, 48}}};
    for (const Builder& b : builders) {
        SCOPED_TRACE(b.what);
        Enter(R::rm_template);
        const size_t reports = rig.ConsoleLines().size() + rig.Log().size();
        for (const char* key : {"1e999,0", "nan,3", "-1e300,2", "0,inf", "3,-1e999", "2,3"})
            Script(b.script, key, b.value, 9);
        if (b.script == qvl_Script_scr_gen_tile) {
            for (const char* value : {"nan,0", "99999999999,0", "0,1e999", "-inf,1"}) Script(b.script, "4,4", value, 9);
            Script(b.script, "5,5", 7, 9);   // a number, not a sheet cell
            EXPECT_EQ(Tiles(), 1u);
        }
        EXPECT_EQ(Made(), std::vector<Placed>{b.good});
        EXPECT_EQ(rig.ConsoleLines().size() + rig.Log().size(), reports);
    }
    // The collision script itself takes no position or cell that is not a finite number.
    Enter(R::rm_template);
    const double inf = HUGE_VAL;
    Script(qvl_Script_scr_gen_collision, inf, 0, 8, 1);
    Script(qvl_Script_scr_gen_collision, 0, NAN, 8, 1);
    Script(qvl_Script_scr_gen_collision, 0, 0, -inf, 1);
    Script(qvl_Script_scr_gen_collision, 0, 0, 8, NAN);
    EXPECT_EQ(Made(), std::vector<Placed>{});
}

// Sheet cells past the sheet's edges still add their tile; drawn, it samples nothing outside the
// sheet's place on its texture page (one frame on the recording device).
TEST_F(MendsTest, TilesOutsideTheSheetDrawNothingFromOutsideIt) {
    const CBackground* sheet = Background_Find(R::bg_tiles);
    ASSERT_TRUE(sheet && sheet->entry);
    const TexturePageEntry* e = sheet->entry;
    const TexturePage* page = GR_Texture_GetPage(e->texture_page);
    ASSERT_NE(page, nullptr);
    const float u0 = e->x * page->texelWidth, u1 = (e->x + e->width) * page->texelWidth;
    const float v0 = e->y * page->texelHeight, v1 = (e->y + e->height) * page->texelHeight;

    int cell = 0;
    for (const char* value : {"51,0", "0,32", "-1,0", "1048575,0", "8,1"})
        Script(qvl_Script_scr_gen_tile, (std::to_string(cell++) + ",1").c_str(), value, 12);
    ASSERT_EQ(Tiles(), 5u) << "every entry adds its tile";
    gpu::RecordingDevice* device = rig.Recording();
    ASSERT_NE(device, nullptr);
    // Straight to the back buffer, so the frame's draws are the room's alone (no surface blit), and
    // without the play room's backdrop and the controller's HUD, so they are the tiles' alone.
    builtin::Number("application_surface_enable", {builtin::N(0)});
    rig.Set(self, "background_index", kit::Value(-1), 0);
    rig.Set(self, "visible", kit::Value(0));
    rig.Step();
    device->clearCalls();
    rig.Step();
    size_t vertices = 0;
    for (size_t d = 0; d < device->drawCount(); ++d) {
        const std::vector<uint8_t> bytes = device->drawVertices(d);
        const auto* v = reinterpret_cast<const BatchVertex*>(bytes.data());
        for (size_t i = 0; i < bytes.size() / sizeof(BatchVertex); ++i, ++vertices) {
            EXPECT_GE(v[i].u, u0 - 1e-6f);
            EXPECT_LE(v[i].u, u1 + 1e-6f);
            EXPECT_GE(v[i].v, v0 - 1e-6f);
            EXPECT_LE(v[i].v, v1 + 1e-6f);
        }
    }
    EXPECT_EQ(vertices, 6u) << "only the tile inside the sheet is drawn, as two triangles";
}

}  // namespace
