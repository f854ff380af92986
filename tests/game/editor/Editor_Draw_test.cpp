// The controller's drawing on the recording device: the calls and their order for the cell
// highlight, grid, outside fill, frame and strip, and for the pointer and the tooltip.
#include <cstdio>
#include <string>
#include <vector>

#include "EditorRig.h"

namespace ZK_UNITY_ID {

using builtin::N;
using editortest::EditorTest;

// Formats with %g, so six significant digits: 0.4 prints as "0.4", 1 as "1", and 16777215 as
// "1.67772e+07", which is why that spelling appears in the expected strip call.
std::string G(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%g", v);
    return t;
}
// Builds one log line as the rig writes it, e.g. Call("draw_set_alpha", {0.4}) gives "call
// draw_set_alpha(0.4)", with ", " only between arguments.
std::string Call(const std::string& name, const std::vector<double>& args) {
    std::string s = "call " + name + "(";
    for (size_t i = 0; i < args.size(); ++i) s += G(args[i]) + (i + 1 < args.size() ? ", " : "");
    return s + ")";
}

// Only these calls are logged once OpenOn turns logging on, so every expected sequence below lists
// these and nothing else.
const std::vector<std::string> kDraws = {"draw_set_colour", "draw_set_alpha", "draw_rectangle", "draw_background",
                                         "draw_sprite_ext",  "draw_sprite",    "draw_text"};

class EditorDraw : public EditorTest {
public:
    // The drawing calls the controller made in the last step, without the object's name.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> out;
        const std::string by = " obj_editor";
        for (const std::string& line : LinesAt(rig.StepNumber(), "call ")) {
            // Keeps only lines that end in " obj_editor", so calls made by other instances drop
            // out; the size check comes first so compare never starts before the line.
            if (line.size() < by.size() || line.compare(line.size() - by.size(), by.size(), by) != 0) continue;
            out.push_back(line.substr(0, line.size() - by.size()));
        }
        return out;
    }
    // Logging starts only after the level is open and two steps have run, so the opening steps'
    // calls never reach Drawn().
    void OpenOn(double w, double h) {
        Level("{\"MAIN\":{\"WIDTH\":" + G(w) + ",\"HEIGHT\":" + G(h) +
              ",\"MUSIC\":\"NO MUSIC\",\"BACKGROUND\":\"CLASSIC\",\"TILES\":{},\"TILES_BG\":{},\"OBJECTS\":{},"
              "\"MARKERS\":{},\"MODIFIERS\":{}}}");
        rig.MovePointer(100, 100);
        Open();
        ToStep(2);
        rig.LogCalls(kDraws);
    }
};

TEST_F(EditorDraw, TheLayerIsHighlightGridFillsFrameAndStripInThisOrder) {
    const std::string grid = "call draw_background(" + std::to_string(R::bg_grid) + ", ";
    const std::string fill = Call("draw_set_colour", {15765568});
    const std::string frameColour = Call("draw_set_colour", {16777215});
    const std::string strip = "call draw_sprite_ext(" + std::to_string(R::spr_editor_top) + ", 0, ";
    struct Row {
        const char* what;
        double w, h, vx, vy;
        bool right, grid;
        std::vector<std::string> expected;   // filled in below with the view's values
    };
    // The cell highlight: colour, alpha 0.4, a filled 16 x 16 rectangle from (xx, yy) to (xx + 15,
    // yy + 15), then alpha back to 1.
    auto highlight = [](int colour, double xx, double yy) {
        return std::vector<std::string>{Call("draw_set_colour", {double(colour)}), Call("draw_set_alpha", {0.4}),
                                        Call("draw_rectangle", {xx, yy, xx + 15, yy + 15, 0}),
                                        Call("draw_set_alpha", {1})};
    };
    // For a 30 x 20 section the frame is draw_rectangle(0, 0, 480, 320, 1), an outline; the strip
    // goes 10 right and 4 down from the view's corner.
    auto tail = [&](double w, double h, double vx, double vy, std::vector<std::string> fills) {
        std::vector<std::string> out{fill};
        for (auto& f : fills) out.push_back(f);
        out.push_back(frameColour);
        out.push_back(Call("draw_rectangle", {0, 0, 16 * w, 16 * h, 1}));
        out.push_back(strip + G(vx + 10) + ", " + G(vy + 4) + ", 1, 1, 0, 1.67772e+07, 0.7)");
        return out;
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The grid is drawn at the view corner rounded down to a multiple of 16 (-100 gives -112, 9
    // gives 0, 100 gives 96); the pointer at view (100, 100) with view (32, 48) is room (132,
    // 148), inside cell (128, 144).
    const std::vector<Row> rows = {
        {"inside a large section", 30, 20, 32, 48, false, true,
         join(join(highlight(32768, 128, 144), {grid + "32, 48)"}), tail(30, 20, 32, 48, {}))},
        {"right button held", 30, 20, 32, 48, true, true,
         join(join(highlight(255, 128, 144), {grid + "32, 48)"}), tail(30, 20, 32, 48, {}))},
        {"grid off", 30, 20, 32, 48, false, false, join(highlight(32768, 128, 144), tail(30, 20, 32, 48, {}))},
        {"view at (-100, -20)", 24, 14, -100, -20, false, true,
         join(join(highlight(32768, 0, 80), {grid + "-112, -32)"}),
              tail(24, 14, -100, -20,
                   {Call("draw_rectangle", {-100, -20, 0, 196, 0}), Call("draw_rectangle", {-100, -20, 284, 0, 0})}))},
        // 0 + 384 > 384 is false: no fill right of a 24-wide section; 9 + 216 > 224: one row below.
        {"24 wide from view x 0", 24, 14, 0, 9, false, true,
         join(join(highlight(32768, 96, 96), {grid + "0, 0)"}),
              tail(24, 14, 0, 9, {Call("draw_rectangle", {0, 224, 384, 225, 0})}))},
        {"past the right and bottom", 24, 14, 100, 100, false, true,
         join(join(highlight(32768, 192, 192), {grid + "96, 96)"}),
              tail(24, 14, 100, 100,
                   {Call("draw_rectangle", {384, 100, 484, 316, 0}), Call("draw_rectangle", {100, 224, 484, 316, 0})}))},
    };
    // Each row reopens the level, so no row's grid, view or button state reaches the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        OpenOn(r.w, r.h);
        rig.Set(Ed(), "grid", r.grid ? 1 : 0);
        Settle(r.vx, r.vy);
        if (r.right) {
            // Holding the right button turns the highlight from 32768 to 255; it is released after
            // the checks.
            rig.PressButton(2);
            rig.Step();
        }
        std::vector<std::string> drawn = Drawn();
        // Draw End's pointer comes last.
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back(), "call draw_sprite(" + std::to_string(R::spr_cursor) + ", 0, " +
                                    G(r.vx + rig.Num(Ed(), "x")) + ", " + G(r.vy + rig.Num(Ed(), "y")) + ")");
        drawn.pop_back();
        EXPECT_EQ(drawn, r.expected);
        if (r.right) {
            rig.ReleaseButton(2);
            rig.Step();
        }
    }
    // Over the strip (and with a window open) the highlight goes; the rest is drawn at the alpha
    // that is current.
    OpenOn(30, 20);
    Settle(32, 48);
    // View y 20 lies on the strip, so the first call is the grid, not the highlight's colour.
    rig.MovePointer(100, 20);
    rig.Step();
    std::vector<std::string> drawn = Drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), grid + "32, 48)");
    // With a window open the pointer at view y 150 is off the strip, yet the highlight still goes.
    Tool(10);
    rig.MovePointer(100, 150);
    rig.Step();
    drawn = Drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), grid + "32, 48)");
}

TEST_F(EditorDraw, ThePointerIsTintedWhileACursorExistsAndTheTooltipKeepsInsideTheView) {
    OpenOn(30, 20);
    Settle(32, 16);
    const std::string cursor = std::to_string(R::spr_cursor);
    // The pointer at view (100, 100) with the view at (32, 16) is drawn at room (132, 116).
    EXPECT_EQ(Drawn().back(), "call draw_sprite(" + cursor + ", 0, 132, 116)");
    rig.Create(R::obj_editor_sticky, 0, 0);
    rig.Step();
    EXPECT_EQ(Drawn().back(), "call draw_sprite_ext(" + cursor + ", 0, 132, 116, 1, 1, 0, 1.63042e+07, 1)");

    // On the QUIT button at the bar's right end: pushed left to end 2 px before the view's edge.
    rig.MovePointer(360, 18);
    // Two steps: the tooltip text is taken in one step and drawn in the next.
    rig.Step(2);
    // Sets the game's font so string_width measures "QUIT" as the tooltip does.
    builtin::Number("draw_set_font", {N(kit::GetGlobal(V::font).Real())});
    const double quit = builtin::Number("string_width", {builtin::S("QUIT")});
    ASSERT_GT(quit, 0);
    std::vector<std::string> drawn = Drawn();
    ASSERT_GE(drawn.size(), 2u);
    // The text ends 2 px short of the view's right edge, x = 416 - width - 2; y 46 is the
    // pointer's room y 34 plus 12.
    EXPECT_EQ(drawn.back(), "call draw_text(" + G(32 + 384 - quit - 2) + ", 46, \"QUIT\")");
    EXPECT_EQ(drawn[drawn.size() - 2], "call draw_sprite_ext(" + cursor + ", 0, 392, 34, 1, 1, 0, 1.63042e+07, 1)");
    // On the first button: 13 px right of the pointer.
    rig.MovePointer(20, 18);
    rig.Step(2);
    // Pointer at view x 20 is room x 52; the tooltip starts 13 further right, at 65.
    EXPECT_EQ(Drawn().back(), "call draw_text(65, 46, \"CONTROL\")");
    // Off every button: no tooltip.
    rig.MovePointer(200, 120);
    rig.Step(2);
    // Every logged call is checked, so a tooltip drawn anywhere in the step fails.
    for (const std::string& line : Drawn()) EXPECT_EQ(line.find("draw_text"), std::string::npos) << line;
}

}  // namespace
