// The editor on a new level with its toolbar and the CONTROL window open (a plain window: frame 0,
// its title strip, the title and the close button), drawn on the offscreen OpenGL device and kept
// as a picture for a person to judge. Coarse check against the same view once the window is closed:
// the window's 52-pixel frame changes the pixels it covers, and the rest of its 172-pixel sprite is
// clear, so the rows below it are the same.
#include "EditorShot.h"
#include "GameArt.h"

namespace ZK_UNITY_ID {

using editortest::EditorPicture;
using editortest::Keep;
using editortest::Shot;
using editortest::Take;

TEST_F(EditorPicture, TheToolbarAndAPlainWindowOverANewLevel) {
    Level();
    OpenSettled();
    Tool(0);
    // The pointer away from the toolbar and the window's frame, in the same place for both pictures.
    rig.MovePointer(300, 150);
    rig.Step(2);
    ASSERT_EQ(All(R::obj_ewindow_control).size(), 1u);
    const Shot open = Take();
    Keep(open, "editor_control_window.png");
    rig.Press(27);
    rig.Step();
    rig.Release(27);
    rig.Step(2);
    ASSERT_TRUE(All(R::obj_editor_window).empty());
    const Shot closed = Take();
    Keep(closed, "editor_no_window.png");
    ASSERT_EQ(open.px.size(), closed.px.size());

    int differ = 0, total = 0;
    for (int y = 36; y <= 87; ++y)
        for (int x = 10; x <= 373; ++x, ++total) differ += open.At(x, y) != closed.At(x, y);
    EXPECT_GT(differ, total * 9 / 10) << "the frame, the strip and the title cover the window's top";
    for (int y = 88; y <= 207; ++y)
        for (int x = 0; x < 384; ++x) {
            // The pointer's cell is highlighted only while no window is open.
            if (x >= 288 && x < 304 && y >= 144 && y < 160) continue;
            if (open.At(x, y) != closed.At(x, y)) {
                ADD_FAILURE() << "view (" << x << ", " << y << ") differs below the window's frame";
                return;
            }
        }
}

// A small section with tiles and placed things of every kind of look, the pointer resting on a
// message modifier: kept for a person to judge, with coarse checks of the outline of a name no look
// knows, the message's dark box and the lock over a locked door.
TEST_F(EditorPicture, PlacedThingsShowTheirLooksAndAMessageUnderThePointer) {
    gamerig::LevelSection s;
    s.rows = {"                        ", "                        ", "            ?           ",
              "   D                    ", " M                  H   ", "                        ",
              "               S        ", "                        ", "                        ",
              "        L d             ", "  V  N                  ", "                        ",
              "bbbbbbbbbbbb############", "########################"};
    s.legend = {{'#', "TILES=8,1"},           {'b', "TILES_BG=3,2"},           {'V', "OBJECTS=VORLO"},
                {'N', "OBJECTS=DORVEL NPC"},  {'S', "OBJECTS=SPROOK CIRCLE"}, {'H', "OBJECTS=HV EXPAND PLATFORM"},
                {'?', "OBJECTS=NOT A THING"}, {'L', "MARKERS=LOCKED DOOR"},   {'d', "MARKERS=DOOR"},
                {'D', "MODIFIERS=DESTINATION:WARP A"},
                {'M', "MODIFIERS=MESSAGE:THE MESSAGE BOX SHOWS WHILE THE POINTER RESTS ON ITS CELL"}};
    Level(gamerig::LevelText({s}));
    rig.MovePointer(300, 180);
    Open();
    // Without the grid, whose lines lie over the cells' left and top edges.
    rig.Set(Ed(), "grid", 0);
    ToStep(3);
    const Shot away = Take();
    // The pointer on the message's cell (1, 4).
    rig.MovePointer(20, 68);
    rig.Step(2);
    ASSERT_EQ(rig.Num(Ed(), "xx"), 16);
    ASSERT_EQ(rig.Num(Ed(), "yy"), 64);
    const Shot on = Take();
    Keep(on, "editor_placed_things.png");

    // The outline of the unknown name's cell (12, 2): red on its border, not inside.
    for (const auto& [x, y] : {std::make_pair(192, 32), std::make_pair(192, 40), std::make_pair(200, 47)})
        EXPECT_EQ(on.At(x, y) & 0xFFFFFFu, 0xFF0000u) << x << "," << y;
    // The right edge's line may fall across two pixel columns: mostly red (near its top, where the
    // circling ghosts do not pass over it at this step).
    EXPECT_GT((on.At(207, 33) >> 16) & 255, 0xC0u);
    EXPECT_LT((on.At(207, 33) >> 8) & 255, 0x60u);
    EXPECT_NE(on.At(200, 40) & 0xFFFFFFu, 0xFF0000u);
    // The box: darker with the pointer on the cell, away from the text and the pointer.
    auto light = [](const Shot& shot) {
        double sum = 0;
        for (int y = 110; y < 140; ++y)
            for (int x = 60; x < 140; ++x) {
                const uint32_t p = shot.At(x, y);
                sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
            }
        return sum;
    };
    EXPECT_LT(light(on), light(away) * 0.75);
    // The lock over the locked door at (8, 9), 12 px below the marker; the plain door at (10, 9). The
    // placeholder art of the two sprites happens to share its fill colour, so the lock shows by its
    // frame mark and by covering the door's origin cross.
    int differ = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 8; ++x) differ += on.At(128 + x, 156 + y) != on.At(160 + x, 156 + y);
    EXPECT_GE(differ, 8);
}

// The control palette over a section, then the flagpole's cursor on a cell, then a 3 x 2 tile block
// from sheet (32, 48) at the pointer: kept for a person to judge. The block's pixels are the sheet's
// where its art is opaque; with the pointer over the strip the picture is the one without a cursor.
TEST_F(EditorPicture, TheControlPaletteAFlagpoleCursorAndATileBlockAtThePointer) {
    gamerig::LevelSection s;
    s.rows = {"                        ", "                        ", "                        ",
              "                        ", "                        ", "                        ",
              "                        ", "                        ", "                        ",
              "                        ", "                        ", "                        ",
              "bbbbbbbbbbbb############", "########################"};
    s.legend = {{'#', "TILES=8,1"}, {'b', "TILES_BG=3,2"}};
    Level(gamerig::LevelText({s}));
    rig.MovePointer(200, 20);
    Open();
    ToStep(3);
    const Shot bare = Take();

    Tool(0);
    rig.MovePointer(300, 150);
    rig.Step(2);
    ASSERT_EQ(All(R::obj_ewindow_control).size(), 1u);
    Keep(Take(), "editor_control_palette.png");

    // FLAGPOLE (entry 5), then the pointer on cell (6, 9).
    Click(13 + 24 * 5 + 11, 74);
    ASSERT_EQ(rig.Instances(R::obj_editor_sticky).size(), 1u);
    rig.MovePointer(6 * 16 + 8, 9 * 16 + 8);
    rig.Step(6);
    const Shot flag = Take();
    Keep(flag, "editor_flagpole_cursor.png");
    int differ = 0;
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 384; ++x) differ += flag.At(x, y) != bare.At(x, y);
    EXPECT_GT(differ, 40) << "the flagpole's look shows";

    // A 3 x 2 block from sheet (32, 48) on cell (12, 7), as the tile palette hands it over.
    for (CInstance* c : rig.Instances(R::obj_editor_sticky)) kit::Call(B::instance_destroy, c, c);
    CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
    rig.Set(c, "mode", 3);
    rig.Set(c, "tile_x", 32);
    rig.Set(c, "tile_y", 48);
    rig.Set(c, "mtt_x", 3);
    rig.Set(c, "mtt_y", 2);
    rig.Set(c, "current_map", SubMap("TILES"));
    rig.MovePointer(12 * 16 + 8, 7 * 16 + 8);
    rig.Set(Ed(), "grid", 0);
    rig.Step(2);
    const Shot block = Take();
    Keep(block, "editor_tile_block.png");
    const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    ASSERT_EQ(sheet.width, 816);
    int checked = 0;
    for (int dy = 0; dy < 32; ++dy)
        for (int dx = 0; dx < 48; ++dx) {
            const int x = 192 + dx, y = 112 + dy;
            // The pointer's cell is highlighted over the block, and the pointer stands on it.
            if (x >= 192 && x < 216 && y >= 112 && y < 135) continue;
            const uint32_t art = sheet.pixels[static_cast<size_t>(48 + dy) * sheet.width + 32 + dx];
            if ((art >> 24) != 0xFF) continue;
            EXPECT_EQ(block.At(x, y), art) << "view (" << x << ", " << y << ")";
            if (block.At(x, y) != art) return;
            ++checked;
        }
    EXPECT_GT(checked, 200) << "opaque pixels of the block checked";

    // The pointer back over the strip: the block is not drawn.
    rig.MovePointer(200, 20);
    rig.Set(Ed(), "grid", 1);
    rig.Step(2);
    const Shot strip = Take();
    ASSERT_EQ(strip.px.size(), bare.px.size());
    // Except the pointer, tinted while a cursor exists.
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 384; ++x) {
            if (x >= 200 && x < 216 && y >= 20 && y < 35) continue;
            if (strip.At(x, y) != bare.At(x, y)) {
                ADD_FAILURE() << "view (" << x << ", " << y << ") differs from the picture without a cursor";
                return;
            }
        }
}

}  // namespace
