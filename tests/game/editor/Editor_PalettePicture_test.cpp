// The palettes drawn on the offscreen OpenGL device and kept as pictures for a person to judge: the
// tile palette with a 3 x 2 drag whose first cell is partly scrolled out of the viewport, the enemy
// palette on its tallest tab (CASTLE) and the item palette on MAIN. Coarse checks: the viewport shows
// the sheet's art from the scroll position, tinted green under the selection only; each tabbed
// window's frame ends on the row its tab's rows give.
#include "EditorShot.h"
#include "GameArt.h"

namespace ZK_UNITY_ID {

using editortest::Keep;
using editortest::Shot;
using editortest::Take;

class PalettePicture : public editortest::EditorPicture {
public:
    void SetUp() override {
        EditorPicture::SetUp();
        Level();
        rig.MovePointer(300, 200);
        Open();
        ToStep(3);
    }
    // The pointer resting at (300, 200), below every window.
    Shot Settled() {
        rig.MovePointer(300, 200);
        rig.Step(2);
        return Take();
    }
};

TEST_F(PalettePicture, TheTilePaletteShowsTheSheetAtItsScrollAndTheSelectionInGreen) {
    Tool(1);
    CInstance* w = All(R::obj_ewindow_tile).at(0);
    // The first cell, sheet (32, 48), starts 5 pixels left of and above the viewport.
    rig.Set(w, "x_offset", 37);
    rig.Set(w, "y_offset", 53);
    rig.MovePointer(18, 68);
    rig.Step();
    rig.PressButton(1);
    rig.Step();
    rig.MovePointer(50, 84);
    rig.Step(2);
    ASSERT_EQ(rig.Num(w, "mtt_x"), 3);
    ASSERT_EQ(rig.Num(w, "mtt_y"), 2);
    const Shot shot = Take();
    Keep(shot, "editor_tile_palette.png");
    rig.ReleaseButton(1);
    rig.MovePointer(300, 200);
    rig.Step();

    const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    ASSERT_EQ(sheet.width, 816);
    // The highlight covers view (16, 66) to (58, 92); the pointer's sprite stands at (50, 84).
    const auto inHighlight = [](int x, int y) { return x <= 58 && y <= 92; };
    const auto underPointer = [](int x, int y) { return x >= 50 && x < 66 && y >= 84 && y < 99; };
    int same = 0, greener = 0, tinted = 0;
    for (int y = 66; y < 202; ++y)
        for (int x = 16; x < 368; ++x) {
            if (underPointer(x, y)) continue;
            const uint32_t art = sheet.pixels[static_cast<size_t>(y - 66 + 53) * sheet.width + (x - 16 + 37)];
            if ((art >> 24) != 0xFF) continue;
            const uint32_t seen = shot.At(x, y);
            if (inHighlight(x, y)) {
                ++tinted;
                greener += ((seen >> 8) & 255) > ((art >> 8) & 255) || ((seen >> 16) & 255) < ((art >> 16) & 255);
                continue;
            }
            ASSERT_EQ(seen, art) << "view (" << x << ", " << y << ")";
            ++same;
        }
    EXPECT_GT(same, 10000) << "opaque pixels of the sheet checked";
    ASSERT_GT(tinted, 200);
    EXPECT_EQ(greener, tinted) << "every pixel under the selection leans to green";
}

TEST_F(PalettePicture, TheTabbedPalettesFramesEndOnTheRowTheirTabsNeed) {
    const Shot bare = Settled();
    struct Case {
        const char* picture;
        int tool, tabX;
        int lastRow;   // 36 + the frame's height - 1
    };
    const Case cases[] = {{"editor_enemy_castle.png", 4, 277, 159}, {"editor_item_main.png", 2, 229, 135}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        Tool(k.tool);
        Click(k.tabX + 11, 50);
        const Shot shot = Settled();
        Keep(shot, k.picture);
        int differ = 0;
        for (int x = 10; x <= 373; ++x) differ += shot.At(x, k.lastRow) != bare.At(x, k.lastRow);
        EXPECT_GT(differ, 364 * 9 / 10) << "the frame reaches row " << k.lastRow;
        for (int y = k.lastRow + 1; y < 216; ++y)
            for (int x = 0; x < 384; ++x)
                // The pointer's cell is highlighted only while no window is open.
                if (!(x >= 288 && x < 304 && y >= 192) && shot.At(x, y) != bare.At(x, y)) {
                    ADD_FAILURE() << "view (" << x << ", " << y << ") differs below the frame";
                    y = 216;
                    break;
                }
        rig.Press(27);
        rig.Step();
        rig.Release(27);
        rig.Step();
    }
}

}  // namespace
