// The controller's drawing on the offscreen OpenGL device: the outside fill and the frame, the cell
// highlight blended over what lies under it, the grid only inside the section, the tinted pointer,
// and pictures of the editor, the tooltip at the bar's end, the settings panel, the quit strip and
// an animated background, kept for a person to judge.
#include <cstdlib>
#include <string>

#include "EditorShot.h"
#include "GameArt.h"
#include "editor_palettes/Palette.h"

namespace ZK_UNITY_ID {

using builtin::N;
using editortest::Keep;
using editortest::Shot;
using editortest::Take;

int Red(uint32_t p) { return (p >> 16) & 255; }
int Green(uint32_t p) { return (p >> 8) & 255; }
int Blue(uint32_t p) { return p & 255; }
// Whether `p` is `under` with (r, g, b) laid over it at `alpha`, within 2 of 255 a channel.
bool Over(uint32_t p, uint32_t under, int r, int g, int b, double alpha) {
    auto near = [&](int got, int base, int top) { return std::abs(got - (base * (1 - alpha) + top * alpha)) <= 2.0; };
    return near(Red(p), Red(under), r) && near(Green(p), Green(under), g) && near(Blue(p), Blue(under), b);
}

// A 30 x 20 section with both tile layers and placed things from its ninth row down.
std::string Fixture() {
    gamerig::LevelSection s;
    for (int r = 0; r < 20; ++r) s.rows.push_back(std::string(30, ' '));
    s.rows[8] = "   V      d       N           ";
    s.rows[9] = "bbbbbbbbbb########bbbbbbbbbbbb";
    for (int r = 10; r < 20; ++r) s.rows[r] = std::string(30, '#');
    s.legend = {{'#', "TILES=8,1"}, {'b', "TILES_BG=3,2"}, {'V', "OBJECTS=VORLO"}, {'N', "OBJECTS=DORVEL NPC"},
                {'d', "MARKERS=DOOR"}};
    return gamerig::LevelText({s});
}

class EditorDrawing : public editortest::EditorPicture {
public:
    void OpenFixture(double vx, double vy) {
        Level(Fixture());
        rig.MovePointer(200, 120);
        Open(kit::Value("MAIN"), vx, vy);
        ToStep(3);
    }
    // The pointer at view (x, y) for two steps (the second reads it through the view as drawn).
    Shot PointerAt(int x, int y) {
        rig.MovePointer(x, y);
        rig.Step(2);
        return Take();
    }
};

TEST_F(EditorDrawing, TheFillFrameHighlightGridAndTintedPointerOnScreen) {
    OpenFixture(-100, 0);
    ASSERT_EQ(ViewX(), -100);
    ASSERT_EQ(ViewY(), 0);
    // The pointer on cell (4, 5), 12 px into it, so the cell's top-left part is clear of the sprite.
    const int px = 100 + 4 * 16 + 12, py = 5 * 16 + 12;
    const Shot on = PointerAt(px, py);
    Keep(on, "editor_drawing_view_left.png");
    // Left of the section: the outside colour, every row but the strip's and the toolbar's.
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 100; ++x) {
            if (y >= 4 && y <= 31 && x >= 10) continue;
            ASSERT_EQ(on.At(x, y) & 0xFFFFFFu, 0x4090F0u) << "view (" << x << ", " << y << ")";
        }
    // The frame's left side at room x 0.
    for (int y = 32; y < 216; ++y) ASSERT_EQ(on.At(100, y) & 0xFFFFFFu, 0xFFFFFFu) << "row " << y;

    // The cell without a highlight: the pointer over the strip.
    const Shot strip = PointerAt(px, 18);
    const Shot again = PointerAt(px, py);
    rig.PressButton(2);
    rig.Step(2);
    const Shot red = Take();
    rig.ReleaseButton(2);
    rig.Step();
    const int cx = 100 + 4 * 16, cy = 5 * 16;
    int checked = 0;
    for (int y = cy + 1; y < cy + 12; ++y)
        for (int x = cx + 1; x < cx + 12; ++x, ++checked) {
            EXPECT_TRUE(Over(again.At(x, y), strip.At(x, y), 0, 128, 0, 0.4)) << "green at " << x << "," << y;
            EXPECT_TRUE(Over(red.At(x, y), strip.At(x, y), 255, 0, 0, 0.4)) << "red at " << x << "," << y;
        }
    EXPECT_GT(checked, 100);
    // Over the strip: the cell under the pointer is the same as with the pointer elsewhere.
    const Shot elsewhere = PointerAt(300, 18);
    for (int y = cy; y < cy + 16; ++y)
        for (int x = cx; x < cx + 16; ++x) EXPECT_EQ(strip.At(x, y), elsewhere.At(x, y)) << x << "," << y;

    // The grid shows only inside the section: off, the pictures differ there and nowhere else.
    rig.Set(Ed(), "grid", 0);
    const Shot bare = PointerAt(300, 18);
    int inside = 0;
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 384; ++x) {
            if (elsewhere.At(x, y) == bare.At(x, y)) continue;
            const double rx = x - 100, ry = y;   // room point
            ASSERT_TRUE(rx >= 0 && rx <= 480 && ry >= 0 && ry <= 320) << "the grid outside, at " << x << "," << y;
            ++inside;
        }
    EXPECT_GT(inside, 500);
    rig.Set(Ed(), "grid", 1);

    // With a cursor the pointer is the sprite multiplied by (88, 200, 248): every opaque pixel of the
    // pointer's art, drawn plain, is that colour tinted.
    const Shot plain = PointerAt(200, 120);
    rig.Create(R::obj_editor_sticky, 0, 0);
    const Shot tinted = PointerAt(200, 120);
    Keep(tinted, "editor_drawing_tinted_pointer.png");
    const gameart::Art pointer = gameart::SpriteArt(gameart::DataFile(), R::spr_cursor, 0);
    ASSERT_EQ(pointer.width, 16);
    ASSERT_EQ(pointer.height, 15);
    int opaque = 0;
    for (int dy = 0; dy < 15; ++dy)
        for (int dx = 0; dx < 16; ++dx) {
            const uint32_t art = pointer.pixels[static_cast<size_t>(dy) * 16 + dx];
            if (art >> 24 != 0xFF) continue;
            const uint32_t p = plain.At(200 + dx, 120 + dy), t = tinted.At(200 + dx, 120 + dy);
            EXPECT_EQ(p & 0xFFFFFFu, art & 0xFFFFFFu) << "the plain pointer at " << dx << "," << dy;
            EXPECT_NEAR(Red(t), Red(p) * 88 / 255.0, 2) << dx << "," << dy;
            EXPECT_NEAR(Green(t), Green(p) * 200 / 255.0, 2) << dx << "," << dy;
            EXPECT_NEAR(Blue(t), Blue(p) * 248 / 255.0, 2) << dx << "," << dy;
            ++opaque;
        }
    EXPECT_GT(opaque, 30) << "the pointer's art";
}

TEST_F(EditorDrawing, PicturesOfTheEditorItsTooltipItsPanelsAndAnAnimatedBackground) {
    OpenFixture(-100, 0);
    // (1) Grid on, view x -100, an object cursor on a cell.
    const kit::Value id = palette::HandOver(Ed(), Ed(), kit::Value("VORLO"));
    CInstance* cursor = rig.Instances(R::obj_editor_sticky).at(0);
    ASSERT_EQ(cursor->id, id.Real());
    Keep(PointerAt(100 + 6 * 16 + 4, 6 * 16 + 4), "editor_drawing_editor.png");
    kit::Call(B::instance_destroy, cursor, cursor);

    // (2) The QUIT tooltip, pushed left: its glyphs end before the view's right edge.
    const Shot quit = PointerAt(360, 18);
    Keep(quit, "editor_drawing_quit_tooltip.png");
    rig.Set(Ed(), "text", kit::Value(""));
    rig.Step();
    const Shot none = Take();
    int last = -1;
    for (int y = 30; y < 50; ++y)
        for (int x = 0; x < 384; ++x)
            if (quit.At(x, y) != none.At(x, y) && x > last) last = x;
    EXPECT_GT(last, 300) << "the tooltip shows at the bar's end";
    EXPECT_LT(last, 383);

    // (3) The settings panel; (4) the quit strip.
    Tool(10);
    Keep(PointerAt(200, 200), "editor_drawing_settings.png");
    Tool(14);
    Keep(PointerAt(200, 200), "editor_drawing_quit_strip.png");
    rig.Press(27);
    rig.Step();
    rig.Release(27);

    // (5) WATERFALL behind the section, the view high enough for the strip to lie on the outside
    // fill; 7 steps later the background has moved on and the strip has not.
    SetView(-100, -60);
    Tool(8);
    rig.MovePointer(200, 200);
    CInstance* panel = All(R::obj_ewindow_background)[0];
    rig.Set(panel, "note", kit::Value("WATERFALL"));
    kit::EventUser(panel, panel, 0);
    rig.Step(2);
    ASSERT_EQ(ViewY(), -60);
    const Shot first = Take();
    Keep(first, "editor_drawing_waterfall.png");
    rig.Step(7);
    const Shot later = Take();
    Keep(later, "editor_drawing_waterfall_later.png");
    int moved = 0;
    for (int y = 60; y < 216; ++y)
        for (int x = 100; x < 384; ++x) moved += first.At(x, y) != later.At(x, y);
    EXPECT_GT(moved, 1000) << "the background animates";
    for (int y = 4; y <= 31; ++y)
        for (int x = 10; x <= 373; ++x) ASSERT_EQ(first.At(x, y), later.At(x, y)) << "the strip at " << x << "," << y;
}

}  // namespace
